#pragma once

#include <span>

// How far a Load has read: entries [0, complete) are complete and followed by another. Their texts are as the
// project file's reader makes them: none holds a control byte, no author holds a "|", and only the entries
// listed in entriesWithZeroBytes (ascending) may hold a zero byte.
struct KbReadProgress {
    int complete = 0;
    std::span<const int> entriesWithZeroBytes;
};
