#include "KbTool.h"

#include "KbFileError.h"
#include "KbJson.h"
#include "KbJsonError.h"
#include "KbRoundTrip.h"
#include "KnowledgeBase.h"
#include "ProjectFileCodec.h"
#include "SafeFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <istream>
#include <iterator>
#include <memory>
#include <new>
#include <ostream>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kProgram = "orvel-kb";

constexpr std::string_view kToolUsage = R"(Usage: orvel-kb COMMAND [ARGUMENTS]

Reads, writes and merges the project files (.op) of the orvel project editor.

Commands:
  dump FILE                   print the project FILE as JSON
  create JSON -o FILE         build the project FILE from JSON
  merge TARGET SOURCE -o OUT  add the entries of SOURCE to TARGET and save the result as OUT

Options:
  -h, --help                  show this help; 'orvel-kb COMMAND --help' shows a command's

Exit status: 0 on success, 1 when a file cannot be read or written, 2 on bad usage or bad input.
)";

constexpr std::string_view kDumpUsage = R"(Usage: orvel-kb dump FILE

Prints the project FILE as JSON on standard output ("-" reads the project from standard input):
  {"header": {"name", "description", "partnerName", "author", "authorMail"},
   "entries": [{"keys", "list2", "list3", "author", "replies"}, ...]}
Every byte of a text becomes its character of code page 1251; the output is UTF-8, indented by two spaces,
with control characters written as \u escapes.

Options:
  -h, --help  show this help
)";

constexpr std::string_view kCreateUsage = R"(Usage: orvel-kb create JSON -o FILE [--strict]

Builds the project FILE from JSON of the shape that 'orvel-kb dump' prints ("-" reads standard input).
Every text must be a string of characters of code page 1251, and there must be at least one entry.
A text that would not come back unchanged from the saved file (a word list that does not begin with "|",
an empty key list after the first entry, an empty reply list before the last, "|" in a header text or an
author, a control byte or a zero byte) is reported as a warning and written as it is.

Options:
  -o, --output FILE  the project file to write; an existing file is replaced only once the new one is complete
      --strict       refuse texts that would not come back unchanged instead of warning
  -h, --help         show this help
)";

constexpr std::string_view kMergeUsage = R"(Usage: orvel-kb merge TARGET SOURCE -o OUT

Adds to the project TARGET the entries of the project SOURCE whose key list TARGET does not have yet, and saves
the result as OUT (which may be TARGET itself). For an entry of SOURCE whose key list TARGET already has, the
first TARGET entry with that key list loses one leading blank of its author text instead. Prints how many
entries were appended and how many author texts lost a blank.

Options:
  -o, --output FILE  the project file to write; an existing file is replaced only once the new one is complete
  -h, --help         show this help
)";

constexpr std::string_view kStandardInput = "-";

std::string_view usageOf(const std::string& command)
{
    if (command == "dump")
        return kDumpUsage;
    if (command == "create")
        return kCreateUsage;
    if (command == "merge")
        return kMergeUsage;
    return kToolUsage;
}

std::string counted(int n, std::string_view one, std::string_view many)
{
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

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

int KbTool::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in)
{
    KbTool tool(out, err, in);
    try {
        return tool.dispatch(args);
    } catch (const KbJsonError& e) {
        err << kProgram << ": " << e.what() << "\n";
        return kExitBadInput;
    } catch (const KbFileError& e) {
        err << kProgram << ": " << e.what() << "\n";
        return kExitFileError;
    } catch (const std::bad_alloc&) {
        err << kProgram << ": out of memory\n";
        return kExitFileError;
    } catch (const std::exception& e) {
        err << kProgram << ": " << e.what() << "\n";
        return kExitFileError;
    }
}

KbTool::KbTool(std::ostream& out, std::ostream& err, std::istream& in)
    : m_out(out)
    , m_err(err)
    , m_in(in)
{
}

int KbTool::dispatch(const std::vector<std::string>& args)
{
    if (args.empty()) {
        m_err << kToolUsage;
        return kExitBadInput;
    }
    const std::string& command = args.front();
    errno = 0;
    if (command == "-h" || command == "--help") {
        m_out << kToolUsage;
        return flushOut() ? kExitSuccess : kExitFileError;
    }
    if (command != "dump" && command != "create" && command != "merge") {
        if (command.starts_with("-"))
            return usageError("", "unknown option '" + command + "'");
        return usageError("", "unknown command '" + command + "'");
    }

    CommandLine line;
    line.command = command;
    if (!parse(args, line))
        return kExitBadInput;
    if (line.help) {
        m_out << usageOf(command);
        return flushOut() ? kExitSuccess : kExitFileError;
    }
    if (command == "dump")
        return dump(line);
    if (command == "create")
        return create(line);
    return merge(line);
}

int KbTool::dump(const CommandLine& line)
{
    if (!checkOperands(line, { "FILE" }))
        return kExitBadInput;
    const std::string& path = line.operands[0];
    CKnowledgeBase kb;
    if (path == kStandardInput) {
        std::string bytes = readInput(path);
        ProjectFileCodec::Shift(bytes, ProjectFileCodec::ShiftDirection::Reading);
        kb.DecodePlainText(bytes);
    } else if (errno = 0; !kb.Load(path)) {
        throw KbFileError("open", path, failureReason(path));
    }
    errno = 0;
    KbJson::write(kb, m_out);
    return flushOut() ? kExitSuccess : kExitFileError;
}

