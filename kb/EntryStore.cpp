#include "EntryStore.h"

#include <algorithm>
#include <utility>

EntryStore::EntryStore(const EntryStore& other)
{
    m_order.reserve(other.size());
    for (const KbEntry& entry : other)
        emplaceBack() = entry;
}

EntryStore& EntryStore::operator=(const EntryStore& other)
{
    if (this != &other) {
        EntryStore copy(other);
        *this = std::move(copy);
    }
    return *this;
}

KbEntry& EntryStore::emplaceBack()
{
    // Room in the order first, so that a failure leaves no place taken and unlisted.
    if (m_order.size() == m_order.capacity())
        m_order.reserve(m_order.empty() ? 16 : 2 * m_order.size());
    KbEntry* entry = takePlace();
    m_order.push_back(entry);
    return *entry;
}

void EntryStore::pushBack(KbEntry entry)
{
    emplaceBack() = std::move(entry);
}

void EntryStore::insert(std::size_t i, KbEntry entry)
{
    if (m_order.size() == m_order.capacity())
        m_order.reserve(m_order.empty() ? 16 : 2 * m_order.size());
    KbEntry* place = takePlace();
    *place = std::move(entry);
    m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(i), place);
}

void EntryStore::erase(std::size_t i)
{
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
    m_order = decltype(m_order)();
    m_freePlaces = decltype(m_freePlaces)();
    m_blocks = decltype(m_blocks)();
    m_nUsedInLastBlock = kBlockEntries;
}

KbEntry* EntryStore::takePlace()
{
    if (!m_freePlaces.empty()) {
        KbEntry* entry = m_freePlaces.back();
        m_freePlaces.pop_back();
        return entry;
    }
    if (m_blocks.empty() || m_nUsedInLastBlock == kBlockEntries) {
        m_blocks.push_back(std::make_unique<KbEntry[]>(kBlockEntries));
        m_nUsedInLastBlock = 0;
    }
    return &m_blocks.back()[m_nUsedInLastBlock++];
}

void EntryStore::roomForFreePlaces(std::size_t n)
{
    if (m_freePlaces.capacity() - m_freePlaces.size() < n)
        m_freePlaces.reserve(std::max(m_freePlaces.size() + n, 2 * m_freePlaces.capacity()));
}

void EntryStore::releasePlace(KbEntry* entry) noexcept
{
    *entry = KbEntry();
    m_freePlaces.push_back(entry);
}
