// libFuzzer harness of the project file reader: every byte string must load, through the file and in memory alike.
#include "FuzzSupport.h"
#include "KnowledgeBase.h"
#include "ProjectFileCodec.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;
std::string g_file;

void removeFolder()
{
    ::unlink(g_file.c_str());
    ::rmdir(g_folder.c_str());
}

void writeFile(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(g_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvel-fuzz-load-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    g_folder = pattern;
    g_file = g_folder + "/input.op";
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The real reader, on a file holding the input.
    writeFile(data, size);
    CKnowledgeBase loaded;
    loaded.InitDefaults();
    if (!loaded.Load(g_file) || loaded.GetCount() < 1 || loaded.GetLastSize() != static_cast<std::int64_t>(size))
        std::abort();

    // The same parse in memory on the unshifted bytes must agree with it.
    std::string plain = bytes;
    ProjectFileCodec::Shift(plain, ProjectFileCodec::ShiftDirection::Reading);
    CKnowledgeBase decoded;
    decoded.DecodePlainText(plain);
    if (!sameContent(loaded, decoded))
        std::abort();

    // The input taken as plain text reaches the parser with its control bytes as they stand.
    decoded.DecodePlainText(bytes);
    if (decoded.GetCount() < 1)
        std::abort();

    // What the reader makes always meets the round-trip conditions, so writing it and reading it back is exact.
    CKnowledgeBase again;
    again.DecodePlainText(loaded.EncodePlainText());
    if (!sameContent(again, loaded))
        std::abort();
    return 0;
}
