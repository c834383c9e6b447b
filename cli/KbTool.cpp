#include "KbTool.h"

#include "CsvFormat.h"
#include "KbDiff.h"
#include "KbFileError.h"
#include "KbFormat.h"
#include "KbFormatError.h"
#include "KbFormats.h"
#include "KbInputError.h"
#include "KbJson.h"
#include "KbLint.h"
#include "KbSpell.h"
#include "KbRoundTrip.h"
#include "KbStats.h"
#include "KbThreeWayMerge.h"
#include "KnowledgeBase.h"
#include "ProgramVersion.h"
#include "ProjectFileFormat.h"
#include "RoundTripCheck.h"
#include "SafeFileStreamBuffer.h"
#include "SafeFileWriter.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <istream>
#include <iterator>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How much more a read of a file of unknown size asks for at a time.
constexpr std::size_t kReadChunk = 65536;

constexpr std::string_view kProgram = "orvel-kb";

constexpr std::string_view kToolUsage = R"(Usage: orvel-kb COMMAND [ARGUMENTS]

Reads, writes and merges the project files (.op) of the orvel project editor.

Commands:
  dump FILE                          print the project FILE as JSON
  create JSON -o FILE                build the project FILE from JSON
  merge TARGET SOURCE -o OUT         add the entries of SOURCE to TARGET and save the result as OUT
  diff OLD NEW                       print the differences between two projects, entry by entry
  merge3 BASE OURS THEIRS -o OUT     merge two changed versions of a project with their common ancestor
  export [--format F] FILE -o OUT    write the project FILE as JSON or CSV
  import [--format F] IN -o FILE     build the project FILE from JSON or CSV
  check FILE                         list the texts of FILE that a project file would not give back
  lint [--kind K] [--json] FILE      list what the author should look at: repeated keys, duplicate entries...
  stats [--json] FILE                print the figures of FILE: entries, items, keys, authors, size
  spell [--keys] [--json] FILE       list the misspelt words of the replies and the header (Hunspell)

Every input is read in the format of its extension: .op a project file, .json the JSON of 'orvel-kb dump',
.csv the CSV of 'orvel-kb export' (any letter case). Standard input ("-") and a file of another extension
are read in the format that --format names (op, json or csv), without it as a project file (create: JSON).
A named input may also be a pipe or a device, which is read to its end. An output "-" is standard output.

Options:
  -h, --help                         show this help; 'orvel-kb COMMAND --help' shows a command's
  -V, --version                      show the program's version

Messages about the content of a file begin with its name and, where the format has lines, the line and
column: "bot.json:5:12: entries[2].keys: ...", "bot.csv:17: ..."; standard input is "<stdin>".

Exit status: 0 on success, 1 when a file cannot be read or written, 2 on bad usage or bad input;
diff and merge3 exit as diff(1) does: 0 same or merged cleanly, 1 different or conflicts, 2 on trouble.
)";

constexpr std::string_view kDumpUsage = R"(Usage: orvel-kb dump [--format F] FILE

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

constexpr std::string_view kCreateUsage = R"(Usage: orvel-kb create [--format F] JSON -o FILE [--strict] [--fix]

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

constexpr std::string_view kMergeUsage = R"(Usage: orvel-kb merge [--format F] TARGET SOURCE -o OUT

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

constexpr std::string_view kDiffUsage = R"(Usage: orvel-kb diff [--format F] OLD NEW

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

constexpr std::string_view kMerge3Usage = R"(Usage: orvel-kb merge3 [--format F] BASE OURS THEIRS -o OUT [-L NAME]...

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

constexpr std::string_view kExportUsage = R"(Usage: orvel-kb export [--format json|csv] FILE -o OUT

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

constexpr std::string_view kImportUsage = R"(Usage: orvel-kb import [--format json|csv] IN -o FILE [--strict] [--fix]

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

constexpr std::string_view kCheckUsage = R"(Usage: orvel-kb check [--format F] FILE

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

constexpr std::string_view kLintUsage = R"(Usage: orvel-kb lint [--kind KIND]... [--json] [--format F] FILE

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

