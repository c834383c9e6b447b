#include "ItemCounts.h"

#include <algorithm>
#include <string>

void ItemCounts::Assign(std::string_view text, int field)
{
    m_field = field;
    m_bFold = LintCheck::FoldsField(field);
    m_bRepeatsCount = (LintCheck::Info(LintCheck::Kind::RepeatedItem).fields & (1u << field)) != 0;
    m_nItems = 0;
    m_nEmpty = 0;
    m_nEdges = 0;
    m_nMisspelt = 0;
    m_nRepeats = 0;
    m_seen.clear();
    Count(text, true, 1);
}

void ItemCounts::Splice(std::string_view text, std::size_t position, std::size_t length, std::string_view removed)
{
    // The bytes before the last "|" ahead of the splice and from the first "|" after it are the same parts as
    // before, moved; only the parts between are counted again.
    const std::size_t bar = position == 0 ? std::string_view::npos : text.rfind('|', position - 1);
    const bool beginsText = bar == std::string_view::npos;
    const std::size_t from = beginsText ? 0 : bar;
    std::size_t to = text.find('|', position + length);
    if (to == std::string_view::npos)
        to = text.size();
    std::string before(text.substr(from, position - from));
    before.append(removed);
    before.append(text.substr(position + length, to - position - length));
    Count(before, beginsText, -1);
    Count(text.substr(from, to - from), beginsText, 1);
}

LintCheck::Mask ItemCounts::Mask(std::string_view text) const
{
    LintCheck::ListCounts counts;
    counts.onlyItems = text.empty() || text.front() == '|';
    counts.items = m_nItems;
    counts.empty = m_nEmpty;
    counts.edges = m_nEdges > 0;
    counts.repeats = m_nRepeats > 0;
    counts.misspelt = m_nMisspelt > 0;
    return LintCheck::ListMask(m_field, counts);
}

void ItemCounts::Count(std::string_view piece, bool beginsText, int sign)
{
    std::size_t bar = piece.find('|');
    const std::string_view lead = piece.substr(0, std::min(bar, piece.size()));
    if (beginsText && m_field == KbEntry::kReplies && lead.find('_') != std::string_view::npos
        && LintCheck::HasMisspeltPlaceholder(lead))
        m_nMisspelt += sign;
    while (bar != std::string_view::npos) {
        const std::size_t next = piece.find('|', bar + 1);
        const std::size_t end = next == std::string_view::npos ? piece.size() : next;
        CountItem(piece.substr(bar + 1, end - bar - 1), sign);
        bar = next;
    }
}

void ItemCounts::CountItem(std::string_view item, int sign)
{
    m_nItems += sign;
    if (item.empty()) {
        m_nEmpty += sign;
        return;
    }
    if (LintCheck::IsBlank(static_cast<unsigned char>(item.front()))
        || LintCheck::IsBlank(static_cast<unsigned char>(item.back())))
        m_nEdges += sign;
    if (m_field == KbEntry::kReplies && item.find('_') != std::string_view::npos
        && LintCheck::HasMisspeltPlaceholder(item))
        m_nMisspelt += sign;
    if (!m_bRepeatsCount)
        return;
    const std::uint64_t hash = LintCheck::Hash(item, m_bFold);
    if (sign > 0) {
        if (++m_seen[hash] > 1)
            ++m_nRepeats;
        return;
    }
    const auto at = m_seen.find(hash);
    if (at->second > 1)
        --m_nRepeats;
    if (--at->second == 0)
        m_seen.erase(at);
}
