#pragma once

#include "TextMatcher.h"

#include <string>

// A literal pattern on code-page-1251 bytes: with or without letter case (Cyrillic folded too), anywhere or
// only as a whole word. The empty pattern matches every text and replaces nothing.
class BytePatternMatcher : public TextMatcher {
public:
    BytePatternMatcher(std::string pattern, bool matchCase, bool wholeWord);

    bool matches(std::string_view text) const override;
    std::optional<Match> find(std::string_view text, std::size_t from) const override;
    // The replacement is literal.
    std::size_t replaceAll(std::string_view text, std::string_view replacement, std::string& out) const override;
    // It only reads its pattern and a constant table.
    bool sharedAcrossThreads() const override { return true; }

private:
    // Position of the first occurrence at or after from, ignoring word bounds; npos when there is none.
    std::size_t occurrence(std::string_view text, std::size_t from) const;
    std::size_t foldedOccurrence(std::string_view text, std::size_t from) const;
    bool isWholeWord(std::string_view text, std::size_t position) const;

    std::string m_pattern; // folded unless letter case matters
    bool m_bMatchCase;
    bool m_bWholeWord;
};
