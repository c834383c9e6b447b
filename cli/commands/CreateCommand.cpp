/*
 * Builds a project file from JSON, or from another known format when the input's extension names
 * one. The input becomes a knowledge base in memory, which saveChecked then fixes, refuses or
 * warns about before it reaches the output. Reading and checking are given the same name for the
 * input, so messages of both steps point at the same source.
 */
#include "KbCommands.h"

#include "KbCommandLine.h"
#include "KbFormats.h"
#include "KbTool.h"
#include "KbToolIo.h"
#include "KnowledgeBase.h"

#include <ostream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kUsage = R"(Usage: orvel-kb create [--format F] JSON -o FILE [--strict] [--fix]

Builds the project FILE from JSON of the shape that 'orvel-kb dump' prints ("-" reads standard input; a
.csv or .op input is read in its own format). Every text must be a string of characters of code page 1251,
and there must be at least one entry. A text that would not come back unchanged from the saved file (a word
list that does not begin with "|", an empty key list after the first entry, an empty reply list before the
last, "|" in a header text or an author, a control byte or a zero byte) is reported as a warning and written
as it is.

Options:
  -o, --output FILE    the project file to write ("-" writes it to standard output); an existing file is
                       replaced only once the new one is complete
      --strict         refuse texts that would not come back unchanged instead of warning
      --fix            change them so that they come back: "|" in front of a word list that lacks it, "|" for
                       an empty key list after the first entry or an empty reply list before the last, a line
                       break in a word list made an item break ("|"), "|" removed from authors and made "/" in
                       header texts, other control bytes and zero bytes removed
  -f, --format FORMAT  op, json or csv: the format of standard input or of an input of another extension
                       (without it, JSON)
  -h, --help           show this help
)";

int run(const KbCommandLine& line, KbToolIo& io)
{
    if (!line.checkOperands({ "JSON" }, io))
        return KbTool::kExitBadInput;
    const std::string& path = line.operands[0];
    // JSON is only the fallback: without --format, notes.txt and "-" are read as JSON, while
    // base.csv is still read as CSV. The knowledge base is not const because --fix changes its
    // texts in place.
    CKnowledgeBase kb
        = io.readProject(path, line.inputFormat(path, *KbFormats::byName("json")), KbToolIo::nameOf(path));
    // Fixing comes before the strict check, so with both options only what is still wrong after
    // the fixes is refused, with status 2 and nothing written. Status 1 is returned here only when
    // standard output fails; an output file that cannot be written leaves as a KbFileError.
    return io.saveChecked(kb, line, KbToolIo::nameOf(path));
}

} // namespace

const KbCommand KbCommands::create {
    .name = "create",
    .synopsis = "create JSON -o FILE",
    .summary = "build the project FILE from JSON",
    .usage = kUsage,
    .takesOutput = true,
    .takesStrict = true,
    .run = run,
};
