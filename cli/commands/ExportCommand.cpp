/*
 * Converts a project into one of the exchange formats. Two formats are in play and are chosen by
 * different rules: the output's comes from --format or the extension of OUT, the input's from the
 * extension of FILE alone. The output format is settled before the input is read, so a bad choice
 * ends the command with nothing read or written.
 */
#include "KbCommands.h"

#include "KbCommandLine.h"
#include "KbFormat.h"
#include "KbFormats.h"
#include "KbTool.h"
#include "KbToolIo.h"
#include "KnowledgeBase.h"

#include <ostream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kUsage = R"(Usage: orvel-kb export [--format json|csv] FILE -o OUT

Writes the project FILE in another format as OUT ("-" writes it to standard output):
  json  the JSON of 'orvel-kb dump'
  csv   RFC 4180, UTF-8, lines ended by CR LF; a header line "keys,list2,list3,author,replies", then one record
        per entry. The five header texts of the project are left out.
Without --format the format follows the extension of OUT. FILE is read in the format of its extension (.op,
.json, .csv), otherwise as a project file ("-" reads a project file from standard input).

Options:
  -f, --format FORMAT  json or csv: the format of OUT
  -o, --output FILE    the file to write; an existing file is replaced only once the new one is complete
  -h, --help           show this help
)";

int run(const KbCommandLine& line, KbToolIo& io)
{
    if (!line.checkOperands({ "FILE" }, io))
        return KbTool::kExitBadInput;
    const KbFormat* format = line.chooseFormat(line.output, io);
    if (!format)
        return KbTool::kExitBadInput;
    // --format names the output's format: the input goes by its extension alone.
    const std::string& path = line.operands[0];
    // With "export -f csv base.json -o out.txt" the input is read as JSON and written as CSV.
    // Standard input has no extension, and a name without a known one gives null; both fall back
    // to the project file.
    const KbFormat* input = path == KbToolIo::kStandardInput ? nullptr : KbFormats::byFileName(path);
    const CKnowledgeBase kb = io.readProject(path, input ? *input : KbFormats::projectFile(), KbToolIo::nameOf(path));
    // The text is streamed through the lambda rather than built whole first. False comes back only
    // for standard output; a file that cannot be written throws KbFileError.
    return io.writeOutput(line.output, [&](std::ostream& out) { format->write(kb, out); }) ? KbTool::kExitSuccess
                                                                                           : KbTool::kExitFileError;
}

} // namespace

const KbCommand KbCommands::exportTo {
    .name = "export",
    .synopsis = "export [--format F] FILE -o OUT",
    .summary = "write the project FILE as JSON or CSV",
    .usage = kUsage,
    .takesOutput = true,
    .exchangeFormatsOnly = true,
    .run = run,
};
