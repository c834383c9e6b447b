/*
 * Sorts the 256 bytes of code page 1251 into the classes the header's scanner splits text by,
 * judging each byte by its Unicode character, in one table that the scan, the letter and break
 * tests and the language choice share.
 */
#include "SpellWords.h"

#include "CodePage1251.h"

#include <array>

const SpellWords::Class* SpellWords::Classes()
{
    // Built once, on the first call, and kept until the program ends, so the pointer handed out
    // stays valid.
    static const std::array<Class, 256> table = [] {
        // Value-initialised: a byte that no branch below claims stays Other, the enumerator with
        // value 0.
        std::array<Class, 256> t {};
        for (int b = 0; b < 256; ++b) {
            const char32_t c = CodePage1251::toUnicode(static_cast<unsigned char>(b));
            if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'))
                t[b] = Class::Latin;
            else if ((c >= 0x0400 && c <= 0x045F) || c == 0x0490 || c == 0x0491)
                t[b] = Class::Cyrillic;
            // Digits, "_" and "@" glue to a run and make it no word: "2х", "_NAME_", "abc_def", letters stylised
            // as "С@лют", an address "orvel@fasko-lab".
            else if ((c >= U'0' && c <= U'9') || c == U'_' || c == U'@')
                t[b] = Class::Glue;
            else if (c == U'-' || c == U'\'' || c == 0x2019)
                t[b] = Class::Joiner;
        }
        return t;
    }();
    return table.data();
}

SpellWords::Language SpellWords::LanguageOf(std::string_view word)
{
    for (char b : word) {
        if (Classes()[static_cast<unsigned char>(b)] == Class::Cyrillic)
            return Language::Russian;
    }
    return Language::English;
}

std::string SpellWords::ToUtf8(std::string_view word)
{
    return CodePage1251::toUtf8(std::string(word));
}
