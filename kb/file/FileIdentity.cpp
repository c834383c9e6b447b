/*
 * Identifies the file at a path by its status and, through Read, by a hash of its bytes. Read
 * first looks with Stat, then opens the file and hashes it piece by piece between two fstat calls.
 * Only when both statuses agree is the hash kept; otherwise the whole file is read again, up to a
 * fixed number of attempts.
 */
#include "FileIdentity.h"

#include "ContentHash.h"
#include "FileHandle.h"
#include "KbFileError.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr std::size_t kReadPieceBytes = 1 << 20;
constexpr int kReadAttempts = 3;

} // namespace

FileIdentity FileIdentity::FromStatus(const std::string& path, const struct stat& status)
{
    FileIdentity identity;
    identity.path = path;
    identity.size = static_cast<std::int64_t>(status.st_size);
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    identity.modifiedNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000
        + static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.regular = S_ISREG(status.st_mode);
    return identity;
}

std::optional<FileIdentity> FileIdentity::Stat(const std::string& path)
{
    struct stat status { };
    // A folder counts as no file, while a pipe or device passes and is told apart by its regular
    // flag.
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode))
        return std::nullopt;
    return FromStatus(path, status);
}

std::optional<FileIdentity> FileIdentity::Read(const std::string& path)
{
    // A pipe without a writer would block the open, /dev/zero would never end: only a regular file is read.
    const std::optional<FileIdentity> looked = Stat(path);
    if (!looked || !looked->regular)
        return looked;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kReadPieceBytes);
    // A writer that is busy with the file while it is read would give a hash of neither version: read again.
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        // Not blocking, in case a pipe took the name since it was looked at.
        FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat before { };
        if (!file.valid())
            return std::nullopt;
        // Asks the open descriptor, not the path, so the status belongs to the file whose bytes
        // are read even if the name is given to another meanwhile.
        if (::fstat(file.get(), &before) != 0)
            throw KbFileError("stat", path, errno);
        if (S_ISDIR(before.st_mode))
            return std::nullopt;
        if (!S_ISREG(before.st_mode))
            return FromStatus(path, before);
        // Fresh for each attempt, so bytes of an abandoned reading do not enter the hash.
        ContentHash hash;
        for (;;) {
            const std::size_t n = file.readSome(buffer.get(), kReadPieceBytes, path);
            if (n == 0)
                break;
            hash.Feed(buffer.get(), n);
        }
        struct stat after { };
        if (::fstat(file.get(), &after) != 0)
            throw KbFileError("stat", path, errno);
        file.close(path);
        FileIdentity identity = FromStatus(path, before);
        // A write that altered size or modification time during the reading shows up here and
        // leads to another attempt.
        if (identity.SameStatus(FromStatus(path, after))) {
            identity.hash = hash.Value();
            identity.hashed = true;
            return identity;
        }
    }
    throw KbFileError("read", path, EAGAIN);
}

bool FileIdentity::SameStatus(const FileIdentity& other) const
{
    return size == other.size && modifiedNs == other.modifiedNs && inode == other.inode && device == other.device
        && regular == other.regular;
}

bool FileIdentity::SameContent(const FileIdentity& other) const
{
    // Times and inode are left out, so a copy elsewhere can match.
    return regular && other.regular && size == other.size && hash == other.hash;
}