constexpr std::string_view kStatsUsage = R"(Usage: orvel-kb stats [--json] [--format F] FILE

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

constexpr std::string_view kStandardInput = "-";
constexpr std::string_view kStandardInputName = "<stdin>";
constexpr std::string_view kStandardOutputName = "<stdout>";

std::string_view usageOf(const std::string& command)
{
    if (command == "dump")
        return kDumpUsage;
    if (command == "create")
        return kCreateUsage;
    if (command == "merge")
        return kMergeUsage;
    if (command == "diff")
        return kDiffUsage;
    if (command == "merge3")
        return kMerge3Usage;
    if (command == "export")
        return kExportUsage;
    if (command == "import")
        return kImportUsage;
    if (command == "check")
        return kCheckUsage;
    if (command == "lint")
        return kLintUsage;
    if (command == "stats")
        return kStatsUsage;
    return kToolUsage;
}

std::string counted(int n, std::string_view one, std::string_view many)
{
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

int errnoOr(int fallback)
{
    return errno != 0 ? errno : fallback;
}

// Why a project file could not be loaded or saved: the system's error, or a folder where a file belongs.
int failureReason(const std::string& path)
{
    if (errno != 0)
        return errno;
    struct stat status { };
    if (path.ends_with("/") || (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)))
        return EISDIR;
    return EIO;
}

} // namespace

int KbTool::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in)
{
    KbTool tool(out, err, in);
    // diff and merge3 end with 2 on any trouble, as diff(1) and git's merge drivers expect.
    const bool troubleIsTwo
        = !args.empty() && (args.front() == "diff" || args.front() == "merge3" || args.front() == "lint");
    const int fileError = troubleIsTwo ? kExitTrouble : kExitFileError;
    try {
        return tool.dispatch(args);
    } catch (const KbInputError& e) {
        err << e.what() << "\n";
        return kExitBadInput;
    } catch (const KbFormatError& e) {
        err << kProgram << ": " << e.what() << "\n";
        return kExitBadInput;
    } catch (const KbFileError& e) {
        err << kProgram << ": " << e.what() << "\n";
        return fileError;
    } catch (const std::bad_alloc&) {
        err << kProgram << ": out of memory\n";
        return fileError;
    } catch (const std::exception& e) {
        err << kProgram << ": " << e.what() << "\n";
        return fileError;
    }
}

KbTool::KbTool(std::ostream& out, std::ostream& err, std::istream& in)
    : m_out(out)
    , m_err(err)
    , m_in(in)
{
}

int KbTool::dispatch(const std::vector<std::string>& args)
{
    if (args.empty()) {
        m_err << kToolUsage;
        return kExitBadInput;
    }
    const std::string& command = args.front();
    errno = 0;
    if (command == "-h" || command == "--help") {
        m_out << kToolUsage;
        return flushOut() ? kExitSuccess : kExitFileError;
    }
    if (command == "-V" || command == "--version") {
        m_out << kProgram << ' ' << kProgramVersion << '\n';
        return flushOut() ? kExitSuccess : kExitFileError;
    }
    // spell reads its own arguments and exits as lint does: 0 none, 1 some, 2 trouble.
    if (command == "spell")
        return KbSpell::run(args, m_out, m_err);
    if (command != "dump" && command != "create" && command != "merge" && command != "diff" && command != "merge3"
        && command != "export" && command != "import" && command != "check" && command != "lint"
        && command != "stats") {
        if (command.starts_with("-"))
            return usageError("", "unknown option '" + command + "'");
        return usageError("", "unknown command '" + command + "'");
    }

    CommandLine line;
    line.command = command;
    if (!parse(args, line))
        return kExitBadInput;
    if (line.help) {
        m_out << usageOf(command);
        return flushOut() ? kExitSuccess : kExitFileError;
    }
    if (command == "dump")
        return dump(line);
    if (command == "create")
        return create(line);
    if (command == "diff")
        return diff(line);
    if (command == "merge3")
        return merge3(line);
    if (command == "export")
        return exportTo(line);
    if (command == "import")
        return importFrom(line);
    if (command == "check")
        return check(line);
    if (command == "lint")
        return lint(line);
    if (command == "stats")
        return stats(line);
    return merge(line);
}

