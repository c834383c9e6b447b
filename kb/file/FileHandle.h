#pragma once

#include <cstddef>
#include <string>

// Owns one file descriptor; close() reports the error that the destructor has to drop.
class FileHandle {
public:
    explicit FileHandle(int fd);
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes the descriptor; a failure throws KbFileError naming path.
    void close(const std::string& path);

    // Reads up to size bytes, retrying on EINTR; 0 at the end. A failure throws KbFileError naming path.
    std::size_t readSome(char* buffer, std::size_t size, const std::string& path) const;
    // Writes all size bytes, retrying on EINTR and short writes. A failure throws KbFileError naming path.
    void writeAll(const char* data, std::size_t size, const std::string& path) const;

private:
    int m_fd;
};
