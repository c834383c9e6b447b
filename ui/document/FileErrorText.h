#pragma once

#include <QString>

#include <exception>

// What went wrong with a file, in Russian, from the exceptions that reading and writing files throw: the step,
// the file and the system's reason, and the backup that keeps the old content of a write in place that failed.
class FileErrorText {
public:
    // "Не удалось записать «/path/bot.op»: Нет места на устройстве" for a KbFileError, the reason alone for
    // exhausted memory, and the exception's own text for anything else.
    static QString describe(const std::exception& error);
    // The reason alone ("Нет места на устройстве"), with the backup's sentence for a write in place that failed.
    static QString reason(const std::exception& error);
};
