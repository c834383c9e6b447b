#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Which file a path named at one moment, and what it held: enough to tell whether another program changed or
// replaced it since.
struct FileIdentity {
    std::string path;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since 1970
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    std::uint64_t hash = 0; // ContentHash of the bytes; only from Read

    // The file's status without its content; nothing when the path names no file (missing, a folder).
    static std::optional<FileIdentity> Stat(const std::string& path);
    // Status and the hash of the content, read whole; nothing when the path names no file or cannot be opened.
    // A read error throws KbFileError; a file that keeps changing while it is read throws one naming EAGAIN.
    static std::optional<FileIdentity> Read(const std::string& path);

    // Same size, modification time, inode and device: the file has not been written or replaced.
    bool SameStatus(const FileIdentity& other) const;
    // Both read, the same bytes (a copy or a rewrite with the same content counts as the same).
    bool SameContent(const FileIdentity& other) const;
};
