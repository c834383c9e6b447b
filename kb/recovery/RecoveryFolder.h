#pragma once

#include "RecoveryLock.h"

#include <string>
#include <vector>

// The private folder of the recovery records of one user: each record is NAME.journal beside NAME.lock.
class RecoveryFolder {
public:
    explicit RecoveryFolder(std::string path);

    // $XDG_STATE_HOME/orvel-project-editor/recovery; $XDG_STATE_HOME defaults to ~/.local/state when it is unset
    // or not absolute.
    static std::string DefaultPath();

    const std::string& path() const { return m_strPath; }
    // Creates the folder and its missing parents with mode 0700 and narrows the folder itself to 0700. A folder
    // that is a symbolic link, or belongs to another user, throws KbFileError (EPERM), as does a failed mkdir.
    void Create() const;
    // A new record's lock, held; the journal is not created yet. Throws KbFileError.
    RecoveryLock NewRecord() const;
    // The records whose editor no longer runs, oldest first, each locked for the caller; records that a live
    // editor holds are left out and left alone. Lock files without a journal that no one holds are removed.
    std::vector<RecoveryLock> TakeAbandoned() const;

    // A record's journal, read whole. Throws KbFileError.
    static std::string ReadJournal(const RecoveryLock& lock);

private:
    std::string m_strPath;
};
