#pragma once

#include <string>
#include <string_view>
#include <vector>

class KbCommandLine;
class KbToolIo;

// One command of orvel-kb: its line in the tool's help, its own help, the options it takes and what it does.
struct KbCommand {
    std::string_view name {};
    // "dump FILE" and "print the project FILE as JSON": the command's line in 'orvel-kb --help'.
    std::string_view synopsis {};
    std::string_view summary {};
    // What 'orvel-kb NAME --help' prints (a command that reads its own arguments prints its own).
    std::string_view usage {};

    bool takesOutput = false;
    bool takesKind = false;
    bool takesJson = false;
    // --strict and --fix.
    bool takesStrict = false;
    bool takesLabels = false;
    // --format names only an exchange format (import reads and export writes no project file).
    bool exchangeFormatsOnly = false;
    // Any trouble ends with 2, as diff(1) and git's merge drivers expect; otherwise a file error ends with 1.
    bool troubleIsTwo = false;

    // Runs the command on its parsed command line.
    int (*run)(const KbCommandLine& line, KbToolIo& io) = nullptr;
    // Runs a command that reads its own arguments (args[0] is its name), in place of run.
    int (*runArguments)(const std::vector<std::string>& args, KbToolIo& io) = nullptr;
};
