#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <vector>

// Storage that comes zeroed: calloc gives a large block as fresh pages the kernel clears when each is first
// touched, and a value made without one is left as it came. Only a fresh vector sized without a value relies
// on it (FrontGapVector::AssignZeroed); every other growth writes its value.
template <typename T> struct ZeroedAllocator {
    static_assert(std::is_trivially_copyable_v<T>);
    using value_type = T;
    ZeroedAllocator() = default;
    template <typename U> ZeroedAllocator(const ZeroedAllocator<U>&) noexcept { }
    T* allocate(std::size_t n)
    {
        void* block = std::calloc(n, sizeof(T));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    template <typename U> void construct(U*) noexcept { }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U> bool operator==(const ZeroedAllocator<U>&) const noexcept { return true; }
};

// One value per entry, stored after a gap at the front: a removal or an insertion moves the shorter side, the
// entries before it into or out of the gap, or those after it, rather than always every later entry. Removing
// the first entry of a million moves nothing. An entry's slot (its place in the storage) is its index plus the
// gap; tables that name entries by slot need to follow only the entries that a change moved (Moved).
//
// Two vectors given the same changes from the same start make the same choices, so their slots agree.
template <typename T> class FrontGapVector {
    using Storage = std::vector<T, ZeroedAllocator<T>>;

public:
    using value_type = T;
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;

    // The entries (numbered after the change) that a change gave other slots; every entry when the storage was
    // laid out afresh.
    struct Moved {
        int first;
        int last; // one past
        bool relaid;
    };

    std::size_t size() const { return m_values.size() - m_front; }
    bool empty() const { return size() == 0; }
    T& operator[](std::size_t i) { return m_values[m_front + i]; }
    const T& operator[](std::size_t i) const { return m_values[m_front + i]; }
    iterator begin() { return m_values.begin() + static_cast<std::ptrdiff_t>(m_front); }
    iterator end() { return m_values.end(); }
    const_iterator begin() const { return m_values.begin() + static_cast<std::ptrdiff_t>(m_front); }
    const_iterator end() const { return m_values.end(); }
    T& back() { return m_values.back(); }

    // The gap; entry i is at slot Front() + i.
    std::size_t Front() const { return m_front; }
    // Slots in use or in the gap.
    std::size_t SlotCount() const { return m_values.size(); }
    const T& AtSlot(std::size_t slot) const { return m_values[slot]; }

    void assign(std::size_t n, const T& value)
    {
        m_values.assign(n, value);
        m_front = 0;
    }
    // n entries of the empty value T {}, all bytes zero, without writing them: a large project's pages are
    // mapped as its entries are first written, across the steps of a check rather than in one.
    void AssignZeroed(std::size_t n)
    {
        static_assert(std::is_integral_v<T>);
        Storage fresh;
        fresh.resize(n);
        m_values.swap(fresh);
        m_front = 0;
    }
    void clear() { assign(0, T {}); }
    // Entries added at the end take value; entries beyond n are dropped. No entry moves.
    void resize(std::size_t n, const T& value = T {}) { m_values.resize(m_front + n, value); }

    // count entries of value go in at i. The slots of the gap hold the empty value T {} always.
    Moved insert(int i, int count, const T& value)
    {
        const int n = static_cast<int>(size());
        const auto front = static_cast<std::ptrdiff_t>(m_front);
        if (i < n - i) {
            if (m_front >= static_cast<std::size_t>(count)) {
                // The entries before i step into the gap.
                const auto first = m_values.begin() + front;
                std::move(first, first + i, first - count);
                std::fill(first + i - count, first + i, value);
                m_front -= static_cast<std::size_t>(count);
                return { 0, i, false };
            }
            // No room at the front: the storage is laid out again with a gap that takes the next insertions too,
            // so that inserting at the front again and again costs its share only.
            const std::size_t gap = static_cast<std::size_t>(n + count) / 4;
            Storage values;
            values.reserve(gap + static_cast<std::size_t>(n + count));
            values.resize(gap, T {});
            values.insert(values.end(), begin(), begin() + i);
            values.insert(values.end(), static_cast<std::size_t>(count), value);
            values.insert(values.end(), begin() + i, end());
            m_values = std::move(values);
            m_front = gap;
            return { 0, n + count, true };
        }
        m_values.insert(m_values.begin() + front + i, static_cast<std::size_t>(count), value);
        return { i + count, n + count, false };
    }

    // The count entries from i on go.
    Moved erase(int i, int count)
    {
        const int n = static_cast<int>(size());
        const auto front = static_cast<std::ptrdiff_t>(m_front);
        if (i < n - i - count) {
            // The entries before i step towards the removed ones, widening the gap.
            const auto first = m_values.begin() + front;
            std::move_backward(first, first + i, first + i + count);
            std::fill(first, first + count, T {});
            m_front += static_cast<std::size_t>(count);
            // A gap larger than the entries kept is closed, so that the room stays bounded.
            if (m_front > size() && m_front > kSmallGap) {
                m_values.erase(m_values.begin(), m_values.begin() + static_cast<std::ptrdiff_t>(m_front));
                m_front = 0;
                return { 0, n - count, true };
            }
            return { 0, i, false };
        }
        m_values.erase(m_values.begin() + front + i, m_values.begin() + front + i + count);
        return { i, n - count, false };
    }

private:
    // A gap this small is never worth closing.
    static constexpr std::size_t kSmallGap = 16;

    Storage m_values;
    std::size_t m_front = 0;
};
