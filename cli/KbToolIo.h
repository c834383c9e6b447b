#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class CKnowledgeBase;
class KbReadBuffer;
struct KbTextProblem;
class KbCommandLine;
class KbFormat;

// What every orvel-kb command shares: reading its inputs, writing its output and results, and its messages.
class KbToolIo {
public:
    static constexpr std::string_view kProgram = "orvel-kb";
    // The name of standard input as an input, and of standard output as the output.
    static constexpr std::string_view kStandardInput = "-";
    static constexpr std::string_view kStandardInputName = "<stdin>";
    static constexpr std::string_view kStandardOutputName = "<stdout>";

    // Results go to out, messages to err; "-" as an input reads from in and "-" as the output writes to out.
    KbToolIo(std::ostream& out, std::ostream& err, std::istream& in);

    std::ostream& out();
    std::ostream& err();

    // Tells of a bad command line and where its help is; returns the exit status of bad usage.
    int usageError(const std::string& command, const std::string& message);

    // The knowledge base of the input at path ("-" for standard input) in the format; throws KbFileError when it
    // cannot be read, KbInputError (naming the file as name) when the format refuses its content.
    CKnowledgeBase readProject(const std::string& path, const KbFormat& format, const std::string& name);
    // The input's name in messages: the path, "<stdin>" for standard input.
    static std::string nameOf(const std::string& path);

    // Fixes (--fix) or refuses (--strict) the texts that would not come back, warns of the rest, saves the output.
    int saveChecked(CKnowledgeBase& kb, const KbCommandLine& line, const std::string& name);
    // Prints what would not come back from the saved file; true when anything was found.
    bool reportProblems(const CKnowledgeBase& kb, bool asErrors, const std::string& name);
    // Saves as save does and warns, as reportProblems, of what would not come back: the entries are checked as
    // the save writes them, and the warnings follow the save, also one that failed.
    bool saveWarning(CKnowledgeBase& kb, const std::string& path, const std::string& name);
    // Saves the project file to path, or writes its bytes to standard output for "-"; false, with a message, when
    // standard output failed. Throws KbFileError when the file cannot be written.
    bool save(CKnowledgeBase& kb, const std::string& path);
    // Writes the bytes to the file at path, or to standard output for "-"; as save.
    bool writeOutput(const std::string& path, const std::string& bytes);
    // The same for what write puts into a stream, passed on as it comes.
    bool writeOutput(const std::string& path, const std::function<void(std::ostream&)>& write);
    // Flushes the results; false, with a message, when standard output failed (errno cleared before writing).
    bool flushOut();

    // "1 entry", "2 entries".
    static std::string counted(int n, std::string_view one, std::string_view many);

private:
    std::string readInput(const std::string& path);
    KbReadBuffer readFile(const std::string& path);
    // What read gives, its format's refusal told as the input's, named name, with the line and column.
    static CKnowledgeBase readNamed(const std::string& name, const std::function<CKnowledgeBase()>& read);
    void printProblems(const std::vector<KbTextProblem>& problems, bool asErrors, const std::string& name);

    std::ostream& m_out;
    std::ostream& m_err;
    std::istream& m_in;
};
