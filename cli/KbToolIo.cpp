#include "KbToolIo.h"

#include "CsvFormat.h"
#include "KbCommandLine.h"
#include "KbFileError.h"
#include "KbFormat.h"
#include "KbFormatError.h"
#include "KbFormats.h"
#include "KbInputError.h"
#include "KbJson.h"
#include "KbRoundTrip.h"
#include "KbTool.h"
#include "KnowledgeBase.h"
#include "ProjectFileFormat.h"
#include "RoundTripCheck.h"
#include "SafeFileStreamBuffer.h"
#include "SafeFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <istream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How much more a read of a file of unknown size asks for at a time.
constexpr std::size_t kReadChunk = 65536;

int errnoOr(int fallback)
{
    return errno != 0 ? errno : fallback;
}

// Why a project file could not be loaded or saved: the system's error, or a folder where a file belongs.
int failureReason(const std::string& path)
{
    if (errno != 0)
        return errno;
    struct stat status { };
    if (path.ends_with("/") || (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)))
        return EISDIR;
    return EIO;
}

} // namespace

KbToolIo::KbToolIo(std::ostream& out, std::ostream& err, std::istream& in)
    : m_out(out)
    , m_err(err)
    , m_in(in)
{
}

std::ostream& KbToolIo::out()
{
    return m_out;
}

std::ostream& KbToolIo::err()
{
    return m_err;
}

CKnowledgeBase KbToolIo::readProject(const std::string& path, const KbFormat& format, const std::string& name)
{
    const bool projectFile = &format == &KbFormats::projectFile();
    struct stat status { };
    // A project file is loaded as the editor loads it; a pipe or a device is read to its end first.
    const bool streamed = path == kStandardInput
        || (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode));
    if (projectFile && !streamed) {
        CKnowledgeBase kb;
        errno = 0;
        if (!kb.Load(path))
            throw KbFileError("open", path, failureReason(path));
        return kb;
    }
    std::string bytes = readInput(path);
    if (projectFile)
        return ProjectFileFormat::fromBytes(std::move(bytes));
    if (&format == KbFormats::byName("csv") && CsvFormat::readsAsCodePage1251(bytes))
        m_err << name << ": warning: not UTF-8: read as code page 1251\n";
    try {
        if (&format == KbFormats::byName("json"))
            return KbJson::readInPlace(bytes);
        std::istringstream in(std::move(bytes));
        return format.read(in);
    } catch (const KbFormatError& e) {
        std::string place = name;
        if (e.line() > 0)
            place += ":" + std::to_string(e.line()) + (e.column() > 0 ? ":" + std::to_string(e.column()) : "");
        throw KbInputError(place + ": " + e.what());
    }
}

std::string KbToolIo::nameOf(const std::string& path)
{
    return path == kStandardInput ? std::string(kStandardInputName) : path;
}

int KbToolIo::saveChecked(CKnowledgeBase& kb, const KbCommandLine& line, const std::string& name)
{
    if (line.fix) {
        if (const std::int64_t fixed = RoundTripCheck::FixAll(kb); fixed > 0)
            m_err << name << ": fixed " << counted(static_cast<int>(fixed), "text", "texts")
                  << " that would not have come back unchanged\n";
    }
    if (reportProblems(kb, line.strict, name) && line.strict)
        return KbTool::kExitBadInput;
    return save(kb, line.output) ? KbTool::kExitSuccess : KbTool::kExitFileError;
}

int KbToolIo::usageError(const std::string& command, const std::string& message)
{
    const std::string prefix = command.empty() ? std::string(kProgram) : std::string(kProgram) + " " + command;
    m_err << kProgram << ": " << (command.empty() ? "" : command + ": ") << message << "\n"
          << "Try '" << prefix << " --help' for more information.\n";
    return KbTool::kExitBadInput;
}

bool KbToolIo::reportProblems(const CKnowledgeBase& kb, bool asErrors, const std::string& name)
{
    const std::vector<KbTextProblem> problems = KbRoundTrip::findProblems(kb);
    for (const KbTextProblem& problem : problems)
        m_err << name << (asErrors ? ": " : ": warning: ") << problem.field << ": " << problem.message << "\n";
    return !problems.empty();
}

