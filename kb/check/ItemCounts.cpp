/*
 * Keeps running totals for one list of items begun by "|". Assign counts a whole text from zero;
 * after it, Splice takes back the items around an edit as they were and adds them as they are,
 * through Count with a sign of -1 or 1. Long items are first tallied by length, and
 * HashSharedLengths, the last step of both calls, hashes those whose length became shared. Splice
 * builds on the totals left by the call before, so edits must be reported one by one and in order.
 */
#include "ItemCounts.h"

#include "Cp1251Letters.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

std::size_t lastBarBefore(std::string_view text, std::size_t position)
{
    // A search from the end by memrchr: the loop of string_view::rfind reads a megabyte byte by byte.
    const void* bar = position == 0 ? nullptr : ::memrchr(text.data(), '|', position);
    return bar ? static_cast<std::size_t>(static_cast<const char*>(bar) - text.data()) : std::string_view::npos;
}

} // namespace

char ItemCounts::Piece::at(std::size_t i) const
{
    for (const std::string_view run : runs) {
        if (i < run.size())
            return run[i];
        i -= run.size();
    }
    return '\0';
}

std::size_t ItemCounts::Piece::findBar(std::size_t from) const
{
    if (barsOnlyInMiddle && from == 0 && !runs[0].empty() && runs[0].front() == '|')
        return 0;
    std::size_t start = 0;
    for (std::size_t r = 0; r < 3; ++r) {
        const std::string_view run = runs[r];
        if (barsOnlyInMiddle && r != 1) {
            // An outer run has no further bar, so the search jumps to its end; this also keeps
            // from at or beyond start, which the subtraction from - start relies on.
            from = std::max(from, start + run.size());
        } else if (from < start + run.size()) {
            const std::size_t bar = run.find('|', from - start);
            if (bar != std::string_view::npos)
                return start + bar;
            from = start + run.size();
        }
        start += run.size();
    }
    return std::string_view::npos;
}

std::string_view ItemCounts::Piece::bytes(std::size_t begin, std::size_t end, std::string& scratch) const
{
    std::size_t start = 0;
    for (const std::string_view run : runs) {
        if (begin >= start && end <= start + run.size())
            return run.substr(begin - start, end - begin);
        start += run.size();
    }
    scratch.clear();
    start = 0;
    for (const std::string_view run : runs) {
        // Clamping makes a run outside the range add nothing. With runs "|ab", "X", "cd" and the
        // range 1 to 6 the parts are "ab", "X" and "cd", giving "abXcd".
        const std::size_t from = std::clamp(begin, start, start + run.size());
        const std::size_t to = std::clamp(end, start, start + run.size());
        scratch.append(run.substr(from - start, to - from));
        start += run.size();
    }
    return scratch;
}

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
    m_long.clear();
    m_sharedLengths.clear();
    Count(Piece { { text, {}, {} } }, 1);
    if (m_field == KbEntry::kReplies)
        m_nMisspelt = static_cast<std::int64_t>(LintCheck::MisspeltPlaceholderCount(text));
    HashSharedLengths(text);
}

void ItemCounts::Splice(std::string_view text, std::size_t position, std::size_t length, std::string_view removed)
{
    // The bytes before the last "|" ahead of the splice and from the first "|" after it are the same items as
    // before, moved; only the items between are counted again.
    const std::size_t bar = lastBarBefore(text, position);
    const std::size_t from = bar == std::string_view::npos ? 0 : bar;
    std::size_t to = text.find('|', position + length);
    if (to == std::string_view::npos)
        to = text.size();
    const std::size_t after = position + length;
    const std::string_view head = text.substr(from, position - from);
    const std::string_view tail = text.substr(after, to - after);
    // Putting "|" at 2 into "|ab|cd" gives "|a|b|cd": head is "|a" and tail is "b", so the old
    // piece "|ab" takes back one item and the new piece "|a|b" adds two. The item "cd" is not
    // looked at.
    Count(Piece { { head, removed, tail }, true }, -1);
    Count(Piece { { head, text.substr(position, length), tail }, true }, 1);
    if (m_field == KbEntry::kReplies)
        CountPlaceholders(text, position, length, removed);
    HashSharedLengths(text);
}

LintCheck::Mask ItemCounts::Mask(std::string_view text) const
{
    LintCheck::ListCounts counts;
    // The counts leave out text before the first bar, so whether there is any is read from the
    // text itself, which must be the one last assigned or spliced.
    counts.onlyItems = text.empty() || text.front() == '|';
    counts.items = m_nItems;
    counts.empty = m_nEmpty;
    counts.edges = m_nEdges > 0;
    counts.repeats = m_nRepeats > 0;
    counts.misspelt = m_nMisspelt > 0;
    return LintCheck::ListMask(m_field, counts);
}

// An item runs from the byte after a bar to the next bar, or to the end of the piece. A piece
// without a bar holds no item.
void ItemCounts::Count(const Piece& piece, int sign)
{
    const std::size_t size = piece.size();
    std::size_t bar = piece.findBar(0);
    while (bar != std::string_view::npos) {
        const std::size_t next = piece.findBar(bar + 1);
        CountItem(piece, bar + 1, next == std::string_view::npos ? size : next, sign);
        bar = next;
    }
}

