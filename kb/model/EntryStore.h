#pragma once

#include "EntryBlockMove.h"
#include "KbEntry.h"

#include <cstddef>
#include <deque>
#include <iterator>
#include <vector>

// The ordered entries of a knowledge base. Each entry stays where it was made, in blocks of many, and the order
// is a double-ended queue of pointers: inserting or removing an entry moves the pointers on its shorter side
// (none at either end), never texts, and a reference to an entry stays valid until that entry is removed or the
// store is cleared.
class EntryStore {
public:
    // Walks the entries in order.
    template <typename Entry> class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = KbEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = Entry*;
        using reference = Entry&;

        Iterator() = default;
        explicit Iterator(std::deque<KbEntry*>::const_iterator at)
            : m_at(at)
        {
        }

        Entry& operator*() const { return **m_at; }
        Entry* operator->() const { return *m_at; }
        Entry& operator[](difference_type n) const { return *m_at[n]; }
        Iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++m_at;
            return before;
        }
        Iterator& operator--()
        {
            --m_at;
            return *this;
        }
        Iterator operator--(int)
        {
            Iterator before = *this;
            --m_at;
            return before;
        }
        Iterator& operator+=(difference_type n)
        {
            m_at += n;
            return *this;
        }
        Iterator& operator-=(difference_type n)
        {
            m_at -= n;
            return *this;
        }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.m_at - b.m_at; }
        friend bool operator==(const Iterator&, const Iterator&) = default;
        friend auto operator<=>(const Iterator&, const Iterator&) = default;

    private:
        std::deque<KbEntry*>::const_iterator m_at;
    };

    using iterator = Iterator<KbEntry>;
    using const_iterator = Iterator<const KbEntry>;

    EntryStore() = default;
    EntryStore(const EntryStore& other);
    EntryStore& operator=(const EntryStore& other);
    EntryStore(EntryStore&& other) noexcept = default;
    EntryStore& operator=(EntryStore&& other) noexcept = default;

    std::size_t size() const { return m_order.size(); }
    bool empty() const { return m_order.empty(); }
    KbEntry& operator[](std::size_t i) { return *m_order[i]; }
    const KbEntry& operator[](std::size_t i) const { return *m_order[i]; }
    KbEntry& back() { return *m_order.back(); }

    iterator begin() { return iterator(m_order.cbegin()); }
    iterator end() { return iterator(m_order.cend()); }
    const_iterator begin() const { return const_iterator(m_order.cbegin()); }
    const_iterator end() const { return const_iterator(m_order.cend()); }

    // A new empty entry at the end.
    KbEntry& emplaceBack();
    void pushBack(KbEntry entry);
    // The entry at position i, 0 <= i <= size(); later entries move up one.
    void insert(std::size_t i, KbEntry entry);
    // Removes the entry at position i; later entries move down one.
    void erase(std::size_t i);
    // The entries at position i in their order, i <= size(); later entries move up by their number.
    void insertBlock(std::size_t i, std::vector<KbEntry> entries);
    // Removes n entries from position i on, i + n <= size().
    void eraseBlock(std::size_t i, std::size_t n);
    // Removes the last n entries, n <= size().
    void popBack(std::size_t n);
    // Moves entries as a block (or undoes the move): only the order changes, no entry moves in memory.
    void move(const EntryBlockMove& move, bool forward) { move.ApplyToSpan(m_order, forward); }
    // Removes every entry and gives back all storage.
    void clear() noexcept;
    // A hint that entry i will be looked up soon.
    void prefetch(std::size_t i) const;

private:
    static constexpr std::size_t kBlockEntries = 256;

    // One more entry made of text, in the place of a removed entry if there is one, else at the end of the
    // last block.
    template <typename... Text> KbEntry* makeEntry(Text&&... text);
    // Puts the entry made into the order at position i; a failure gives its place back.
    KbEntry& list(std::size_t i, KbEntry* entry);
    // Room to keep n more places, taken before anything changes.
    void roomForFreePlaces(std::size_t n);
    // The place of a removed entry: its texts are freed at once and the place is kept for the next entry.
    void releasePlace(KbEntry* entry) noexcept;

    std::deque<KbEntry*> m_order;
    std::vector<std::vector<KbEntry>> m_blocks; // each with room for kBlockEntries, filled in order
    std::vector<KbEntry*> m_freePlaces;
};
