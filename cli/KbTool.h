#pragma once

#include "LintCheck.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

class CKnowledgeBase;

class KbFormat;

// The orvel-kb commands: dump a project file as JSON, create one from JSON, merge two, compare two, merge three,
// export to and import from the exchange formats, check one, list its findings and its figures.
class KbTool {
public:
    static constexpr int kExitSuccess = 0;
    // A file could not be read or written (or memory ran out).
    static constexpr int kExitFileError = 1;
    // Bad usage (unknown command or option, missing argument) or input that is refused.
    static constexpr int kExitBadInput = 2;
    // diff: the two differ; merge3: the merge had conflicts.
    static constexpr int kExitDifferent = 1;
    // diff and merge3: anything that kept the command from its answer.
    static constexpr int kExitTrouble = 2;

    // Runs one command line (the arguments after the program name) and returns its exit status; results go to out,
    // messages to err, "-" as an input reads from in and "-" as the output writes to out. Never throws.
    static int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in);

private:
    struct CommandLine {
        std::string command;
        std::vector<std::string> operands;
        std::string output;
        bool hasOutput = false;
        std::string format;
        bool hasFormat = false;
        // merge3's names of OURS, BASE and THEIRS in messages, in git merge-file's order.
        std::vector<std::string> labels;
        bool strict = false;
        bool fix = false;
        bool help = false;
        bool json = false;
        std::vector<LintCheck::Kind> kinds;
    };

    KbTool(std::ostream& out, std::ostream& err, std::istream& in);

    int dispatch(const std::vector<std::string>& args);
    int dump(const CommandLine& line);
    int create(const CommandLine& line);
    int merge(const CommandLine& line);
    int diff(const CommandLine& line);
    int merge3(const CommandLine& line);
    int exportTo(const CommandLine& line);
    int importFrom(const CommandLine& line);
    int check(const CommandLine& line);
    int lint(const CommandLine& line);
    int stats(const CommandLine& line);

    // The format --format names, or else the one of the path's extension; null, with a message, when neither is
    // an exchange format.
    const KbFormat* chooseFormat(const CommandLine& line, const std::string& path);
    // The format an input is read in: the one of its extension, else the one --format names, else fallback.
    static const KbFormat& inputFormat(const CommandLine& line, const std::string& path, const KbFormat& fallback);
    // The knowledge base of the input at path ("-" for standard input) in the format; throws KbFileError when it
    // cannot be read, KbInputError (naming the file as name) when the format refuses its content.
    CKnowledgeBase readProject(const std::string& path, const KbFormat& format, const std::string& name);
    // The input's name in messages: the path, "<stdin>" for standard input.
    static std::string nameOf(const std::string& path);

    bool parse(const std::vector<std::string>& args, CommandLine& line);
    int usageError(const std::string& command, const std::string& message);
    bool checkOperands(const CommandLine& line, const std::vector<std::string>& names);
    // Prints what would not come back from the saved file; true when anything was found.
    // Fixes (--fix) or refuses (--strict) the texts that would not come back, warns of the rest, saves the output.
    int saveChecked(CKnowledgeBase& kb, const CommandLine& line, const std::string& name);
    bool reportProblems(const CKnowledgeBase& kb, bool asErrors, const std::string& name);
    // Saves the project file to path, or writes its bytes to standard output for "-"; false, with a message, when
    // standard output failed. Throws KbFileError when the file cannot be written.
    bool save(CKnowledgeBase& kb, const std::string& path);
    // Writes the bytes to the file at path, or to standard output for "-"; as save.
    bool writeOutput(const std::string& path, const std::string& bytes);
    // The same for what write puts into a stream, passed on as it comes.
    bool writeOutput(const std::string& path, const std::function<void(std::ostream&)>& write);
    // Flushes the results; false, with a message, when standard output failed (errno cleared before writing).
    bool flushOut();
    std::string readInput(const std::string& path);

    std::ostream& m_out;
    std::ostream& m_err;
    std::istream& m_in;
};