int KbTool::dump(const CommandLine& line)
{
    if (!checkOperands(line, { "FILE" }))
        return kExitBadInput;
    const std::string& path = line.operands[0];
    const CKnowledgeBase kb = readProject(path, inputFormat(line, path, KbFormats::projectFile()), nameOf(path));
    errno = 0;
    KbJson::write(kb, m_out);
    return flushOut() ? kExitSuccess : kExitFileError;
}

int KbTool::create(const CommandLine& line)
{
    if (!checkOperands(line, { "JSON" }))
        return kExitBadInput;
    const std::string& path = line.operands[0];
    CKnowledgeBase kb = readProject(path, inputFormat(line, path, *KbFormats::byName("json")), nameOf(path));
    return saveChecked(kb, line, nameOf(path));
}

int KbTool::saveChecked(CKnowledgeBase& kb, const CommandLine& line, const std::string& name)
{
    if (line.fix) {
        if (const std::int64_t fixed = RoundTripCheck::FixAll(kb); fixed > 0)
            m_err << name << ": fixed " << counted(static_cast<int>(fixed), "text", "texts")
                  << " that would not have come back unchanged\n";
    }
    if (reportProblems(kb, line.strict, name) && line.strict)
        return kExitBadInput;
    return save(kb, line.output) ? kExitSuccess : kExitFileError;
}

int KbTool::merge(const CommandLine& line)
{
    if (!checkOperands(line, { "TARGET", "SOURCE" }))
        return kExitBadInput;
    if (line.operands[0] == kStandardInput && line.operands[1] == kStandardInput)
        return usageError(line.command, "only one of TARGET and SOURCE can be standard input");
    const std::string& targetPath = line.operands[0];
    const std::string& sourcePath = line.operands[1];
    CKnowledgeBase target
        = readProject(targetPath, inputFormat(line, targetPath, KbFormats::projectFile()), nameOf(targetPath));
    // Not const: the merge takes the source's texts instead of copying them.
    CKnowledgeBase source
        = readProject(sourcePath, inputFormat(line, sourcePath, KbFormats::projectFile()), nameOf(sourcePath));
    KbMergeStats stats;
    target.MergeEntries(std::move(source), &stats);
    const bool toOutput = line.output == kStandardInput;
    reportProblems(target, false, toOutput ? std::string(kStandardOutputName) : line.output);
    if (!save(target, line.output))
        return kExitFileError;
    errno = 0;
    // With the project on standard output, the report goes beside the messages.
    (toOutput ? m_err : m_out) << "appended " << counted(stats.appended, "entry", "entries") << ", "
                               << counted(stats.blanksRemoved, "author text", "author texts")
                               << " lost a leading blank\n";
    return flushOut() ? kExitSuccess : kExitFileError;
}

int KbTool::diff(const CommandLine& line)
{
    if (!checkOperands(line, { "OLD", "NEW" }))
        return kExitTrouble;
    if (line.operands[0] == kStandardInput && line.operands[1] == kStandardInput)
        return usageError(line.command, "only one of OLD and NEW can be standard input");
    const CKnowledgeBase oldKb = readProject(
        line.operands[0], inputFormat(line, line.operands[0], KbFormats::projectFile()), nameOf(line.operands[0]));
    const CKnowledgeBase newKb = readProject(
        line.operands[1], inputFormat(line, line.operands[1], KbFormats::projectFile()), nameOf(line.operands[1]));
    const std::vector<KbDifference> differences = KbDiff::compare(oldKb, newKb);
    errno = 0;
    KbDiff::print(differences, oldKb, newKb, m_out);
    if (!flushOut())
        return kExitTrouble;
    return differences.empty() ? kExitSuccess : kExitDifferent;
}

