/*
 * Turns the arguments of one command into operands and options, then resolves those operands to
 * formats and projects. The KbCommand passed in decides which options are accepted, so one parser
 * serves commands with different needs. parse has to succeed before the other methods are used,
 * since they work on the operands and the format name it stored. Wrong usage is reported through
 * KbToolIo and handed back as false or null, leaving it to the caller to stop.
 */
#include "KbCommandLine.h"

#include "KbCommand.h"
#include "KbFormat.h"
#include "KbFormats.h"
#include "KbToolIo.h"

#include <string_view>

// Expects a freshly made line: operands, kinds and labels are appended, and a hasFormat or
// hasOutput already set would make the first such option look like a repeat. After false, line
// holds whatever was read before the error.
bool KbCommandLine::parse(
    const std::vector<std::string>& args, const KbCommand& command, KbToolIo& io, KbCommandLine& line)
{
    line.command = std::string(command.name);
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Standard input's name is tested before the dash, so it stays an operand even if it
        // starts with one. An empty argument also lands here and is refused later by
        // checkOperands.
        if (optionsEnded || arg == KbToolIo::kStandardInput || !arg.starts_with("-")) {
            line.operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            line.help = true;
        } else if (command.takesJson && arg == "--json") {
            // A flag the command does not take makes its branch fail, so the option falls through
            // to the last branch and is reported as unknown.
            line.json = true;
        } else if (command.takesKind && (arg == "-k" || arg == "--kind" || arg.starts_with("--kind="))) {
            std::string name;
            if (arg == "-k" || arg == "--kind") {
                if (i + 1 == args.size()) {
                    io.usageError(line.command, "option '" + arg + "' needs a kind");
                    return false;
                }
                // The next argument is taken as the value whatever it looks like: '-k --json'
                // looks up a kind called '--json'.
                name = args[++i];
            } else {
                name = arg.substr(std::string_view("--kind=").size());
            }
            LintCheck::Kind kind;
            if (!LintCheck::KindOf(name, kind)) {
                std::string names;
                for (const LintCheck::KindInfo& info : LintCheck::Kinds())
                    names += (names.empty() ? "" : ", ") + std::string(info.id);
                io.usageError(line.command, "unknown kind '" + name + "'; the kinds are " + names);
                return false;
            }
            line.kinds.push_back(kind);
        } else if (command.takesStrict && arg == "--strict") {
            line.strict = true;
        } else if (command.takesStrict && arg == "--fix") {
            line.fix = true;
        } else if (command.takesLabels && (arg == "-L" || arg == "--label" || arg.starts_with("--label="))) {
            // Counted before the name is read, so a fourth label is refused as one too many even
            // when its name is missing.
            if (line.labels.size() == 3) {
                io.usageError(line.command, "more than three labels");
                return false;
            }
            if (arg == "-L" || arg == "--label") {
                if (i + 1 == args.size()) {
                    io.usageError(line.command, "option '" + arg + "' needs a name");
                    return false;
                }
                line.labels.push_back(args[++i]);
            } else {
                line.labels.push_back(arg.substr(std::string_view("--label=").size()));
            }
        } else if (arg == "-f" || arg == "--format" || arg.starts_with("--format=")) {
            if (line.hasFormat) {
                io.usageError(line.command, "the format is given twice");
                return false;
            }
            if (arg == "-f" || arg == "--format") {
                if (i + 1 == args.size()) {
                    io.usageError(line.command, "option '" + arg + "' needs a format name");
                    return false;
                }
                line.format = args[++i];
            } else {
                line.format = arg.substr(std::string_view("--format=").size());
            }
            // Kept apart from the text, so '--format=' with nothing after it still counts as given
            // and goes through the name check below.
            line.hasFormat = true;
        } else if (command.takesOutput
            && (arg == "-o" || arg == "--output" || arg.starts_with("--output=")
                || (arg.starts_with("-o") && !arg.starts_with("--")))) {
            if (line.hasOutput) {
                io.usageError(line.command, "the output is given twice");
                return false;
            }
            if (arg == "-o" || arg == "--output") {
                if (i + 1 == args.size()) {
                    io.usageError(line.command, "option '" + arg + "' needs a file name");
                    return false;
                }
                line.output = args[++i];
            } else {
                // Drops 9 characters from '--output=out.json' and 2 from '-oout.json', leaving
                // 'out.json' both times. An equals sign after the short form is kept: '-o=x' names
                // the file '=x'.
                line.output = arg.substr(arg.starts_with("--") ? std::string_view("--output=").size() : 2);
            }
            line.hasOutput = true;
        } else {
            io.usageError(line.command, "unknown option '" + arg + "'");
            return false;
        }
    }
    // Help needs neither an output nor a known format, so it skips the checks below. Errors met in
    // the loop still win: '--help' beside an unknown option fails.
    if (line.help)
        return true;
    if (command.takesOutput && !line.hasOutput) {
        io.usageError(line.command, "missing -o FILE");
        return false;
    }
    if (command.takesOutput && line.output.empty()) {
        io.usageError(line.command, "the output must be a file name or '-'");
        return false;
    }
    if (line.hasFormat) {
        // The same list decides what is accepted and what the message offers, so the two cannot
        // disagree. Names must match exactly.
        const auto formats = command.exchangeFormatsOnly ? KbFormats::exchange() : KbFormats::all();
        std::string names;
        bool known = false;
        for (const KbFormat* format : formats) {
            names += (names.empty() ? "" : ", ") + std::string(format->name());
            known = known || format->name() == line.format;
        }
        if (!known) {
            io.usageError(line.command, "unknown format '" + line.format + "'; the formats are " + names);
            return false;
        }
    }
    return true;
}

