/*
 * Looks for a literal byte string in steps that narrow down. occurrence yields the next raw
 * position, by memmem or, without letter case, by foldedOccurrence; find drops positions that fail
 * the whole-word test; replaceAll repeats find and builds the new text. The empty pattern is
 * settled before the private helpers, which rely on at least one pattern byte.
 */
#include "BytePatternMatcher.h"

#include "Cp1251Letters.h"

#include <cstring>

BytePatternMatcher::BytePatternMatcher(std::string pattern, bool matchCase, bool wholeWord)
    : m_pattern(std::move(pattern))
    , m_bMatchCase(matchCase)
    , m_bWholeWord(wholeWord)
{
    // foldedOccurrence folds only the text's bytes, so a pattern left unfolded would miss the
    // letters that folding changes.
    if (!m_bMatchCase) {
        for (char& c : m_pattern)
            c = static_cast<char>(Cp1251Letters::fold(static_cast<unsigned char>(c)));
    }
}

bool BytePatternMatcher::matches(std::string_view text) const
{
    if (m_pattern.empty())
        return true;
    if (m_bMatchCase && !m_bWholeWord)
        return memmem(text.data(), text.size(), m_pattern.data(), m_pattern.size()) != nullptr;
    return find(text, 0).has_value();
}

std::optional<TextMatcher::Match> BytePatternMatcher::find(std::string_view text, std::size_t from) const
{
    if (m_pattern.empty())
        return from <= text.size() ? std::optional(Match { from, 0 }) : std::nullopt;
    // A refused position moves the search on by one byte, not by the pattern's length, so
    // overlapping candidates are tried too. As a whole word, "да" in "даже да" is refused at 0 and
    // found at 5.
    for (std::size_t at = occurrence(text, from); at != std::string_view::npos; at = occurrence(text, at + 1)) {
        if (!m_bWholeWord || isWholeWord(text, at))
            return Match { at, m_pattern.size() };
    }
    return std::nullopt;
}

std::size_t BytePatternMatcher::replaceAll(std::string_view text, std::string_view replacement, std::string& out) const
{
    // An empty match has length 0, so the loop below would find it at the same place for ever.
    if (m_pattern.empty())
        return 0;
    std::size_t count = 0;
    std::size_t copied = 0;
    std::string result;
    // Going on from the match's end keeps matches apart: "aa" in "aaaa" is replaced at 0 and 2.
    // Word bounds are judged on the original text.
    for (auto match = find(text, 0); match; match = find(text, match->position + match->length)) {
        if (count++ == 0)
            result.reserve(text.size() + replacement.size());
        result.append(text.substr(copied, match->position - copied));
        result.append(replacement);
        copied = match->position + match->length;
    }
    if (count == 0)
        return 0;
    result.append(text.substr(copied));
    out = std::move(result);
    return count;
}

std::size_t BytePatternMatcher::occurrence(std::string_view text, std::size_t from) const
{
    // The first test keeps the subtraction from wrapping round; together they let foldedOccurrence
    // subtract the pattern's length unchecked.
    if (from > text.size() || text.size() - from < m_pattern.size())
        return std::string_view::npos;
    if (!m_bMatchCase)
        return foldedOccurrence(text, from);
    const void* hit = memmem(text.data() + from, text.size() - from, m_pattern.data(), m_pattern.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
}

std::size_t BytePatternMatcher::foldedOccurrence(std::string_view text, std::size_t from) const
{
    const auto& fold = Cp1251Letters::foldTable();
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* p = reinterpret_cast<const unsigned char*>(m_pattern.data());
    const std::size_t n = m_pattern.size();
    const std::size_t last = text.size() - n;
    for (std::size_t i = from; i <= last; ++i) {
        if (fold[t[i]] != p[0])
            continue;
        std::size_t k = 1;
        while (k < n && fold[t[i + k]] == p[k])
            ++k;
        if (k == n)
            return i;
    }
    return std::string_view::npos;
}

bool BytePatternMatcher::isWholeWord(std::string_view text, std::size_t position) const
{
    // A match may not cut through a word: each of its ends lies at the text's end or next to a byte that is
    // no word byte, inside or outside the match ("|да" is a whole word in "ну|да", "да" is not in "даже").
    auto isWord = [&](std::size_t i) { return Cp1251Letters::isWordByte(static_cast<unsigned char>(text[i])); };
    const std::size_t end = position + m_pattern.size();
    const bool startFree = position == 0 || !isWord(position - 1) || !isWord(position);
    const bool endFree = end == text.size() || !isWord(end) || !isWord(end - 1);
    return startFree && endFree;
}
