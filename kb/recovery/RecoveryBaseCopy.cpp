/*
 * Copies a file beside a record and checks that the copy is the expected content; it can also hash
 * a file on its own. Make opens the source once and keeps that descriptor throughout: it copies,
 * syncs, hashes what landed in the target, and only then decides whether the copy may stay. Stop
 * requests are looked at between pieces and end in an empty result, not an exception. Both public
 * functions share the helpers that open and hash.
 */
#include "RecoveryBaseCopy.h"

#include "ContentHash.h"
#include "FileHandle.h"
#include "KbFileError.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;
// Bounds how long a stop request waits for one kernel call: 150 MiB go as pieces of 64, 64 and 22
// MiB.
constexpr std::size_t kKernelPieceBytes = 64u << 20;

// The file at path opened for reading if it is a regular file; never blocks on a pipe or a device.
int openRegular(const std::string& path, struct stat& status)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The status comes from the open descriptor, not from the path, so it describes the very file
    // that will be read even if the path is replaced meanwhile.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sameStatus(const struct stat& status, const FileIdentity& base)
{
    // Seconds and nanoseconds become one count to compare with modifiedNs: 5 s and 7 ns give
    // 5000000007.
    const std::int64_t modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000
        + static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    return status.st_size == base.size && modified == base.modifiedNs && status.st_ino == base.inode
        && status.st_dev == base.device;
}

std::optional<std::uint64_t> hashOf(int fd, const std::string& path, const std::stop_token& stop)
{
    const auto buffer = std::make_unique_for_overwrite<char[]>(kPieceBytes);
    ContentHash hash;
    // The handle gets a duplicate, so the caller's descriptor stays open. Both share one file
    // offset, which the copy may have left at the end, hence the seek to 0.
    FileHandle file(::dup(fd));
    if (!file.valid() || ::lseek(file.get(), 0, SEEK_SET) != 0)
        throw KbFileError("read", path, errno);
    for (;;) {
        if (stop.stop_requested())
            return std::nullopt;
        const std::size_t n = file.readSome(buffer.get(), kPieceBytes, path);
        if (n == 0)
            break;
        hash.Feed(buffer.get(), n);
    }
    return hash.Value();
}

// Copies size bytes of in to out: a reflink, else copy_file_range, else reads and writes. False when stopped.
bool copyBytes(int in, int out, std::int64_t size, const std::string& target, const std::stop_token& stop)
{
    if (::ioctl(out, FICLONE, in) == 0)
        return true;
    // Counts the bytes the kernel has copied, so that the fallback below can go on from there
    // instead of starting over.
    std::int64_t done = 0;
    while (done < size) {
        if (stop.stop_requested())
            return false;
        const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(size - done, kKernelPieceBytes));
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, piece, 0);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n == 0)
            return true; // shorter than it was: the status check after the copy tells
        if (errno == EINTR)
            continue;
        // These errors mean that the kernel cannot copy between these two files, and reads and
        // writes take over; other errors are real failures.
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
            throw KbFileError("write", target, errno);
        break;
    }
    if (done >= size)
        return true;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kPieceBytes);
    FileHandle source(::dup(in));
    const FileHandle copy(::dup(out));
    if (!source.valid() || !copy.valid() || ::lseek(source.get(), done, SEEK_SET) != done
        || ::lseek(copy.get(), done, SEEK_SET) != done)
        throw KbFileError("write", target, errno);
    // Reads to the end of the file and not to size; if the source grew meanwhile, the check in
    // Make decides about the copy.
    for (;;) {
        if (stop.stop_requested())
            return false;
        const std::size_t n = source.readSome(buffer.get(), kPieceBytes, target);
        if (n == 0)
            return true;
        copy.writeAll(buffer.get(), n, target);
    }
}

} // namespace

std::optional<std::uint64_t> RecoveryBaseCopy::Make(
    const std::string& source, const std::string& target, const FileIdentity& base, std::stop_token stop)
{
    struct stat before { };
    FileHandle in(openRegular(source, before));
    // A base hash of 0 means that none is known. Then the status must match already here; with a
    // hash the content alone decides, so a file that was merely touched still counts.
    if (!in.valid() || (base.hash == 0 && !sameStatus(before, base)))
        return std::nullopt;
    // Opened for reading too, as the copy is hashed through this descriptor. It stays outside the
    // try: when O_EXCL finds an existing target, that file is not ours to unlink.
    FileHandle out(::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid())
        throw KbFileError("create", target, errno);
    try {
        std::optional<std::uint64_t> hash;
        if (copyBytes(in.get(), out.get(), before.st_size, target, stop)) {
            if (::fdatasync(out.get()) != 0)
                throw KbFileError("sync", target, errno);
            hash = hashOf(out.get(), target, stop);
        }
        struct stat after { };
        if (::fstat(in.get(), &after) != 0)
            throw KbFileError("stat", source, errno);
        // Without a hash of the base, a file that was not written during the copy is the base still.
        const bool isBase = hash && (base.hash != 0 ? *hash == base.hash : sameStatus(after, base));
        // Closed inside the try, so that an error thrown here also removes the target.
        out.close(target);
        if (!isBase) {
            ::unlink(target.c_str());
            return std::nullopt;
        }
        return hash;
    } catch (...) {
        ::unlink(target.c_str());
        throw;
    }
}

std::optional<std::uint64_t> RecoveryBaseCopy::HashOf(const std::string& path)
{
    struct stat status { };
    FileHandle file(openRegular(path, status));
    if (!file.valid())
        return std::nullopt;
    try {
        // The empty stop token never requests a stop, so the hash is missing only after an error,
        // which becomes an empty result.
        return hashOf(file.get(), path, {});
    } catch (const KbFileError&) {
        return std::nullopt;
    }
}
