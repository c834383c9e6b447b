/*
 * Pins the JSON form of a knowledge base from both sides: the exact text that KbJson::write
 * produces, and what KbJson::read accepts or refuses. The writing tests compare against a literal
 * text or against the nlohmann library as an independent reader, with CodePage1251 giving the
 * character expected for a byte. The refusal tests damage a valid document in one place and check
 * the KbJsonError that comes back: its field path and reason, then its line and column. Small
 * helpers assemble those documents from raw JSON text, so a row can hold text that no writer would
 * produce.
 */
#include "KbJson.h"
#include "CodePage1251.h"
#include "KbGenerator.h"
#include "KbJsonError.h"
#include "KnowledgeBase.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A complete header member without the outer braces, so rows can leave it out, repeat it or put
// other members beside it.
const std::string kHeader
    = R"("header": {"name": "n", "description": "d", "partnerName": "p", "author": "a", "authorMail": "m"})";
const std::string kEntry = R"({"keys": "|k", "list2": "", "list3": "", "author": "", "replies": "|r"})";

// The entries go in as raw text between the brackets: an empty string gives an empty array, and
// the caller writes the commas between entries.
std::string document(const std::string& entries)
{
    return "{" + kHeader + R"(, "entries": [)" + entries + "]}";
}

// Supplies the first three keys only. The caller's text must bring "author" and "replies", and may
// give them a wrong type, repeat them or add an unknown key.
std::string entryWith(const std::string& fields)
{
    return R"({"keys": "|k", "list2": "", "list3": "", )" + fields + "}";
}

} // namespace

TEST(KbJson, WritesEveryByteAsItsCharacterWithControlsEscaped)
{
    CKnowledgeBase kb;
    KbHeader& header = kb.GetHeader();
    header.m_strName = "A";
    header.m_strDescription = KbGenerator::cp1251(u8"Тест ёЁ№");
    header.m_strPartnerName = "x\x98y";
    header.m_strAuthor = "D\x7F";
    header.m_strAuthorMail = "e@mail";
    // The explicit length 3 keeps the zero byte and the Z after it; without it the text would end
    // after the space.
    kb.AddEntry({ "|k\x05|" + KbGenerator::cp1251(u8"при"), "|\t", "", std::string(" \0Z", 3), "|r\r" });
    kb.AddEntry({ "|k2", "", "", "\x1F", "|\"q\"\\/" });

    // The layout is part of the expectation: two spaces per level, fixed key order, each text on
    // its own line and a line break at the end. Tests that work out line numbers depend on it.
    EXPECT_EQ(KbJson::write(kb), R"({
  "header": {
    "name": "A",
    "description": "Тест ёЁ№",
    "partnerName": "x\u0098y",
    "author": "D\u007f",
    "authorMail": "e@mail"
  },
  "entries": [
    {
      "keys": "|k\u0005|при",
      "list2": "|\t",
      "list3": "",
      "author": " \u0000Z",
      "replies": "|r\r"
    },
    {
      "keys": "|k2",
      "list2": "",
      "list3": "",
      "author": "\u001f",
      "replies": "|\"q\"\\/"
    }
  ]
}
)");
}

TEST(KbJson, EveryByteComesBackThroughTheJsonText)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    CKnowledgeBase kb;
    // Header text k starts at byte 50 * k, so the five texts differ and a mix-up of fields would
    // show. The last one, authorMail, holds bytes 200 to 255, which is the substr(200) compared
    // below.
    for (int k = 0; k < 5; ++k)
        kb.GetHeader().GetField(k) = all.substr(static_cast<std::size_t>(k) * 50);
    kb.AddEntry({ all, all, all, all, all });

    const std::string json = KbJson::write(kb);
    // Any JSON reader sees each byte's code page 1251 character, escaped or not.
    const nlohmann::json parsed = nlohmann::json::parse(json);
    // Going through the library first shows that the text is right in itself; a writer and reader
    // sharing the same mistake would still pass the round trip further down.
    EXPECT_EQ(parsed["entries"][0]["author"].get<std::string>(), CodePage1251::toUtf8(all));
    EXPECT_EQ(parsed["header"]["authorMail"].get<std::string>(), CodePage1251::toUtf8(all.substr(200)));

    const CKnowledgeBase back = KbJson::read(json);
    EXPECT_TRUE(KbGenerator::sameContent(kb, back)) << KbGenerator::describe(back);
}

