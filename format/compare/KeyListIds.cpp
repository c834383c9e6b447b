/*
 * Numbers texts by linear probing in a table whose slots hold a hash tag and an index into m_keys.
 * The text itself is compared only when the tags agree.
 */
#include "KeyListIds.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace {

std::uint32_t tagOf(std::size_t hash)
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
}

} // namespace

// The slot count must be a power of two for the masks to work: 1000 expected lists give 2048
// slots.
KeyListIds::KeyListIds(std::size_t expected)
    // At most half full, so that a probe ends after a slot or two.
    : m_slots(std::bit_ceil(std::max<std::size_t>(16, 2 * expected)))
{
    m_keys.reserve(expected);
}

int KeyListIds::idOf(std::string_view keys)
{
    const std::size_t hash = std::hash<std::string_view> {}(keys);
    const std::uint32_t tag = tagOf(hash);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = firstSlot(hash);; at = (at + 1) & mask) {
        Slot& slot = m_slots[at];
        if (slot.id < 0) {
            slot = { tag, static_cast<std::int32_t>(m_keys.size()) };
            m_keys.push_back(keys);
            // With 16 slots the ninth key triggers this. The slot reference is dead afterwards, so
            // the return value comes from m_keys.
            if (2 * m_keys.size() > m_slots.size())
                grow();
            return static_cast<int>(m_keys.size()) - 1;
        }
        if (slot.tag == tag && m_keys[static_cast<std::size_t>(slot.id)] == keys)
            return slot.id;
    }
}

void KeyListIds::grow()
{
    std::vector<Slot> old(2 * m_slots.size());
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.id < 0)
            continue;
        const std::size_t hash = std::hash<std::string_view> {}(m_keys[static_cast<std::size_t>(slot.id)]);
        std::size_t at = firstSlot(hash);
        // The stored keys all differ, so any free slot will do without comparing texts.
        while (m_slots[at].id >= 0)
            at = (at + 1) & mask;
        m_slots[at] = slot;
    }
}
