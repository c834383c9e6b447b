#include "SafeFileWriter.h"

#include "FileHandle.h"
#include "KbBackupKeptError.h"
#include "KbFileError.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kMaxLinkHops = 40;
constexpr std::size_t kCopyPieceBytes = 1 << 20;

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string inFolder(const std::string& folder, const std::string& name)
{
    return (folder.back() == '/' ? folder : folder + "/") + name;
}

std::optional<std::string> readLink(const std::string& path)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The file that a save replaces: the path itself, or the end of its chain of symbolic links.
struct SaveTarget {
    std::string path;
    bool exists = false;
    struct stat status { };
};

// Empty, with errno telling why, when the chain cannot be followed (a loop, an unreadable link, a folder that
// cannot be searched).
std::optional<SaveTarget> resolveSaveTarget(const std::string& path)
{
    SaveTarget target;
    target.path = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        if (::lstat(target.path.c_str(), &target.status) != 0) {
            if (errno != ENOENT)
                return std::nullopt;
            target.exists = false;
            return target;
        }
        if (!S_ISLNK(target.status.st_mode)) {
            target.exists = true;
            return target;
        }
        const std::optional<std::string> link = readLink(target.path);
        if (!link)
            return std::nullopt;
        if (link->empty()) {
            errno = ENOENT;
            return std::nullopt;
        }
        // A relative link is relative to the folder that holds the link.
        target.path = (*link)[0] == '/' ? *link : inFolder(folderOf(target.path), *link);
    }
    errno = ELOOP;
    return std::nullopt;
}

// The process umask, read without changing it (umask() itself would set it).
mode_t currentUmask()
{
    FileHandle status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    if (!status.valid())
        return 022;
    char buffer[4096];
    std::size_t used = 0;
    for (;;) {
        const ssize_t n = ::read(status.get(), buffer + used, sizeof buffer - 1 - used);
        if (n <= 0)
            break;
        used += static_cast<std::size_t>(n);
        if (used == sizeof buffer - 1)
            break;
    }
    buffer[used] = '\0';
    const char* line = std::strstr(buffer, "Umask:");
    if (!line)
        return 022;
    return static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) & 0777;
}

// Six random letters and digits, as mkstemp would choose them.
std::string randomSuffix()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned counter = 0;
    unsigned char bytes[6] {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Only uniqueness matters here: the name is taken with an exclusive link.
        unsigned mixed = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter * 40503u;
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(mixed);
            mixed = mixed * 1103515245u + 12345u;
        }
    }
    std::string suffix;
    for (unsigned char byte : bytes)
        suffix.push_back(kLetters[byte % (sizeof kLetters - 1)]);
    return suffix;
}

// The file that takes the new content beside the target. It has no name while it is written (O_TMPFILE) where
// the file system allows, so a killed save leaves nothing behind; elsewhere it is a hidden ".NAME.XXXXXX" that is
// removed again unless it was renamed over the target.
class NewFile {
public:
    // Null, with errno telling why, when no file can be made in the folder.
    static std::unique_ptr<NewFile> create(const std::string& folder, const std::string& targetName)
    {
        // Keep the name within the file system's limit however long the target's name is.
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "." + a temporary string.
        std::string hiddenName(1, '.');
        hiddenName.append(targetName, 0, 200);
        hiddenName += '.';
        const std::string prefix = inFolder(folder, hiddenName);
        // The link to a name goes through /proc; without it a nameless file could not be given one.
        if (::access("/proc/self/fd", X_OK) == 0) {
            const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (fd >= 0)
                return std::unique_ptr<NewFile>(new NewFile(prefix, std::string(), fd));
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
                return nullptr;
        }
        std::string path = prefix + "XXXXXX";
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        return std::unique_ptr<NewFile>(new NewFile(prefix, std::move(path), fd));
    }

    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }

    const FileHandle& handle() const { return m_file; }

    // Gives the file a name beside the target, if it has none yet, and closes it; a failure throws.
    void close(const std::string& targetPath)
    {
        if (m_path.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(m_file.get());
            for (int attempt = 0; m_path.empty(); ++attempt) {
                const std::string candidate = m_prefix + randomSuffix();
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
                    m_path = candidate;
                else if (errno != EEXIST || attempt == 100)
                    throw KbFileError("link the new file for", targetPath, errno);
            }
        }
        m_file.close(targetPath);
    }

    // Renames the closed file over the target; from then on it is the target and no longer removed.
    void renameOver(const std::string& targetPath)
    {
        if (::rename(m_path.c_str(), targetPath.c_str()) != 0)
            throw KbFileError("rename", targetPath, errno);
        m_path.clear();
    }

private:
    NewFile(std::string prefix, std::string path, int fd)
        : m_prefix(std::move(prefix))
        , m_path(std::move(path))
        , m_file(fd)
    {
    }

    std::string m_prefix;
    // Empty while the file has no name, and again once it became the target.
    std::string m_path;
    FileHandle m_file;
};

