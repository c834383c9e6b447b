#pragma once

#include "KbFileError.h"

#include <string>

// A write in place that failed part way: the target may hold a mix of old and new bytes, and its old content is
// in a backup file, which the message names so that nothing is lost.
class KbBackupKeptError : public KbFileError {
public:
    KbBackupKeptError(const KbFileError& failure, std::string backupPath);

    // The synced copy of the old content.
    const std::string& backupPath() const { return m_strBackupPath; }
    const char* what() const noexcept override;

private:
    std::string m_strBackupPath;
    std::string m_strMessage;
};
