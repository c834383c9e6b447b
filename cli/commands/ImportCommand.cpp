/*
 * Builds a project file from an exchange format, the way back from export. The format is settled
 * first, from --format or the extension of IN, and without one the command stops before it opens
 * the input. After the reading it follows the same path as create: saveChecked applies --fix and
 * --strict and writes the output.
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

constexpr std::string_view kUsage = R"(Usage: orvel-kb import [--format json|csv] IN -o FILE [--strict] [--fix]

Builds the project FILE from IN, a JSON or CSV file as 'orvel-kb export' writes it ("-" reads standard input).
Every text must be made of characters of code page 1251, and there must be at least one entry. A project read
from CSV, which holds no header texts, gets those of a new project. CSV may also separate its fields with ";"
(when its header line does) and be written in code page 1251 instead of UTF-8 (when it is not UTF-8), as a
spreadsheet set up for Russian saves it. Texts that would not come back unchanged from the saved file are
reported as warnings, as 'orvel-kb create' does. Without --format the format follows the extension of IN.

Options:
  -f, --format FORMAT  json or csv: the format of IN
  -o, --output FILE    the project file to write ("-" writes it to standard output); an existing file is
                       replaced only once the new one is complete
      --strict         refuse texts that would not come back unchanged instead of warning
      --fix            change them so that they come back, as 'orvel-kb create --fix' does
  -h, --help           show this help
)";

int run(const KbCommandLine& line, KbToolIo& io)
{
    if (!line.checkOperands({ "IN" }, io))
        return KbTool::kExitBadInput;
    // Unlike create, there is no fallback format here: null ends the command as bad usage.
    const KbFormat* format = line.chooseFormat(line.operands[0], io);
    if (!format)
        return KbTool::kExitBadInput;
    const std::string& path = line.operands[0];
    // readProject tells formats apart by their address, so it must be given the object KbFormats
    // holds, not a copy. A CSV that is not UTF-8 gets its code page warning here, ahead of the
    // messages about texts that would not come back.
    CKnowledgeBase kb = io.readProject(path, *format, KbToolIo::nameOf(path));
    return io.saveChecked(kb, line, KbToolIo::nameOf(path));
}

} // namespace

const KbCommand KbCommands::importFrom {
    .name = "import",
    .synopsis = "import [--format F] IN -o FILE",
    .summary = "build the project FILE from JSON or CSV",
    .usage = kUsage,
    .takesOutput = true,
    .takesStrict = true,
    .exchangeFormatsOnly = true,
    .run = run,
};
