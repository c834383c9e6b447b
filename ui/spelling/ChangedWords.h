#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

// The words of one text that another does not have in the same order, for marking them: both are cut into words
// and separators ("|", spaces, punctuation), and the words outside one longest common run of words are changed.
class ChangedWords {
public:
    // Byte ranges (start, length) of text's changed words against other, ascending. Texts of very many words are
    // marked whole when they differ, which costs no quadratic time.
    static std::vector<std::pair<std::size_t, std::size_t>> of(std::string_view text, std::string_view other);
};
