#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct stat;

// Which file a path named at one moment, and what it held: enough to tell whether another program changed or
// replaced it since. The content is the identity: equal status says nothing was written only as far as the
// file system's clock and the writer's honesty about times go, so the hash of the bytes decides.
struct FileIdentity {
    std::string path;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since 1970
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    std::uint64_t hash = 0; // ContentHash of the bytes, when hashed
    bool hashed = false; // hash describes the content (from Read, or from the bytes a load read or a save wrote)
    bool regular = true; // false: a pipe, a socket or a device stands at the path, which is no project file

    // The file's status without its content; nothing when the path names no file (missing, a folder).
    static std::optional<FileIdentity> Stat(const std::string& path);
    // Status and the hash of the content, read whole; nothing when the path names no file or cannot be opened.
    // A pipe, a socket or a device is never opened for reading (it could block or never end): it comes back
    // unhashed and not regular. A read error throws KbFileError; a file that keeps changing while it is read
    // throws one naming EAGAIN.
    static std::optional<FileIdentity> Read(const std::string& path);
    // The status as stat or fstat gave it for path; not hashed.
    static FileIdentity FromStatus(const std::string& path, const struct stat& status);

    // Same size, modification time, inode, device and kind: the file has not been replaced, and no writer that
    // keeps the file system's times honest has written it.
    bool SameStatus(const FileIdentity& other) const;
    // Regular files of the same bytes (a copy or a rewrite with the same content counts as the same); meaningful
    // only where both hashes are known (hashed, or kept in a recovery record).
    bool SameContent(const FileIdentity& other) const;
};
