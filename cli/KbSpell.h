#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The tool's 'spell': the misspelt words of a project's replies and header (and, asked, its key lists), one line
// per word and text ("bot.op: entry 12: replies: превет → привет, пре вет") or as JSON, with the dictionaries
// and the personal dictionary the editor uses.
class KbSpell {
public:
    // Runs "spell ARGS..." (args[0] is "spell"); the exit status: 0 none, 1 some, 2 trouble.
    static int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};