TEST(KbJson, EachByteIsWrittenAsTheJsonLibraryWritesItsCharacterWithDelAndC1Escaped)
{
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        CKnowledgeBase kb;
        kb.AddEntry({ "|k", "", "", byte, "|r" });
        // The range check below is on the character, not the byte. Byte 0x80 is U+0402, a letter
        // that stays raw, while byte 0x98 is U+0098 and falls into the escaped range.
        const char32_t c = CodePage1251::toUnicode(static_cast<unsigned char>(b));
        // By default dump escapes the quote, the backslash and the controls below 0x20 but leaves
        // U+007F and U+0080 to U+009F raw, so those are replaced by the escape expected here.
        std::string expected = nlohmann::json(CodePage1251::toUtf8(byte)).dump();
        if (c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\"\\u%04x\"", static_cast<unsigned>(c));
            expected = escape;
        }
        // The key before and the comma and line break after tie the match to a complete value;
        // "author" is never the last key of its object, so the comma is there.
        EXPECT_NE(KbJson::write(kb).find("\"author\": " + expected + ",\n"), std::string::npos) << "byte " << b;
    }
}

TEST(KbJson, AProjectLargerThanTheOutputBufferIsWrittenWhole)
{
    // Texts of every byte in many entries and one text far larger than the buffer that goes out in pieces.
    CKnowledgeBase kb;
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    // The texts shrink from 256 bytes to 1 and start over, entry 255 holding only 0xFF and entry
    // 256 all bytes again. The uneven lengths move the places where the output is cut into pieces.
    for (int i = 0; i < 2000; ++i)
        kb.AddEntry({ "|k" + std::to_string(i), all.substr(static_cast<std::size_t>(i % 256)), "", "a", "|r" });
    kb.GetEntry(1000).m_strReplies = std::string(300'000, '\x98') + all;

    const nlohmann::json parsed = nlohmann::json::parse(KbJson::write(kb));
    ASSERT_EQ(parsed["entries"].size(), 2000u);
    for (int i = 0; i < kb.GetCount(); ++i) {
        for (int k = 0; k < 5; ++k) {
            // Relies on kEntryKeys and GetField using the same order: index k must mean the same
            // text in both.
            ASSERT_EQ(
                parsed["entries"][static_cast<std::size_t>(i)][std::string(KbJson::kEntryKeys[k])].get<std::string>(),
                CodePage1251::toUtf8(kb.GetEntry(i).GetField(k)))
                << i << " " << k;
        }
    }
}

TEST(KbJson, ReadsKeysInAnyOrderEscapesAndWhitespace)
{
    // Starts with a UTF-8 byte order mark, puts "entries" before "header" and gives the keys in
    // reverse, so reading may not depend on position.
    const std::string json
        = "\xEF\xBB\xBF\n{ \"entries\" : [ {\"replies\": \"|\\u0420\\u0430\", \"author\": \"\\u0098\\t\", "
          "\"list3\": \"\", \"list2\": \"|\\u00A0\", \"keys\": \"|\\u2116\"} ],\n"
          "\"header\": {\"authorMail\": \"m\", \"author\": \"a\", \"partnerName\": \"p\", "
          "\"description\": \"d\", \"name\": \"n\"} }\n";
    const CKnowledgeBase kb = KbJson::read(json);
    EXPECT_EQ(kb.GetHeader().m_strName, "n");
    EXPECT_EQ(kb.GetHeader().m_strAuthorMail, "m");
    ASSERT_EQ(kb.GetCount(), 1);
    // Listed in field order, not in the order of the JSON text. The escapes arrive as code page
    // bytes: U+2116 as 0xB9, U+00A0 as 0xA0, U+0420 and U+0430 as 0xD0 and 0xE0.
    const KbEntry expected { "|\xB9", "|\xA0", "", "\x98\t", "|\xD0\xE0" };
    EXPECT_EQ(kb.GetEntry(0), expected) << KbGenerator::describe(kb);
}

TEST(KbJson, RefusesWhatIsNotAKnowledgeBase)
{
    struct Row {
        const char* name;
        std::string json;
        std::string field;
        std::string reasonStart;
    };
    // An unknown key is reported against the object that holds it, a missing or repeated key
    // against its own path. The first fault in the text wins: the header with "title" also lacks
    // four keys, yet the unknown key is named. The truncated row keeps 60 characters, which end
    // just after "partnerName": and its space, hence that field.
    const std::vector<Row> rows = {
        { "array at the top", "[]", "", "expected an object holding \"header\" and \"entries\", found an array" },
        { "string at the top", "\"x\"", "", "expected an object holding \"header\" and \"entries\", found a string" },
        { "empty text", "", "", "invalid JSON: syntax error while parsing value - unexpected end of input" },
        { "missing entries", "{" + kHeader + "}", "entries", "missing" },
        { "missing header", R"({"entries": [)" + kEntry + "]}", "header", "missing" },
        { "extra top-level key", "{" + kHeader + R"(, "entries": [)" + kEntry + R"(], "version": 1})", "",
            "unknown key \"version\" at the top level" },
        { "header given twice", "{" + kHeader + ", " + kHeader + R"(, "entries": [)" + kEntry + "]}", "header",
            "given twice" },
        { "header not an object", R"({"header": [], "entries": [])" + kEntry + "]}", "header",
            "expected an object, found an array" },
        { "entries not an array", "{" + kHeader + R"(, "entries": {}})", "entries",
            "expected an array, found an object" },
        { "no entry", document(""), "entries", "holds no entry" },
        { "entry not an object", document(kEntry + ", \"|k\""), "entries[1]", "expected an object, found a string" },
        { "missing entry key", document(kEntry + R"(, {"keys": "|a", "list2": "", "list3": "", "replies": ""})"),
            "entries[1].author",
            "missing; every entry holds \"keys\", \"list2\", \"list3\", \"author\" and \"replies\"" },
        { "missing header key",
            R"({"header": {"name": "n", "description": "d", "author": "a", "authorMail": "m"}, "entries": [)" + kEntry
                + "]}",
            "header.partnerName", "missing" },
        { "extra entry key", document(kEntry + ", " + entryWith(R"("author": "", "replies": "", "weight": "")")),
            "entries[1]", "unknown key \"weight\"; an entry holds" },
        { "extra header key", R"({"header": {"name": "n", "title": "t"}, "entries": [)" + kEntry + "]}", "header",
            "unknown key \"title\"; the header holds" },
        { "entry key given twice", document(entryWith(R"("author": "x", "author": "y", "replies": "")")),
            "entries[0].author", "given twice" },
        { "number", document(kEntry + ", " + kEntry + ", " + entryWith(R"("author": 5, "replies": "")")),
            "entries[2].author", "expected a string, found a number" },
        { "null", document(entryWith(R"("author": "", "replies": null)")), "entries[0].replies",
            "expected a string, found null" },
        { "boolean in header", R"({"header": {"name": true}, "entries": [)" + kEntry + "]}", "header.name",
            "expected a string, found a boolean" },
        { "nested array", document(entryWith(R"("author": [[["deep"]]], "replies": "")")), "entries[0].author",
            "expected a string, found an array" },
        { "bad UTF-8", document(kEntry + ", " + entryWith("\"author\": \"\xC3(\", \"replies\": \"\"")),
            "entries[1].author", "invalid JSON: syntax error while parsing value - invalid string: ill-formed UTF-8" },
        { "lone surrogate", document(entryWith(R"("author": "\ud800", "replies": "")")), "entries[0].author",
            "invalid JSON: " },
        { "outside code page",
            document(kEntry + ", " + kEntry + ", " + kEntry + ", " + entryWith(R"("author": "中", "replies": "")")),
            "entries[3].author", "character U+4E2D is not in code page 1251" },
        { "outside code page, escaped astral", document(entryWith(R"("author": "", "replies": "|\ud83d\ude00")")),
            "entries[0].replies", "character U+1F600 is not in code page 1251" },
        { "outside code page in header",
            R"({"header": {"name": "ŝ", "description": "", "partnerName": "", "author": "", "authorMail": ""}, "entries": [)"
                + kEntry + "]}",
            "header.name", "character U+015D is not in code page 1251" },
        { "truncated", document(kEntry).substr(0, 60), "header.partnerName", "invalid JSON: " },
        { "trailing text", document(kEntry) + " {}", "", "invalid JSON: " },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            KbJson::read(row.json);
            ADD_FAILURE() << "accepted";
        } catch (const KbJsonError& e) {
            EXPECT_EQ(e.field(), row.field);
            // Only the start is compared, as the tail may hold the JSON library's own wording or a
            // list of keys.
            EXPECT_TRUE(e.reason().starts_with(row.reasonStart)) << e.reason();
            // The full message is the field path, a colon and the reason; a fault of the whole
            // text has an empty path and gives the reason alone.
            EXPECT_EQ(std::string(e.what()), row.field.empty() ? e.reason() : row.field + ": " + e.reason());
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
        }
    }
}

