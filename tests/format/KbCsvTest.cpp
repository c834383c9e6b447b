/*
 * Checks that CsvFormat turns the entries of a knowledge base into CSV text and back, with string
 * streams in place of files. Fixed cases pin the exact text written, the inputs accepted, and the
 * message and line of each refusal; random bases then go through CSV and must come back equal.
 * Only entries travel in the text, so the bases expected from reading are built with the header of
 * a new project. Entry texts are code page 1251 bytes in memory and UTF-8 when written, while the
 * reader takes either encoding, with commas or semicolons between fields.
 */
#include "CsvFormat.h"
#include "KbFormatError.h"
#include "KbGenerator.h"
#include "KnowledgeBase.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

std::string written(const CKnowledgeBase& kb)
{
    std::ostringstream out;
    CsvFormat().write(kb, out);
    return out.str();
}

// A KbFormatError passes straight through to the test, which is how the refusal cases catch it.
CKnowledgeBase readCsv(const std::string& text)
{
    std::istringstream in(text);
    return CsvFormat().read(in);
}

// A knowledge base with the header of a new project and the given entries, as reading CSV gives.
CKnowledgeBase withDefaultHeader(const std::vector<KbEntry>& entries)
{
    CKnowledgeBase kb;
    kb.InitDefaults();
    // InitDefaults leaves an entry at index 0 besides the header; without this removal the base
    // would hold one entry more than the caller gave.
    kb.RemoveEntry(0);
    for (const KbEntry& entry : entries)
        kb.AddEntry(entry);
    return kb;
}

} // namespace

// The project name set in the header must not turn up in the output. A comma, quote, line break or
// control character gets its field quoted, with inner quotes doubled: |"q" becomes "|""q""". A
// leading space alone does not, as the author of the second entry shows.
TEST(KbCsv, WritesTheHeaderLineAndOneQuotedWhereNeededRecordPerEntry)
{
    CKnowledgeBase kb;
    kb.GetHeader().m_strName = "left out";
    kb.AddEntry({ "|k", "", "", "", "|r" });
    kb.AddEntry({ "|a,b", "|\"q\"", KbGenerator::cp1251(u8"|при"), " x\x98", "|line\r\nbreak" });
    // The length is given for the zero byte because a plain "\0" would convert to an empty text.
    kb.AddEntry({ "", "\x0B", "\x7F", std::string("\0", 1), "" });
    // Byte 0x98 has no character in code page 1251 and is expected as U+0098, two bytes in UTF-8.
    // The s suffix keeps the literal whole past its zero byte; without it the expected text would
    // end there.
    EXPECT_EQ(written(kb),
        "keys,list2,list3,author,replies\r\n"
        "|k,,,,|r\r\n"
        "\"|a,b\",\"|\"\"q\"\"\",|при, x\u0098,\"|line\r\nbreak\"\r\n"
        ",\"\x0B\",\"\x7F\",\"\0\",\r\n"s);
}

