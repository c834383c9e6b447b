/*
 * Groups entries by equal key list with an open-addressing hash table: a slot holds a hash and a
 * group number, and a group holds its first entry and its size. Reset builds it all; the other
 * calls then follow edits of the knowledge base through Leave and Join. Join compares texts by
 * reading the group's first entry from the knowledge base, so kb must already show the edit, and
 * the entry numbers kept here must agree with it by then.
 */
#include "KeyListGroups.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <string_view>

namespace {

constexpr std::uint64_t kGroupBits = 0xFFFFFFFF;

} // namespace

// std::hash promises equal values only within one run of the program, so these must not be stored
// for a later one.
KeyListGroups::KeyHash KeyListGroups::Hash(const std::string& keys)
{
    return static_cast<KeyHash>(std::hash<std::string_view>()(keys));
}

void KeyListGroups::Reset(const CKnowledgeBase& kb, const std::vector<KeyHash>& hashes)
{
    const auto n = static_cast<std::size_t>(kb.GetCount());
    m_groupOf.assign(n, 0);
    m_groups.clear();
    m_groups.reserve(n);
    m_freeGroups.clear();
    // There are at least two slots per entry, so building needs no Grow: 100 entries get 256
    // slots.
    m_slots.assign(std::bit_ceil(std::max<std::size_t>(16, n * 2)), 0);
    m_mask = m_slots.size() - 1;
    m_nUsedSlots = 0;
    // The table is far larger than the caches: each key list's slot is fetched a few steps ahead.
    constexpr std::size_t kAhead = 16;
    std::vector<int> unused;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n)
            __builtin_prefetch(&m_slots[hashes[i + kAhead] & m_mask]);
        Join(kb, static_cast<int>(i), hashes[i], unused);
    }
}

void KeyListGroups::Changed(const CKnowledgeBase& kb, int i, std::vector<int>& touched)
{
    // Leaving first hands the group to an entry that still has the old text, or frees it, before
    // Join compares texts.
    Leave(i, touched);
    Join(kb, i, Hash(kb.GetEntry(i).m_strKeys), touched);
}

void KeyListGroups::ChangedMany(const CKnowledgeBase& kb, const std::vector<int>& indexes, std::vector<int>& touched)
{
    // Leaving from the last: an entry that has left is in no group, so none of them becomes a group's first.
    constexpr std::uint32_t kNoGroup = UINT32_MAX;
    for (auto i = indexes.rbegin(); i != indexes.rend(); ++i) {
        Leave(*i, touched);
        m_groupOf[static_cast<std::size_t>(*i)] = kNoGroup;
    }
    for (int i : indexes)
        Join(kb, i, Hash(kb.GetEntry(i).m_strKeys), touched);
}

void KeyListGroups::Inserted(const CKnowledgeBase& kb, int i, std::vector<int>& touched)
{
    m_groupOf.insert(m_groupOf.begin() + i, 0);
    // The firsts move up before Join, which reads kb by the new numbers. With a first at 5, an
    // insertion at 5 makes it 6; if the key lists are equal, Join puts 5 in its place and reports
    // 6.
    for (Group& group : m_groups) {
        if (group.count > 0 && group.first >= i)
            ++group.first;
    }
    Join(kb, i, Hash(kb.GetEntry(i).m_strKeys), touched);
}

void KeyListGroups::Removed(int i, std::vector<int>& touched)
{
    const std::size_t before = touched.size();
    Leave(i, touched);
    // Leave reports by the old numbers, so what it appended, and nothing the caller had there
    // before, moves down: if 2 and 7 share a list and 2 goes, 6 is reported.
    for (std::size_t t = before; t < touched.size(); ++t) {
        if (touched[t] > i)
            --touched[t];
    }
    m_groupOf.erase(m_groupOf.begin() + i);
    for (Group& group : m_groups) {
        if (group.count > 0 && group.first > i)
            --group.first;
    }
}

int KeyListGroups::FirstWithKeysOf(int i) const
{
    return m_groups[m_groupOf[static_cast<std::size_t>(i)]].first;
}

