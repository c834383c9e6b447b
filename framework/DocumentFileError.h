#pragma once

#include <QString>

#include <stdexcept>

// A document's file could not be read or written, with the reason in words for the person (the system's text
// for an error number, or what was wrong with the file).
class DocumentFileError : public std::runtime_error {
public:
    explicit DocumentFileError(const QString& reason);

    // The reason as given.
    const QString& reason() const { return m_strReason; }
    // The reason for errorNumber in the program's language ("Отказано в доступе").
    static QString systemReason(int errorNumber);

private:
    QString m_strReason;
};
