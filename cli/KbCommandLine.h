#pragma once

#include "KnowledgeBase.h"
#include "LintCheck.h"

#include <string>
#include <vector>

struct KbCommand;
class KbFormat;
class KbToolIo;

// The arguments of one orvel-kb command, as its options and operands.
class KbCommandLine {
public:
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

    // Reads the arguments after args[0], the command's name, taking only the options the command takes; false,
    // with a usage message, when they are not a valid command line.
    static bool parse(
        const std::vector<std::string>& args, const KbCommand& command, KbToolIo& io, KbCommandLine& line);

    // True when the operands are exactly the ones names calls them, none empty; otherwise false, with a message.
    bool checkOperands(const std::vector<std::string>& names, KbToolIo& io) const;
    // The format an input is read in: the one of its extension, else the one --format names, else fallback.
    const KbFormat& inputFormat(const std::string& path, const KbFormat& fallback) const;
    // The project of operand i, read by its format (a project file unless told otherwise) and named by its path.
    CKnowledgeBase readOperand(std::size_t i, KbToolIo& io) const;
    // The format --format names, or else the one of the path's extension; null, with a message, when neither is
    // an exchange format.
    const KbFormat* chooseFormat(const std::string& path, KbToolIo& io) const;
};
