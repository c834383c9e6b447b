#pragma once

#include <QString>

// The one table from the system's error numbers to reasons in Russian, for every message that names a system
// error: the program's texts are Russian whatever the system's language.
class SystemErrorText {
public:
    // The reason for errorNumber ("Нет места на устройстве"); a number the table lacks is named by its number.
    static QString reason(int errorNumber);
};
