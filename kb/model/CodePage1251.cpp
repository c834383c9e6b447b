#include "CodePage1251.h"

#include <array>
#include <cstdint>
#include <stdexcept>

namespace {

// Characters of bytes 0x80 to 0xFF; bytes below 0x80 are ASCII.
constexpr std::array<char32_t, 128> kHighHalf = { 0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1,
    0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B,
    0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439,
    0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F };

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

char32_t CodePage1251::toUnicode(unsigned char b)
{
    return b < 0x80 ? char32_t(b) : kHighHalf[b - 0x80];
}

int CodePage1251::fromUnicode(char32_t c)
{
    if (c < 0x80)
        return static_cast<int>(c);
    // The Cyrillic block 0x0410..0x044F is contiguous in the code page; everything else is looked up.
    if (c >= 0x0410 && c <= 0x044F)
        return static_cast<int>(0xC0 + (c - 0x0410));
    for (int i = 0; i < 0x40; ++i) {
        if (kHighHalf[i] == c)
            return 0x80 + i;
    }
    return -1;
}

std::string CodePage1251::toUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes)
        appendUtf8(out, toUnicode(b));
    return out;
}

namespace {

// The byte of every character of two UTF-8 bytes or fewer (U+0000..U+07FF), -1 where the code page has none:
// Cyrillic and Latin text converts by one look-up a character.
std::array<std::int16_t, 0x800> shortCharacterBytes()
{
    std::array<std::int16_t, 0x800> bytes {};
    for (char32_t c = 0; c < 0x800; ++c)
        bytes[c] = static_cast<std::int16_t>(CodePage1251::fromUnicode(c));
    return bytes;
}

// The byte of the character that starts with byte b0 followed by b1, indexed by b0 * 64 + the low six bits of b1:
// b0 itself for ASCII, the character of a two-byte sequence, -1 for anything else.
std::array<std::int16_t, 0x4000> pairBytes(const std::array<std::int16_t, 0x800>& shortBytes)
{
    std::array<std::int16_t, 0x4000> bytes {};
    for (unsigned b0 = 0; b0 < 0x100; ++b0) {
        for (unsigned low = 0; low < 0x40; ++low) {
            std::int16_t b = -1;
            if (b0 < 0x80)
                b = static_cast<std::int16_t>(b0);
            else if (b0 >= 0xC2 && b0 <= 0xDF)
                b = shortBytes[((b0 & 0x1Fu) << 6) | low];
            bytes[(b0 << 6) | low] = b;
        }
    }
    return bytes;
}

} // namespace

bool CodePage1251::fromUtf8(std::string_view utf8, std::string& out, Utf8Failure* failure)
{
    static const std::array<std::int16_t, 0x800> kShort = shortCharacterBytes();
    static const std::array<std::int16_t, 0x4000> kPair = pairBytes(kShort);
    const auto* from = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    // One byte for each character: as many as there are bytes that do not continue a sequence. Text that is not
    // UTF-8 stops the conversion before it writes more.
    std::size_t characters = 0;
    for (std::size_t k = 0; k < size; ++k)
        characters += (from[k] & 0xC0u) != 0x80u ? 1 : 0;
    out.resize(characters);
    char* to = out.data();
    std::size_t i = 0;
    while (i < size) {
        // Russian text mixes one-byte and two-byte characters word by word: both are taken without a branch that
        // guesses which comes next; anything else goes the long way below.
        while (i + 1 < size) {
            const unsigned b0 = from[i];
            const unsigned b1 = from[i + 1];
            const int b = kPair[(b0 << 6) | (b1 & 0x3Fu)];
            const unsigned high = b0 >> 7;
            // Bitwise, not short-circuit: one rarely taken branch.
            const unsigned broken = static_cast<unsigned>(b < 0) | (high & static_cast<unsigned>((b1 >> 6) != 2u));
            if (broken != 0)
                break;
            *to++ = static_cast<char>(b);
            i += 1 + high;
        }
        if (i >= size)
            break;
        const unsigned char b0 = from[i];
        if (b0 < 0x80) {
            *to++ = static_cast<char>(b0);
            ++i;
            continue;
        }
        char32_t c = 0;
        const std::size_t length = decodeUtf8(utf8, i, c);
        const int b = length == 0 ? -1 : fromUnicode(c);
        if (b < 0) {
            out.resize(static_cast<std::size_t>(to - out.data()));
            if (failure)
                *failure = Utf8Failure { length == 0, length == 0 ? 0 : c, i };
            return false;
        }
        *to++ = static_cast<char>(b);
        i += length;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return true;
}

std::string CodePage1251::fromUtf8(std::u8string_view utf8)
{
    std::string out;
    if (!fromUtf8(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()), out))
        throw std::invalid_argument("text outside code page 1251");
    return out;
}

std::size_t CodePage1251::decodeUtf8(std::string_view s, std::size_t i, char32_t& c)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    std::size_t length = 0;
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        c = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        c = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        c = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}
