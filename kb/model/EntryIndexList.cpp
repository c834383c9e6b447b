/*
 * Keeps the list strictly ascending, so that lookups can be binary searches through lowerBound.
 * add leaves the other indexes alone, while entryInserted and entryRemoved also renumber
 * everything behind the place, at a cost that grows with that tail. The positions returned are
 * places in this list, not entry indexes.
 */
#include "EntryIndexList.h"

#include <algorithm>

EntryIndexList::EntryIndexList(std::vector<int> indexes)
    : m_indexes(std::move(indexes))
{
}

int EntryIndexList::lineOf(int entry) const
{
    const std::size_t line = lowerBound(entry);
    return line < m_indexes.size() && m_indexes[line] == entry ? static_cast<int>(line) : -1;
}

std::size_t EntryIndexList::lowerBound(int entry) const
{
    return static_cast<std::size_t>(std::lower_bound(m_indexes.begin(), m_indexes.end(), entry) - m_indexes.begin());
}

std::size_t EntryIndexList::add(int entry)
{
    const std::size_t line = lowerBound(entry);
    // An index already held is not added twice; its position is returned all the same.
    if (line == m_indexes.size() || m_indexes[line] != entry)
        m_indexes.insert(m_indexes.begin() + static_cast<std::ptrdiff_t>(line), entry);
    return line;
}

int EntryIndexList::entryInserted(int entry, bool include)
{
    const std::size_t line = lowerBound(entry);
    for (std::size_t k = line; k < m_indexes.size(); ++k)
        ++m_indexes[k];
    if (!include)
        return -1;
    // Inserted after the shift, or it would be moved too: {2, 5} with a new entry at 5 becomes {2,
    // 6}, then {2, 5, 6}.
    m_indexes.insert(m_indexes.begin() + static_cast<std::ptrdiff_t>(line), entry);
    return static_cast<int>(line);
}

int EntryIndexList::entryRemoved(int entry)
{
    std::size_t line = lowerBound(entry);
    const bool held = line < m_indexes.size() && m_indexes[line] == entry;
    if (held)
        m_indexes.erase(m_indexes.begin() + static_cast<std::ptrdiff_t>(line));
    // After the erasure line already names the next index: {2, 5, 6} without 5 becomes {2, 6},
    // then {2, 5}.
    for (std::size_t k = line; k < m_indexes.size(); ++k)
        --m_indexes[k];
    return held ? static_cast<int>(line) : -1;
}