int KbTool::merge3(const CommandLine& line)
{
    if (!checkOperands(line, { "BASE", "OURS", "THEIRS" }))
        return kExitTrouble;
    int fromInput = 0;
    for (const std::string& operand : line.operands)
        fromInput += operand == kStandardInput ? 1 : 0;
    if (fromInput > 1)
        return usageError(line.command, "only one of BASE, OURS and THEIRS can be standard input");
    // The labels name OURS, BASE and THEIRS, as git merge-file's do; OUT is named as OURS when it is OURS.
    auto name = [&](std::size_t operand) {
        static constexpr std::size_t kLabelOf[] = { 1, 0, 2 };
        const std::size_t label = kLabelOf[operand];
        return label < line.labels.size() ? line.labels[label] : nameOf(line.operands[operand]);
    };
    const std::string outName = line.output == line.operands[1] ? name(1)
        : line.output == kStandardInput                         ? std::string(kStandardOutputName)
                                                                : line.output;
    std::array<CKnowledgeBase, 3> versions;
    for (std::size_t i = 0; i < versions.size(); ++i)
        versions[i]
            = readProject(line.operands[i], inputFormat(line, line.operands[i], KbFormats::projectFile()), name(i));
    KbThreeWayMerge::Result result = KbThreeWayMerge::merge(versions[0], versions[1], versions[2]);
    if (result.merged.GetCount() == 0) {
        m_err << outName << ": the merge leaves no entry, and a project needs at least one; it is not written\n";
        return kExitTrouble;
    }
    if (!save(result.merged, line.output))
        return kExitTrouble;
    for (const KbMergeConflict& conflict : result.conflicts) {
        m_err << outName << ": ";
        KbThreeWayMerge::print(conflict, m_err);
    }
    if (result.conflicts.empty())
        return kExitSuccess;
    m_err << outName << ": " << counted(static_cast<int>(result.conflicts.size()), "conflict", "conflicts")
          << "; the merge keeps ours for " << (result.conflicts.size() == 1 ? "it" : "them") << "\n";
    return kExitDifferent;
}

int KbTool::exportTo(const CommandLine& line)
{
    if (!checkOperands(line, { "FILE" }))
        return kExitBadInput;
    const KbFormat* format = chooseFormat(line, line.output);
    if (!format)
        return kExitBadInput;
    // --format names the output's format: the input goes by its extension alone.
    const std::string& path = line.operands[0];
    const KbFormat* input = path == kStandardInput ? nullptr : KbFormats::byFileName(path);
    const CKnowledgeBase kb = readProject(path, input ? *input : KbFormats::projectFile(), nameOf(path));
    return writeOutput(line.output, [&](std::ostream& out) { format->write(kb, out); }) ? kExitSuccess
                                                                                     : kExitFileError;
}

int KbTool::importFrom(const CommandLine& line)
{
    if (!checkOperands(line, { "IN" }))
        return kExitBadInput;
    const KbFormat* format = chooseFormat(line, line.operands[0]);
    if (!format)
        return kExitBadInput;
    const std::string& path = line.operands[0];
    CKnowledgeBase kb = readProject(path, *format, nameOf(path));
    return saveChecked(kb, line, nameOf(path));
}

const KbFormat* KbTool::chooseFormat(const CommandLine& line, const std::string& path)
{
    std::string names;
    for (const KbFormat* format : KbFormats::exchange())
        names += (names.empty() ? "" : ", ") + std::string(format->name());
    const KbFormat* format = nullptr;
    if (line.hasFormat)
        return KbFormats::byName(line.format);
    format = KbFormats::byFileName(path);
    if (!format || format == &KbFormats::projectFile()) {
        usageError(line.command, "cannot tell the format from '" + path + "'; give --format (" + names + ")");
        return nullptr;
    }
    return format;
}

int KbTool::check(const CommandLine& line)
{
    if (!checkOperands(line, { "FILE" }))
        return kExitBadInput;
    const std::string& path = line.operands[0];
    const CKnowledgeBase kb = readProject(path, inputFormat(line, path, KbFormats::projectFile()), nameOf(path));
    bool changes = false;
    errno = 0;
    for (const KbTextProblem& problem : KbRoundTrip::findProblemsAndNotices(kb)) {
        m_out << nameOf(path) << ": " << problem.field << ": " << problem.message << "\n";
        changes = changes || !problem.notice;
    }
    if (!flushOut())
        return kExitFileError;
    return changes ? kExitFileError : kExitSuccess;
}

