#pragma once

#include "KnowledgeBase.h"

#include <iosfwd>
#include <string>
#include <vector>

// One text that the two sides changed differently, or changed on one side while the other removed its entry.
struct KbMergeConflict {
    // A header text (entry indexes -1) or a text of an entry.
    bool header = false;
    int field = 0;
    // The entry's index in each version, -1 where that version removed it.
    int baseIndex = -1;
    int oursIndex = -1;
    int theirsIndex = -1;
    std::string keys;
    std::string base;
    std::string ours;
    std::string theirs;
    // The entry's index in the merged project, -1 for the header and for an entry the merge leaves out.
    int mergedIndex = -1;

    friend bool operator==(const KbMergeConflict&, const KbMergeConflict&) = default;
};

// Merges two changed versions of a project against their common ancestor, entry by entry and text by text.
class KbThreeWayMerge {
public:
    struct Result {
        CKnowledgeBase merged;
        std::vector<KbMergeConflict> conflicts;
    };

    // Entries are matched as KbEntryMatching does. A text changed on one side only is taken; the same change on
    // both sides is taken once; entries added on either side are all kept, an entry both sides added alike only
    // once; an entry removed on one side and unchanged on the other is removed. A text changed differently on both
    // sides, or an entry changed on one side and removed on the other, is a conflict: the result keeps ours.
    // Added entries stay after the entry that came before them on their side, ours first, then theirs. The
    // entries keep ours' order, or theirs' when only theirs moved entries.
    static Result merge(const CKnowledgeBase& base, const CKnowledgeBase& ours, const CKnowledgeBase& theirs);

    // The conflict as lines of a report: where it is and the three texts.
    static void print(const KbMergeConflict& conflict, std::ostream& out);
};
