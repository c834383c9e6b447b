/*
 * Adds one project's new entries to another and saves the outcome. The run function loads both
 * operands, lets the target take over the source's contents, saves the target, and only then
 * prints the counts gathered during the merge. The report moves to the error stream when the
 * project itself goes to standard output, so the two do not mix.
 */
#include "KbCommands.h"

#include "KbCommandLine.h"
#include "KbFormats.h"
#include "KbTool.h"
#include "KbToolIo.h"
#include "KnowledgeBase.h"

#include <cerrno>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view kUsage = R"(Usage: orvel-kb merge [--format F] TARGET SOURCE -o OUT

Adds to the project TARGET the entries of the project SOURCE whose key list TARGET does not have yet, and saves
the result as OUT (which may be TARGET itself). For an entry of SOURCE whose key list TARGET already has, the
first TARGET entry with that key list loses one leading blank of its author text instead. Prints how many
entries were appended and how many author texts lost a blank (on standard error when OUT is "-"). TARGET and
SOURCE may each be a project file, JSON or CSV ("-" reads one of them from standard input).

Options:
  -o, --output FILE    the project file to write ("-" writes it to standard output); an existing file is
                       replaced only once the new one is complete
  -f, --format FORMAT  op, json or csv: the format of standard input or of an input of another extension
                       (without it, a project file)
  -h, --help           show this help
)";

int run(const KbCommandLine& line, KbToolIo& io)
{
    if (!line.checkOperands({ "TARGET", "SOURCE" }, io))
        return KbTool::kExitBadInput;
    if (line.operands[0] == KbToolIo::kStandardInput && line.operands[1] == KbToolIo::kStandardInput)
        return io.usageError(line.command, "only one of TARGET and SOURCE can be standard input");
    const std::string& targetPath = line.operands[0];
    const std::string& sourcePath = line.operands[1];
    CKnowledgeBase target = io.readProject(
        targetPath, line.inputFormat(targetPath, KbFormats::projectFile()), KbToolIo::nameOf(targetPath));
    // Not const: the merge takes the source's texts instead of copying them.
    CKnowledgeBase source = io.readProject(
        sourcePath, line.inputFormat(sourcePath, KbFormats::projectFile()), KbToolIo::nameOf(sourcePath));
    KbMergeStats stats;
    // From here on source has been moved from and must not be read again; target holds the result,
    // and stats the counts for the report.
    target.MergeEntries(std::move(source), &stats);
    // The same "-" that names standard input among the operands names standard output here.
    const bool toOutput = line.output == KbToolIo::kStandardInput;
    // A failed save returns before the report, so no counts are printed for a project that was not
    // written.
    if (!io.saveWarning(target, line.output, toOutput ? std::string(KbToolIo::kStandardOutputName) : line.output))
        return KbTool::kExitFileError;
    // Drops any error number left over from the reads and the save, so that one found after
    // printing belongs to the report.
    errno = 0;
    // With the project on standard output, the report goes beside the messages.
    (toOutput ? io.err() : io.out()) << "appended " << KbToolIo::counted(stats.appended, "entry", "entries") << ", "
                                     << KbToolIo::counted(stats.blanksRemoved, "author text", "author texts")
                                     << " lost a leading blank\n";
    // Output may sit in a buffer until now, so a write error can first show at the flush; its
    // result therefore decides the exit status.
    return io.flushOut() ? KbTool::kExitSuccess : KbTool::kExitFileError;
}

} // namespace

const KbCommand KbCommands::merge {
    .name = "merge",
    .synopsis = "merge TARGET SOURCE -o OUT",
    .summary = "add the entries of SOURCE to TARGET and save the result as OUT",
    .usage = kUsage,
    .takesOutput = true,
    .run = run,
};
