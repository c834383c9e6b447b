/*
 * Holds entries in blocks of fixed capacity and their sequence as a separate list of pointers, so
 * inserting and removing shift pointers while the entries stay at their addresses. A removed
 * entry's place is emptied and reused before a block gets a new one.
 */
#include "EntryStore.h"

#include <algorithm>
#include <utility>

EntryStore::EntryStore(const EntryStore& other)
{
    m_order.reserve(other.size());
    for (const KbEntry& entry : other)
        m_order.push_back(makeEntry(entry));
}

EntryStore& EntryStore::operator=(const EntryStore& other)
{
    if (this != &other) {
        // The copy is complete before this store changes, so a failed copy leaves it intact.
        EntryStore copy(other);
        *this = std::move(copy);
    }
    return *this;
}

KbEntry& EntryStore::emplaceBack()
{
    roomInOrder();
    KbEntry* entry = makeEntry();
    m_order.push_back(entry);
    return *entry;
}

void EntryStore::pushBack(KbEntry entry)
{
    roomInOrder();
    m_order.push_back(makeEntry(std::move(entry)));
}

void EntryStore::insert(std::size_t i, KbEntry entry)
{
    roomInOrder();
    m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(i), makeEntry(std::move(entry)));
}

void EntryStore::erase(std::size_t i)
{
    // Room is reserved before anything is removed, because releasePlace is noexcept and its
    // push_back must not have to allocate.
    roomForFreePlaces(1);
    KbEntry* entry = m_order[i];
    m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(i));
    releasePlace(entry);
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
    // Assigning new containers gives the memory back, which clear() on a vector would not.
    m_order = decltype(m_order)();
    m_freePlaces = decltype(m_freePlaces)();
    m_blocks = decltype(m_blocks)();
}

void EntryStore::prefetch(std::size_t i) const
{
    __builtin_prefetch(m_order.data() + i);
}

void EntryStore::roomInOrder()
{
    // Taken before the entry is made, so that a failure leaves no entry made and unlisted.
    if (m_order.size() == m_order.capacity())
        m_order.reserve(m_order.empty() ? 16 : 2 * m_order.size());
}

template <typename... Text> KbEntry* EntryStore::makeEntry(Text&&... text)
{
    if (!m_freePlaces.empty()) {
        KbEntry* entry = m_freePlaces.back();
        *entry = KbEntry(std::forward<Text>(text)...);
        // Left in the list until the assignment has succeeded; if that throws, the place is still
        // free.
        m_freePlaces.pop_back();
        return entry;
    }
    if (m_blocks.empty() || m_blocks.back().size() == kBlockEntries) {
        std::vector<KbEntry> block;
        block.reserve(kBlockEntries);
        // Moving a block hands over its buffer, so pointers into it hold.
        m_blocks.push_back(std::move(block));
    }
    // Made in place, within the room reserved: the block never moves its entries.
    return &m_blocks.back().emplace_back(std::forward<Text>(text)...);
}

void EntryStore::roomForFreePlaces(std::size_t n)
{
    // At least doubles, so single removals seldom reallocate: with 8 of 8 used, n = 1 gives 16 and
    // n = 20 gives 28.
    if (m_freePlaces.capacity() - m_freePlaces.size() < n)
        m_freePlaces.reserve(std::max(m_freePlaces.size() + n, 2 * m_freePlaces.capacity()));
}

void EntryStore::releasePlace(KbEntry* entry) noexcept
{
    *entry = KbEntry();
    m_freePlaces.push_back(entry);
}
