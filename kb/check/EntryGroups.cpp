/*
 * Keeps entries grouped by 64-bit key through an open-addressing table whose slots name records in
 * m_groups. A lookup walks the slots and confirms the full key in the record. A group of one holds
 * its member in first and tag; from two on the members stand in a list of m_lists, and Leave folds
 * the last one back. Freed group and list numbers are used again. Join keeps the table at most
 * half full, so that a probe ends at a free slot.
 */
#include "EntryGroups.h"

#include <algorithm>
#include <bit>

#include <sys/mman.h>

namespace {

constexpr std::uint64_t kGroupBits = 0xFFFFFFFF;

std::size_t homeOf(std::uint64_t key, std::size_t mask)
{
    // The low half picks the slot, the high half is kept in it.
    return static_cast<std::size_t>(key) & mask;
}

// The tables are read at random: on 4 KB pages nearly every lookup of a large one misses the TLB. Asks for huge
// pages for the whole 2 MB pages of storage not touched yet; a kernel that says no leaves the small ones.
template <typename T> void adviseHugePages(std::vector<T>& storage)
{
    constexpr std::uintptr_t kHuge = std::uintptr_t { 1 } << 21;
    const auto begin = reinterpret_cast<std::uintptr_t>(storage.data());
    const std::uintptr_t end = begin + storage.capacity() * sizeof(T);
    // Rounds the start up and the end down, so that memory of neighbouring allocations is not
    // advised: storage from 3 MB to 9 MB gives 4 MB to 8 MB. Storage that covers no whole huge
    // page is left alone.
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = end & ~(kHuge - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace

EntryGroups::EntryGroups(const std::vector<int>& indexOfId)
    : m_indexOfId(indexOfId)
{
    Clear(0);
}

void EntryGroups::Clear(std::size_t n)
{
    m_slots = ZeroedArray<std::uint64_t>(std::bit_ceil(std::max<std::size_t>(16, n * 2)));
    m_mask = m_slots.size() - 1;
    m_nUsed = 0;
    m_nMapped = 0;
    // Swapped rather than cleared: clear() would keep the old block, whose pages are touched
    // already and gain little from the advice below.
    std::vector<Group>().swap(m_groups);
    // Headroom for pastes: pages reserved but never touched cost nothing, a growth copies every group.
    m_groups.reserve(n + n / 4 + 1024);
    adviseHugePages(m_groups);
    m_freeGroups.clear();
    m_lists.clear();
    m_freeLists.clear();
}

std::size_t EntryGroups::SlotOf(std::uint64_t key) const
{
    const std::uint64_t high = key >> 32;
    std::size_t slot = homeOf(key, m_mask);
    for (; m_slots[slot] != 0; slot = (slot + 1) & m_mask) {
        // The high half kept in the slot rejects a key with another one without reading its group.
        // The full key still decides, since different keys can share that half.
        if ((m_slots[slot] >> 32) == high && m_groups[(m_slots[slot] & kGroupBits) - 1].key == key)
            return slot;
    }
    return slot;
}

const EntryGroups::Group* EntryGroups::Find(std::uint64_t key) const
{
    const std::uint64_t value = m_slots[SlotOf(key)];
    return value == 0 ? nullptr : &m_groups[(value & kGroupBits) - 1];
}

std::uint32_t EntryGroups::Join(std::uint64_t key, std::uint32_t id, std::uint64_t tag, bool& changed)
{
    changed = false;
    const std::size_t slot = SlotOf(key);
    if (m_slots[slot] == 0) {
        const std::uint32_t g = NewGroup({ key, tag, 1, id, kNone, false });
        // The + 1 keeps group 0 apart from a free slot even when the key's high half is 0. Key
        // 0x500000012 in group 0 is stored as 0x500000001.
        m_slots[slot] = ((key >> 32) << 32) | (g + 1);
        // The new group is already in m_groups, so Grow places it again and the old slot index is
        // no longer needed. With 16 slots the ninth group makes 18 > 16 and doubles the table to
        // 32.
        if (++m_nUsed * 2 > m_slots.size())
            Grow();
        return g;
    }
    const auto g = static_cast<std::uint32_t>((m_slots[slot] & kGroupBits) - 1);
    // The second member brings the list into being; the first one, held until now in first and
    // tag, has to go in with it.
    if (m_groups[g].count == 1) {
        const std::uint32_t list = NewList();
        m_lists[list].push_back({ m_groups[g].first, m_groups[g].tag });
        m_groups[g].list = list;
    }
    Group& group = m_groups[g];
    m_lists[group.list].push_back({ id, tag });
    ++group.count;
    if (!group.mixed && tag != group.tag) {
        group.mixed = true;
        changed = true;
    }
    if (m_indexOfId[id] < m_indexOfId[group.first]) {
        group.first = id;
        changed = true;
    }
    return g;
}

bool EntryGroups::Leave(std::uint32_t g, std::uint32_t id)
{
    Group& group = m_groups[g];
    if (group.count == 1) {
        // The slot goes while the record still holds its key, from which SlotOfGroup starts its
        // walk. Count 0 then makes Rehash skip the record until NewGroup fills it again.
        EraseSlot(SlotOfGroup(g));
        group.count = 0;
        m_freeGroups.push_back(g);
        return false;
    }
    std::vector<Member>& members = m_lists[group.list];
    const auto at = std::find_if(members.begin(), members.end(), [id](const Member& m) { return m.id == id; });
    if (at == members.end())
        return false;
    *at = members.back();
    members.pop_back();
    --group.count;
    // Recount overwrites first and mixed, so both are kept for the comparison at the end. It has
    // to run before the list is cleared below, as it copies the last member of a former pair into
    // first and tag.
    const std::uint32_t oldFirst = group.first;
    const bool wasMixed = group.mixed;
    Recount(group);
    if (group.count == 1) {
        // A pair's room is kept for the next group of two (a paste taken back and done again); a large
        // group's is given back.
        constexpr std::size_t kKeptRoom = 4;
        m_lists[group.list].clear();
        if (m_lists[group.list].capacity() > kKeptRoom)
            m_lists[group.list].shrink_to_fit();
        m_freeLists.push_back(group.list);
        group.list = kNone;
    }
    return group.first != oldFirst || group.mixed != wasMixed;
}

bool EntryGroups::RefindFirst(std::uint32_t g)
{
    Group& group = m_groups[g];
    if (group.list == kNone)
        return false;
    const std::uint32_t oldFirst = group.first;
    for (const Member& member : m_lists[group.list]) {
        if (m_indexOfId[member.id] < m_indexOfId[group.first])
            group.first = member.id;
    }
    return group.first != oldFirst;
}

std::size_t EntryGroups::SlotOfGroup(std::uint32_t group) const
{
    std::size_t slot = homeOf(m_groups[group].key, m_mask);
    // Compares group numbers, not keys. Free slots do not stop the walk, so the group must stand
    // in the table.
    while ((m_slots[slot] & kGroupBits) != group + 1)
        slot = (slot + 1) & m_mask;
    return slot;
}

void EntryGroups::AppendMembers(const Group& group, std::vector<std::uint32_t>& out) const
{
    if (group.list == kNone) {
        out.push_back(group.first);
        return;
    }
    for (const Member& member : m_lists[group.list])
        out.push_back(member.id);
}

void EntryGroups::AppendMembersNotTagged(const Group& group, std::uint64_t tag, std::vector<std::uint32_t>& out) const
{
    if (group.list == kNone) {
        if (group.tag != tag)
            out.push_back(group.first);
        return;
    }
    for (const Member& member : m_lists[group.list]) {
        if (member.tag != tag)
            out.push_back(member.id);
    }
}

void EntryGroups::Recount(Group& group)
{
    const std::vector<Member>& members = m_lists[group.list];
    group.first = members.front().id;
    group.tag = members.front().tag;
    group.mixed = false;
    for (const Member& member : members) {
        if (m_indexOfId[member.id] < m_indexOfId[group.first])
            group.first = member.id;
        group.mixed = group.mixed || member.tag != group.tag;
    }
}

std::uint32_t EntryGroups::NewGroup(const Group& group)
{
    if (!m_freeGroups.empty()) {
        const std::uint32_t g = m_freeGroups.back();
        m_freeGroups.pop_back();
        m_groups[g] = group;
        return g;
    }
    m_groups.push_back(group);
    return static_cast<std::uint32_t>(m_groups.size() - 1);
}

std::uint32_t EntryGroups::NewList()
{
    if (!m_freeLists.empty()) {
        const std::uint32_t list = m_freeLists.back();
        m_freeLists.pop_back();
        return list;
    }
    m_lists.emplace_back();
    return static_cast<std::uint32_t>(m_lists.size() - 1);
}

// Linear probing without tombstones: the slots after the freed one that could sit there move back.
void EntryGroups::EraseSlot(std::size_t slot)
{
    m_slots[slot] = 0;
    --m_nUsed;
    for (std::size_t next = (slot + 1) & m_mask; m_slots[next] != 0; next = (next + 1) & m_mask) {
        const std::size_t home = homeOf(m_groups[(m_slots[next] & kGroupBits) - 1].key, m_mask);
        // An entry moves back only if its home is not after the freed slot, both distances being
        // counted round the table's end. With slot 5 freed, an entry at 6 with home 5 moves (1 >=
        // 1), but one with home 6 stays (0 < 1): before its home no probe would find it.
        if (((next - home) & m_mask) >= ((next - slot) & m_mask)) {
            m_slots[slot] = m_slots[next];
            m_slots[next] = 0;
            slot = next;
        }
    }
}

void EntryGroups::Reserve(std::size_t n)
{
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(16, n * 2));
    if (m_groups.capacity() < n) {
        std::vector<Group> groups;
        groups.reserve(n);
        adviseHugePages(groups);
        groups.assign(m_groups.begin(), m_groups.end());
        m_groups = std::move(groups);
    }
    if (slots > m_slots.size())
        Rehash(slots);
}

bool EntryGroups::MapSome(std::size_t& budget)
{
    const std::size_t total = m_slots.size() * sizeof(std::uint64_t);
    const std::size_t reached = m_slots.MapPages(m_nMapped, budget);
    budget -= std::min(budget, reached - m_nMapped);
    m_nMapped = reached;
    return m_nMapped == total;
}

void EntryGroups::Grow()
{
    Rehash(m_slots.size() * 2);
}

void EntryGroups::Rehash(std::size_t slots)
{
    m_slots = ZeroedArray<std::uint64_t>(slots);
    m_mask = m_slots.size() - 1;
    m_nMapped = 0;
    // The table is rebuilt from the groups alone. Their keys are distinct, so the first free slot
    // will do without a comparison, and group numbers held by callers stay good.
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const Group& group = m_groups[g];
        if (group.count == 0)
            continue;
        std::size_t slot = homeOf(group.key, m_mask);
        while (m_slots[slot] != 0)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = ((group.key >> 32) << 32) | (g + 1);
    }
}