int KbTool::lint(const CommandLine& line)
{
    if (!checkOperands(line, { "FILE" }))
        return kExitTrouble;
    const std::string& path = line.operands[0];
    const CKnowledgeBase kb = readProject(path, inputFormat(line, path, KbFormats::projectFile()), nameOf(path));
    errno = 0;
    const std::size_t found = KbLint::print(kb, nameOf(path), line.kinds, line.json, m_out);
    if (!flushOut())
        return kExitTrouble;
    return found > 0 ? kExitDifferent : kExitSuccess;
}

int KbTool::stats(const CommandLine& line)
{
    if (!checkOperands(line, { "FILE" }))
        return kExitBadInput;
    const std::string& path = line.operands[0];
    const CKnowledgeBase kb = readProject(path, inputFormat(line, path, KbFormats::projectFile()), nameOf(path));
    errno = 0;
    KbStats::print(kb, line.json, m_out);
    return flushOut() ? kExitSuccess : kExitFileError;
}

const KbFormat& KbTool::inputFormat(const CommandLine& line, const std::string& path, const KbFormat& fallback)
{
    if (path != kStandardInput) {
        if (const KbFormat* format = KbFormats::byFileName(path))
            return *format;
    }
    if (line.hasFormat) {
        if (const KbFormat* format = KbFormats::byName(line.format))
            return *format;
    }
    return fallback;
}

CKnowledgeBase KbTool::readProject(const std::string& path, const KbFormat& format, const std::string& name)
{
    const bool projectFile = &format == &KbFormats::projectFile();
    struct stat status { };
    // A project file is loaded as the editor loads it; a pipe or a device is read to its end first.
    const bool streamed = path == kStandardInput
        || (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode));
    if (projectFile && !streamed) {
        CKnowledgeBase kb;
        errno = 0;
        if (!kb.Load(path))
            throw KbFileError("open", path, failureReason(path));
        return kb;
    }
    std::string bytes = readInput(path);
    if (projectFile)
        return ProjectFileFormat::fromBytes(std::move(bytes));
    if (&format == KbFormats::byName("csv") && CsvFormat::readsAsCodePage1251(bytes))
        m_err << name << ": warning: not UTF-8: read as code page 1251\n";
    try {
        if (&format == KbFormats::byName("json"))
            return KbJson::readInPlace(bytes);
        std::istringstream in(std::move(bytes));
        return format.read(in);
    } catch (const KbFormatError& e) {
        std::string place = name;
        if (e.line() > 0)
            place += ":" + std::to_string(e.line()) + (e.column() > 0 ? ":" + std::to_string(e.column()) : "");
        throw KbInputError(place + ": " + e.what());
    }
}

std::string KbTool::nameOf(const std::string& path)
{
    return path == kStandardInput ? std::string(kStandardInputName) : path;
}

