#include "CodePage1251.h"

#include <array>
#include <cstdint>
#include <cstring>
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

// The pair table for text that stands between the quotes of a JSON string as it is: a C0 control or a backslash
// there breaks the quick path like a character the code page lacks.
std::array<std::int16_t, 0x4000> plainPairBytes(std::array<std::int16_t, 0x4000> bytes)
{
    for (unsigned b0 = 0; b0 < 0x80; ++b0) {
        if (b0 < 0x20 || b0 == '\\') {
            for (unsigned low = 0; low < 0x40; ++low)
                bytes[(b0 << 6) | low] = -1;
        }
    }
    return bytes;
}

struct PairTables {
    std::array<std::int16_t, 0x4000> any;
    std::array<std::int16_t, 0x4000> plain;
};

const PairTables& pairTables()
{
    static const PairTables tables = [] {
        const std::array<std::int16_t, 0x800> shortBytes = shortCharacterBytes();
        PairTables made { pairBytes(shortBytes), {} };
        made.plain = plainPairBytes(made.any);
        return made;
    }();
    return tables;
}

// Where one run of the conversion stands: the bytes still to read and where the next byte goes.
struct Cursor {
    const unsigned char* from;
    const unsigned char* end;
    char* to;
};

// One step of one- and two-byte characters from a pair table; false, with nothing taken, where the pair does
// not convert (a longer sequence, a broken one, a byte the table refuses), left to oneCharacter.
inline bool pairStep(const std::array<std::int16_t, 0x4000>& pairs, Cursor& c)
{
    const unsigned b0 = c.from[0];
    const unsigned b1 = c.from[1];
    const int b = pairs[(b0 << 6) | (b1 & 0x3Fu)];
    const unsigned high = b0 >> 7;
    // Bitwise, not short-circuit: one rarely taken branch.
    const unsigned broken = static_cast<unsigned>(b < 0) | (high & static_cast<unsigned>((b1 >> 6) != 2u));
    if (broken != 0)
        return false;
    *c.to++ = static_cast<char>(b);
    c.from += 1 + high;
    return true;
}

// One character of any length; false where it has no byte in the code page or, for plain text, is a C0
// control or a backslash.
bool oneCharacter(Cursor& c, bool plain)
{
    const unsigned char b0 = *c.from;
    if (b0 < 0x80) {
        if (plain && (b0 < 0x20 || b0 == '\\'))
            return false;
        *c.to++ = static_cast<char>(b0);
        ++c.from;
        return true;
    }
    char32_t character = 0;
    const std::string_view rest(reinterpret_cast<const char*>(c.from), static_cast<std::size_t>(c.end - c.from));
    const std::size_t length = CodePage1251::decodeUtf8(rest, 0, character);
    const int b = length == 0 ? -1 : CodePage1251::fromUnicode(character);
    if (b < 0)
        return false;
    *c.to++ = static_cast<char>(b);
    c.from += length;
    return true;
}

// Converts all that is left to the cursor; false at the first character that does not convert.
bool convertRun(const std::array<std::int16_t, 0x4000>& pairs, Cursor& c, bool plain)
{
    while (c.from < c.end) {
        while (c.end - c.from >= 2 && pairStep(pairs, c)) { }
        if (c.from < c.end && !oneCharacter(c, plain))
            return false;
    }
    return true;
}

// How many of the n bytes continue a UTF-8 sequence (10xxxxxx), eight at a time: the texts are short, and a
// loop the compiler vectorizes spends most of their bytes in its set-up and its tail.
std::size_t continuationBytes(const unsigned char* bytes, std::size_t n)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    constexpr std::uint64_t kLowBits = 0x0101010101010101u;
    std::size_t count = 0;
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + k, sizeof word);
        // The top bit of each byte that has bit 7 set and bit 6 clear; their sum through one multiplication.
        const std::uint64_t continuing = word & ~(word << 1) & kHighBits;
        count += static_cast<std::size_t>(((continuing >> 7) * kLowBits) >> 56);
    }
    for (; k < n; ++k)
        count += (bytes[k] & 0xC0u) == 0x80u ? 1 : 0;
    return count;
}

// Below this many bytes a text is converted as one run.
constexpr std::size_t kTwoRunBytes = 32;

