#pragma once

#include "EntryBlockMove.h"
#include "FrontGapVector.h"
#include "PrefixSumTree.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

// The masks of a tally's entries, one bit per line it lists, with the lines summed per block of slots: the line
// of a running number and the first line of an entry cost a walk of one block and O(log n) steps. Removing or
// inserting entries sums again only the blocks whose slots changed, the shorter side's (FrontGapVector).
class EntryMasks {
public:
    using Mask = std::uint64_t;
    using Moved = FrontGapVector<Mask>::Moved;

    int size() const { return static_cast<int>(m_masks.size()); }
    Mask operator[](int i) const { return m_masks[static_cast<std::size_t>(i)]; }
    FrontGapVector<Mask>::const_iterator begin() const { return m_masks.begin(); }
    FrontGapVector<Mask>::const_iterator end() const { return m_masks.end(); }
    // Entry i is at slot Front() + i.
    std::size_t Front() const { return m_masks.Front(); }

    // The bits that are lines; the sums are then counted afresh.
    void SetLineMask(Mask lineMask);
    Mask LineMask() const { return m_lineMask; }
    int LinesOf(Mask mask) const { return std::popcount(mask & m_lineMask); }

    // n entries without a line, their sums with them; or more entries at the end, or fewer, the sums left to
    // Recount.
    void Assign(int n);
    void Resize(int n);
    // Writes a mask while the sums are left to Recount.
    Mask& Raw(int i) { return m_masks[static_cast<std::size_t>(i)]; }
    // Writes a mask and keeps the sums.
    void Set(int i, Mask mask);
    // Sums every block afresh, or those of entries first to last (one past) after Raw writes to them.
    void Recount();
    void RecountEntries(int first, int last)
    {
        RecountSlots(Front() + static_cast<std::size_t>(first), Front() + static_cast<std::size_t>(last));
    }

    // count entries without a line go in at i, or the count entries from i on go; the sums are kept.
    Moved Insert(int i, int count);
    Moved Erase(int i, int count);
    // The entries of the move's span take their places after it (forward) or before it; the sums are kept.
    void Move(const EntryBlockMove& move, bool forward);

    std::int64_t TotalLines() const { return m_blockLines.Total(); }
    // The entry that holds line n, 0 <= n < TotalLines(), and which of its lines it is.
    std::pair<int, int> EntryOfLine(std::int64_t n) const;
    // The number of lines before entry i, 0 <= i <= size().
    std::int64_t LinesBefore(int i) const;

private:
    static constexpr std::size_t kBlock = 64;

    std::int64_t SlotBlockLines(std::size_t block) const;
    // Sums again the blocks of slots first to last (one past); the blocks follow the slots in use first.
    void RecountSlots(std::size_t first, std::size_t last);

    FrontGapVector<Mask> m_masks;
    PrefixSumTree m_blockLines; // per block of kBlock slots, the gap's included
    Mask m_lineMask = ~Mask { 0 };
};