bool KbTool::parse(const std::vector<std::string>& args, CommandLine& line)
{
    const bool takesOutput = line.command != "dump" && line.command != "diff" && line.command != "check"
        && line.command != "lint" && line.command != "stats";
    const bool takesKind = line.command == "lint";
    const bool takesJson = line.command == "lint" || line.command == "stats";
    const bool takesStrict = line.command == "create" || line.command == "import";
    const bool takesLabels = line.command == "merge3";
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg == kStandardInput || !arg.starts_with("-")) {
            line.operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            line.help = true;
        } else if (takesJson && arg == "--json") {
            line.json = true;
        } else if (takesKind && (arg == "-k" || arg == "--kind" || arg.starts_with("--kind="))) {
            std::string name;
            if (arg == "-k" || arg == "--kind") {
                if (i + 1 == args.size()) {
                    usageError(line.command, "option '" + arg + "' needs a kind");
                    return false;
                }
                name = args[++i];
            } else {
                name = arg.substr(std::string_view("--kind=").size());
            }
            LintCheck::Kind kind;
            if (!LintCheck::KindOf(name, kind)) {
                std::string names;
                for (const LintCheck::KindInfo& info : LintCheck::Kinds())
                    names += (names.empty() ? "" : ", ") + std::string(info.id);
                usageError(line.command, "unknown kind '" + name + "'; the kinds are " + names);
                return false;
            }
            line.kinds.push_back(kind);
        } else if (takesStrict && arg == "--strict") {
            line.strict = true;
        } else if (takesStrict && arg == "--fix") {
            line.fix = true;
        } else if (takesLabels && (arg == "-L" || arg == "--label" || arg.starts_with("--label="))) {
            if (line.labels.size() == 3) {
                usageError(line.command, "more than three labels");
                return false;
            }
            if (arg == "-L" || arg == "--label") {
                if (i + 1 == args.size()) {
                    usageError(line.command, "option '" + arg + "' needs a name");
                    return false;
                }
                line.labels.push_back(args[++i]);
            } else {
                line.labels.push_back(arg.substr(std::string_view("--label=").size()));
            }
        } else if (arg == "-f" || arg == "--format" || arg.starts_with("--format=")) {
            if (line.hasFormat) {
                usageError(line.command, "the format is given twice");
                return false;
            }
            if (arg == "-f" || arg == "--format") {
                if (i + 1 == args.size()) {
                    usageError(line.command, "option '" + arg + "' needs a format name");
                    return false;
                }
                line.format = args[++i];
            } else {
                line.format = arg.substr(std::string_view("--format=").size());
            }
            line.hasFormat = true;
        } else if (takesOutput
            && (arg == "-o" || arg == "--output" || arg.starts_with("--output=")
                || (arg.starts_with("-o") && !arg.starts_with("--")))) {
            if (line.hasOutput) {
                usageError(line.command, "the output is given twice");
                return false;
            }
            if (arg == "-o" || arg == "--output") {
                if (i + 1 == args.size()) {
                    usageError(line.command, "option '" + arg + "' needs a file name");
                    return false;
                }
                line.output = args[++i];
            } else {
                line.output = arg.substr(arg.starts_with("--") ? std::string_view("--output=").size() : 2);
            }
            line.hasOutput = true;
        } else {
            usageError(line.command, "unknown option '" + arg + "'");
            return false;
        }
    }
    if (line.help)
        return true;
    if (takesOutput && !line.hasOutput) {
        usageError(line.command, "missing -o FILE");
        return false;
    }
    if (takesOutput && line.output.empty()) {
        usageError(line.command, "the output must be a file name or '-'");
        return false;
    }
    if (line.hasFormat) {
        // Import reads and export writes only the exchange formats; every other command reads all of them.
        const bool exchangeOnly = line.command == "import" || line.command == "export";
        const auto formats = exchangeOnly ? KbFormats::exchange() : KbFormats::all();
        std::string names;
        bool known = false;
        for (const KbFormat* format : formats) {
            names += (names.empty() ? "" : ", ") + std::string(format->name());
            known = known || format->name() == line.format;
        }
        if (!known) {
            usageError(line.command, "unknown format '" + line.format + "'; the formats are " + names);
            return false;
        }
    }
    return true;
}

bool KbTool::checkOperands(const CommandLine& line, const std::vector<std::string>& names)
{
    if (line.operands.size() < names.size()) {
        usageError(line.command, "missing " + names[line.operands.size()]);
        return false;
    }
    if (line.operands.size() > names.size()) {
        usageError(line.command, "unexpected argument '" + line.operands[names.size()] + "'");
        return false;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (line.operands[i].empty()) {
            usageError(line.command, names[i] + " is empty");
            return false;
        }
    }
    return true;
}

int KbTool::usageError(const std::string& command, const std::string& message)
{
    const std::string prefix = command.empty() ? std::string(kProgram) : std::string(kProgram) + " " + command;
    m_err << kProgram << ": " << (command.empty() ? "" : command + ": ") << message << "\n"
          << "Try '" << prefix << " --help' for more information.\n";
    return kExitBadInput;
}

