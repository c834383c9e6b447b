#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The orvel-kb commands: dump a project file as JSON, create one from JSON, merge two, compare two, merge three,
// export to and import from the exchange formats, check one, list its findings, its figures and its misspelt words.
// Each command is a file of its own under commands/.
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
};
