/*
 * Scans the entries in order across repeated calls of run, which stops at a deadline and resumes
 * at m_nNext. Entries before m_nNext are settled, those from it on are still to come.
 * entryInserted and entryRemoved must be told of changes between calls, as they keep this border
 * and both index lists in step.
 */
#include "EntryScan.h"

#include "KnowledgeBase.h"
#include "TextMatcher.h"

#include <algorithm>

namespace {

// Entries examined between two looks at the clock.
constexpr int kClockStride = 256;

} // namespace

EntryScan::EntryScan(std::shared_ptr<const TextMatcher> matcher, int field)
    : m_matcher(std::move(matcher))
    , m_nField(field)
{
}

bool EntryScan::run(const CKnowledgeBase& kb, Clock::time_point deadline)
{
    const int count = kb.GetCount();
    const bool timed = deadline != Clock::time_point::max();
    // Looked up anew in each call, since indexes may have shifted since the last one.
    std::size_t nextInserted = m_inserted.lowerBound(m_nNext);
    while (m_nNext < count) {
        const int stop = std::min(count, m_nNext + kClockStride);
        for (int j = m_nNext; j < stop; ++j) {
            bool inserted = false;
            if (nextInserted < m_inserted.size() && m_inserted.at(nextInserted) == j) {
                inserted = true;
                ++nextInserted;
            }
            if (inserted || entryMatches(kb.GetEntry(j), *m_matcher, m_nField))
                m_matches.append(j);
        }
        m_nNext = stop;
        // The clock is read only after a full stride, so even a deadline already past lets a call
        // advance.
        if (timed && m_nNext < count && Clock::now() >= deadline)
            return false;
    }
    m_bDone = true;
    return true;
}

void EntryScan::entryInserted(int entry)
{
    if (entry < m_nNext) {
        m_matches.entryInserted(entry, true);
        m_inserted.entryInserted(entry, false);
        // With m_nNext at 256, an insertion at 10 moves the last examined entry to 256, so the
        // border becomes 257.
        ++m_nNext;
    } else {
        m_inserted.entryInserted(entry, true);
    }
}

void EntryScan::entryRemoved(int entry)
{
    m_matches.entryRemoved(entry);
    m_inserted.entryRemoved(entry);
    if (entry < m_nNext)
        --m_nNext;
}

bool EntryScan::entryMatches(const KbEntry& entry, const TextMatcher& matcher, int field)
{
    if (field != kAllFields)
        return matcher.matches(entry.GetField(field));
    for (int k = 0; k < KbEntry::kFieldCount; ++k) {
        if (matcher.matches(entry.GetField(k)))
            return true;
    }
    return false;
}
