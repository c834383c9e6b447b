/*
 * Prints the texts of one input that would change on the way through a saved project file, along
 * with notices, and turns the outcome into an exit status. The input is read whole first, then
 * each finding becomes one line on the results stream, not on the message stream where the saving
 * commands put their warnings. The status is settled only after a flush has shown that the lines
 * got out.
 */
#include "KbCommands.h"

#include "KbCommandLine.h"
#include "KbRoundTrip.h"
#include "KbTool.h"
#include "KbToolIo.h"
#include "KnowledgeBase.h"

#include <cerrno>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kUsage = R"(Usage: orvel-kb check [--format F] FILE

Lists, one line each after the name of FILE, the texts of FILE that a saved project file would not give back
unchanged, and as notices the key lists that repeat an earlier entry's (the bot and the merge reach only the
first) and the empty key lists. FILE may be a project file, JSON or CSV ("-" reads standard input).

Options:
  -f, --format FORMAT  op, json or csv: the format of standard input or of a FILE of another extension
                       (without it, a project file)
  -h, --help           show this help

Exit status: 0 when no text would change (notices alone included), 1 when some would or a file cannot be
read, 2 on bad usage or bad input.
)";

int run(const KbCommandLine& line, KbToolIo& io)
{
    if (!line.checkOperands({ "FILE" }, io))
        return KbTool::kExitBadInput;
    const std::string& path = line.operands[0];
    const CKnowledgeBase kb = line.readOperand(0, io);
    bool changes = false;
    // Reading may leave an old errno behind; flushOut would otherwise name it as the reason for a
    // failed write.
    errno = 0;
    for (const KbTextProblem& problem : KbRoundTrip::findProblemsAndNotices(kb)) {
        io.out() << KbToolIo::nameOf(path) << ": " << problem.field << ": " << problem.message << "\n";
        // A notice is printed like a problem but does not count: two notices alone end in 0, two
        // notices and one problem in 1.
        changes = changes || !problem.notice;
    }
    if (!io.flushOut())
        return KbTool::kExitFileError;
    return changes ? KbTool::kExitFileError : KbTool::kExitSuccess;
}

} // namespace

// The initializers must keep the order in which KbCommand declares its members; a member left out
// gets its default.
const KbCommand KbCommands::check {
    .name = "check",
    .synopsis = "check FILE",
    .summary = "list the texts of FILE that a project file would not give back",
    .usage = kUsage,
    .run = run,
};