void syncFolder(const std::string& folder, const std::string& targetPath)
{
    FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        throw KbFileError("sync the folder of", targetPath, errno);
    // Some file systems cannot sync a folder; the rename itself has happened.
    if (::fsync(dir.get()) != 0 && errno != EINVAL)
        throw KbFileError("sync the folder of", targetPath, errno);
    dir.close(folder);
}

// Writes each piece as it comes. On a regular file the write-back of what is written starts every megabyte, so
// the disk works while the next pieces are built and the closing sync waits less; a range of a megabyte goes to
// the disk in few large requests, where one per piece of 64 KB cost a call and a small request each.
class PieceOutput : public SafeFileWriter::Output {
public:
    static constexpr std::size_t kWriteBackBytes = 1 << 20;

    PieceOutput(const FileHandle& file, const std::string& path, bool startWriteBack)
        : m_file(file)
        , m_path(path)
        , m_bStartWriteBack(startWriteBack)
    {
    }

    void Write(std::string_view piece) override
    {
        m_file.writeAll(piece.data(), piece.size(), m_path);
        m_nWritten += piece.size();
        if (m_bStartWriteBack && m_nWritten - m_nWriteBackFrom >= kWriteBackBytes) {
            if (::sync_file_range(m_file.get(), static_cast<off_t>(m_nWriteBackFrom),
                    static_cast<off_t>(m_nWritten - m_nWriteBackFrom), SYNC_FILE_RANGE_WRITE)
                    != 0
                && errno != EINVAL && errno != ENOSYS)
                throw KbFileError("sync", m_path, errno);
            m_nWriteBackFrom = m_nWritten;
        }
    }

    std::size_t written() const { return m_nWritten; }

private:
    const FileHandle& m_file;
    const std::string& m_path;
    bool m_bStartWriteBack;
    std::size_t m_nWritten = 0;
    std::size_t m_nWriteBackFrom = 0;
};

// Makes the content durable before the file takes the target's name. Only the data and what reading it back
// needs (the size, the blocks) must reach the disk; fdatasync leaves out the times, and the owner and mode are
// made durable with the rename by the folder's sync.
void syncContent(const FileHandle& file, const std::string& targetPath)
{
    if (::fdatasync(file.get()) != 0)
        throw KbFileError("sync", targetPath, errno);
}

