/*
 * Runs the orvel-kb command line. dispatch answers the help and version options itself, finds any
 * other name among the KbCommands and hands the arguments over, either raw or parsed. A command
 * reports its result as an exit status or throws, and run is the one place where exceptions become
 * a message and a status.
 */
#include "KbTool.h"

#include "KbCommandLine.h"
#include "KbCommands.h"
#include "KbFileError.h"
#include "KbFormatError.h"
#include "KbInputError.h"
#include "KbToolIo.h"
#include "ProgramVersion.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <ostream>
#include <string_view>

namespace {

constexpr std::string_view kProgram = KbToolIo::kProgram;

// The tool's help: this head, a line for each command, then this tail.
constexpr std::string_view kUsageHead = R"(Usage: orvel-kb COMMAND [ARGUMENTS]

Reads, writes and merges the project files (.op) of the orvel project editor.

Commands:
)";

constexpr std::string_view kUsageTail
    = R"(Every input is read in the format of its extension: .op a project file, .json the JSON of 'orvel-kb dump',
.csv the CSV of 'orvel-kb export' (any letter case). Standard input ("-") and a file of another extension
are read in the format that --format names (op, json or csv), without it as a project file (create: JSON).
A named input may also be a pipe or a device, which is read to its end. An output "-" is standard output.

Options:
  -h, --help                         show this help; 'orvel-kb COMMAND --help' shows a command's
  -V, --version                      show the program's version

Messages about the content of a file begin with its name and, where the format has lines, the line and
column: "bot.json:5:12: entries[2].keys: ...", "bot.csv:17: ..."; standard input is "<stdin>".

Exit status: 0 on success, 1 when a file cannot be read or written, 2 on bad usage or bad input;
diff and merge3 exit as diff(1) does: 0 same or merged cleanly, 1 different or conflicts, 2 on trouble.
)";

// Where the commands' summaries begin in the help's lines.
constexpr std::size_t kSummaryColumn = 37;

std::string toolUsage()
{
    std::string usage(kUsageHead);
    for (const KbCommand* command : KbCommands::all()) {
        std::string line = "  " + std::string(command->synopsis) + " ";
        // Pads a short line to the summary column and leaves a longer one whole. A synopsis of 10
        // characters makes 13 with its spaces and is filled up to 37; one of 40 makes 43, and its
        // summary follows after the single space.
        line.resize(std::max(line.size(), kSummaryColumn), ' ');
        usage += line + std::string(command->summary) + "\n";
    }
    return usage + "\n" + std::string(kUsageTail);
}

int dispatch(const std::vector<std::string>& args, KbToolIo& io)
{
    // Without a command the help goes to the error stream and the status is that of bad usage,
    // unlike the help that was asked for.
    if (args.empty()) {
        io.err() << toolUsage();
        return KbTool::kExitBadInput;
    }
    const std::string& name = args.front();
    // Cleared so that a failure reported later from errno does not pick up a value left from
    // before the command.
    errno = 0;
    if (name == "-h" || name == "--help") {
        io.out() << toolUsage();
        // Success is claimed only after the flush, which shows whether the text really got out.
        return io.flushOut() ? KbTool::kExitSuccess : KbTool::kExitFileError;
    }
    if (name == "-V" || name == "--version") {
        io.out() << kProgram << ' ' << kProgramVersion << '\n';
        return io.flushOut() ? KbTool::kExitSuccess : KbTool::kExitFileError;
    }
    const KbCommand* command = KbCommands::find(name);
    if (!command) {
        // The dash changes only the wording; both cases are usage errors.
        if (name.starts_with("-"))
            return io.usageError("", "unknown option '" + name + "'");
        return io.usageError("", "unknown command '" + name + "'");
    }
    // Such a command gets the arguments untouched, its own name first, and has to deal with its
    // options and its help itself.
    if (command->runArguments)
        return command->runArguments(args, io);

    KbCommandLine line;
    if (!KbCommandLine::parse(args, *command, io, line))
        return KbTool::kExitBadInput;
    // Tested before the command runs, so asking for help never starts the work, whatever else was
    // given.
    if (line.help) {
        io.out() << command->usage;
        return io.flushOut() ? KbTool::kExitSuccess : KbTool::kExitFileError;
    }
    return command->run(line, io);
}

} // namespace

int KbTool::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in)
{
    KbToolIo io(out, err, in);
    // Looked up here as well as in dispatch, because the handlers below need to know the command
    // after an exception has left dispatch. front() on an empty list would be undefined, hence the
    // test.
    const KbCommand* command = args.empty() ? nullptr : KbCommands::find(args.front());
    // Where status 1 already carries a result, as "different" does for diff, a failed read or
    // write has to end with kExitTrouble instead.
    const int fileError = command && command->troubleIsTwo ? kExitTrouble : kExitFileError;
    try {
        return dispatch(args, io);
    } catch (const KbInputError& e) {
        // Printed without the program's name in front, unlike the messages of the other handlers.
        err << e.what() << "\n";
        return kExitBadInput;
    } catch (const KbFormatError& e) {
        err << kProgram << ": " << e.what() << "\n";
        return kExitBadInput;
    } catch (const KbFileError& e) {
        err << kProgram << ": " << e.what() << "\n";
        return fileError;
    } catch (const std::bad_alloc&) {
        // Has its own handler, ahead of std::exception, to give a plain message instead of the
        // library's text for what().
        err << kProgram << ": out of memory\n";
        return fileError;
    } catch (const std::exception& e) {
        err << kProgram << ": " << e.what() << "\n";
        return fileError;
    }
}
