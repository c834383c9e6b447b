#include "Cp1251Letters.h"

#include "CodePage1251.h"

namespace {

char32_t lowerCase(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    // А..Я to а..я, and Ѐ..Џ (Ё, Ђ, Є, Ї, Ў, ...) to ѐ..џ; Ґ is the one Cyrillic pair apart.
    if (c >= 0x0410 && c <= 0x042F)
        return c + 0x20;
    if (c >= 0x0400 && c <= 0x040F)
        return c + 0x50;
    if (c == 0x0490)
        return 0x0491;
    return c;
}

bool isWordCharacter(char32_t c)
{
    if ((c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'_')
        return true;
    // Every code-page character of the Cyrillic block is a letter; so are Ґ, ґ and µ.
    return (c >= 0x0400 && c <= 0x045F) || c == 0x0490 || c == 0x0491 || c == 0x00B5;
}

} // namespace

const std::array<unsigned char, 256>& Cp1251Letters::foldTable()
{
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t {};
        for (int b = 0; b < 256; ++b) {
            const int lower
                = CodePage1251::fromUnicode(lowerCase(CodePage1251::toUnicode(static_cast<unsigned char>(b))));
            t[b] = static_cast<unsigned char>(lower < 0 ? b : lower);
        }
        return t;
    }();
    return table;
}

const std::array<bool, 256>& Cp1251Letters::wordTable()
{
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t {};
        for (int b = 0; b < 256; ++b)
            t[b] = isWordCharacter(CodePage1251::toUnicode(static_cast<unsigned char>(b)));
        return t;
    }();
    return table;
}