// Makes folder and its missing parents, each new one for this user alone.
bool makeFolders(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat status { };
    if (::stat(folder.c_str(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// A synced copy of the file's content in the backup folder; its path. A failure throws KbFileError naming the
// backup folder, before the target was touched.
std::string backUp(int fd, const std::string& targetPath)
{
    const std::string folder = SafeFileWriter::BackupFolder();
    if (folder.empty())
        throw KbFileError("find a folder for the backup of", targetPath, ENOENT);
    if (!makeFolders(folder))
        throw KbFileError("make the backup folder", folder, errno);
    std::string path = inFolder(folder, nameOf(targetPath).substr(0, 200) + ".XXXXXX");
    FileHandle backup(::mkostemp(path.data(), O_CLOEXEC));
    if (!backup.valid())
        throw KbFileError("make a backup in", folder, errno);
    try {
        std::string buffer(kCopyPieceBytes, '\0');
        off_t offset = 0;
        for (;;) {
            const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw KbFileError("read for the backup", targetPath, errno);
            if (n == 0)
                break;
            backup.writeAll(buffer.data(), static_cast<std::size_t>(n), path);
            offset += n;
        }
        if (::fsync(backup.get()) != 0)
            throw KbFileError("sync", path, errno);
        backup.close(path);
        syncFolder(folder, path);
    } catch (...) {
        ::unlink(path.c_str());
        throw;
    }
    return path;
}

// Writes the target where it is: its inode, and with it its other names, owner, group, mode and attributes, stay.
// The old content is backed up first, so a failure part way loses nothing.
std::optional<std::size_t> writeInPlace(
    const SaveTarget& target, const SafeFileWriter::Producer& produce, struct stat* writtenStatus)
{
    // Not blocking and not following a link, in case the path was swapped for a pipe or a link since it was looked
    // at; a link then fails with ELOOP.
    FileHandle file(::open(target.path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid())
        return std::nullopt;
    struct stat status { };
    if (::fstat(file.get(), &status) != 0)
        throw KbFileError("stat", target.path, errno);
    if (!S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EOPNOTSUPP;
        return std::nullopt;
    }
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw KbFileError("open", target.path, errno);

    const std::string backup = backUp(file.get(), target.path);
    std::size_t written = 0;
    try {
        if (::ftruncate(file.get(), 0) != 0)
            throw KbFileError("truncate", target.path, errno);
        PieceOutput output(file, target.path, true);
        produce(output);
        syncContent(file, target.path);
        if (writtenStatus && ::fstat(file.get(), writtenStatus) != 0)
            throw KbFileError("stat", target.path, errno);
        file.close(target.path);
        written = output.written();
    } catch (const KbFileError& error) {
        throw KbBackupKeptError(error, backup);
    } catch (const std::bad_alloc&) {
        throw KbBackupKeptError(KbFileError("write", target.path, ENOMEM), backup);
    } catch (...) {
        throw KbBackupKeptError(KbFileError("write", target.path, EIO), backup);
    }
    ::unlink(backup.c_str());
    return written;
}

// A new file takes the old one's owner and group, or the save goes in place: the old file's mode, set-id bits
// included, then carries over unchanged.
bool takeOwnerOf(const SaveTarget& target, const FileHandle& file)
{
    struct stat status { };
    if (::fstat(file.get(), &status) != 0)
        return false;
    if ((status.st_uid != target.status.st_uid || status.st_gid != target.status.st_gid)
        && ::fchown(file.get(), target.status.st_uid, target.status.st_gid) != 0)
        return false;
    if (::fstat(file.get(), &status) != 0)
        return false;
    return status.st_uid == target.status.st_uid && status.st_gid == target.status.st_gid;
}

bool refusedByPermissions(int error)
{
    return error == EACCES || error == EPERM;
}

} // namespace

std::optional<std::size_t> SafeFileWriter::Write(
    const std::string& path, const Producer& produce, Targets targets, struct stat* writtenStatus)
{
    if (path.empty() || path.back() == '/') {
        errno = path.empty() ? ENOENT : EISDIR;
        return std::nullopt;
    }
    const std::optional<SaveTarget> target = resolveSaveTarget(path);
    if (!target)
        return std::nullopt;
    if (target->exists && S_ISDIR(target->status.st_mode)) {
        errno = EISDIR;
        return std::nullopt;
    }
    const std::string folder = folderOf(target->path);

    if (target->exists && !S_ISREG(target->status.st_mode)) {
        if (targets == Targets::RegularFiles) {
            errno = EOPNOTSUPP;
            return std::nullopt;
        }
        // Devices and pipes cannot be replaced by a rename; they get the bytes directly.
        FileHandle file(::open(target->path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
        if (!file.valid())
            return std::nullopt;
        PieceOutput output(file, target->path, false);
        produce(output);
        if (writtenStatus && ::fstat(file.get(), writtenStatus) != 0)
            throw KbFileError("stat", target->path, errno);
        file.close(target->path);
        return output.written();
    }

    if (target->exists && ::faccessat(AT_FDCWD, target->path.c_str(), W_OK, AT_EACCESS) != 0)
        return std::nullopt;
    if (!target->exists && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        if (refusedByPermissions(errno) || errno == EROFS)
            throw KbFileError("create a file in the folder", folder, errno);
        return std::nullopt;
    }
    // A rename would leave the file's other names with the old content.
    if (target->exists && target->status.st_nlink > 1)
        return writeInPlace(*target, produce, writtenStatus);

    std::unique_ptr<NewFile> created = NewFile::create(folder, nameOf(target->path));
    if (!created) {
        if (target->exists && refusedByPermissions(errno))
            return writeInPlace(*target, produce, writtenStatus);
        if (refusedByPermissions(errno))
            throw KbFileError("create a file in the folder", folder, errno);
        throw KbFileError("create a temporary file for", target->path, errno);
    }
    NewFile& file = *created;
    mode_t mode = target->exists ? (target->status.st_mode & 07777) : (0666 & ~currentUmask());
    if (target->exists && !takeOwnerOf(*target, file.handle())) {
        // Giving the file to the saver would change who may read it; the old inode keeps its owner.
        created.reset();
        return writeInPlace(*target, produce, writtenStatus);
    }

    // From here on the target can be written; a failure throws and leaves the old file as it was.
    PieceOutput output(file.handle(), target->path, true);
    produce(output);
    syncContent(file.handle(), target->path);
    if (::fchmod(file.handle().get(), mode) != 0)
        throw KbFileError("set the permissions of", target->path, errno);
    // The rename changes neither the inode nor the modification time: this is the status the target will have.
    if (writtenStatus && ::fstat(file.handle().get(), writtenStatus) != 0)
        throw KbFileError("stat", target->path, errno);
    file.close(target->path);
    file.renameOver(target->path);
    syncFolder(folder, target->path);
    return output.written();
}

std::optional<std::size_t> SafeFileWriter::WriteBytes(const std::string& path, std::string_view bytes, Targets targets)
{
    return Write(
        path, [bytes](Output& output) { output.Write(bytes); }, targets);
}

std::string SafeFileWriter::BackupFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/')
        return inFolder(cache, "orvel-backups");
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return inFolder(inFolder(home, ".cache"), "orvel-backups");
    return {};
}
