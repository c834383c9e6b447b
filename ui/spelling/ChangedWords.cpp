/*
 * Finds the words of one text that have no counterpart in another: both are split at separators,
 * and the words outside their longest common subsequence are returned as byte offset and length in
 * the first text.
 */
#include "ChangedWords.h"

#include <algorithm>

namespace {

struct Word {
    std::size_t start;
    // Points into the caller's text, so it must not outlive it.
    std::string_view text;
};

bool isSeparator(char c)
{
    return c == '|' || c == ' ' || c == '\t' || c == ',' || c == '.' || c == '!' || c == '?' || c == ';' || c == ':';
}

std::vector<Word> wordsOf(std::string_view text)
{
    std::vector<Word> words;
    std::size_t p = 0;
    while (p < text.size()) {
        while (p < text.size() && isSeparator(text[p]))
            ++p;
        const std::size_t start = p;
        while (p < text.size() && !isSeparator(text[p]))
            ++p;
        // Trailing separators leave p == start at the end, which must add no empty word.
        if (p > start)
            words.push_back({ start, text.substr(start, p - start) });
    }
    return words;
}

} // namespace

std::vector<std::pair<std::size_t, std::size_t>> ChangedWords::of(std::string_view text, std::string_view other)
{
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (text == other)
        return out;
    const std::vector<Word> a = wordsOf(text);
    const std::vector<Word> b = wordsOf(other);
    // A table of (a + 1) × (b + 1) lengths: beyond this many cells the whole text counts as changed.
    constexpr std::size_t kMaxCells = 4'000'000;
    if ((a.size() + 1) * (b.size() + 1) > kMaxCells) {
        for (const Word& w : a)
            out.emplace_back(w.start, w.text.size());
        return out;
    }
    const std::size_t columns = b.size() + 1;
    std::vector<int> length((a.size() + 1) * columns, 0);
    // Each cell holds the longest match of a from i with b from j; it needs the next row and
    // column, so filling runs backwards from the zero edge.
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) {
            length[i * columns + j] = a[i].text == b[j].text
                ? length[(i + 1) * columns + j + 1] + 1
                : std::max(length[(i + 1) * columns + j], length[i * columns + j + 1]);
        }
    }
    std::size_t i = 0;
    std::size_t j = 0;
    // On a tie the word of other is skipped: "x y" against "y x" keeps x and reports y as (2, 1).
    while (i < a.size()) {
        if (j < b.size() && a[i].text == b[j].text) {
            ++i;
            ++j;
        } else if (j < b.size() && length[i * columns + j + 1] >= length[(i + 1) * columns + j]) {
            ++j;
        } else {
            out.emplace_back(a[i].start, a[i].text.size());
            ++i;
        }
    }
    return out;
}
