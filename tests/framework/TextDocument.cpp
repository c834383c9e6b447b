/*
 * Keeps the text as UTF-8 in its file and lets tests script the outcome through static switches
 * shared by all text documents. Calls are counted before the switch is read, so forced failures
 * count too and leave file and text untouched.
 */
#include "TextDocument.h"

#include <QFile>

#include <stdexcept>

TextDocument::TextDocument() = default;

void TextDocument::reset()
{
    loads = 0;
    saves = 0;
    loadFailure = Failure::None;
    saveFailure = Failure::None;
    prepares = 0;
    refuseSaves = false;
}

bool TextDocument::prepareSave()
{
    ++prepares;
    return !refuseSaves;
}

bool TextDocument::loadFromPath(const QString& path)
{
    ++loads;
    if (loadFailure == Failure::Throw)
        throw std::runtime_error("read error");
    if (loadFailure == Failure::ReturnFalse)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

bool TextDocument::saveToPath(const QString& path)
{
    ++saves;
    if (saveFailure == Failure::Throw)
        throw std::runtime_error("write error");
    if (saveFailure == Failure::ReturnFalse)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Compares bytes, not characters: "é" is one character but two bytes.
    return file.write(text.toUtf8()) == text.toUtf8().size();
}
