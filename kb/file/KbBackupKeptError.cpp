/*
 * Adds the backup's path to a failure's message, built once so that what() only hands out a
 * pointer.
 */
#include "KbBackupKeptError.h"

#include <utility>

KbBackupKeptError::KbBackupKeptError(const KbFileError& failure, std::string backupPath)
    : KbFileError(failure)
    , m_strBackupPath(std::move(backupPath))
    , m_strMessage(std::string(failure.what()) + "; its old content is kept in '" + m_strBackupPath + "'")
{
}

const char* KbBackupKeptError::what() const noexcept
{
    return m_strMessage.c_str();
}
