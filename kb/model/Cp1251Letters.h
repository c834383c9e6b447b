#pragma once

#include <array>

// Letter case and word characters of code page 1251, as byte tables, so texts are matched without conversion.
class Cp1251Letters {
public:
    // Byte b with an upper-case letter replaced by its lower-case one (Latin and Cyrillic, Ё and ё included).
    static unsigned char fold(unsigned char b) { return foldTable()[b]; }
    // The whole folding table, indexed by byte.
    static const std::array<unsigned char, 256>& foldTable();
    // Whether byte b is a letter, a digit or "_": what a whole word is made of.
    static bool isWordByte(unsigned char b) { return wordTable()[b]; }
    // The whole table of word bytes, for loops over many bytes.
    static const std::array<bool, 256>& wordTable();
};
