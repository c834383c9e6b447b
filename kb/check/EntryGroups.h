#pragma once

#include "ZeroedArray.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Entries grouped by a 64-bit key (the hash of what they share), kept up to date one entry at a time. Entries
// are named by ids that stay when other entries come or go; indexOfId gives each id's place in the project, so
// that every group knows its first entry. A member also brings a tag (the hash of something else of it), and a
// group whose members' tags differ is mixed. A change costs the group's size at most.
class EntryGroups {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    struct Group {
        std::uint64_t key;
        std::uint64_t tag; // every member's while the group is not mixed
        std::uint32_t count; // 0 for a free group
        std::uint32_t first; // the id of the member first in the project
        std::uint32_t list; // the members' list once there are two, else kNone
        bool mixed;
    };

    // indexOfId outlives the groups; the owner keeps it right.
    explicit EntryGroups(const std::vector<int>& indexOfId);

    // Forgets every group; room for about n keys.
    void Clear(std::size_t n);
    // Room for about n keys without growing; cheap while few groups stand.
    void Reserve(std::size_t n);
    // Maps the slot table's pages not mapped yet, up to budget bytes of them (taken off budget), so that the
    // first lookups of a fresh table do not fault in all its pages at once. True once every page is.
    bool MapSome(std::size_t& budget);
    // Entry id joins the group of key (ids of one group are distinct); the group's number, which stays while
    // it has members. changed tells whether the group's first entry or its mixing changed, which the other
    // members may show.
    std::uint32_t Join(std::uint64_t key, std::uint32_t id, std::uint64_t tag, bool& changed);
    // Entry id leaves the group numbered group; true as changed for Join (never when the group is left empty).
    bool Leave(std::uint32_t group, std::uint32_t id);
    const Group& At(std::uint32_t group) const { return m_groups[group]; }
    // Entries moved: the group's first member is looked for again; true when it is another one now.
    bool RefindFirst(std::uint32_t group);
    // The group of key, or null.
    const Group* Find(std::uint64_t key) const;
    // A hint that key is joined soon: its slot is fetched meanwhile.
    void Prefetch(std::uint64_t key) const { __builtin_prefetch(&m_slots[static_cast<std::size_t>(key) & m_mask]); }
    // A hint that the group numbered group is left soon: its record is fetched meanwhile.
    void PrefetchGroup(std::uint32_t group) const { __builtin_prefetch(&m_groups[group]); }
    // Appends the ids of a group's members, in no order.
    void AppendMembers(const Group& group, std::vector<std::uint32_t>& out) const;
    // Appends the members whose tag is not tag.
    void AppendMembersNotTagged(const Group& group, std::uint64_t tag, std::vector<std::uint32_t>& out) const;

private:
    struct Member {
        std::uint32_t id;
        std::uint64_t tag;
    };

    // The slot of key's group, or the free slot where it would go.
    std::size_t SlotOf(std::uint64_t key) const;
    std::size_t SlotOfGroup(std::uint32_t group) const;
    void EraseSlot(std::size_t slot);
    void Grow();
    void Rehash(std::size_t slots);
    std::uint32_t NewGroup(const Group& group);
    std::uint32_t NewList();
    void Recount(Group& group);

    const std::vector<int>& m_indexOfId;
    // The key's high half << 32 | (group + 1); 0 is a free slot. Its pages are cleared as they are first touched,
    // so that a new table of tens of megabytes costs nothing at once.
    ZeroedArray<std::uint64_t> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_nUsed = 0;
    std::size_t m_nMapped = 0; // bytes of m_slots mapped by MapSome
    std::vector<Group> m_groups;
    std::vector<std::uint32_t> m_freeGroups;
    std::vector<std::vector<Member>> m_lists;
    std::vector<std::uint32_t> m_freeLists;
};
