#pragma once

#include <vector>

class CKnowledgeBase;

// Which entries of two versions of a project are the same entry: equal key lists; where a key list repeats, the
// entries pair by their neighbourhood (one longest common subsequence of the two sequences of key lists, as diff
// tools pair lines), and what that leaves pairs in order, the first with the first.
struct KbEntryMatching {
    // For each entry of the old version the index of its partner in the new one, or -1 (removed).
    std::vector<int> newOfOld;
    // For each entry of the new version the index of its partner in the old one, or -1 (added).
    std::vector<int> oldOfNew;
    // For each entry of the old version: true when it has a partner that changed place against the others, the
    // fewest such entries that explain the new order.
    std::vector<bool> moved;

    static KbEntryMatching match(const CKnowledgeBase& oldKb, const CKnowledgeBase& newKb);
};
