#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CKnowledgeBase;
class EntryIndexList;
class TextMatcher;
struct KbEntry;

// Replacing the matches of a pattern in entry texts, computed apart from applying it: the result lists every
// text that changes with its old and new form, so that one step applies it and one step takes it back.
class EntryReplacer {
public:
    struct FieldChange {
        int entry = 0;
        int field = 0;
        std::string oldText;
        std::string newText;
    };
    struct Plan {
        std::vector<FieldChange> changes; // by entry, then field, ascending
        std::size_t replacements = 0; // matches replaced, several per text possible
    };

    // field: 0 to 4, or EntryScan::kAllFields. The replacement is read by the matcher (references or literal).
    EntryReplacer(const TextMatcher& matcher, int field, std::string replacement);

    // Every match in every entry; a large project is read by several threads when the matcher allows it.
    Plan planAll(const CKnowledgeBase& kb) const;
    // The entries a thread of planAll reads at least.
    static constexpr int kEntriesPerThread = 1 << 16;
    // Every match in the listed entries only.
    Plan planWithin(const CKnowledgeBase& kb, const EntryIndexList& entries) const;
    // Every match in entry i.
    Plan planEntry(const CKnowledgeBase& kb, int i) const;

    // Writes each change's new text (forward) or its old text (back) into the knowledge base.
    static void apply(CKnowledgeBase& kb, const std::vector<FieldChange>& changes, bool forward);

private:
    void planInto(Plan& plan, const KbEntry& entry, int i) const;
    void planRange(Plan& plan, const CKnowledgeBase& kb, int first, int end) const;

    const TextMatcher& m_matcher;
    int m_nField;
    std::string m_strReplacement;
};