bool KbToolIo::save(CKnowledgeBase& kb, const std::string& path)
{
    if (path == kStandardInput)
        return writeOutput(path, ProjectFileFormat::toBytes(kb));
    errno = 0;
    // A device or a pipe named as the output gets the bytes, as a shell redirection would.
    if (!kb.Save(path, SafeFileWriter::Targets::AlsoDevicesAndPipes))
        throw KbFileError("write", path, failureReason(path));
    return true;
}

bool KbToolIo::writeOutput(const std::string& path, const std::string& bytes)
{
    errno = 0;
    if (path == kStandardInput) {
        m_out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return flushOut();
    }
    if (!SafeFileWriter::WriteBytes(path, bytes))
        throw KbFileError("write", path, failureReason(path));
    return true;
}

bool KbToolIo::writeOutput(const std::string& path, const std::function<void(std::ostream&)>& write)
{
    errno = 0;
    if (path == kStandardInput) {
        write(m_out);
        return flushOut();
    }
    const auto written = SafeFileWriter::Write(path, [&](SafeFileWriter::Output& output) {
        SafeFileStreamBuffer buffer(output);
        std::ostream out(&buffer);
        // The output's own failure comes through the stream as it was thrown.
        out.exceptions(std::ios::badbit);
        write(out);
        out.flush();
    });
    if (!written)
        throw KbFileError("write", path, failureReason(path));
    return true;
}

bool KbToolIo::flushOut()
{
    m_out.flush();
    if (m_out)
        return true;
    const int error = errnoOr(EIO);
    m_err << kProgram << ": cannot write to standard output: " << std::strerror(error) << "\n";
    return false;
}

std::string KbToolIo::readInput(const std::string& path)
{
    if (path == kStandardInput) {
        errno = 0;
        std::string bytes { std::istreambuf_iterator<char>(m_in), std::istreambuf_iterator<char>() };
        // The standard input's buffer ends a failed read as if at the end; only the C stream keeps the error.
        if (m_in.bad() || (m_in.rdbuf() == std::cin.rdbuf() && std::ferror(stdin)))
            throw KbFileError("read", "standard input", errnoOr(EIO));
        return bytes;
    }
    // A pipe or a device is read to its end, as cat reads it: its open waits for a writer.
    errno = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw KbFileError("open", path, errnoOr(EIO));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
    if (!file) {
        const int error = errnoOr(EIO);
        ::close(fd);
        throw KbFileError("open", path, error);
    }
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        throw KbFileError("stat", path, errnoOr(EIO));
    if (S_ISDIR(status.st_mode))
        throw KbFileError("read", path, EISDIR);
    // Read straight into the string, keeping the room the JSON reader wants after the text: a large file is not
    // copied from buffer to buffer.
    std::string bytes;
    if (S_ISREG(status.st_mode))
        bytes.reserve(static_cast<std::size_t>(status.st_size) + KbJson::kReadRoom);
    std::size_t size = 0;
    for (;;) {
        if (bytes.capacity() <= size + KbJson::kReadRoom) {
            // Full: one byte more tells the end from a file that grew, without making the string larger for nothing.
            char probe = 0;
            if (std::fread(&probe, 1, 1, file.get()) == 0)
                break;
            bytes.resize(size);
            bytes.push_back(probe);
            ++size;
            bytes.reserve(size + kReadChunk + KbJson::kReadRoom);
            continue;
        }
        bytes.resize(bytes.capacity() - KbJson::kReadRoom);
        const std::size_t wanted = bytes.size() - size;
        const std::size_t got = std::fread(bytes.data() + size, 1, wanted, file.get());
        size += got;
        if (got < wanted)
            break;
    }
    bytes.resize(size);
    if (std::ferror(file.get()))
        throw KbFileError("read", path, errnoOr(EIO));
    return bytes;
}

std::string KbToolIo::counted(int n, std::string_view one, std::string_view many)
{
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}
