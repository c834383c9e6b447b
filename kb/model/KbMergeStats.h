#pragma once

#include <vector>

// What one merge did, for callers that report it or take it back.
struct KbMergeStats {
    int appended = 0;
    int blanksRemoved = 0;
    // Index of the entry that lost a leading blank, once per blank taken, in the order taken. An appended entry
    // can lose one too (the source repeating its key list): to take a merge back, give the blanks back in
    // reverse order first, then remove the appended entries.
    std::vector<int> blankTakenFrom;
};
