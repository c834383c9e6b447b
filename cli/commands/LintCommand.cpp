/*
 * Lists what an author may want to look at in a project, as text lines or as JSON. The input is
 * loaded, KbLint finds and prints in one call, and the number it returns decides the exit status.
 * Findings are an answer, not a failure, so they have a status of their own, apart from that of
 * trouble.
 */
#include "KbCommands.h"

#include "KbCommandLine.h"
#include "KbLint.h"
#include "KbTool.h"
#include "KbToolIo.h"
#include "KnowledgeBase.h"

#include <cerrno>
#include <ostream>
#include <string>
#include <string_view>

namespace {

// The raw string ends at the first closing parenthesis directly followed by a double quote, so the
// help text must not contain that pair.
constexpr std::string_view kUsage = R"(Usage: orvel-kb lint [--kind KIND]... [--json] [--format F] FILE

Lists, one line each, what the author of FILE should look at although the file holds it:
  shared-key       a key item that entries with the same second and third lists (letter case aside) also hold
  duplicate-entry  an entry equal in all five texts to an earlier one
  repeated-keys    a key list equal to an earlier entry's (the bot and the merge reach only the first)
  empty-keys       a key list that is empty or holds only empty items
  repeated-item    an item repeated within the key list (letter case aside) or the reply list
  empty-item       an empty item that can go ("|a||b", a list ending in "|")
  edge-spaces      an item beginning or ending with a blank
  placeholder      the placeholder written otherwise than "_NAME_" ("_name_", "_NAME", "NAME_")
  empty-replies    a reply list that is empty or holds only empty items
A line reads "FILE: entry 12: keys: ключ «привет» также в записях 40". FILE is read as 'check' reads it.

Options:
  -k, --kind KIND      only findings of KIND; may be given more than once
      --json           print {"file", "findings": [{"entry", "field", "kind", "message", "entries"}]} instead
  -f, --format FORMAT  op, json or csv: the format of standard input or of a FILE of another extension
                       (without it, a project file)
  -h, --help           show this help

Exit status: 0 when nothing was found, 1 when something was, 2 on trouble.
)";

int run(const KbCommandLine& line, KbToolIo& io)
{
    if (!line.checkOperands({ "FILE" }, io))
        return KbTool::kExitTrouble;
    const std::string& path = line.operands[0];
    const CKnowledgeBase kb = line.readOperand(0, io);
    errno = 0;
    // The count is kept because the output cannot stand in for it: with --json something is
    // printed even when nothing was found.
    const std::size_t found = KbLint::print(kb, KbToolIo::nameOf(path), line.kinds, line.json, io.out());
    // A failed write outranks the findings: with three found but standard output full, the status
    // is 2, not 1, since the list did not arrive whole.
    if (!io.flushOut())
        return KbTool::kExitTrouble;
    // kExitDifferent is used for its value 1, here meaning that at least one finding was made.
    return found > 0 ? KbTool::kExitDifferent : KbTool::kExitSuccess;
}

} // namespace

// With 1 taken by findings, an unreadable file has to end in 2, as in diff.
const KbCommand KbCommands::lint {
    .name = "lint",
    .synopsis = "lint [--kind K] [--json] FILE",
    .summary = "list what the author should look at: repeated keys, duplicate entries...",
    .usage = kUsage,
    .takesKind = true,
    .takesJson = true,
    .troubleIsTwo = true,
    .run = run,
};
