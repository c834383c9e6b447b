/*
 * Turns an exception from reading or writing a file into text for the user. The dynamic type of
 * the exception decides: a file error gives its step, path and system reason, exhausted memory the
 * system's words for it, and anything else its own text. describe builds a whole sentence and
 * leaves what is not a file error to reason, which gives a part that fits into a caller's message.
 */
#include "FileErrorText.h"

#include "KbBackupKeptError.h"
#include "KbFileError.h"
#include "LocalFileName.h"
#include "SystemErrorText.h"

#include <QByteArray>

#include <cerrno>
#include <new>
#include <string_view>

namespace {

struct Step {
    std::string_view operation; // as KbFileError names it
    const char* text; // UTF-8, what could not be done to the path that follows
};

// Each text must be an infinitive that can stand between "Не удалось" and the quoted path.
constexpr Step kSteps[] = {
    { "open", "открыть" },
    { "read", "прочитать" },
    { "write", "записать" },
    { "sync", "сбросить на диск" },
    { "close", "закрыть" },
    { "stat", "узнать состояние" },
    { "truncate", "обрезать" },
    { "rename", "поставить новый файл на место" },
    { "create", "создать" },
    { "remove", "удалить" },
    { "mkdir", "создать папку" },
    { "opendir", "открыть папку" },
    { "chmod", "установить права" },
    { "dup", "открыть ещё раз" },
    { "set the permissions of", "установить права" },
    { "link the new file for", "дать имя новому файлу для" },
    { "create a temporary file for", "создать временный файл для" },
    { "create a file in the folder", "создать файл в папке" },
    { "sync the folder of", "сбросить на диск папку файла" },
    { "find a folder for the backup of", "найти папку для резервной копии" },
    { "make the backup folder", "создать папку резервных копий" },
    { "make a backup in", "сделать резервную копию в" },
    { "read for the backup", "прочитать для резервной копии" },
};

QString stepText(const std::string& operation)
{
    for (const Step& step : kSteps) {
        if (step.operation == operation)
            return QString::fromUtf8(step.text);
    }
    // A step missing from the table still gives a complete sentence.
    return QString::fromUtf8("обработать");
}

QString pathText(const std::string& path)
{
    return LocalFileName::decode(QByteArray::fromStdString(path));
}

// Empty unless the error kept a backup. The leading space lets it follow a finished sentence.
QString backupSentence(const std::exception& error)
{
    const auto* kept = dynamic_cast<const KbBackupKeptError*>(&error);
    if (!kept)
        return {};
    return QString::fromUtf8(" Прежнее содержимое файла сохранено в «%1».").arg(pathText(kept->backupPath()));
}

} // namespace

QString FileErrorText::describe(const std::exception& error)
{
    // The three values go in with one call of arg, so a "%3" in a file name stays as it is.
    if (const auto* file = dynamic_cast<const KbFileError*>(&error))
        return QString::fromUtf8("Не удалось %1 «%2»: %3.")
                   .arg(stepText(file->operation()), pathText(file->path()),
                       SystemErrorText::reason(file->errorNumber()))
            + backupSentence(error);
    return reason(error);
}

QString FileErrorText::reason(const std::exception& error)
{
    if (const auto* file = dynamic_cast<const KbFileError*>(&error)) {
        const QString backup = backupSentence(error);
        // The full stop is added only when the backup's sentence follows; the reason alone ends
        // without one.
        return SystemErrorText::reason(file->errorNumber()) + (backup.isEmpty() ? QString() : u'.' + backup);
    }
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return SystemErrorText::reason(ENOMEM);
    return QString::fromLocal8Bit(error.what());
}
