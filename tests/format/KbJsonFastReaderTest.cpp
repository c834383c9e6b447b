#include "KbJsonFastReader.h"

#include "CodePage1251.h"
#include "KbGenerator.h"
#include "KbJson.h"
#include "KbJsonError.h"
#include "KbJsonReader.h"
#include "KnowledgeBase.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kHeader
    = R"("header": {"name": "n", "description": "d", "partnerName": "p", "author": "a", "authorMail": "m"})";
const std::string kEntry = R"({"keys": "|k", "list2": "", "list3": "", "author": "", "replies": "|r"})";

std::string document(const std::string& entries)
{
    return "{" + kHeader + R"(, "entries": [)" + entries + "]}";
}

// What the reader that names faults makes of the text: the knowledge base, or nothing when it refuses it.
std::optional<CKnowledgeBase> namingReader(const std::string& text, bool headerRequired)
{
    try {
        return KbJsonReader::read(text, headerRequired);
    } catch (const KbJsonError&) {
        return std::nullopt;
    }
}

// The bytes a mutation puts in: JSON's own structure, escapes, control bytes, a byte that is no UTF-8 and a
// character outside code page 1251.
const std::vector<std::string> kPieces = { "{", "}", "[", "]", ",", ":", "\"", "\\", " ", "\n", "\t", "\x01", "\x7F",
    "\xFF", "\\u0041", "\\ud800", "\\u0000", "0", "-1e5", "null", "true", "\xE2\x82\xAC", "\xE4\xB8\xAD", "\"keys\"",
    "\"header\"", "\"entries\"", "\xEF\xBB\xBF" };

std::string mutated(std::string text, std::mt19937& random)
{
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const int edits = static_cast<int>(pick(3)) + 1;
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const std::size_t at = pick(text.size());
        switch (pick(4)) {
        case 0:
            text.erase(at, pick(4) + 1);
            break;
        case 1:
            text.insert(at, kPieces[pick(kPieces.size())]);
            break;
        case 2:
            text[at] = static_cast<char>(pick(256));
            break;
        default:
            text.replace(at, 1, kPieces[pick(kPieces.size())]);
            break;
        }
    }
    return text;
}

} // namespace

// Whatever the fast reader accepts, the reader that names faults reads the same; and it accepts every text that
// KbJson writes, or it would never be the one that runs.
TEST(KbJsonFastReader, AcceptsOnlyWhatTheNamingReaderReadsAndReadsItTheSame)
{
    KbGenerator generator(29);
    std::mt19937 random(2029);
    int accepted = 0;
    int mutants = 0;
    for (int round = 0; round < 300; ++round) {
        const CKnowledgeBase kb = generator.roundTripSafe(6, 12);
        const bool entriesOnly = round % 4 == 3;
        const std::string written = entriesOnly ? KbJson::writeEntries(kb) : KbJson::write(kb);
        const std::optional<CKnowledgeBase> whole = KbJsonFastReader::read(written, !entriesOnly);
        ASSERT_TRUE(whole) << written;
        const std::optional<CKnowledgeBase> expected = namingReader(written, !entriesOnly);
        ASSERT_TRUE(expected);
        EXPECT_TRUE(KbGenerator::sameContent(*whole, *expected)) << written;

        for (int m = 0; m < 20; ++m) {
            const std::string text = mutated(written, random);
            const std::optional<CKnowledgeBase> fast = KbJsonFastReader::read(text, !entriesOnly);
            const std::optional<CKnowledgeBase> named = namingReader(text, !entriesOnly);
            ++mutants;
            // Read in place, from a string with the parser's room and from one without: the same answer, and the
            // string holds its text again.
            std::string inPlace = text;
            if (m % 2 == 0)
                inPlace.reserve(text.size() + KbJsonFastReader::kPadding);
            const std::optional<CKnowledgeBase> padded = KbJsonFastReader::readInPlace(inPlace, !entriesOnly);
            ASSERT_EQ(inPlace, text);
            ASSERT_EQ(padded.has_value(), fast.has_value()) << KbGenerator::escape(text);
            if (padded) {
                ASSERT_TRUE(KbGenerator::sameContent(*padded, *fast)) << KbGenerator::escape(text);
            }
            // Read where it lies, in a buffer that is never written and whose room after the text holds what could
            // continue it (a digit, a quote, a bracket, a byte that is no UTF-8): the same answer again. Room one
            // byte short of the parser's makes a copy.
            std::string buffer = text;
            for (std::size_t k = 0; k < KbJsonFastReader::kPadding; ++k)
                buffer += kPieces[(m + k) % kPieces.size()].front();
            const std::string before = buffer;
            const std::size_t readable = text.size() + KbJsonFastReader::kPadding - (m % 5 == 4 ? 1 : 0);
            const std::optional<CKnowledgeBase> where
                = KbJsonFastReader::readReadable(std::string_view(buffer.data(), text.size()), readable, !entriesOnly);
            ASSERT_EQ(buffer, before);
            ASSERT_EQ(where.has_value(), fast.has_value()) << KbGenerator::escape(text);
            if (where) {
                ASSERT_TRUE(KbGenerator::sameContent(*where, *fast)) << KbGenerator::escape(text);
            }
            if (!fast)
                continue;
            ++accepted;
            ASSERT_TRUE(named) << "accepted a text the naming reader refuses:\n" << KbGenerator::escape(text);
            ASSERT_TRUE(KbGenerator::sameContent(*fast, *named)) << KbGenerator::escape(text);
        }
    }
    // Some mutations keep the text valid (a changed letter, added white space): both paths were compared.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, mutants);
}

