#pragma once

#include <iosfwd>
#include <optional>
#include <vector>

class CKnowledgeBase;
struct KbEntryMatching;

// One difference between an old and a new version of a project.
struct KbDifference {
    enum class Kind { Header, Removed, Added, Changed };

    Kind kind;
    // The entry's index in the old and in the new version, -1 where it has none (and for the header).
    int oldIndex = -1;
    int newIndex = -1;
    // Changed entries: whether it changed place against the other entries, the fewest such that explain the order.
    bool moved = false;
    // The texts that differ (0 to 4): one header text, or the changed texts of an entry (empty when it only moved).
    std::vector<int> fields;

    friend bool operator==(const KbDifference&, const KbDifference&) = default;
};

// The differences of two versions of a project entry by entry, entries matched by key list (KbEntryMatching).
class KbDiff {
public:
    // Changed header texts first, then removed entries in old order, then added, changed and moved entries in new
    // order. Empty when the two hold the same.
    static std::vector<KbDifference> compare(const CKnowledgeBase& oldKb, const CKnowledgeBase& newKb);
    // The same for a matching of the two already made.
    static std::vector<KbDifference> compare(
        const CKnowledgeBase& oldKb, const CKnowledgeBase& newKb, const KbEntryMatching& matching);
    // The difference of old entry i and its partner, new entry j, or nothing when they hold the same and stay.
    static std::optional<KbDifference> compareEntries(
        const CKnowledgeBase& oldKb, const CKnowledgeBase& newKb, int i, int j, bool moved);
    // The differences as a person reads them, texts as JSON strings.
    static void print(const std::vector<KbDifference>& differences, const CKnowledgeBase& oldKb,
        const CKnowledgeBase& newKb, std::ostream& out);
};
