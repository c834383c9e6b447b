/*
 * Owns a POSIX descriptor and turns failed calls on it into KbFileError.
 */
#include "FileHandle.h"

#include "KbFileError.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

FileHandle::FileHandle(int fd)
    : m_fd(fd)
{
}

FileHandle::~FileHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FileHandle::close(const std::string& path)
{
    // Given up before the call, so that the destructor does not close the number again when this
    // throws. Linux has released the descriptor even when close reports EINTR.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 && errno != EINTR)
        throw KbFileError("close", path, errno);
}

std::size_t FileHandle::readSome(char* buffer, std::size_t size, const std::string& path) const
{
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw KbFileError("read", path, errno);
    }
}

void FileHandle::writeAll(const char* data, std::size_t size, const std::string& path) const
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw KbFileError("write", path, errno);
        }
        // After 3 of 10 bytes were written, the next call starts at data + 3 with 7 left.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}