// The quick conversion: the text in two halves split at a character, converted side by side, so that the two
// runs' look-ups overlap instead of each waiting for the byte before it. False, with out holding anything, at
// a character that does not convert; the caller that needs to know which one converts again the exact way.
bool convertQuickly(std::string_view utf8, std::string& out, bool plain)
{
    const std::array<std::int16_t, 0x4000>& pairs = plain ? pairTables().plain : pairTables().any;
    const auto* from = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t middle = size < kTwoRunBytes ? size : size / 2;
    while (middle < size && (from[middle] & 0xC0u) == 0x80u)
        ++middle;
    // One byte for each character: as many as there are bytes that do not continue a sequence.
    const std::size_t first = middle - continuationBytes(from, middle);
    const std::size_t second = size - middle - continuationBytes(from + middle, size - middle);
    out.resize(first + second);
    Cursor a { from, from + middle, out.data() };
    Cursor b { from + middle, from + size, out.data() + first };
    // The two runs' positions stay in registers: a cursor in memory would put a store and a load into the chain
    // from one character to the next.
    const unsigned char* fromA = a.from;
    const unsigned char* fromB = b.from;
    char* toA = a.to;
    char* toB = b.to;
    while (a.end - fromA >= 2 && b.end - fromB >= 2) {
        const unsigned a0 = fromA[0];
        const unsigned a1 = fromA[1];
        const unsigned b0 = fromB[0];
        const unsigned b1 = fromB[1];
        const int byteA = pairs[(a0 << 6) | (a1 & 0x3Fu)];
        const int byteB = pairs[(b0 << 6) | (b1 & 0x3Fu)];
        const unsigned highA = a0 >> 7;
        const unsigned highB = b0 >> 7;
        const unsigned broken = static_cast<unsigned>(byteA < 0) | (highA & static_cast<unsigned>((a1 >> 6) != 2u))
            | static_cast<unsigned>(byteB < 0) | (highB & static_cast<unsigned>((b1 >> 6) != 2u));
        if (broken != 0) [[unlikely]] {
            // One character of each the careful way, whichever of them broke the pair step.
            a.from = fromA;
            a.to = toA;
            b.from = fromB;
            b.to = toB;
            if (!oneCharacter(a, plain) || !oneCharacter(b, plain))
                return false;
            fromA = a.from;
            toA = a.to;
            fromB = b.from;
            toB = b.to;
            continue;
        }
        *toA++ = static_cast<char>(byteA);
        *toB++ = static_cast<char>(byteB);
        fromA += 1 + highA;
        fromB += 1 + highB;
    }
    a.from = fromA;
    a.to = toA;
    b.from = fromB;
    b.to = toB;
    if (!convertRun(pairs, a, plain) || !convertRun(pairs, b, plain))
        return false;
    // A run that ended as it should wrote one byte for each character it counted.
    return a.to == out.data() + first && b.to == out.data() + first + second;
}

} // namespace

bool CodePage1251::fromUtf8(std::string_view utf8, std::string& out, Utf8Failure* failure)
{
    if (convertQuickly(utf8, out, false))
        return true;
    // Character by character, to leave out the bytes before the failure and to name it.
    out.clear();
    Cursor c { reinterpret_cast<const unsigned char*>(utf8.data()),
        reinterpret_cast<const unsigned char*>(utf8.data()) + utf8.size(), nullptr };
    out.resize(utf8.size());
    c.to = out.data();
    while (c.from < c.end) {
        if (!oneCharacter(c, false)) {
            const std::size_t at
                = static_cast<std::size_t>(c.from - reinterpret_cast<const unsigned char*>(utf8.data()));
            char32_t character = 0;
            const std::size_t length = decodeUtf8(utf8, at, character);
            out.resize(static_cast<std::size_t>(c.to - out.data()));
            if (failure)
                *failure = Utf8Failure { length == 0, length == 0 ? 0 : character, at };
            return false;
        }
    }
    out.resize(static_cast<std::size_t>(c.to - out.data()));
    return true;
}

bool CodePage1251::fromPlainUtf8(std::string_view utf8, std::string& out)
{
    return convertQuickly(utf8, out, true);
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
