#pragma once

#include "EntryStore.h"
#include "KbEntry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The first entry of each key list, found in constant time: open addressing over a power-of-two table of
// entry indexes, each slot also holding 32 bits of its key list's hash, so that a probe rarely compares texts.
// Slots name entries by index, so the entries may move while it is in use.
class FirstEntryIndex {
public:
    struct Probe {
        int index; // of the first entry with the key list, or -1
        std::size_t slot; // where the key list goes when it is not there
        std::uint32_t tag;
    };

    // An empty index over entries, with room for capacity key lists.
    FirstEntryIndex(const EntryStore& entries, std::size_t capacity);

    // The hash that find and place expect for a key list.
    static std::size_t Hash(std::string_view keys);

    // The entry recorded for the key list, or where it would go.
    Probe Find(std::string_view keys, std::size_t hash) const;
    // Records entry index under the key list that Find did not find.
    void Place(const Probe& probe, int index);

    // Runs work(i, hash of the key list of entries[i]) for i from 0 to count - 1 in order. The table and the
    // texts are far larger than the caches, so each step is prepared ahead: the key text is fetched, later
    // hashed and its slot fetched, later the place in the order that the slot names, the entry there and then
    // that entry's texts; by the time work runs, its reads are in the cache.
    template <typename Work> void ForEachKeyList(const EntryStore& entries, int count, Work work) const;

private:
    // Hints for a find of this hash soon, each a step further: its home slot, the entry that slot names, and
    // that entry's key text and author, which a merge compares and shortens.
    void PrefetchSlot(std::size_t hash) const { __builtin_prefetch(&m_slots[hash & m_mask]); }
    void PrefetchOrder(std::size_t hash) const;
    void PrefetchEntry(std::size_t hash) const;
    void PrefetchTexts(std::size_t hash) const;
    const KbEntry* EntryAtHome(std::size_t hash) const;

    const EntryStore& m_entries;
    std::vector<std::uint64_t> m_slots; // tag << 32 | (index + 1); 0 is a free slot
    std::size_t m_mask;
};

template <typename Work> void FirstEntryIndex::ForEachKeyList(const EntryStore& entries, int count, Work work) const
{
    constexpr int kTextAhead = 32;
    constexpr int kSlotAhead = 24;
    constexpr int kOrderAhead = 18;
    constexpr int kEntryAhead = 12;
    constexpr int kTextsAhead = 4;
    constexpr int kRing = 32;
    std::size_t hashes[kRing];
    auto keysOf = [&](int i) -> const std::string& { return entries[static_cast<std::size_t>(i)].m_strKeys; };
    auto hashAhead = [&](int i) {
        hashes[i % kRing] = Hash(keysOf(i));
        PrefetchSlot(hashes[i % kRing]);
    };
    for (int i = 0; i < std::min(count, kSlotAhead); ++i)
        hashAhead(i);
    for (int i = 0; i < count; ++i) {
        if (i + kTextAhead < count)
            __builtin_prefetch(keysOf(i + kTextAhead).data());
        if (i + kSlotAhead < count)
            hashAhead(i + kSlotAhead);
        if (i + kOrderAhead < count)
            PrefetchOrder(hashes[(i + kOrderAhead) % kRing]);
        if (i + kEntryAhead < count)
            PrefetchEntry(hashes[(i + kEntryAhead) % kRing]);
        if (i + kTextsAhead < count)
            PrefetchTexts(hashes[(i + kTextsAhead) % kRing]);
        work(i, hashes[i % kRing]);
    }
}