void ItemCounts::CountItem(const Piece& piece, std::size_t begin, std::size_t end, int sign)
{
    m_nItems += sign;
    // An empty item goes no further, so the reads at begin and end - 1 below have a byte to look
    // at, and empty items do not count as repeats.
    if (begin == end) {
        m_nEmpty += sign;
        return;
    }
    if (LintCheck::IsBlank(static_cast<unsigned char>(piece.at(begin)))
        || LintCheck::IsBlank(static_cast<unsigned char>(piece.at(end - 1))))
        m_nEdges += sign;
    if (!m_bRepeatsCount)
        return;
    if (end - begin >= kLongItem) {
        CountLongItem(piece, begin, end, sign);
        return;
    }
    const std::uint64_t hash = LintCheck::Hash(piece.bytes(begin, end, m_scratch), m_bFold);
    if (sign > 0) {
        // The second and later copies add one repeat each: three equal items add 0, 1 and 1.
        if (++m_seen[hash] > 1)
            ++m_nRepeats;
        return;
    }
    // The item was counted when it came in, so its hash is found as long as Splice is given the
    // exact bytes removed. The count is tested before it falls: taking one of 3 copies takes back
    // a repeat, taking the last copy does not.
    const auto at = m_seen.find(hash);
    if (at->second > 1)
        --m_nRepeats;
    if (--at->second == 0)
        m_seen.erase(at);
}

// Between calls a length held by two or more items is hashed and one held by a single item is not;
// within a change a shared length may still be unhashed.
void ItemCounts::CountLongItem(const Piece& piece, std::size_t begin, std::size_t end, int sign)
{
    LongItems& same = m_long[end - begin];
    if (!same.hashed) {
        // Alone with its length, the item repeats none; a second one of the length gets both hashed at the end
        // of the change, from the text.
        same.count = static_cast<std::uint32_t>(same.count + sign);
        if (sign > 0 && same.count == 2)
            m_sharedLengths.push_back(end - begin);
        if (same.count == 0)
            m_long.erase(end - begin);
        return;
    }
    const std::uint64_t hash = LintCheck::Hash(piece.bytes(begin, end, m_scratch), m_bFold);
    if (sign > 0) {
        ++same.count;
        if (++same.hashes[hash] > 1)
            ++m_nRepeats;
        return;
    }
    const auto at = same.hashes.find(hash);
    if (at->second > 1)
        --m_nRepeats;
    if (--at->second == 0)
        same.hashes.erase(at);
    if (--same.count <= 1) {
        // The one left repeats nothing: it is hashed again only when its length is shared again.
        same.hashed = false;
        same.hashes.clear();
        if (same.count == 0)
            m_long.erase(end - begin);
    }
}

void ItemCounts::HashSharedLengths(std::string_view text)
{
    bool any = false;
    for (const std::size_t length : m_sharedLengths) {
        const auto at = m_long.find(length);
        any = any || (at != m_long.end() && !at->second.hashed && at->second.count > 1);
    }
    m_sharedLengths.clear();
    if (!any)
        return;
    LintCheck::ForEachItem(text, [&](std::size_t begin, std::size_t end) {
        if (end - begin < kLongItem)
            return;
        const auto at = m_long.find(end - begin);
        if (at == m_long.end() || at->second.hashed || at->second.count < 2)
            return;
        // The table starts empty and the walk meets all items of this length, so the repeats come
        // out as if the items had been hashed on arrival.
        if (++at->second.hashes[LintCheck::Hash(text.substr(begin, end - begin), m_bFold)] > 1)
            ++m_nRepeats;
    });
    // The flags are set after the walk: set at the first item of a length, they would make the
    // walk skip the others.
    for (auto& [length, same] : m_long) {
        if (same.count > 1)
            same.hashed = true;
    }
}

void ItemCounts::CountPlaceholders(
    std::string_view text, std::size_t position, std::size_t length, std::string_view removed)
{
    // A placeholder is a word with an underscore, and words end at the first byte of no word: only the words
    // the splice touches are read again, and none when no underscore is among them.
    const auto& words = Cp1251Letters::wordTable();
    auto isWord = [&](char b) { return words[static_cast<unsigned char>(b)]; };
    const std::size_t after = position + length;
    // Whether the word run that ends at the splice (begins after it) holds an underscore. Only its nearest bytes
    // are read: past 64 letters without one, the word is no placeholder before or after the splice, whatever
    // lies further.
    constexpr std::size_t kNear = 64;
    auto underscoreLeft = [&] {
        std::size_t begin = position;
        while (begin > 0 && position - begin < kNear && isWord(text[begin - 1]))
            --begin;
        return text.substr(begin, position - begin).find('_') != std::string_view::npos;
    };
    auto underscoreRight = [&] {
        std::size_t end = after;
        while (end < text.size() && end - after < kNear && isWord(text[end]))
            ++end;
        return text.substr(after, end - after).find('_') != std::string_view::npos;
    };
    if (text.substr(position, length).find('_') == std::string_view::npos
        && removed.find('_') == std::string_view::npos && !underscoreLeft() && !underscoreRight())
        return;
    std::size_t begin = position;
    while (begin > 0 && isWord(text[begin - 1]))
        --begin;
    std::size_t end = after;
    while (end < text.size() && isWord(text[end]))
        ++end;
    // The words as they were are put together from the unchanged ends and the removed bytes.
    // Typing the last "_" of "_NAME_" compares "_NAME", one misspelt, with "_NAME_", none, so the
    // total falls by 1.
    std::string before(text.substr(begin, position - begin));
    before.append(removed);
    before.append(text.substr(after, end - after));
    m_nMisspelt += static_cast<std::int64_t>(LintCheck::MisspeltPlaceholderCount(text.substr(begin, end - begin)))
        - static_cast<std::int64_t>(LintCheck::MisspeltPlaceholderCount(before));
}
