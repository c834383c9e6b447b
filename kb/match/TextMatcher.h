#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// One compiled find pattern: whether a text holds it, where, and the text with every match replaced. The plain
// and case-folded forms work on the code-page bytes; a regular-expression form lives with the widgets.
class TextMatcher {
public:
    struct Match {
        std::size_t position = 0;
        std::size_t length = 0;
    };

    virtual ~TextMatcher() = default;

    // Whether text holds a match.
    virtual bool matches(std::string_view text) const = 0;
    // The first match that starts at or after from, or none.
    virtual std::optional<Match> find(std::string_view text, std::size_t from) const = 0;
    // The text with every match, left to right and not overlapping, replaced by replacement (which the form
    // may read references in); the number of replacements. With 0 matches out is left untouched.
    virtual std::size_t replaceAll(std::string_view text, std::string_view replacement, std::string& out) const = 0;
    // Whether several threads may call the three above on this one matcher at once.
    virtual bool sharedAcrossThreads() const { return false; }
};
