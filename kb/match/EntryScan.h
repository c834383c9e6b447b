#pragma once

#include "EntryIndexList.h"

#include <chrono>
#include <memory>

class CKnowledgeBase;
class TextMatcher;
struct KbEntry;

// Finds the entries whose chosen field (or any field) a pattern matches, a slice at a time, so that the caller
// can hand the thread back between slices. Between slices it follows insertions and removals of entries; a
// newer request simply replaces the scan.
class EntryScan {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kAllFields = -1;

    // field: 0 to 4, or kAllFields.
    EntryScan(std::shared_ptr<const TextMatcher> matcher, int field);

    // Examines entries in order until every entry is done or the deadline has passed; true when done.
    bool run(const CKnowledgeBase& kb, Clock::time_point deadline = Clock::time_point::max());
    bool done() const { return m_bDone; }
    // The matching entries found so far; every one once done.
    const EntryIndexList& matches() const { return m_matches; }
    EntryIndexList takeMatches() { return std::move(m_matches); }
    int field() const { return m_nField; }
    const TextMatcher& matcher() const { return *m_matcher; }

    // An entry was inserted at index entry between two slices; it counts as a match wherever it is.
    void entryInserted(int entry);
    // The entry at index entry was removed between two slices.
    void entryRemoved(int entry);

    // Whether the matcher matches field (0 to 4) of entry, or any of its fields for kAllFields.
    static bool entryMatches(const KbEntry& entry, const TextMatcher& matcher, int field);

private:
    std::shared_ptr<const TextMatcher> m_matcher;
    int m_nField;
    int m_nNext = 0; // the first entry not yet examined
    bool m_bDone = false;
    EntryIndexList m_matches;
    // Entries inserted at or after m_nNext, taken as matches when the scan reaches them.
    EntryIndexList m_inserted;
};
