#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// Bytes that are not a knowledge base in the format read, or a knowledge base that the format cannot hold:
// where ("entries[3].author", or empty for the whole text), at which line and column of the text when known,
// and why.
class KbFormatError : public std::runtime_error {
public:
    KbFormatError(std::string field, std::string reason, std::size_t line = 0, std::size_t column = 0,
        char32_t missingCharacter = 0);

    // The place of the offending value, as printed before the reason; empty for the text as a whole.
    const std::string& field() const { return m_strField; }
    // What is wrong with it.
    const std::string& reason() const { return m_strReason; }
    // The line of the text (from 1) where the offending value begins; 0 when the format has no lines.
    std::size_t line() const { return m_nLine; }
    // The column of that line (from 1, in characters); 0 when only the line is known.
    std::size_t column() const { return m_nColumn; }
    // The character that code page 1251 lacks, when that is what is wrong; 0 otherwise.
    char32_t missingCharacter() const { return m_missingCharacter; }

    struct Position {
        std::size_t line;
        std::size_t column;
    };
    // The line and column (from 1; the column counts UTF-8 characters, any other byte as one) of the byte at
    // offset in text.
    static Position positionIn(std::string_view text, std::size_t offset);

private:
    std::string m_strField;
    std::string m_strReason;
    std::size_t m_nLine;
    std::size_t m_nColumn;
    char32_t m_missingCharacter;
};