void KeyListGroups::Join(const CKnowledgeBase& kb, int i, KeyHash hash, std::vector<int>& touched)
{
    const std::string& keys = kb.GetEntry(i).m_strKeys;
    std::size_t slot = hash & m_mask;
    // Probing ends because at least half the slots are free.
    for (; m_slots[slot] != 0; slot = (slot + 1) & m_mask) {
        const std::uint64_t value = m_slots[slot];
        if (static_cast<KeyHash>(value >> 32) != hash)
            continue;
        const auto g = static_cast<std::uint32_t>((value & kGroupBits) - 1);
        Group& group = m_groups[g];
        if (kb.GetEntry(group.first).m_strKeys != keys)
            continue;
        ++group.count;
        if (i < group.first) {
            touched.push_back(group.first);
            group.first = i;
        }
        m_groupOf[static_cast<std::size_t>(i)] = g;
        return;
    }
    std::uint32_t g;
    if (!m_freeGroups.empty()) {
        g = m_freeGroups.back();
        m_freeGroups.pop_back();
        m_groups[g] = { hash, i, 1 };
    } else {
        g = static_cast<std::uint32_t>(m_groups.size());
        m_groups.push_back({ hash, i, 1 });
    }
    m_groupOf[static_cast<std::size_t>(i)] = g;
    // The group number is stored plus one, so that group 0 with hash 0 does not look like a free
    // slot.
    m_slots[slot] = (static_cast<std::uint64_t>(hash) << 32) | (g + 1);
    if (++m_nUsedSlots * 2 > m_slots.size())
        Grow();
}

void KeyListGroups::Leave(int i, std::vector<int>& touched)
{
    const std::uint32_t g = m_groupOf[static_cast<std::size_t>(i)];
    Group& group = m_groups[g];
    if (--group.count == 0) {
        EraseSlot(FindSlotOf(g));
        m_freeGroups.push_back(g);
        return;
    }
    if (group.first != i)
        return;
    // The next entry with this key list becomes the first and stops being a repeat.
    const auto next = std::find(m_groupOf.begin() + i + 1, m_groupOf.end(), g);
    group.first = static_cast<int>(next - m_groupOf.begin());
    touched.push_back(group.first);
}

std::size_t KeyListGroups::FindSlotOf(std::uint32_t group) const
{
    std::size_t slot = m_groups[group].hash & m_mask;
    // Different lists may share a hash, so the group number is what identifies the slot.
    while ((m_slots[slot] & kGroupBits) != group + 1)
        slot = (slot + 1) & m_mask;
    return slot;
}

// Linear probing without tombstones: the slots after the freed one that could sit there move back.
void KeyListGroups::EraseSlot(std::size_t slot)
{
    m_slots[slot] = 0;
    --m_nUsedSlots;
    for (std::size_t next = (slot + 1) & m_mask; m_slots[next] != 0; next = (next + 1) & m_mask) {
        const std::size_t home = m_groups[(m_slots[next] & kGroupBits) - 1].hash & m_mask;
        // A value moves into the hole unless its home lies after the hole, since a lookup would
        // otherwise stop there too early. With 16 slots and the hole at 15, a value at 0 with home
        // 15 moves back, as 1 >= 1; one with home 0 stays, as 0 < 1.
        if (((next - home) & m_mask) >= ((next - slot) & m_mask)) {
            m_slots[slot] = m_slots[next];
            m_slots[next] = 0;
            slot = next;
        }
    }
}

void KeyListGroups::Grow()
{
    m_slots.assign(m_slots.size() * 2, 0);
    m_mask = m_slots.size() - 1;
    // The slots are refilled from the live groups, whose numbers do not change, so m_groupOf
    // remains valid.
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const Group& group = m_groups[g];
        if (group.count == 0)
            continue;
        std::size_t slot = group.hash & m_mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = (static_cast<std::uint64_t>(group.hash) << 32) | (g + 1);
    }
}
