/*
 * Maps a key list to an entry index by linear probing from a home slot, the low bits of the hash.
 * Find either returns the recorded index or stops at the first free slot, which Place then fills.
 * Nothing is ever taken out, so a probe chain has no gaps. The prefetch methods only warm the
 * cache and never affect a result.
 */
#include "FirstEntryIndex.h"

#include <bit>
#include <functional>

// The table has at least twice as many slots as key lists, and Find needs a free one to end: a
// capacity of 100 gives 256 slots and the mask 255.
FirstEntryIndex::FirstEntryIndex(const EntryStore& entries, std::size_t capacity)
    : m_entries(entries)
    , m_slots(std::bit_ceil(std::max<std::size_t>(16, capacity * 2)))
    , m_mask(m_slots.size() - 1)
{
}

std::size_t FirstEntryIndex::Hash(std::string_view keys)
{
    return std::hash<std::string_view>()(keys);
}

FirstEntryIndex::Probe FirstEntryIndex::Find(std::string_view keys, std::size_t hash) const
{
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t slot = hash & m_mask;; slot = (slot + 1) & m_mask) {
        const std::uint64_t value = m_slots[slot];
        if (value == 0)
            return { -1, slot, tag };
        const int index = static_cast<int>(value & 0xFFFFFFFF) - 1;
        if (static_cast<std::uint32_t>(value >> 32) == tag
            && m_entries[static_cast<std::size_t>(index)].m_strKeys == keys)
            return { index, slot, tag };
    }
}

// The probe must come from the latest Find, with no Place in between that could have taken its
// slot. Storing index + 1 keeps entry 0 distinct from a free slot.
void FirstEntryIndex::Place(const Probe& probe, int index)
{
    m_slots[probe.slot] = (static_cast<std::uint64_t>(probe.tag) << 32) | static_cast<std::uint32_t>(index + 1);
}

void FirstEntryIndex::PrefetchOrder(std::size_t hash) const
{
    const std::uint64_t value = m_slots[hash & m_mask];
    if (value != 0)
        m_entries.prefetch(static_cast<std::size_t>(value & 0xFFFFFFFF) - 1);
}

void FirstEntryIndex::PrefetchEntry(std::size_t hash) const
{
    if (const KbEntry* entry = EntryAtHome(hash)) {
        __builtin_prefetch(&entry->m_strKeys);
        __builtin_prefetch(&entry->m_strAuthor);
    }
}

void FirstEntryIndex::PrefetchTexts(std::size_t hash) const
{
    if (const KbEntry* entry = EntryAtHome(hash)) {
        __builtin_prefetch(entry->m_strKeys.data());
        __builtin_prefetch(entry->m_strAuthor.data(), 1);
    }
}

// Compares neither tag nor text, so the entry may belong to another key list; that is enough for a
// hint, not for a lookup.
const KbEntry* FirstEntryIndex::EntryAtHome(std::size_t hash) const
{
    const std::uint64_t value = m_slots[hash & m_mask];
    return value == 0 ? nullptr : &m_entries[static_cast<std::size_t>(value & 0xFFFFFFFF) - 1];
}
