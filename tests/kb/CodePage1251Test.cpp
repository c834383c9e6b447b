#include "CodePage1251.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The conversion character by character, as the definition reads: what the quick paths must agree with.
bool plainFromUtf8(std::string_view utf8, std::string& out, CodePage1251::Utf8Failure& failure)
{
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        const std::size_t length = CodePage1251::decodeUtf8(utf8, i, c);
        const int b = length == 0 ? -1 : CodePage1251::fromUnicode(c);
        if (b < 0) {
            failure = { length == 0, length == 0 ? 0 : c, i };
            return false;
        }
        out += static_cast<char>(b);
        i += length;
    }
    return true;
}

// Random texts of Russian letters, ASCII, characters of three bytes (in the code page and not), characters it
// lacks, cut sequences, stray continuation bytes, overlong forms, controls and backslashes, short ones and ones
// long enough to be converted in two halves: the converted bytes, the answer and the place and kind of the first
// fault all agree, whatever the string held before. The plain conversion gives the same bytes for every text
// without a control or a backslash, and refuses the others.
TEST(CodePage1251Test, FromUtf8AgreesWithTheCharacterByCharacterConversion)
{
    const std::vector<std::string> pieces = { "a", " ", "|", "\xD0\xBF", "\xD1\x8F", "\xD0\x81", "\xC2\xA0",
        "\xE2\x80\xA6", "\xE2\x84\x96", "\xE2\x82\xAC", "\xC4\x80", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xD0", "\xBF",
        "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xFF", "\x01", "\\", "\x1F", "\n" };
    std::mt19937 random(1251);
    int converted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(0, round % 3 == 0 ? 60 : 12)(random);
        // Mostly well-formed text, so that long runs go through the quick path before a fault.
        const int faulty = std::uniform_int_distribution<int>(0, 3)(random) == 0 ? 23 : 13;
        for (int p = 0; p < count; ++p)
            text += pieces[static_cast<std::size_t>(std::uniform_int_distribution<int>(0, faulty - 1)(random))];
        std::string expected;
        CodePage1251::Utf8Failure expectedFailure;
        const bool expectedOk = plainFromUtf8(text, expected, expectedFailure);
        std::string out(static_cast<std::size_t>(round % 40), 'x');
        CodePage1251::Utf8Failure failure;
        const bool ok = CodePage1251::fromUtf8(text, out, &failure);
        ASSERT_EQ(ok, expectedOk) << text;
        ASSERT_EQ(out, expected) << text;
        if (!ok) {
            EXPECT_EQ(failure.invalidUtf8, expectedFailure.invalidUtf8) << text;
            EXPECT_EQ(failure.character, expectedFailure.character) << text;
            EXPECT_EQ(failure.offset, expectedFailure.offset) << text;
        }
        converted += ok ? 1 : 0;

        const bool plain = std::none_of(
            text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\\'; });
        std::string plainOut(static_cast<std::size_t>(round % 7), 'y');
        ASSERT_EQ(CodePage1251::fromPlainUtf8(text, plainOut), expectedOk && plain) << text;
        if (expectedOk && plain) {
            ASSERT_EQ(plainOut, expected) << text;
        }
    }
    EXPECT_GT(converted, 1000);
}

} // namespace
