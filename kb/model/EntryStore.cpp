/*
 * Keeps entries at fixed addresses in m_blocks, which owns them, while m_order and m_freePlaces
 * hold plain pointers into those blocks. An insertion makes the entry first and then lists its
 * pointer; a removal takes the pointer out and hands the place to releasePlace. Both call
 * roomForFreePlaces beforehand, because releasePlace is noexcept and must not have to allocate.
 */
#include "EntryStore.h"

#include <algorithm>
#include <utility>

EntryStore::EntryStore(const EntryStore& other)
{
    for (const KbEntry& entry : other)
        m_order.push_back(makeEntry(entry));
}

EntryStore& EntryStore::operator=(const EntryStore& other)
{
    if (this != &other) {
        // The copy is finished before anything here is replaced, so a failed allocation leaves
        // this store as it was.
        EntryStore copy(other);
        *this = std::move(copy);
    }
    return *this;
}

KbEntry& EntryStore::emplaceBack()
{
    // Adding needs this room too: if listing the pointer fails, the new entry's place may go to
    // the free list.
    roomForFreePlaces(1);
    return list(m_order.size(), makeEntry());
}

void EntryStore::pushBack(KbEntry entry)
{
    roomForFreePlaces(1);
    list(m_order.size(), makeEntry(std::move(entry)));
}

void EntryStore::insert(std::size_t i, KbEntry entry)
{
    roomForFreePlaces(1);
    list(i, makeEntry(std::move(entry)));
}

void EntryStore::erase(std::size_t i)
{
    roomForFreePlaces(1);
    KbEntry* entry = m_order[i];
    m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(i));
    releasePlace(entry);
}

void EntryStore::insertBlock(std::size_t i, std::vector<KbEntry> entries)
{
    roomForFreePlaces(entries.size());
    std::vector<KbEntry*> made;
    made.reserve(entries.size());
    try {
        for (KbEntry& entry : entries)
            made.push_back(makeEntry(std::move(entry)));
        // One insertion of all the pointers: the entries after them move once, not once per entry.
        m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(i), made.begin(), made.end());
    } catch (...) {
        // The order does not name these entries yet, so giving their places back undoes the whole
        // call.
        for (KbEntry* entry : made)
            releasePlace(entry);
        throw;
    }
}

void EntryStore::eraseBlock(std::size_t i, std::size_t n)
{
    roomForFreePlaces(n);
    const auto first = m_order.begin() + static_cast<std::ptrdiff_t>(i);
    const std::vector<KbEntry*> gone(first, first + static_cast<std::ptrdiff_t>(n));
    m_order.erase(first, first + static_cast<std::ptrdiff_t>(n));
    // Released from the last to the first, so that entries made one after another at the end of
    // the blocks each become the newest in turn and shrink the block instead of filling the free
    // list.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        releasePlace(*it);
}

void EntryStore::popBack(std::size_t n)
{
    roomForFreePlaces(n);
    for (; n > 0; --n) {
        releasePlace(m_order.back());
        m_order.pop_back();
    }
}

void EntryStore::clear() noexcept
{
    // Assigning new containers gives up their storage; clear() on a vector would keep its
    // capacity.
    m_order = decltype(m_order)();
    m_freePlaces = decltype(m_freePlaces)();
    m_blocks = decltype(m_blocks)();
}

void EntryStore::prefetch(std::size_t i) const
{
    // Fetches the pointer's slot in the queue, not the entry it points to.
    __builtin_prefetch(&m_order[i]);
}

template <typename... Text> KbEntry* EntryStore::makeEntry(Text&&... text)
{
    if (!m_freePlaces.empty()) {
        KbEntry* entry = m_freePlaces.back();
        if constexpr (sizeof...(Text) == 0)
            *entry = KbEntry();
        else
            *entry = (std::forward<Text>(text), ...);
        // Taken off the list only once the assignment has succeeded; if it throws, the place stays
        // free.
        m_freePlaces.pop_back();
        return entry;
    }
    if (m_blocks.empty() || m_blocks.back().size() == kBlockEntries) {
        std::vector<KbEntry> block;
        block.reserve(kBlockEntries);
        // Growing m_blocks moves the inner vectors but not their buffers, so pointers to entries
        // stay valid.
        m_blocks.push_back(std::move(block));
    }
    // Made in place, within the room reserved: the block never moves its entries.
    return &m_blocks.back().emplace_back(std::forward<Text>(text)...);
}

KbEntry& EntryStore::list(std::size_t i, KbEntry* entry)
{
    try {
        if (i == m_order.size())
            m_order.push_back(entry);
        else
            m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(i), entry);
    } catch (...) {
        releasePlace(entry);
        throw;
    }
    return *entry;
}

void EntryStore::roomForFreePlaces(std::size_t n)
{
    // At least doubling keeps repeated single removals from reallocating each time: 8 places in a
    // capacity of 8 with n = 1 reserve 16, not 9.
    if (m_freePlaces.capacity() - m_freePlaces.size() < n)
        m_freePlaces.reserve(std::max(m_freePlaces.size() + n, 2 * m_freePlaces.capacity()));
}

void EntryStore::releasePlace(KbEntry* entry) noexcept
{
    // The newest place, as after removing the last entries, goes back to its block; any other waits for reuse.
    if (!m_blocks.empty() && entry == &m_blocks.back().back()) {
        m_blocks.back().pop_back();
        // An emptied block is dropped so that the next comparison with back() meets a real entry.
        if (m_blocks.back().empty())
            m_blocks.pop_back();
        return;
    }
    *entry = KbEntry();
    m_freePlaces.push_back(entry);
}
