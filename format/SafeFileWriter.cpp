/*
 * Replaces a file through a temporary one in the same folder, so that the target's name leads to
 * either the old bytes or the complete new ones. The order carries the guarantee: write, sync, set
 * the mode, close, and only then rename and sync the folder. Until the rename succeeds, each
 * failure throws and the temporary file is removed on the way out. Targets that are not regular
 * files are written in place instead.
 */
#include "SafeFileWriter.h"

#include "KbFileError.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns one descriptor and closes it at the end of the scope, where an error goes unnoticed;
// close() reports it. A negative value from a failed open is held but not closed.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    void close(const std::string& path)
    {
        // Cleared first, so that the destructor does not close the same number again when this
        // throws.
        const int fd = m_fd;
        m_fd = -1;
        // Linux releases the descriptor even when close reports EINTR, so that is neither retried
        // nor treated as a failure.
        if (::close(fd) != 0 && errno != EINTR)
            throw KbFileError("close", path, errno);
    }

private:
    int m_fd;
};

void writeAll(int fd, const std::string& bytes, const std::string& path)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One call may take fewer bytes than asked, so the loop goes on from the count reached.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw KbFileError("write", path, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

// The file a write replaces: the path, or the end of its chain of symbolic links when that exists.
std::string resolved(const std::string& path)
{
    std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The mode a new file gets: 0666 less the umask, read from /proc so the process-wide umask is never changed.
mode_t newFileMode()
{
    Descriptor status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    char buffer[4096];
    const ssize_t n = status.get() >= 0 ? ::read(status.get(), buffer, sizeof buffer - 1) : -1;
    // A failed open or read gives an empty string, in which no line is found, and the mask falls
    // back to 022.
    buffer[n > 0 ? n : 0] = '\0';
    const char* line = std::strstr(buffer, "Umask:");
    const mode_t mask = line ? static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) & 0777 : 022;
    // With a umask of 0022 this gives 0644.
    return 0666 & ~mask;
}

} // namespace

void SafeFileWriter::write(const std::string& path, const std::string& bytes)
{
    if (path.empty() || path.back() == '/')
        throw KbFileError("open", path, EISDIR);
    const std::string target = resolved(path);
    struct stat status { };
    const bool exists = ::stat(target.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode))
        throw KbFileError("open", path, EISDIR);
    if (exists && !S_ISREG(status.st_mode)) {
        Descriptor file(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
        if (file.get() < 0)
            throw KbFileError("open", path, errno);
        writeAll(file.get(), bytes, path);
        file.close(path);
        return;
    }
    // The rename needs write permission on the folder only, so without this check a read-only file
    // would be replaced.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        throw KbFileError("open", path, errno);

    const std::string folder = folderOf(target);
    const std::size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // It must share the target's folder because rename cannot cross file systems. Cutting the name
    // to 200 bytes keeps the added dot and suffix (208 in all) within the usual limit of 255.
    std::string temporary = (folder == "/" ? folder : folder + "/") + "." + name.substr(0, 200) + ".XXXXXX";
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        throw KbFileError("create a temporary file for", path, errno);
    struct Remover {
        const std::string& path;
        bool keep = false;
        ~Remover()
        {
            if (!keep)
                ::unlink(path.c_str());
        }
    } remover { temporary };

    writeAll(file.get(), bytes, path);
    // Synced before the rename, or a crash could leave the new name on a file whose data never
    // reached the disk.
    if (::fsync(file.get()) != 0)
        throw KbFileError("sync", path, errno);
    // mkostemp creates the file with mode 0600, which would otherwise stay on the target.
    if (::fchmod(file.get(), exists ? (status.st_mode & 07777) : newFileMode()) != 0)
        throw KbFileError("set the permissions of", path, errno);
    file.close(path);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        throw KbFileError("rename", path, errno);
    remover.keep = true;
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // EINVAL means the file system cannot sync a folder, which is tolerated, as is a folder that
    // cannot be opened.
    if (dir.get() >= 0 && ::fsync(dir.get()) != 0 && errno != EINVAL)
        throw KbFileError("sync the folder of", path, errno);
}
