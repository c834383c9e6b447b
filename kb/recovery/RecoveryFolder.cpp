/*
 * Manages a folder where a record is a lock file and a journal sharing one base name, and hands
 * records out only as held locks. Create has to make the folder before NewRecord can add to it,
 * while TakeAbandoned takes a missing folder as empty. The lock file exists before its journal, so
 * a lock without a journal may be a leftover or a record just being started; TakeAbandoned
 * therefore removes one only while holding it and after looking for the journal again.
 */
#include "RecoveryFolder.h"

#include "FileHandle.h"
#include "KbFileError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::string_view kJournalSuffix = ".journal";
constexpr std::string_view kLockSuffix = ".lock";

void makeFolder(const std::string& path)
{
    struct stat status { };
    // stat follows symbolic links, so a parent that links to a directory is accepted; Create
    // checks the last folder more strictly.
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return;
    // EEXIST is no error here, as another process may have made the folder since the stat.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw KbFileError("mkdir", path, errno);
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        if (errno == ENOENT)
            return names;
        throw KbFileError("opendir", folder, errno);
    }
    while (const dirent* item = ::readdir(dir.get()))
        names.emplace_back(item->d_name);
    // readdir gives no useful order. Names from NewRecord start with a zero-padded time, so
    // sorting them as text puts the oldest first.
    std::sort(names.begin(), names.end());
    return names;
}

bool exists(const std::string& path)
{
    struct stat status { };
    return ::lstat(path.c_str(), &status) == 0;
}

} // namespace

RecoveryFolder::RecoveryFolder(std::string path)
    : m_strPath(std::move(path))
{
}

std::string RecoveryFolder::DefaultPath()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    // An empty variable fails this test as well and counts as unset. With HOME=/home/u the base is
    // then /home/u/.local/state.
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] == '/' ? home : "/tmp") + "/.local/state";
    }
    return base + "/orvel-project-editor/recovery";
}

void RecoveryFolder::Create() const
{
    // For /a/b/c this makes /a and /a/b, and the line after the loop makes /a/b/c. The search
    // starts at 1 to skip the leading slash, which would give an empty path.
    for (std::size_t slash = m_strPath.find('/', 1); slash != std::string::npos; slash = m_strPath.find('/', slash + 1))
        makeFolder(m_strPath.substr(0, slash));
    makeFolder(m_strPath);
    // The records hold the author's unsaved texts: the folder must be this user's own and no one else's.
    struct stat status { };
    // lstat does not follow a link, so a symbolic link in place of the folder fails the directory
    // test below.
    if (::lstat(m_strPath.c_str(), &status) != 0)
        throw KbFileError("stat", m_strPath, errno);
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        throw KbFileError("open", m_strPath, EPERM);
    // Any bit for group or others triggers the chmod: 0750 & 077 is 050, while 0700 gives 0.
    if ((status.st_mode & 077) != 0 && ::chmod(m_strPath.c_str(), 0700) != 0)
        throw KbFileError("chmod", m_strPath, errno);
}

RecoveryLock RecoveryFolder::NewRecord() const
{
    static std::atomic<unsigned> counter { 0 };
    const auto now
        = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        // The process id separates editors started at the same moment, and the counter separates
        // records and attempts within one process, so a retry gets a new name. At most 43
        // characters, which fits the buffer.
        std::snprintf(name, sizeof name, "%020lld-%d-%u", static_cast<long long>(now), static_cast<int>(::getpid()),
            counter.fetch_add(1));
        const std::string base = m_strPath + "/" + name;
        // O_EXCL: a name is never shared with a record someone else made.
        const int fd = ::open(
            (base + std::string(kLockSuffix)).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw KbFileError("create", base + std::string(kLockSuffix), errno);
        }
        ::close(fd);
        // Between the close and this call another editor's TakeAbandoned may take the new lock
        // file for a leftover. The lock is then not held, and the next attempt uses another name.
        RecoveryLock lock = RecoveryLock::TryTake(base);
        if (lock.held())
            return lock;
    }
    throw KbFileError("create", m_strPath, EEXIST);
}

std::vector<RecoveryLock> RecoveryFolder::TakeAbandoned() const
{
    std::vector<RecoveryLock> locks;
    const std::vector<std::string> names = namesIn(m_strPath);
    for (const std::string& name : names) {
        if (name.ends_with(kJournalSuffix)) {
            RecoveryLock lock
                = RecoveryLock::TryTake(m_strPath + "/" + name.substr(0, name.size() - kJournalSuffix.size()));
            // The owner may have finished with it between the listing and the lock.
            if (lock.held() && exists(lock.JournalPath()))
                locks.push_back(std::move(lock));
        } else if (name.ends_with(kLockSuffix)) {
            const std::string base = m_strPath + "/" + name.substr(0, name.size() - kLockSuffix.size());
            // With a journal present the record belongs to the branch above, which handles it
            // under its journal's name.
            if (exists(base + std::string(kJournalSuffix)))
                continue;
            RecoveryLock lock = RecoveryLock::TryTake(base);
            // Looked up again under the lock, as the owner may have created its journal since the
            // first look; removing the record then would lose it.
            if (lock.held() && !exists(lock.JournalPath()))
                lock.RemoveRecord();
        }
    }
    return locks;
}

std::string RecoveryFolder::ReadJournal(const RecoveryLock& lock)
{
    const std::string path = lock.JournalPath();
    FileHandle file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid())
        throw KbFileError("open", path, errno);
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const std::size_t n = file.readSome(buffer, sizeof buffer, path);
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    file.close(path);
    return bytes;
}
