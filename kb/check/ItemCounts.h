#pragma once

#include "LintCheck.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>

// The counts of one long word list's items that its findings of itself follow from, kept up to date splice by
// splice: a keystroke in a list of thousands of items costs the items around it, not the whole list. The items
// repeated are counted by their hash (folded where the field folds).
class ItemCounts {
public:
    // Counts text, the list of field, afresh.
    void Assign(std::string_view text, int field);
    // The list is text now: at position, length bytes stand where the bytes removed stood.
    void Splice(std::string_view text, std::size_t position, std::size_t length, std::string_view removed);
    // What the list shows by itself, as LintCheck::CheckEntry finds it in the field.
    LintCheck::Mask Mask(std::string_view text) const;
    int Field() const { return m_field; }

private:
    // Counts the parts of a piece of the list (sign -1 takes them back): the piece begins the text (its part
    // before the first "|" no item then) or begins with a "|", and ends at a "|" or the end of the text.
    void Count(std::string_view piece, bool beginsText, int sign);
    void CountItem(std::string_view item, int sign);

    int m_field = 0;
    bool m_bFold = false;
    bool m_bRepeatsCount = false;
    std::int64_t m_nItems = 0;
    std::int64_t m_nEmpty = 0;
    std::int64_t m_nEdges = 0;
    std::int64_t m_nMisspelt = 0; // parts, the text before the first "|" included
    std::int64_t m_nRepeats = 0; // items equal to another one, less one a kind
    std::unordered_map<std::uint64_t, std::uint32_t> m_seen;
};