int KbTool::create(const CommandLine& line)
{
    if (!checkOperands(line, { "JSON" }))
        return kExitBadInput;
    CKnowledgeBase kb = KbJson::read(readInput(line.operands[0]));
    if (reportProblems(kb, line.strict) && line.strict)
        return kExitBadInput;
    save(kb, line.output);
    return kExitSuccess;
}

int KbTool::merge(const CommandLine& line)
{
    if (!checkOperands(line, { "TARGET", "SOURCE" }))
        return kExitBadInput;
    CKnowledgeBase target;
    CKnowledgeBase source;
    for (int i = 0; i < 2; ++i) {
        const std::string& path = line.operands[i];
        errno = 0;
        if (!(i == 0 ? target : source).Load(path))
            throw KbFileError("open", path, failureReason(path));
    }
    KbMergeStats stats;
    target.MergeEntries(source, &stats);
    reportProblems(target, false);
    save(target, line.output);
    errno = 0;
    m_out << "appended " << counted(stats.appended, "entry", "entries") << ", "
          << counted(stats.blanksRemoved, "author text", "author texts") << " lost a leading blank\n";
    return flushOut() ? kExitSuccess : kExitFileError;
}

bool KbTool::parse(const std::vector<std::string>& args, CommandLine& line)
{
    const bool takesOutput = line.command != "dump";
    const bool takesStrict = line.command == "create";
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg == kStandardInput || !arg.starts_with("-")) {
            line.operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            line.help = true;
        } else if (takesStrict && arg == "--strict") {
            line.strict = true;
        } else if (takesOutput
            && (arg == "-o" || arg == "--output" || arg.starts_with("--output=")
                || (arg.starts_with("-o") && !arg.starts_with("--")))) {
            if (line.hasOutput) {
                usageError(line.command, "the output is given twice");
                return false;
            }
            if (arg == "-o" || arg == "--output") {
                if (i + 1 == args.size()) {
                    usageError(line.command, "option '" + arg + "' needs a file name");
                    return false;
                }
                line.output = args[++i];
            } else {
                line.output = arg.substr(arg.starts_with("--") ? std::string_view("--output=").size() : 2);
            }
            line.hasOutput = true;
        } else {
            usageError(line.command, "unknown option '" + arg + "'");
            return false;
        }
    }
    if (line.help)
        return true;
    if (takesOutput && !line.hasOutput) {
        usageError(line.command, "missing -o FILE");
        return false;
    }
    if (takesOutput && (line.output.empty() || line.output == kStandardInput)) {
        usageError(line.command, "the output must be a file name");
        return false;
    }
    return true;
}

bool KbTool::checkOperands(const CommandLine& line, const std::vector<std::string>& names)
{
    if (line.operands.size() < names.size()) {
        usageError(line.command, "missing " + names[line.operands.size()]);
        return false;
    }
    if (line.operands.size() > names.size()) {
        usageError(line.command, "unexpected argument '" + line.operands[names.size()] + "'");
        return false;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (line.operands[i].empty()) {
            usageError(line.command, names[i] + " is empty");
            return false;
        }
    }
    return true;
}

int KbTool::usageError(const std::string& command, const std::string& message)
{
    const std::string prefix = command.empty() ? std::string(kProgram) : std::string(kProgram) + " " + command;
    m_err << kProgram << ": " << (command.empty() ? "" : command + ": ") << message << "\n"
          << "Try '" << prefix << " --help' for more information.\n";
    return kExitBadInput;
}

bool KbTool::reportProblems(const CKnowledgeBase& kb, bool asErrors)
{
    const std::vector<KbTextProblem> problems = KbRoundTrip::findProblems(kb);
    for (const KbTextProblem& problem : problems)
        m_err << kProgram << (asErrors ? ": " : ": warning: ") << problem.field << ": " << problem.message << "\n";
    return !problems.empty();
}

void KbTool::save(CKnowledgeBase& kb, const std::string& path)
{
    errno = 0;
    // A device or a pipe named as the output gets the bytes, as a shell redirection would.
    if (!kb.Save(path, SafeFileWriter::Targets::AlsoDevicesAndPipes))
        throw KbFileError("write", path, failureReason(path));
}

bool KbTool::flushOut()
{
    m_out.flush();
    if (m_out)
        return true;
    const int error = errnoOr(EIO);
    m_err << kProgram << ": cannot write to standard output: " << std::strerror(error) << "\n";
    return false;
}

std::string KbTool::readInput(const std::string& path)
{
    if (path == kStandardInput) {
        errno = 0;
        std::string bytes { std::istreambuf_iterator<char>(m_in), std::istreambuf_iterator<char>() };
        // The standard input's buffer ends a failed read as if at the end; only the C stream keeps the error.
        if (m_in.bad() || (m_in.rdbuf() == std::cin.rdbuf() && std::ferror(stdin)))
            throw KbFileError("read", "standard input", errnoOr(EIO));
        return bytes;
    }
    // A named input must be a regular file: a pipe is opened without waiting for a writer and refused.
    errno = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
    if (!S_ISREG(status.st_mode))
        throw KbFileError("open", path, EOPNOTSUPP);
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        throw KbFileError("open", path, errnoOr(EIO));
    std::string bytes;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.append(buffer, got);
    if (std::ferror(file.get()))
        throw KbFileError("read", path, errnoOr(EIO));
    return bytes;
}