TEST(KbCsv, ReadsWhatSpreadsheetsWrite)
{
    struct Row {
        const char* name;
        std::string csv;
        std::vector<KbEntry> entries;
    };
    // An empty line adds no entry, but ",,,," does: four separators bound five empty fields. A
    // quoted field keeps its line breaks byte for byte, so CR LF and LF inside one text stay
    // different.
    const std::vector<Row> rows = {
        { "CR LF line ends", "keys,list2,list3,author,replies\r\n|k,|2,|3,a,|r\r\n",
            { { "|k", "|2", "|3", "a", "|r" } } },
        { "LF line ends, no final line end", "keys,list2,list3,author,replies\n|k,,,,|r\n|k2,,,,|r2",
            { { "|k", "", "", "", "|r" }, { "|k2", "", "", "", "|r2" } } },
        { "byte order mark", "\xEF\xBB\xBFkeys,list2,list3,author,replies\n|k,,,,\n", { { "|k", "", "", "", "" } } },
        { "empty lines skipped", "keys,list2,list3,author,replies\n\n|k,,,,\r\n\r\n", { { "|k", "", "", "", "" } } },
        { "quotes, commas and line breaks inside quotes",
            "keys,list2,list3,author,replies\n\"|a,b\",\"|\"\"q\"\"\",\"\",\" \",\"|x\r\ny\n\"\n",
            { { "|a,b", "|\"q\"", "", " ", "|x\r\ny\n" } } },
        { "Cyrillic and the unassigned 0x98", "keys,list2,list3,author,replies\n|привет,,,Фаско\u0098,|да\n",
            { { KbGenerator::cp1251(u8"|привет"), "", "", KbGenerator::cp1251(u8"Фаско") + "\x98",
                KbGenerator::cp1251(u8"|да") } } },
        { "a lone carriage return is text", "keys,list2,list3,author,replies\n|a\rb,,,,\n",
            { { "|a\rb", "", "", "", "" } } },
        { "an entry of five empty texts", "keys,list2,list3,author,replies\n,,,,\n", { { "", "", "", "", "" } } },
        // A spreadsheet set up for Russian: ";" between fields (the comma is its decimal mark), code page 1251.
        { "semicolons and code page 1251",
            "keys;list2;list3;author;replies\r\n" + KbGenerator::cp1251(u8"|привет;|a,b;;\"Фаско; Т.\";\"|да\r\nнет\"")
                + "\r\n|k2;;;\x98;\r\n",
            { { KbGenerator::cp1251(u8"|привет"), "|a,b", "", KbGenerator::cp1251(u8"Фаско; Т."),
                  KbGenerator::cp1251(u8"|да\r\nнет") },
                { "|k2", "", "", "\x98", "" } } },
        { "semicolons in UTF-8", "keys;list2;list3;author;replies\n|ключ;;;;|r\n",
            { { KbGenerator::cp1251(u8"|ключ"), "", "", "", "|r" } } },
        { "code page 1251 with commas", "keys,list2,list3,author,replies\n" + KbGenerator::cp1251(u8"|ёж,,,,\n"),
            { { KbGenerator::cp1251(u8"|ёж"), "", "", "", "" } } },
        // Python's csv module and spreadsheets write a text that begins with a quote quoted, its quotes doubled.
        { "a key that begins and ends with a quote", "keys,list2,list3,author,replies\r\n\"\"\"|a\"\"\",,,,|r\r\n",
            { { "\"|a\"", "", "", "", "|r" } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CKnowledgeBase kb = readCsv(row.csv);
        EXPECT_TRUE(KbGenerator::sameContent(kb, withDefaultHeader(row.entries))) << KbGenerator::describe(kb);
    }
}

TEST(KbCsv, RefusesWhatIsNoTableOfEntriesNamingThePlace)
{
    struct Row {
        const char* name;
        std::string csv;
        std::string message;
    };
    const std::string header = "keys,list2,list3,author,replies\n";
    const std::vector<Row> rows = {
        { "empty", "", "empty; expected the header line keys,list2,list3,author,replies" },
        { "header line only", header, "entries: holds no entry; a project needs at least one" },
        { "other header line", "keys,replies\n|k,|r\n",
            "line 1: expected the header line keys,list2,list3,author,replies" },
        { "header columns in another order", "list2,keys,list3,author,replies\n",
            "line 1: expected the header line keys,list2,list3,author,replies" },
        { "too few fields", header + "|k,,,,\n|k2,,\n",
            "line 3: 3 fields; every record holds the five fields keys,list2,list3,author,replies" },
        { "too many fields", header + "|k,,,,,\n",
            "line 2: 6 fields; every record holds the five fields keys,list2,list3,author,replies" },
        { "unclosed quote", header + "|k,,,,\"|r\n\n", "line 2: a quoted field is not closed" },
        { "text after the closing quote", header + "|k,\"|a\"b,,,\n",
            "line 2: text after the closing quote of a field" },
        { "quote inside an unquoted field", header + "|k,|a\"b,,,\n",
            "line 2: a quote inside a field that does not begin with one" },
        { "character outside the code page, counted past a quoted line break", header + "\"|k\n\",,,,\n|k2,,,,|中\n",
            "line 4: entries[1].replies: character U+4E2D is not in code page 1251" },
        { "invalid UTF-8 after a byte order mark", "\xEF\xBB\xBF" + header + "|k,,,\xFF,\n",
            "line 2: entries[0].author: invalid UTF-8" },
        { "a separator other than the header line's", "keys;list2;list3;author;replies\n|k,,,,\n",
            "line 2: 1 field; every record holds the five fields keys,list2,list3,author,replies" },
        { "header line with separators mixed", "keys;list2,list3;author;replies\n",
            "line 1: expected the header line keys,list2,list3,author,replies" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            readCsv(row.csv);
            // This failure is not fatal, so the remaining rows still run.
            ADD_FAILURE() << "read without complaint";
        } catch (const KbFormatError& e) {
            // The line is told apart from the message, for the reader's caller to name with the file.
            EXPECT_EQ(e.line() > 0 ? "line " + std::to_string(e.line()) + ": " + e.what() : std::string(e.what()),
                row.message);
            // A CSV error names a line at most; column 0 means that no column is given.
            EXPECT_EQ(e.column(), 0u);
        }
    }
}

TEST(KbCsv, EveryEntryComesBackThroughTheCsvText)
{
    KbGenerator generator(12);
    for (int round = 0; round < 50; ++round) {
        CKnowledgeBase kb = generator.roundTripSafe(20, 12);
        // Any byte at all, the structure's bytes included: CSV carries texts, not the project file's structure.
        kb.GetEntry(0).m_strAuthor = "\x01\x0A\x0B,\"\r\n|";
        const CKnowledgeBase back = readCsv(written(kb));
        // Stops the test on a different count, before the loop could index past the end of the
        // shorter base.
        ASSERT_EQ(back.GetCount(), kb.GetCount());
        // Entries are compared one by one rather than whole bases, because the header is not in
        // the CSV and would differ.
        for (int i = 0; i < kb.GetCount(); ++i)
            ASSERT_EQ(back.GetEntry(i), kb.GetEntry(i)) << "entry " << i;
    }
}

// The header may end the text, but nothing may follow its last name on the same line, and one
// separator must be used throughout.
TEST(KbCsv, RecognisesItsHeaderLine)
{
    const CsvFormat csv;
    EXPECT_TRUE(csv.recognises("keys,list2,list3,author,replies\r\n|k"));
    EXPECT_TRUE(csv.recognises("\xEF\xBB\xBFkeys,list2,list3,author,replies\n"));
    EXPECT_TRUE(csv.recognises("keys,list2,list3,author,replies"));
    EXPECT_TRUE(csv.recognises("keys;list2;list3;author;replies\r\n"));
    EXPECT_FALSE(csv.recognises("keys;list2,list3;author;replies\r\n"));
    EXPECT_FALSE(csv.recognises("keys,list2,list3,author,repliesX\n"));
    EXPECT_FALSE(csv.recognises("{\"header\": {}}"));
}

// A Russian spreadsheet's CSV (";" between fields, code page 1251 bytes) of random texts, any byte in them, reads
// back as the entries it was written from.
TEST(KbCsv, ASpreadsheetsSemicolonsAndCodePageReadAsWritten)
{
    KbGenerator generator(1251);
    // Writes one field by the semicolon dialect: a;"b becomes "a;""b". A comma needs no quotes
    // here. Since a quote in the text always causes quoting, doubled quotes never land in an
    // unquoted field.
    auto field = [](const std::string& bytes) {
        const bool quoted = bytes.find_first_of(";\"\r\n") != std::string::npos;
        std::string out = quoted ? "\"" : "";
        for (const char c : bytes)
            out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return quoted ? out + "\"" : out;
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Starts from the header that reading CSV gives, so that the whole bases can be compared
        // at the end.
        CKnowledgeBase kb = withDefaultHeader({});
        // At least one entry is needed: GetEntry(0) is changed after the loop, and a table without
        // entries is refused.
        const int count = generator.number(1, 8);
        for (int i = 0; i < count; ++i) {
            KbEntry entry;
            for (int k = 0; k < 5; ++k) {
                std::string text = generator.plainText(10);
                // Inserts up to three awkward bytes at random places, where a position equal to
                // the size appends. Indexes 0 to 6 pick the bytes spelled out in the literal, and
                // index 7 is its terminating zero, so NUL bytes get in as well.
                for (int extra = generator.number(0, 3); extra > 0; --extra)
                    text.insert(static_cast<std::size_t>(generator.number(0, static_cast<int>(text.size()))), 1,
                        ";,\"\n\x98\xC0|"[generator.number(0, 7)]);
                entry.GetField(k) = text;
            }
            kb.AddEntry(entry);
        }
        // Two capital letters in a row are never UTF-8: the text is read as code page 1251.
        kb.GetEntry(0).m_strAuthor += KbGenerator::cp1251(u8"ЖЖ");
        std::string csv = "keys;list2;list3;author;replies\r\n";
        for (int i = 0; i < kb.GetCount(); ++i) {
            // Five empty fields still give ";;;;", not an empty line, so the reader does not skip
            // such an entry.
            for (int k = 0; k < 5; ++k) {
                if (k > 0)
                    csv += ';';
                csv += field(kb.GetEntry(i).GetField(k));
            }
            csv += "\r\n";
        }
        // Ж is byte 0xC6, which in UTF-8 opens a two-byte sequence and needs a byte from 0x80 to
        // 0xBF after it; a second 0xC6 is not one. Checking the encoding and the separator before
        // reading tells a wrong detection apart from a parsing error.
        ASSERT_TRUE(CsvFormat::readsAsCodePage1251(csv));
        ASSERT_EQ(CsvFormat::separatorOf(csv), ';');
        const CKnowledgeBase back = readCsv(csv);
        ASSERT_TRUE(KbGenerator::sameContent(back, kb))
            << KbGenerator::describe(kb) << "\nread " << KbGenerator::describe(back);
    }
}
