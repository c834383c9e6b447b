/*
 * Prints the figures of one knowledge base, as text or as JSON. The run function checks for its
 * single operand, loads it, hands it to KbStats for printing, and turns the outcome of the final
 * flush into the exit status.
 */
#include "KbCommands.h"

#include "KbCommandLine.h"
#include "KbStats.h"
#include "KbTool.h"
#include "KbToolIo.h"
#include "KnowledgeBase.h"

#include <cerrno>
#include <ostream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kUsage = R"(Usage: orvel-kb stats [--json] [--format F] FILE

Prints the figures of FILE as the editor's View > Statistics shows them: the entries, the items of each word
list (in all, most in one entry, mean per entry), the distinct key items (letter case aside), the entries
without replies, the authors with their numbers of entries, and the size of the file. FILE is read as 'check'
reads it.

Options:
      --json           print the figures as JSON
  -f, --format FORMAT  op, json or csv: the format of standard input or of a FILE of another extension
                       (without it, a project file)
  -h, --help           show this help
)";

int run(const KbCommandLine& line, KbToolIo& io)
{
    if (!line.checkOperands({ "FILE" }, io))
        return KbTool::kExitBadInput;
    const CKnowledgeBase kb = line.readOperand(0, io);
    // Loading may have left an error number behind; clearing it keeps that from passing for the
    // cause of a failed print.
    errno = 0;
    KbStats::print(kb, line.json, io.out());
    return io.flushOut() ? KbTool::kExitSuccess : KbTool::kExitFileError;
}

} // namespace

const KbCommand KbCommands::stats {
    .name = "stats",
    .synopsis = "stats [--json] FILE",
    .summary = "print the figures of FILE: entries, items, keys, authors, size",
    .usage = kUsage,
    .takesJson = true,
    .run = run,
};
