#pragma once

#include "KnowledgeBase.h"

#include <QByteArray>
#include <QString>

#include <optional>

class KbFormat;
class KbFormatError;

// A knowledge base read for a window from a file in one of the formats: regular files only, since a window never
// waits on a pipe, and every refusal told in Russian with its line, entry and field.
class ExchangeFileReader {
public:
    // The whole file at path, or nothing and why in error.
    static std::optional<QByteArray> readFile(const QString& path, QString& error);
    // The knowledge base of the bytes in the format, or nothing and why in error.
    static std::optional<CKnowledgeBase> fromBytes(const QByteArray& bytes, const KbFormat& format, QString& error);
    // The format's refusal in Russian: "Строка 3, запись 1, автор: символ «中» (U+4E2D) не входит в кодовую
    // страницу 1251".
    static QString describe(const KbFormatError& error);
};
