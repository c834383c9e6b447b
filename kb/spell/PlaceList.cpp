/*
 * Keeps the live places in m_places from m_front on, so that a change can shift whichever side of
 * the list is shorter. Insertion and removal invalidate iterators, since places shift or the
 * vector may reallocate.
 */
#include "PlaceList.h"

#include <algorithm>

void PlaceList::clear()
{
    m_places.clear();
    m_front = 0;
}

void PlaceList::insert(const_iterator at, int place)
{
    const auto index = at - m_places.cbegin();
    const auto front = static_cast<std::ptrdiff_t>(m_front);
    // An insertion takes the front way only when there is a gap to step into. With m_front 1 and
    // places 2, 5, 8, 9, inserting 3 moves 2 into the gap and writes 3 where it stood.
    if (m_front > 0 && static_cast<std::size_t>(index - front) < size() / 2) {
        // The places before the new one step into the gap.
        const auto first = m_places.begin() + front;
        const auto to = m_places.begin() + index;
        std::move(first, to, first - 1);
        *(to - 1) = place;
        --m_front;
        return;
    }
    m_places.insert(m_places.begin() + index, place);
}

void PlaceList::erase(const_iterator at)
{
    const auto index = at - m_places.cbegin();
    const auto front = static_cast<std::ptrdiff_t>(m_front);
    if (static_cast<std::size_t>(index - front) < size() / 2) {
        // The places before the removed one step towards it, widening the gap.
        const auto first = m_places.begin() + front;
        const auto to = m_places.begin() + index;
        std::move_backward(first, to, to + 1);
        ++m_front;
        Trim();
        return;
    }
    m_places.erase(m_places.begin() + index);
}

void PlaceList::erase(const_iterator first, const_iterator last)
{
    if (first == begin()) {
        m_front += static_cast<std::size_t>(last - first);
        Trim();
        return;
    }
    m_places.erase(first, last);
}

void PlaceList::Trim()
{
    // The vector shifts fewer places than the gap has collected, so this work is paid for by the
    // earlier removals.
    if (m_front <= size())
        return;
    m_places.erase(m_places.begin(), m_places.begin() + static_cast<std::ptrdiff_t>(m_front));
    m_front = 0;
}
