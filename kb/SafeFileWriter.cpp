#include "SafeFileWriter.h"

#include "FileHandle.h"
#include "KbFileError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLinkHops = 40;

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

// Empty when the chain cannot be followed (a loop, an unreadable link, a folder that cannot be searched).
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
        if (!link || link->empty())
            return std::nullopt;
        if ((*link)[0] == '/') {
            target.path = *link;
        } else {
            // A relative link is relative to the folder that holds the link.
            const std::string folder = folderOf(target.path);
            target.path = (folder.back() == '/' ? folder : folder + "/") + *link;
        }
    }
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

// Creates a new file from the pattern's XXXXXX, readable and writable by its owner only.
int createTemporary(std::string& pattern, const std::string& targetPath)
{
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw KbFileError("create a temporary file for", targetPath, errno);
    return fd;
}

// A temporary file next to the target; removed again unless it was renamed over the target.
class TemporaryFile {
public:
    TemporaryFile(const std::string& folder, const std::string& targetName, const std::string& targetPath)
        // Keep the name within the file system's limit however long the target's name is.
        : m_path((folder.back() == '/' ? folder : folder + "/") + "." + targetName.substr(0, 200) + ".XXXXXX")
        , m_fd(createTemporary(m_path, targetPath))
    {
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!m_bKept)
            ::unlink(m_path.c_str());
    }

    FileHandle& handle() { return m_fd; }
    const std::string& path() const { return m_path; }
    void keep() { m_bKept = true; }

private:
    std::string m_path;
    FileHandle m_fd;
    bool m_bKept = false;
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

// Writes each piece as it comes. On a regular file the write-back of each piece starts at once, so the disk
// works while the next piece is built and the closing sync waits less.
class PieceOutput : public SafeFileWriter::Output {
public:
    PieceOutput(const FileHandle& file, const std::string& path, bool startWriteBack)
        : m_file(file)
        , m_path(path)
        , m_bStartWriteBack(startWriteBack)
    {
    }

    void Write(std::string_view piece) override
    {
        m_file.writeAll(piece.data(), piece.size(), m_path);
        if (m_bStartWriteBack
            && ::sync_file_range(m_file.get(), static_cast<off_t>(m_nWritten), static_cast<off_t>(piece.size()),
                   SYNC_FILE_RANGE_WRITE)
                != 0
            && errno != EINVAL && errno != ENOSYS)
            throw KbFileError("sync", m_path, errno);
        m_nWritten += piece.size();
    }

    std::size_t written() const { return m_nWritten; }

private:
    const FileHandle& m_file;
    const std::string& m_path;
    bool m_bStartWriteBack;
    std::size_t m_nWritten = 0;
};

} // namespace

std::optional<std::size_t> SafeFileWriter::Write(const std::string& path, const Producer& produce)
{
    if (path.empty() || path.back() == '/')
        return std::nullopt;
    const std::optional<SaveTarget> target = resolveSaveTarget(path);
    if (!target || (target->exists && S_ISDIR(target->status.st_mode)))
        return std::nullopt;
    const bool replaceable = !target->exists || S_ISREG(target->status.st_mode);
    const std::string folder = folderOf(target->path);
    if (replaceable && target->exists && ::faccessat(AT_FDCWD, target->path.c_str(), W_OK, AT_EACCESS) != 0)
        return std::nullopt;
    if (replaceable && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return std::nullopt;

    if (!replaceable) {
        // Devices and pipes cannot be replaced by a rename; they get the bytes directly.
        FileHandle file(::open(target->path.c_str(), O_WRONLY | O_CLOEXEC));
        if (!file.valid())
            return std::nullopt;
        PieceOutput output(file, target->path, false);
        produce(output);
        file.close(target->path);
        return output.written();
    }

    // From here on the target can be written; a failure throws and leaves the old file as it was.
    TemporaryFile temporary(folder, nameOf(target->path), target->path);
    PieceOutput output(temporary.handle(), target->path, true);
    produce(output);
    if (::fsync(temporary.handle().get()) != 0)
        throw KbFileError("sync", target->path, errno);
    const mode_t mode = target->exists ? (target->status.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(temporary.handle().get(), mode) != 0)
        throw KbFileError("set the permissions of", target->path, errno);
    temporary.handle().close(target->path);
    if (::rename(temporary.path().c_str(), target->path.c_str()) != 0)
        throw KbFileError("rename", target->path, errno);
    temporary.keep();
    syncFolder(folder, target->path);
    return output.written();
}

std::optional<std::size_t> SafeFileWriter::WriteBytes(const std::string& path, std::string_view bytes)
{
    return Write(path, [bytes](Output& output) { output.Write(bytes); });
}
