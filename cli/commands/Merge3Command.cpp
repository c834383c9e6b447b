/*
 * Runs a three-way merge of projects from the command line. The command's table entry passes the
 * parsed line to run, which checks the operands, loads the three versions in operand order, merges
 * them, and saves the result before it lists a single conflict. Messages go to the error stream
 * under names taken from the labels where given, so the output stream stays free for the project
 * itself. The exit status tells a clean merge, a merge with conflicts and trouble apart.
 */
#include "KbCommands.h"

#include "KbCommandLine.h"
#include "KbFormats.h"
#include "KbThreeWayMerge.h"
#include "KbTool.h"
#include "KbToolIo.h"
#include "KnowledgeBase.h"

#include <array>
#include <ostream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kUsage = R"(Usage: orvel-kb merge3 [--format F] BASE OURS THEIRS -o OUT [-L NAME]...

Merges the projects OURS and THEIRS, two changed versions of their common ancestor BASE, and saves the result
as OUT (which may be OURS itself). Entries are matched as 'orvel-kb diff' matches them, and merged text by text:
  - a text changed on one side only takes that change; the same change on both sides is taken once;
  - entries added on either side are all kept, after the entry that came before them on their side, ours first,
    then theirs; an entry that both sides added alike is kept once;
  - an entry removed on one side and unchanged on the other is removed;
  - the entries keep the order of OURS, or that of THEIRS when only THEIRS moved entries;
  - a text changed differently on both sides, or an entry changed on one side and removed on the other, is a
    conflict: OUT keeps what OURS has, and standard error names the entry, the text and its three versions.
Header texts merge the same way. BASE, OURS and THEIRS may each be a project file, JSON or CSV ("-" reads one
of them from standard input). As git's merge driver, with messages naming the project's path (%P) instead of
git's temporary files:
  git config merge.orvel.driver "orvel-kb merge3 %O %A %B -o %A -L %P"

Options:
  -o, --output FILE    the project file to write ("-" writes it to standard output); an existing file is
                       replaced only once the new one is complete
  -L, --label NAME     the name of OURS in messages (and of OUT when it is OURS); a second names BASE, a third
                       THEIRS, in the order of git merge-file
  -f, --format FORMAT  op, json or csv: the format of standard input or of an input of another extension
                       (without it, a project file)
  -h, --help           show this help

Exit status: 0 for a clean merge, 1 when there were conflicts (OUT written), 2 on trouble (OUT not written).
)";

int run(const KbCommandLine& line, KbToolIo& io)
{
    if (!line.checkOperands({ "BASE", "OURS", "THEIRS" }, io))
        return KbTool::kExitTrouble;
    // Standard input can be read to its end only once, so a second operand naming it would find
    // nothing left.
    int fromInput = 0;
    for (const std::string& operand : line.operands)
        fromInput += operand == KbToolIo::kStandardInput ? 1 : 0;
    if (fromInput > 1)
        return io.usageError(line.command, "only one of BASE, OURS and THEIRS can be standard input");
    // The labels name OURS, BASE and THEIRS, as git merge-file's do; OUT is named as OURS when it is OURS.
    auto name = [&](std::size_t operand) {
        // Operands come as BASE, OURS, THEIRS but labels as OURS, BASE, THEIRS, so this table
        // swaps the first two. With one label "p", operand 1 takes label 0 and is called "p",
        // while operands 0 and 2 look for labels 1 and 2, find none and fall back to names made
        // from their paths.
        static constexpr std::size_t kLabelOf[] = { 1, 0, 2 };
        const std::size_t label = kLabelOf[operand];
        return label < line.labels.size() ? line.labels[label] : KbToolIo::nameOf(line.operands[operand]);
    };
    // The paths are compared as text: another spelling of the path of OURS counts as a different
    // file and is shown as typed.
    const std::string outName = line.output == line.operands[1] ? name(1)
        : line.output == KbToolIo::kStandardInput               ? std::string(KbToolIo::kStandardOutputName)
                                                                : line.output;
    std::array<CKnowledgeBase, 3> versions;
    // Each version keeps the index of its operand, which is also the order in which merge takes
    // its arguments below: BASE, OURS, THEIRS.
    for (std::size_t i = 0; i < versions.size(); ++i)
        versions[i]
            = io.readProject(line.operands[i], line.inputFormat(line.operands[i], KbFormats::projectFile()), name(i));
    KbThreeWayMerge::Result result = KbThreeWayMerge::merge(versions[0], versions[1], versions[2]);
    // Tested before save is reached, so an existing OUT is left as it was when nothing remains
    // after the merge.
    if (result.merged.GetCount() == 0) {
        io.err() << outName << ": the merge leaves no entry, and a project needs at least one; it is not written\n";
        return KbTool::kExitTrouble;
    }
    // The save comes before the conflict list, so a failed save is not followed by a report about
    // a result that was not written.
    if (!io.save(result.merged, line.output))
        return KbTool::kExitTrouble;
    for (const KbMergeConflict& conflict : result.conflicts) {
        io.err() << outName << ": ";
        KbThreeWayMerge::print(conflict, io.err());
    }
    if (result.conflicts.empty())
        return KbTool::kExitSuccess;
    io.err() << outName << ": " << KbToolIo::counted(static_cast<int>(result.conflicts.size()), "conflict", "conflicts")
             << "; the merge keeps ours for " << (result.conflicts.size() == 1 ? "it" : "them") << "\n";
    return KbTool::kExitDifferent;
}

} // namespace

const KbCommand KbCommands::merge3 {
    .name = "merge3",
    .synopsis = "merge3 BASE OURS THEIRS -o OUT",
    .summary = "merge two changed versions of a project with their common ancestor",
    .usage = kUsage,
    .takesOutput = true,
    .takesLabels = true,
    .troubleIsTwo = true,
    .run = run,
};
