#include "KbToolIo.h"

#include "CsvFormat.h"
#include "KbCommandLine.h"
#include "KbFileError.h"
#include "KbFormat.h"
#include "KbFormatError.h"
#include "KbFormats.h"
#include "KbInputError.h"
#include "KbJson.h"
#include "KbMappedFile.h"
#include "KbReadBuffer.h"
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
#include <optional>
#include <ostream>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// From this size on a JSON input is mapped rather than read.
constexpr std::size_t kMappedBytes = std::size_t { 1 } << 20;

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
    if (&format == KbFormats::byName("json") && path != kStandardInput) {
        // A large file is read where the system keeps it: read into memory of its own, each of its pages would be
        // faulted in and copied.
        if (const std::optional<KbMappedFile> mapped = KbMappedFile::open(path, kMappedBytes))
            return readNamed(name, [&] { return KbJson::read(mapped->view(), mapped->readable()); });
        KbReadBuffer buffer = readFile(path);
        return readNamed(name, [&] { return KbJson::readWithRoom(buffer.data(), buffer.size()); });
    }
    std::string bytes = readInput(path);
    if (projectFile)
        return ProjectFileFormat::fromBytes(std::move(bytes));
    if (&format == KbFormats::byName("csv") && CsvFormat::readsAsCodePage1251(bytes))
        m_err << name << ": warning: not UTF-8: read as code page 1251\n";
    return readNamed(name, [&] {
        if (&format == KbFormats::byName("json"))
            return KbJson::readInPlace(bytes);
        std::istringstream in(std::move(bytes));
        return format.read(in);
    });
}

CKnowledgeBase KbToolIo::readNamed(const std::string& name, const std::function<CKnowledgeBase()>& read)
{
    try {
        return read();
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
    if (line.strict) {
        if (reportProblems(kb, true, name))
            return KbTool::kExitBadInput;
        return save(kb, line.output) ? KbTool::kExitSuccess : KbTool::kExitFileError;
    }
    return saveWarning(kb, line.output, name) ? KbTool::kExitSuccess : KbTool::kExitFileError;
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
    printProblems(problems, asErrors, name);
    return !problems.empty();
}

void KbToolIo::printProblems(const std::vector<KbTextProblem>& problems, bool asErrors, const std::string& name)
{
    for (const KbTextProblem& problem : problems)
        m_err << name << (asErrors ? ": " : ": warning: ") << problem.field << ": " << problem.message << "\n";
}

bool KbToolIo::saveWarning(CKnowledgeBase& kb, const std::string& path, const std::string& name)
{
    if (path == kStandardInput) {
        // The bytes are built whole before they are written: the warnings come first, as the check's own pass.
        reportProblems(kb, false, name);
        return save(kb, path);
    }
    // The entries are checked while the save has them in the caches rather than in a pass of their own.
    const int count = kb.GetCount();
    std::vector<RoundTripCheck::Problem> problems;
    RoundTripCheck::AppendProblems(RoundTripCheck::CheckHeader(kb.GetHeader()), RoundTripCheck::kHeader, problems);
    int checked = 0;
    const auto check = [&](int i, const KbEntry& entry) {
        // Each entry once and in order, however often the writer would go over them.
        if (i != checked)
            return;
        const RoundTripCheck::Mask mask = RoundTripCheck::CheckEntry(entry, i == 0, i + 1 == count);
        RoundTripCheck::AppendProblems(mask & ~RoundTripCheck::kNoticeBits, i, problems);
        ++checked;
    };
    // A save that stopped early leaves its last entries to be checked here.
    const auto warn = [&] {
        for (int i = checked; i < count; ++i)
            check(i, kb.GetEntry(i));
        printProblems(KbRoundTrip::describeProblems(kb, problems), false, name);
    };
    bool saved = false;
    try {
        errno = 0;
        // A device or a pipe named as the output gets the bytes, as a shell redirection would.
        saved = kb.Save(path, SafeFileWriter::Targets::AlsoDevicesAndPipes, check);
    } catch (...) {
        warn();
        throw;
    }
    const int reason = saved ? 0 : failureReason(path);
    warn();
    if (!saved)
        throw KbFileError("write", path, reason);
    return true;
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
    const KbReadBuffer buffer = readFile(path);
    return std::string(buffer.view());
}

KbReadBuffer KbToolIo::readFile(const std::string& path)
{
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
    // Read straight into a buffer that keeps the room the JSON reader wants after the text: a large file is
    // neither cleared first nor copied from buffer to buffer.
    KbReadBuffer buffer(KbJson::kReadRoom);
    buffer.reserve(S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) : kReadChunk);
    for (;;) {
        if (buffer.freeSize() == 0) {
            // Full: one byte more tells the end from a file that grew, without making the buffer larger for nothing.
            char probe = 0;
            if (std::fread(&probe, 1, 1, file.get()) == 0)
                break;
            buffer.reserve(kReadChunk);
            *buffer.free() = probe;
            buffer.grow(1);
            continue;
        }
        const std::size_t wanted = buffer.freeSize();
        const std::size_t got = std::fread(buffer.free(), 1, wanted, file.get());
        buffer.grow(got);
        if (got < wanted)
            break;
    }
    if (std::ferror(file.get()))
        throw KbFileError("read", path, errnoOr(EIO));
    return buffer;
}

std::string KbToolIo::counted(int n, std::string_view one, std::string_view many)
{
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}
