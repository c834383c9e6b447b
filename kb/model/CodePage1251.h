#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The Windows Cyrillic code page: every byte maps to one character, 0x98 (unassigned) to U+0098.
class CodePage1251 {
public:
    // Why a UTF-8 text has no code page form, and where: the byte offset of the first character that failed.
    struct Utf8Failure {
        bool invalidUtf8 = false; // the bytes at offset are not well-formed UTF-8
        char32_t character = 0; // otherwise, the character the code page lacks
        std::size_t offset = 0;
    };

    // The character of byte b.
    static char32_t toUnicode(unsigned char b);
    // The byte of character c, or -1 when the code page has none.
    static int fromUnicode(char32_t c);
    // The bytes as UTF-8, one character per byte.
    static std::string toUtf8(const std::string& bytes);
    // The bytes of a UTF-8 text; false, with out holding the bytes before it, at the first failure.
    static bool fromUtf8(std::string_view utf8, std::string& out, Utf8Failure* failure = nullptr);
    // The same, quickly, for text that holds no C0 control and no backslash, as a JSON string's text between its
    // quotes when it needs no unescaping; false, out holding anything, for any other text or one that does not
    // convert, which the caller then converts the long way.
    static bool fromPlainUtf8(std::string_view utf8, std::string& out);
    // The bytes of a UTF-8 text known to convert (texts of the program's own); throws std::invalid_argument.
    static std::string fromUtf8(std::u8string_view utf8);
    // Length of the well-formed UTF-8 sequence at s[i], or 0 when it is not one; its character goes to c.
    static std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& c);
};
