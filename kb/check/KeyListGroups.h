#pragma once

#include "KnowledgeBase.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The entries that share a key list, kept up to date one entry at a time: for each distinct key list the number
// of entries that hold it and the first of them. A change costs the length of the key list, except that losing
// the first entry of a shared key list looks for the next one, and adding or removing an entry renumbers.
class KeyListGroups {
public:
    // 32 bits of hash per key list keep the tables small; a rare equal hash only costs a comparison of texts.
    using KeyHash = std::uint32_t;
    // The hash that Reset expects for a key list.
    static KeyHash Hash(const std::string& keys);
    // Groups the key lists of the knowledge base's entries, hashes[i] being entry i's.
    void Reset(const CKnowledgeBase& kb, const std::vector<KeyHash>& hashes);

    // Entry i's key list changed in kb. Appends to touched the other entries that stopped or started
    // repeating an earlier entry's key list.
    void Changed(const CKnowledgeBase& kb, int i, std::vector<int>& touched);
    // The key lists of the entries listed (ascending) changed together: the groups compare the texts of their
    // first entries, so every changed entry leaves first and then all join again.
    void ChangedMany(const CKnowledgeBase& kb, const std::vector<int>& indexes, std::vector<int>& touched);
    // An entry was inserted at i in kb (later entries moved up one); touched as for Changed, numbered after
    // the insertion.
    void Inserted(const CKnowledgeBase& kb, int i, std::vector<int>& touched);
    // Entry i was removed (later entries moved down one); touched as for Changed, numbered after the removal.
    void Removed(int i, std::vector<int>& touched);

    // The first entry whose key list is entry i's; i itself when no earlier entry has it.
    int FirstWithKeysOf(int i) const;
    int GetCount() const { return static_cast<int>(m_groupOf.size()); }

private:
    struct Group {
        KeyHash hash;
        int first;
        int count; // 0 for a group on the free list
    };

    // Puts entry i into the group of its key list, or a new one; the entries' numbering is already final.
    void Join(const CKnowledgeBase& kb, int i, KeyHash hash, std::vector<int>& touched);
    // Takes entry i out of its group, before any renumbering.
    void Leave(int i, std::vector<int>& touched);
    std::size_t FindSlotOf(std::uint32_t group) const;
    void EraseSlot(std::size_t slot);
    void Grow();

    std::vector<std::uint32_t> m_groupOf; // per entry
    std::vector<Group> m_groups;
    std::vector<std::uint32_t> m_freeGroups;
    std::vector<std::uint64_t> m_slots; // hash << 32 | (group + 1); 0 is a free slot
    std::size_t m_mask = 0;
    std::size_t m_nUsedSlots = 0;
};
