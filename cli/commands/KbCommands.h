#pragma once

#include "KbCommand.h"

#include <span>
#include <string_view>

// The commands of orvel-kb, each defined in a file of its own, in the order the tool's help lists them.
class KbCommands {
public:
    static const KbCommand dump;
    static const KbCommand create;
    static const KbCommand merge;
    static const KbCommand diff;
    static const KbCommand merge3;
    static const KbCommand exportTo;
    static const KbCommand importFrom;
    static const KbCommand check;
    static const KbCommand lint;
    static const KbCommand stats;
    static const KbCommand spell;

    static std::span<const KbCommand* const> all();
    // The command called name, or null.
    static const KbCommand* find(std::string_view name);
};
