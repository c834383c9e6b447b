#pragma once

#include <string>

// The Windows Cyrillic code page: every byte maps to one character, 0x98 (unassigned) to U+0098.
class CodePage1251 {
public:
    // The character of byte b.
    static char32_t toUnicode(unsigned char b);
    // The byte of character c, or -1 when the code page has none.
    static int fromUnicode(char32_t c);
    // The bytes as UTF-8, one character per byte.
    static std::string toUtf8(const std::string& bytes);
};
