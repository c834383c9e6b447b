/*
 * Prints one project as JSON on the results stream. The input is loaded into a knowledge base
 * first, so one that cannot be read or is refused ends the command before any JSON is printed.
 */
#include "KbCommands.h"

#include "KbCommandLine.h"
#include "KbJson.h"
#include "KbTool.h"
#include "KbToolIo.h"
#include "KnowledgeBase.h"

#include <cerrno>
#include <ostream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kUsage = R"(Usage: orvel-kb dump [--format F] FILE

Prints the project FILE as JSON on standard output ("-" reads standard input):
  {"header": {"name", "description", "partnerName", "author", "authorMail"},
   "entries": [{"keys", "list2", "list3", "author", "replies"}, ...]}
Every byte of a text becomes its character of code page 1251; the output is UTF-8, indented by two spaces,
with control characters written as \u escapes.

Options:
  -f, --format FORMAT  op, json or csv: the format of standard input or of a FILE whose extension is none of
                       .op, .json and .csv (without it, a project file)
  -h, --help           show this help
)";

int run(const KbCommandLine& line, KbToolIo& io)
{
    if (!line.checkOperands({ "FILE" }, io))
        return KbTool::kExitBadInput;
    const CKnowledgeBase kb = line.readOperand(0, io);
    // Cleared after the loading and before the first byte goes out, so that an error found by
    // flushOut belongs to the writing.
    errno = 0;
    KbJson::write(kb, io.out());
    // One check at the end is enough: a stream that failed during the writing stays failed, and
    // flushOut sees it.
    return io.flushOut() ? KbTool::kExitSuccess : KbTool::kExitFileError;
}

} // namespace

const KbCommand KbCommands::dump {
    .name = "dump",
    .synopsis = "dump FILE",
    .summary = "print the project FILE as JSON",
    .usage = kUsage,
    .run = run,
};
