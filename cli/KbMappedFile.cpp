/*
 * Maps a regular file over the front of a larger anonymous range, so that reads past its end meet
 * zeros, and keeps a SIGBUS handler installed while a mapping is open. The constructor counts the
 * mapping in, a move hands it on without touching the count, and the destructor unmaps it and
 * counts it out. The count, the message and the saved signal action are globals without a lock, so
 * mappings must not be opened or closed by two threads at once.
 */
#include "KbMappedFile.h"

#include "KbTool.h"
#include "KbToolIo.h"

#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the handler writes: prepared before the signal can come, since a handler may only write and exit.
std::string g_busMessage;
int g_openMappings = 0;
struct sigaction g_previousAction { };

void busError(int)
{
    // write may take only part of the text, so the loop continues from where it stopped. _exit
    // then leaves without running destructors or flushing streams, which a signal handler may not
    // do.
    const char* text = g_busMessage.c_str();
    std::size_t left = g_busMessage.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0)
            break;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
    ::_exit(KbTool::kExitFileError);
}

void guardFrom(const std::string& path)
{
    g_busMessage = std::string(KbToolIo::kProgram) + ": cannot read '" + path
        + "': the file was cut short while it was being read\n";
    // Only the first mapping installs the handler; a second installation would save busError
    // itself as the previous action.
    if (g_openMappings++ > 0)
        return;
    struct sigaction action { };
    action.sa_handler = busError;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previousAction);
}

void unguard()
{
    if (--g_openMappings == 0)
        ::sigaction(SIGBUS, &g_previousAction, nullptr);
}

} // namespace

std::optional<KbMappedFile> KbMappedFile::open(const std::string& path, std::size_t minimumSize)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a pipe, which the
    // S_ISREG test then turns away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat status { };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0
        || static_cast<std::size_t>(status.st_size) < minimumSize) {
        ::close(fd);
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    // With pages of 4096 bytes, a file of 5000 bytes rounds up to 8192 and gets a length of 12288;
    // one of exactly 4096 gets 8192.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // The file's pages and one page more, of zeros, held first as one anonymous range that the file then covers.
    const std::size_t length = (size + page - 1) / page * page + page;
    void* mapping = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        ::close(fd);
        return std::nullopt;
    }
    // MAP_FIXED replaces the start of the range reserved above. The kernel fills the rest of the
    // file's last page with zeros, and the page after it stays anonymous. The mapping outlives the
    // descriptor, which can be closed.
    if (::mmap(mapping, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        ::munmap(mapping, length);
        ::close(fd);
        return std::nullopt;
    }
    ::close(fd);
    // Read from start to end once: the system can read ahead.
    ::madvise(mapping, size, MADV_SEQUENTIAL);
    return KbMappedFile(path, mapping, size, length);
}

KbMappedFile::KbMappedFile(const std::string& path, void* mapping, std::size_t size, std::size_t length)
    : m_mapping(mapping)
    , m_size(size)
    , m_length(length)
{
    guardFrom(path);
}

// The source is left with a null mapping, so its destructor neither unmaps nor lowers the count.
// The return in open depends on this, as it moves a temporary into the optional.
KbMappedFile::KbMappedFile(KbMappedFile&& other) noexcept
    : m_mapping(std::exchange(other.m_mapping, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_length(std::exchange(other.m_length, 0))
{
}

KbMappedFile::~KbMappedFile()
{
    if (!m_mapping)
        return;
    ::munmap(m_mapping, m_length);
    unguard();
}

std::string_view KbMappedFile::view() const
{
    return { static_cast<const char*>(m_mapping), m_size };
}

std::size_t KbMappedFile::readable() const
{
    return m_length;
}
