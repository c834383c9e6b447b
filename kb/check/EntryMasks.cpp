/*
 * Keeps a mask per entry and the number of lines per block of 64 storage slots, so that line
 * numbers and entries are turned into each other without walking every mask. Blocks follow slots,
 * not entry indexes: the gap's slots hold 0 and count no lines, and a change near the front leaves
 * the sums of later blocks standing. Insert, Erase and Move sum again the slots they changed;
 * after Resize or writes through Raw the line queries need a recount first.
 */
#include "EntryMasks.h"

#include <algorithm>

void EntryMasks::SetLineMask(Mask lineMask)
{
    m_lineMask = lineMask;
    Recount();
}

void EntryMasks::Assign(int n)
{
    // Zeroed pages: a million masks cost nothing until entries are checked. No block has a line.
    m_masks.AssignZeroed(static_cast<std::size_t>(n));
    m_blockLines.Assign((m_masks.SlotCount() + kBlock - 1) / kBlock, [](std::size_t) { return std::int64_t { 0 }; });
}

void EntryMasks::Resize(int n)
{
    m_masks.resize(static_cast<std::size_t>(n));
}

void EntryMasks::Set(int i, Mask mask)
{
    Mask& old = m_masks[static_cast<std::size_t>(i)];
    const int delta = LinesOf(mask) - LinesOf(old);
    old = mask;
    if (delta != 0)
        m_blockLines.Add((Front() + static_cast<std::size_t>(i)) / kBlock, delta);
}

void EntryMasks::Recount()
{
    const std::size_t blocks = (m_masks.SlotCount() + kBlock - 1) / kBlock;
    m_blockLines.Assign(blocks, [this](std::size_t block) { return SlotBlockLines(block); });
}

EntryMasks::Moved EntryMasks::Insert(int i, int count)
{
    const std::size_t oldFront = Front();
    const Moved moved = m_masks.insert(i, count, 0);
    // When the front moved, the slots from the new front up to the old place of i changed. With
    // front 10, i 3 and count 2 the earlier entries go to slots 8 to 10 and the new ones to 11 and
    // 12, so 8 to 12 are summed again.
    if (moved.relaid)
        Recount();
    else if (Front() != oldFront)
        RecountSlots(Front(), oldFront + static_cast<std::size_t>(i));
    else
        RecountSlots(Front() + static_cast<std::size_t>(i), m_masks.SlotCount());
    return moved;
}

EntryMasks::Moved EntryMasks::Erase(int i, int count)
{
    const std::size_t oldFront = Front();
    const std::size_t oldSlots = m_masks.SlotCount();
    const Moved moved = m_masks.erase(i, count);
    if (moved.relaid)
        Recount();
    else if (Front() != oldFront)
        RecountSlots(oldFront, Front() + static_cast<std::size_t>(i));
    else
        RecountSlots(Front() + static_cast<std::size_t>(i), oldSlots);
    return moved;
}

void EntryMasks::Move(const EntryBlockMove& move, bool forward)
{
    const auto [first, last] = move.Span();
    move.ApplyToSpan(m_masks, forward);
    RecountSlots(Front() + static_cast<std::size_t>(first), Front() + static_cast<std::size_t>(last) + 1);
}

std::pair<int, int> EntryMasks::EntryOfLine(std::int64_t n) const
{
    const std::size_t block = m_blockLines.PositionOf(n);
    std::int64_t r = n - m_blockLines.SumBefore(block);
    for (std::size_t slot = block * kBlock;; ++slot) {
        const int lines = LinesOf(m_masks.AtSlot(slot));
        if (r < lines)
            return { static_cast<int>(slot - Front()), static_cast<int>(r) };
        r -= lines;
    }
}

std::int64_t EntryMasks::LinesBefore(int i) const
{
    const std::size_t slot = Front() + static_cast<std::size_t>(i);
    const std::size_t block = slot / kBlock;
    // With no gap, 128 slots and i = size(), block is 2: the sums give every line and the walk
    // below does nothing.
    std::int64_t lines = m_blockLines.SumBefore(std::min(block, m_blockLines.size()));
    for (std::size_t s = block * kBlock; s < slot && s < m_masks.SlotCount(); ++s)
        lines += LinesOf(m_masks.AtSlot(s));
    return lines;
}

std::int64_t EntryMasks::SlotBlockLines(std::size_t block) const
{
    std::int64_t lines = 0;
    const std::size_t end = std::min(m_masks.SlotCount(), (block + 1) * kBlock);
    for (std::size_t slot = block * kBlock; slot < end; ++slot) {
        if (m_masks.AtSlot(slot) != 0)
            lines += LinesOf(m_masks.AtSlot(slot));
    }
    return lines;
}

void EntryMasks::RecountSlots(std::size_t first, std::size_t last)
{
    const std::size_t blocks = (m_masks.SlotCount() + kBlock - 1) / kBlock;
    // The tree gets its new length first: added blocks start at 0, and the loop below then adds
    // only differences.
    while (m_blockLines.size() > blocks)
        m_blockLines.PopBack();
    while (m_blockLines.size() < blocks)
        m_blockLines.PushBack(0);
    if (first >= last)
        return;
    const std::size_t lastBlock = std::min(blocks, (last + kBlock - 1) / kBlock);
    for (std::size_t b = first / kBlock; b < lastBlock; ++b) {
        const std::int64_t was = m_blockLines.SumBefore(b + 1) - m_blockLines.SumBefore(b);
        const std::int64_t now = SlotBlockLines(b);
        if (now != was)
            m_blockLines.Add(b, now - was);
    }
}
