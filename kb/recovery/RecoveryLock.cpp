#include "RecoveryLock.h"

#include "KbFileError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

RecoveryLock::RecoveryLock(std::string base, int fd)
    : m_strBase(std::move(base))
    , m_fd(fd)
{
}

RecoveryLock::RecoveryLock(RecoveryLock&& other) noexcept
    : m_strBase(std::move(other.m_strBase))
    , m_fd(std::exchange(other.m_fd, -1))
{
}

RecoveryLock& RecoveryLock::operator=(RecoveryLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_strBase = std::move(other.m_strBase);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

RecoveryLock::~RecoveryLock()
{
    Release();
}

RecoveryLock RecoveryLock::TryTake(const std::string& base)
{
    const std::string path = base + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    RecoveryLock lock(base, fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(std::exchange(lock.m_fd, -1));
        return {};
    }
    // The owner deletes its lock file while it still holds it; a lock taken on such a file after the owner let
    // go guards nothing, as a third editor would create a new file under the name.
    struct stat held { };
    struct stat named { };
    if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 || held.st_ino != named.st_ino
        || held.st_dev != named.st_dev) {
        ::close(std::exchange(lock.m_fd, -1));
        return {};
    }
    return lock;
}

void RecoveryLock::Release()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

void RecoveryLock::RemoveRecord()
{
    if (m_fd < 0)
        return;
    // The journal first: a record without it is no record, whatever else is left.
    for (const std::string& file : { JournalPath(), BasePath(), CompactionPath() }) {
        if (::unlink(file.c_str()) != 0 && errno != ENOENT)
            throw KbFileError("remove", file, errno);
    }
    const std::string lock = LockPath();
    if (::unlink(lock.c_str()) != 0 && errno != ENOENT)
        throw KbFileError("remove", lock, errno);
    Release();
}