bool KbCommandLine::checkOperands(const std::vector<std::string>& names, KbToolIo& io) const
{
    if (operands.size() < names.size()) {
        // The operand count is the index of the first name left without one: for OURS, BASE,
        // THEIRS and a single operand it is 1, giving 'missing BASE'.
        io.usageError(command, "missing " + names[operands.size()]);
        return false;
    }
    if (operands.size() > names.size()) {
        io.usageError(command, "unexpected argument '" + operands[names.size()] + "'");
        return false;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (operands[i].empty()) {
            io.usageError(command, names[i] + " is empty");
            return false;
        }
    }
    return true;
}

CKnowledgeBase KbCommandLine::readOperand(std::size_t i, KbToolIo& io) const
{
    // at() throws std::out_of_range for an operand that was not given, so checkOperands should
    // have passed first.
    const std::string& path = operands.at(i);
    return io.readProject(path, inputFormat(path, KbFormats::projectFile()), KbToolIo::nameOf(path));
}

const KbFormat& KbCommandLine::inputFormat(const std::string& path, const KbFormat& fallback) const
{
    // Standard input has no extension to go by, so only --format or the fallback can decide. For a
    // file with a known extension --format changes nothing, which lets one --format serve just
    // those inputs whose names say nothing.
    if (path != KbToolIo::kStandardInput) {
        if (const KbFormat* found = KbFormats::byFileName(path))
            return *found;
    }
    if (hasFormat) {
        if (const KbFormat* named = KbFormats::byName(format))
            return *named;
    }
    return fallback;
}

const KbFormat* KbCommandLine::chooseFormat(const std::string& path, KbToolIo& io) const
{
    std::string names;
    for (const KbFormat* exchange : KbFormats::exchange())
        names += (names.empty() ? "" : ", ") + std::string(exchange->name());
    // Here --format beats the extension, the reverse of inputFormat. The name is not checked
    // again, so keeping the project format out relies on parse having run with
    // exchangeFormatsOnly.
    if (hasFormat)
        return KbFormats::byName(format);
    const KbFormat* found = KbFormats::byFileName(path);
    // Compares addresses, which relies on KbFormats handing out the same project format object
    // each time.
    if (!found || found == &KbFormats::projectFile()) {
        io.usageError(command, "cannot tell the format from '" + path + "'; give --format (" + names + ")");
        return nullptr;
    }
    return found;
}
