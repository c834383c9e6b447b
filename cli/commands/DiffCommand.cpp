/*
 * Compares two projects and prints how they differ, with an exit status a script can branch on.
 * Both inputs are loaded completely, OLD before NEW, and may be in different formats since each
 * one's format is chosen separately. The comparison yields a list that serves twice: it is
 * printed, and whether it is empty decides between the statuses 0 and 1.
 */
#include "KbCommands.h"

#include "KbCommandLine.h"
#include "KbDiff.h"
#include "KbFormats.h"
#include "KbTool.h"
#include "KbToolIo.h"
#include "KnowledgeBase.h"

#include <cerrno>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kUsage = R"(Usage: orvel-kb diff [--format F] OLD NEW

Prints the differences between the projects OLD and NEW as a person reads them: changed header texts, then
removed entries (by their index in OLD), then added, changed and moved entries (with their index in OLD and in
NEW, and the old and new text of every changed field). Entries are the same entry when their key lists are equal;
among entries with equal key lists the first goes with the first, the second with the second. Texts are shown as
JSON strings; indexes count from 0. OLD and NEW may each be a project file, JSON or CSV, so a project file and
its JSON are the same; "-" reads one of the two from standard input.

Options:
  -f, --format FORMAT  op, json or csv: the format of standard input or of an input of another extension
                       (without it, a project file)
  -h, --help           show this help

Exit status: 0 when the two hold the same, 1 when they differ, 2 on trouble.
)";

int run(const KbCommandLine& line, KbToolIo& io)
{
    if (!line.checkOperands({ "OLD", "NEW" }, io))
        return KbTool::kExitTrouble;
    // Standard input is read to its end by the first reader, so a second one would find nothing
    // left. The status usageError returns is 2, the same value as kExitTrouble.
    if (line.operands[0] == KbToolIo::kStandardInput && line.operands[1] == KbToolIo::kStandardInput)
        return io.usageError(line.command, "only one of OLD and NEW can be standard input");
    const CKnowledgeBase oldKb = io.readProject(line.operands[0],
        line.inputFormat(line.operands[0], KbFormats::projectFile()), KbToolIo::nameOf(line.operands[0]));
    const CKnowledgeBase newKb = io.readProject(line.operands[1],
        line.inputFormat(line.operands[1], KbFormats::projectFile()), KbToolIo::nameOf(line.operands[1]));
    const std::vector<KbDifference> differences = KbDiff::compare(oldKb, newKb);
    errno = 0;
    // The differences are printed with the help of both knowledge bases, so these have to live
    // until the printing is done.
    KbDiff::print(differences, oldKb, newKb, io.out());
    // Checked before the answer is given: if the list could not be written, the status is 2 even
    // when differences were found.
    if (!io.flushOut())
        return KbTool::kExitTrouble;
    return differences.empty() ? KbTool::kExitSuccess : KbTool::kExitDifferent;
}

} // namespace

// Status 1 already means that the projects differ, so a file error, which is 1 in other commands,
// has to be told apart as 2.
const KbCommand KbCommands::diff {
    .name = "diff",
    .synopsis = "diff OLD NEW",
    .summary = "print the differences between two projects, entry by entry",
    .usage = kUsage,
    .troubleIsTwo = true,
    .run = run,
};