// The place of the first value that does not fit, in the text as dump writes it: the line, and the column in
// characters, of the value's first character (a string's opening quote).
TEST(KbJson, NamesTheLineAndColumnOfTheOffendingValue)
{
    const std::string pretty = R"({
  "header": {
    "name": "Имя",
    "description": "",
    "partnerName": "",
    "author": "",
    "authorMail": ""
  },
  "entries": [
    {
      "keys": "|k",
      "list2": "",
      "list3": "",
      "author": "",
      "replies": "|r"
    },
    {
      "keys": "|привет",
      "list2": "",
      "list3": "",
      "author": "Фаско",
      "replies": "|да"
    }
  ]
}
)";
    struct Row {
        const char* name;
        std::string from;
        std::string to;
        std::size_t line;
        std::size_t column;
        std::string message;
    };
    const std::vector<Row> rows = {
        { "character outside the code page", "\"|да\"", "\"|да \\\" 😀\"", 22, 18,
            "entries[1].replies: character U+1F600 is not in code page 1251" },
        { "after Cyrillic on the line", "\"Фаско\"", "\"Фаско\", \"replies\": \"✓\"", 21, 37,
            "entries[1].replies: character U+2713 is not in code page 1251" },
        { "header text", "\"Имя\"", "\"中\"", 3, 13, "header.name: character U+4E2D is not in code page 1251" },
        { "a number", "\"list3\": \"\",\n      \"author\": \"Фаско\"",
            "\"list3\": 12.5e3,\n      \"author\": \"Фаско\"", 20, 16,
            "entries[1].list3: expected a string, found a number" },
        { "a literal", "\"author\": \"\",\n      \"replies\": \"|r\"", "\"author\": null,\n      \"replies\": \"|r\"",
            14, 17, "entries[0].author: expected a string, found null" },
        { "an object", "\"description\": \"\"", "\"description\": {}", 4, 20,
            "header.description: expected a string, found an object" },
        { "a key given twice", "\"list2\": \"\",\n      \"list3\"", "\"list2\": \"\",\n      \"list2\"", 13, 7,
            "entries[0].list2: given twice" },
        { "a missing key: the end of its entry", "\"Фаско\",\n      \"replies\": \"|да\"", "\"Фаско\"", 22, 5,
            "entries[1].replies: missing; every entry holds \"keys\", \"list2\", \"list3\", \"author\" and "
            "\"replies\"" },
        { "a syntax error", "\"list2\": \"\",\n      \"list3\": \"\",\n      \"author\": \"Фаско\"",
            "\"list2\": \"\",\n      \"list3\": \"\" \"author\": \"Фаско\"", 20, 19,
            "entries[1]: invalid JSON: syntax error while parsing object - unexpected string literal; expected '}'" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string json = pretty;
        // Takes the first match, so a row meant for the second entry has to include text found
        // only there, such as "Фаско" beside "list3".
        const std::size_t at = json.find(row.from);
        // Stops a row whose text no longer occurs in the document; replace would throw on such a
        // position.
        ASSERT_NE(at, std::string::npos);
        json.replace(at, row.from.size(), row.to);
        try {
            KbJson::read(json);
            ADD_FAILURE() << "accepted";
        } catch (const KbJsonError& e) {
            // Compares the whole message, which carries no position: line and column are available
            // only through their own accessors.
            EXPECT_EQ(e.what(), row.message);
            EXPECT_EQ(e.line(), row.line);
            EXPECT_EQ(e.column(), row.column);
        }
    }
}
