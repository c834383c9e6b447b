#include "KbCommands.h"

#include "KbSpell.h"
#include "KbToolIo.h"

#include <string>
#include <vector>

namespace {

// spell reads its own arguments, and prints its own help.
int run(const std::vector<std::string>& args, KbToolIo& io)
{
    return KbSpell::run(args, io.out(), io.err());
}

} // namespace

const KbCommand KbCommands::spell {
    .name = "spell",
    .synopsis = "spell [--keys] [--json] FILE",
    .summary = "list the misspelt words of the replies and the header (Hunspell)",
    .runArguments = run,
};