// Texts that a lenient parser might let through, each refused, so that KbJson names the fault as it always has.
TEST(KbJsonFastReader, RefusesWhatTheShapeOrJsonForbids)
{
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        { "a control byte written as it is", document(R"({"keys": "|k)" "\t" R"(", "list2": "", "list3": "", "author": "", "replies": "|r"})") },
        { "a line break written as it is", document(R"({"keys": "|k)" "\n" R"(", "list2": "", "list3": "", "author": "", "replies": "|r"})") },
        { "text after the object", document(kEntry) + " x" },
        { "a second object", document(kEntry) + document(kEntry) },
        { "a key given twice", document(R"({"keys": "|k", "keys": "|k", "list2": "", "list3": "", "author": "", "replies": "|r"})") },
        { "entries given twice", "{" + kHeader + R"(, "entries": [)" + kEntry + R"(], "entries": [)" + kEntry + "]}" },
        { "a missing text", document(R"({"keys": "|k", "list2": "", "list3": "", "author": ""})") },
        { "an unknown key", document(R"({"keys": "|k", "list2": "", "list3": "", "author": "", "replies": "|r", "x": ""})") },
        { "a number for a text", document(R"({"keys": 1, "list2": "", "list3": "", "author": "", "replies": "|r"})") },
        { "no entry", document("") },
        { "no header", R"({"entries": [)" + kEntry + "]}" },
        { "a trailing comma", document(kEntry + ",") },
        { "a character outside code page 1251", document(R"({"keys": "|)" "\xE4\xB8\xAD" R"(", "list2": "", "list3": "", "author": "", "replies": "|r"})") },
        { "a lone surrogate", document(R"({"keys": "|\ud800", "list2": "", "list3": "", "author": "", "replies": "|r"})") },
        { "bytes that are no UTF-8", document(R"({"keys": "|)" "\xFF" R"(", "list2": "", "list3": "", "author": "", "replies": "|r"})") },
        { "an array at the top", "[" + kEntry + "]" },
        { "an empty text", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(KbJsonFastReader::read(c.text));
        EXPECT_THROW(KbJson::read(c.text), KbJsonError);
    }
}

// The header may be left out of a text of entries alone; it keeps its defaults, as the naming reader keeps them.
TEST(KbJsonFastReader, ReadsEntriesAloneWithTheDefaultHeader)
{
    const std::string text = R"({"entries": [)" + kEntry + "]}";
    const std::optional<CKnowledgeBase> fast = KbJsonFastReader::read(text, false);
    ASSERT_TRUE(fast);
    EXPECT_TRUE(KbGenerator::sameContent(*fast, KbJsonReader::read(text, false)));
    ASSERT_EQ(fast->GetCount(), KbJsonReader::read(text, false).GetCount());
}

