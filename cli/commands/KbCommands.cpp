/*
 * Lists the commands for the help and looks them up by exact, case-sensitive name.
 */
#include "KbCommands.h"

#include <array>

std::span<const KbCommand* const> KbCommands::all()
{
    // Keep the size equal to the number of entries: a larger one leaves null pointers at the end,
    // which find would dereference.
    static constexpr std::array<const KbCommand*, 11> kCommands {
        &dump,
        &create,
        &merge,
        &diff,
        &merge3,
        &exportTo,
        &importFrom,
        &check,
        &lint,
        &stats,
        &spell,
    };
    return kCommands;
}

const KbCommand* KbCommands::find(std::string_view name)
{
    for (const KbCommand* command : all()) {
        if (command->name == name)
            return command;
    }
    return nullptr;
}
