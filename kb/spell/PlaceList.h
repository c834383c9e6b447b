#pragma once

#include <cstddef>
#include <vector>

// An ascending list of entry places that takes a removal or an insertion near its front as cheaply as one at
// its end: the elements before the change shift towards a gap kept at the front rather than every later element
// shifting. A word held by every entry of a large project loses or regains its first entry without moving the
// rest.
class PlaceList {
public:
    using iterator = std::vector<int>::iterator;
    using const_iterator = std::vector<int>::const_iterator;
    using value_type = int;

    iterator begin() { return m_places.begin() + static_cast<std::ptrdiff_t>(m_front); }
    iterator end() { return m_places.end(); }
    const_iterator begin() const { return m_places.begin() + static_cast<std::ptrdiff_t>(m_front); }
    const_iterator end() const { return m_places.end(); }
    std::size_t size() const { return m_places.size() - m_front; }
    bool empty() const { return size() == 0; }
    int front() const { return m_places[m_front]; }
    int back() const { return m_places.back(); }

    void clear();
    void push_back(int place) { m_places.push_back(place); }
    void insert(const_iterator at, int place);
    template <typename It> void insert(const_iterator at, It first, It last)
    {
        m_places.insert(m_places.cbegin() + (at - m_places.cbegin()), first, last);
    }
    void erase(const_iterator at);
    void erase(const_iterator first, const_iterator last);
    // Keeps the first n places, or adds places to make n (their values to be written).
    void resize(std::size_t n) { m_places.resize(m_front + n); }
    std::vector<int> ToVector() const { return { begin(), end() }; }

private:
    // Closes the gap at the front once it outgrows the places kept, so that the room stays bounded.
    void Trim();

    std::vector<int> m_places;
    std::size_t m_front = 0; // the gap: places before it are no longer in the list
};