namespace {

// A text of any bytes, long enough at times to be converted in two halves side by side.
std::string anyBytes(std::mt19937& random)
{
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::string text;
    const int length = pick(0, 3) == 0 ? pick(0, 4) : pick(0, 150);
    // Runs of Cyrillic letters, of ASCII and of any byte, as real texts mix them.
    const int kind = pick(0, 2);
    for (int i = 0; i < length; ++i) {
        const int b = kind == 0 ? pick(0xC0, 0xFF) : kind == 1 ? pick(0x20, 0x7E) : pick(0, 255);
        text.push_back(static_cast<char>(pick(0, 9) == 0 ? pick(0, 255) : b));
    }
    return text;
}

// The JSON text with some characters of its strings, keys included, written as \u escapes of either case: the
// same values, for the readers to unescape.
std::string escapedAtRandom(const std::string& json, std::mt19937& random)
{
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    std::string out;
    bool inString = false;
    for (std::size_t i = 0; i < json.size();) {
        const char c = json[i];
        if (c == '"') {
            inString = !inString;
            out += c;
            ++i;
            continue;
        }
        if (inString && c == '\\') {
            const std::size_t length = json[i + 1] == 'u' ? 6 : 2;
            out.append(json, i, length);
            i += length;
            continue;
        }
        char32_t character = 0;
        const std::size_t length = CodePage1251::decodeUtf8(json, i, character);
        if (!inString || length == 0 || pick(6) != 0) {
            out.append(json, i, length == 0 ? 1 : length);
            i += length == 0 ? 1 : length;
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, pick(2) == 0 ? "\\u%04x" : "\\u%04X", static_cast<unsigned>(character));
        out += escape;
        i += length;
    }
    return out;
}

// A character that code page 1251 lacks, as a reader may meet it in a text: raw or escaped, in the BMP or past it.
struct Missing {
    const char* written;
    char32_t character;
};
const Missing kMissing[] = { { "\xE4\xB8\xAD", 0x4E2D }, { "\\u4e2d", 0x4E2D }, { "\xF0\x9F\x98\x80", 0x1F600 },
    { "\\ud83d\\ude00", 0x1F600 }, { "\\uD83D\\uDE00", 0x1F600 }, { "\xC4\x80", 0x0100 }, { "\\u0100", 0x0100 } };

} // namespace

// Projects of every byte, written, with characters escaped at random: the fast reader and KbJson read them back
// as they were, and the JSON library reads the escaped text as the written one. A character that the code page
// lacks, put into one text at its start or end, is refused by both, KbJson naming the text, its line and the
// column where its value begins.
TEST(KbJsonFastReader, ReadsEveryByteThroughEscapesAndNamesTheTextThatDoesNotConvert)
{
    std::mt19937 random(1251);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (int round = 0; round < 400; ++round) {
        CKnowledgeBase kb;
        for (int k = 0; k < KbHeader::kFieldCount; ++k)
            kb.GetHeader().GetField(k) = anyBytes(random);
        const int count = 1 + pick(5);
        for (int i = 0; i < count; ++i) {
            KbEntry entry;
            for (int k = 0; k < KbEntry::kFieldCount; ++k)
                entry.GetField(k) = anyBytes(random);
            kb.AddEntry(entry);
        }
        const std::string written = KbJson::write(kb);
        const std::string text = escapedAtRandom(written, random);
        ASSERT_EQ(nlohmann::json::parse(text), nlohmann::json::parse(written)) << KbGenerator::escape(text);
        const std::optional<CKnowledgeBase> fast = KbJsonFastReader::read(text);
        ASSERT_TRUE(fast) << KbGenerator::escape(text);
        ASSERT_TRUE(KbGenerator::sameContent(*fast, kb)) << KbGenerator::escape(text);
        ASSERT_TRUE(KbGenerator::sameContent(KbJson::read(text), kb)) << KbGenerator::escape(text);

        // One header text or entry text, each on a line of its own: the header's from line 3, entry i's from
        // line 11 + 7 i.
        const bool inHeader = pick(4) == 0;
        const int entry = pick(count);
        const int field = pick(5);
        const std::size_t line = inHeader ? 3 + static_cast<std::size_t>(field)
                                          : 11 + 7 * static_cast<std::size_t>(entry) + static_cast<std::size_t>(field);
        std::size_t lineStart = 0;
        for (std::size_t l = 1; l < line; ++l)
            lineStart = text.find('\n', lineStart) + 1;
        const std::size_t quote = text.find("\": \"", lineStart) + 3;
        const std::size_t closing
            = text.find('\n', quote) - (text.compare(text.find('\n', quote) - 1, 1, ",") == 0 ? 2 : 1);
        const Missing& missing = kMissing[pick(std::size(kMissing))];
        std::string faulty = text;
        faulty.insert(pick(2) == 0 ? quote + 1 : closing, missing.written);
        SCOPED_TRACE(KbGenerator::escape(faulty));
        EXPECT_FALSE(KbJsonFastReader::read(faulty));
        try {
            KbJson::read(faulty);
            ADD_FAILURE() << "accepted";
        } catch (const KbJsonError& e) {
            EXPECT_EQ(e.field(), inHeader ? KbJson::headerFieldPath(field) : KbJson::entryFieldPath(entry, field));
            EXPECT_EQ(e.missingCharacter(), missing.character);
            EXPECT_EQ(e.line(), line);
            EXPECT_EQ(e.column(), KbFormatError::positionIn(faulty, quote).column);
        }
    }
}
