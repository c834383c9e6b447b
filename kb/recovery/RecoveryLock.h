#pragma once

#include <string>

// The hold of one live editor on one recovery record: an exclusive flock on the record's lock file, kept for as
// long as this object (or the one it was moved to) lives. Another editor that cannot take the lock leaves the
// record alone. The journal beside the lock file may be replaced freely; the lock file never is while held.
class RecoveryLock {
public:
    RecoveryLock() = default;
    RecoveryLock(RecoveryLock&& other) noexcept;
    RecoveryLock& operator=(RecoveryLock&& other) noexcept;
    RecoveryLock(const RecoveryLock&) = delete;
    RecoveryLock& operator=(const RecoveryLock&) = delete;
    // Releases the lock; the record stays.
    ~RecoveryLock();

    // The lock on base + ".lock", created when missing (mode 0600); an empty lock when another process holds
    // it or the file cannot be opened. A lock file that was deleted while this one waited is not taken.
    static RecoveryLock TryTake(const std::string& base);

    bool held() const { return m_fd >= 0; }
    // The record's path without extension; its journal is JournalPath().
    const std::string& base() const { return m_strBase; }
    std::string JournalPath() const { return m_strBase + ".journal"; }
    std::string LockPath() const { return m_strBase + ".lock"; }
    // The copy of the project file the record began from, when one was made.
    std::string BasePath() const { return m_strBase + ".base"; }
    // A compacted journal while it is being written.
    std::string CompactionPath() const { return JournalPath() + ".new"; }

    // Releases the lock and keeps the record for a later start.
    void Release();
    // Deletes the journal, its copy of the base and a compaction under way, then the lock file, then releases the
    // lock. A failure throws KbFileError, with the
    // lock still held.
    void RemoveRecord();

private:
    RecoveryLock(std::string base, int fd);

    std::string m_strBase;
    int m_fd = -1;
};
