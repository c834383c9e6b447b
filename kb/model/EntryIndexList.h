#pragma once

#include <cstddef>
#include <vector>

// An ascending list of entry indexes (the entries a filter shows) that stays in step with the knowledge base
// as entries are inserted and removed.
class EntryIndexList {
public:
    EntryIndexList() = default;
    // indexes must be ascending and free of repeats.
    explicit EntryIndexList(std::vector<int> indexes);

    std::size_t size() const { return m_indexes.size(); }
    bool empty() const { return m_indexes.empty(); }
    // The entry index at position line, 0 <= line < size().
    int at(std::size_t line) const { return m_indexes[line]; }
    // The position of entry, or -1 when the list does not hold it.
    int lineOf(int entry) const;
    // The position of the first entry at or after entry (size() when none).
    std::size_t lowerBound(int entry) const;
    const std::vector<int>& indexes() const { return m_indexes; }

    // Appends an entry greater than every one held.
    void append(int entry) { m_indexes.push_back(entry); }
    // Adds an entry index in its place, moving no other; its position.
    std::size_t add(int entry);
    // An entry was inserted at index entry: later ones move up; the new one joins the list when include is set.
    // Returns the position it took, or -1.
    int entryInserted(int entry, bool include);
    // The entry at index entry was removed: later ones move down. Returns the position it had, or -1.
    int entryRemoved(int entry);

private:
    std::vector<int> m_indexes;
};