bool KbTool::reportProblems(const CKnowledgeBase& kb, bool asErrors, const std::string& name)
{
    const std::vector<KbTextProblem> problems = KbRoundTrip::findProblems(kb);
    for (const KbTextProblem& problem : problems)
        m_err << name << (asErrors ? ": " : ": warning: ") << problem.field << ": " << problem.message << "\n";
    return !problems.empty();
}

bool KbTool::save(CKnowledgeBase& kb, const std::string& path)
{
    if (path == kStandardInput)
        return writeOutput(path, ProjectFileFormat::toBytes(kb));
    errno = 0;
    // A device or a pipe named as the output gets the bytes, as a shell redirection would.
    if (!kb.Save(path, SafeFileWriter::Targets::AlsoDevicesAndPipes))
        throw KbFileError("write", path, failureReason(path));
    return true;
}

bool KbTool::writeOutput(const std::string& path, const std::string& bytes)
{
    errno = 0;
    if (path == kStandardInput) {
        m_out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return flushOut();
    }
    if (!SafeFileWriter::WriteBytes(path, bytes))
        throw KbFileError("write", path, failureReason(path));
    return true;
}

bool KbTool::writeOutput(const std::string& path, const std::function<void(std::ostream&)>& write)
{
    errno = 0;
    if (path == kStandardInput) {
        write(m_out);
        return flushOut();
    }
    const auto written = SafeFileWriter::Write(path, [&](SafeFileWriter::Output& output) {
        SafeFileStreamBuffer buffer(output);
        std::ostream out(&buffer);
        // The output's own failure comes through the stream as it was thrown.
        out.exceptions(std::ios::badbit);
        write(out);
        out.flush();
    });
    if (!written)
        throw KbFileError("write", path, failureReason(path));
    return true;
}

bool KbTool::flushOut()
{
    m_out.flush();
    if (m_out)
        return true;
    const int error = errnoOr(EIO);
    m_err << kProgram << ": cannot write to standard output: " << std::strerror(error) << "\n";
    return false;
}

std::string KbTool::readInput(const std::string& path)
{
    if (path == kStandardInput) {
        errno = 0;
        std::string bytes { std::istreambuf_iterator<char>(m_in), std::istreambuf_iterator<char>() };
        // The standard input's buffer ends a failed read as if at the end; only the C stream keeps the error.
        if (m_in.bad() || (m_in.rdbuf() == std::cin.rdbuf() && std::ferror(stdin)))
            throw KbFileError("read", "standard input", errnoOr(EIO));
        return bytes;
    }
    // A pipe or a device is read to its end, as cat reads it: its open waits for a writer.
    errno = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw KbFileError("open", path, errnoOr(EIO));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
    if (!file) {
        const int error = errnoOr(EIO);
        ::close(fd);
        throw KbFileError("open", path, error);
    }
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        throw KbFileError("stat", path, errnoOr(EIO));
    if (S_ISDIR(status.st_mode))
        throw KbFileError("read", path, EISDIR);
    // Read straight into the string, keeping the room the JSON reader wants after the text: a large file is not
    // copied from buffer to buffer.
    std::string bytes;
    if (S_ISREG(status.st_mode))
        bytes.reserve(static_cast<std::size_t>(status.st_size) + KbJson::kReadRoom);
    std::size_t size = 0;
    for (;;) {
        if (bytes.capacity() <= size + KbJson::kReadRoom) {
            // Full: one byte more tells the end from a file that grew, without making the string larger for nothing.
            char probe = 0;
            if (std::fread(&probe, 1, 1, file.get()) == 0)
                break;
            bytes.resize(size);
            bytes.push_back(probe);
            ++size;
            bytes.reserve(size + kReadChunk + KbJson::kReadRoom);
            continue;
        }
        bytes.resize(bytes.capacity() - KbJson::kReadRoom);
        const std::size_t wanted = bytes.size() - size;
        const std::size_t got = std::fread(bytes.data() + size, 1, wanted, file.get());
        size += got;
        if (got < wanted)
            break;
    }
    bytes.resize(size);
    if (std::ferror(file.get()))
        throw KbFileError("read", path, errnoOr(EIO));
    return bytes;
}
