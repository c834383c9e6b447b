/*
 * Drives the tool's commands through KbTool::run and compares exit status, standard output, error
 * output and the bytes of the files written. Most tests are tables: a row gives arguments and the
 * exact texts expected, and one loop runs the rows alike. Inputs are built as JSON, as CSV or as a
 * project's plain text that KbGenerator::stored turns into file bytes. Across the tests, status 1
 * stands for a file error or for problems found by check, and 2 for refused input or wrong usage.
 * Only the last test uses a child process, since there the work is meant to end it.
 */
#include "KbTool.h"
#include "KbGenerator.h"
#include "ForkedChild.h"
#include "KbJson.h"
#include "KbMappedFile.h"
#include "KbRoundTrip.h"
#include "KnowledgeBase.h"
#include "ProgramVersion.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <unistd.h>

using namespace std::string_literals;

namespace {

struct ToolResult {
    int status;
    std::string out;
    std::string err;
};

// The input is what the command reads where "-" names a file. The status is fetched first, so both
// texts are complete when they are copied out.
ToolResult tool(const std::vector<std::string>& args, const std::string& input = "")
{
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in(input);
    const int status = KbTool::run(args, out, err, in);
    return { status, out.str(), err.str() };
}

bool exists(const std::string& path)
{
    // symlink_status does not follow a link, so a link that leads nowhere counts as existing too
    // and a leftover of that kind is noticed.
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// The lengths of these two texts are part of the expectations below. A document opens with "{", 97
// characters of header and 14 up to the list's bracket, so the first entry starts at column 113;
// changing a text here moves each column expected after it.
const std::string kHeader
    = R"("header": {"name": "n", "description": "d", "partnerName": "p", "author": "a", "authorMail": "m"})";
const std::string kEntry = R"({"keys": "|k", "list2": "", "list3": "", "author": "", "replies": "|r"})";

std::string document(const std::string& entries)
{
    return "{" + kHeader + R"(, "entries": [)" + entries + "]}";
}

// The plain text of a knowledge base with the five header texts and one entry per key list, replies "|r".
std::string plainWithKeys(const std::vector<std::string>& keys, const std::vector<std::string>& authors)
{
    // The marks in plain text: 0x0B opens a header text, 0x01 a key, 0x04 the author and 0x0A a
    // reply. Here the name is "n" and the other four are empty.
    std::string plain = "\x0Bn\x0B\x0B\x0B\x0B";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        plain += "\x01" + keys[i];
        // authors must be at least as long as keys. An empty author gets no mark at all, as for an
        // entry that has none.
        if (!authors[i].empty())
            plain += "\x04" + authors[i];
        plain += "\x0Ar";
    }
    return plain;
}

std::vector<std::string> fieldOfAll(const CKnowledgeBase& kb, int k)
{
    std::vector<std::string> texts;
    for (int i = 0; i < kb.GetCount(); ++i)
        texts.push_back(kb.GetEntry(i).GetField(k));
    return texts;
}

// The JSON text as it is (size 0), or followed by blanks up to a size that the tool maps rather than reads: a
// whole number of pages (1), so that the reader's room after it lies past the file, or a few bytes less (2).
std::string blankTo(const std::string& json, int size)
{
    if (size == 0)
        return json;
    // Rounds down to whole pages after adding 3 MiB: 500 bytes of JSON give 768 pages, that is
    // 3,145,728 bytes, or 3,145,718 with size 2. The rounded size is always more than the text's
    // own length, so the subtraction cannot wrap.
    const std::size_t pages = (json.size() + (std::size_t { 3 } << 20)) / 4096;
    // Blanks after the closing brace are allowed in JSON, so the content and the places named in
    // messages stay the same.
    return json + std::string(pages * 4096 - json.size() - (size == 2 ? 10 : 0), ' ');
}

// A stream that fails every write, like a standard output on a full disk.
class FailingBuffer : public std::streambuf {
protected:
    // No buffer is set up, so the first character already comes here; the end-of-file value makes
    // the stream go bad.
    int_type overflow(int_type) override { return traits_type::eof(); }
};

class KbToolTest : public ::testing::Test {
protected:
    TempFolder m_folder;

    // Replaces a file of the same name from an earlier row, and returns the path so that the call
    // can stand inside an argument list.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder.file(name);
        TempFolder::writeBytes(path, bytes);
        return path;
    }
};

} // namespace

TEST_F(KbToolTest, DumpPrintsTheKnownFile)
{
    struct Row {
        const char* name;
        std::string plain;
        std::string json;
    };
    // An empty file gives one entry with empty texts rather than none. In the second row the text
    // before the first 0x0B is dropped, and a key mark begins a new entry only after a reply: k3
    // follows a list2 item, so it joins k2 as "|k2|k3". The "|" in the author is dropped. The s
    // suffix keeps the literal whole past its zero byte.
    const std::vector<Row> rows = {
        { "empty file", "", R"({
  "header": {
    "name": "",
    "description": "",
    "partnerName": "",
    "author": "",
    "authorMail": ""
  },
  "entries": [
    {
      "keys": "",
      "list2": "",
      "list3": "",
      "author": "",
      "replies": ""
    }
  ]
}
)" },
        { "Cyrillic, 0x98, control characters, glued entry and ignored lead",
            "ignored\x0B\xD2\xE5\xF1\xF2\x0Bx\x98y\x0B\x0B\x0B"
            "e@mail\x01k\x05\x01\xEF\xF0\xE8\x02\t\x04 |\x00Z\x0Ar\r"
            "\x01k2\x02\x7F\x01k3\x0A\"q\"\\"s,
            R"({
  "header": {
    "name": "Тест",
    "description": "x\u0098y",
    "partnerName": "",
    "author": "",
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
      "keys": "|k2|k3",
      "list2": "|\u007f",
      "list3": "",
      "author": "",
      "replies": "|\"q\"\\"
    }
  ]
}
)" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = write("known.op", KbGenerator::stored(row.plain));
        const ToolResult run = tool({ "dump", path });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, row.json);

        // The same bytes on standard input must print the same, with "-" in place of the path.
        const ToolResult fromInput = tool({ "dump", "-" }, KbGenerator::stored(row.plain));
        EXPECT_EQ(fromInput.status, 0);
        EXPECT_EQ(fromInput.out, row.json);
    }
}

TEST_F(KbToolTest, CreateWritesTheFileThatDumpPrintsBack)
{
    // Laid out exactly as dump prints it, since it serves both as the input of create and as the
    // text expected from dump.
    const std::string json = R"({
  "header": {
    "name": "Глупец",
    "description": "Пока нечего описывать...",
    "partnerName": "Неизвестный",
    "author": "Тормил Фаско",
    "authorMail": "t@example.org"
  },
  "entries": [
    {
      "keys": "|привет|hi",
      "list2": "|я|сказал",
      "list3": "",
      "author": " Тормил",
      "replies": "|Привет тебе, _NAME_!|Зд@рова"
    },
    {
      "keys": "|",
      "list2": "",
      "list3": "|ёЁ№—«»",
      "author": "",
      "replies": ""
    }
  ]
}
)";
    const std::string input = write("in.json", json);
    const std::string output = m_folder.file("out.op");
    const ToolResult create = tool({ "create", input, "-o", output });
    EXPECT_EQ(create.status, 0);
    EXPECT_EQ(create.err, "");
    EXPECT_EQ(create.out, "");

    // An empty list leaves no mark. The second entry's key list "|" holds one empty item, written
    // as 0x01 with nothing after it and followed directly by the 0x03 of list3. The author keeps
    // its leading blank.
    const std::string plain
        = KbGenerator::cp1251(u8"\x0BГлупец\x0BПока нечего описывать...\x0BНеизвестный\x0BТормил Фаско"
                              u8"\x0Bt@example.org\x01привет\x01hi\x02я\x02сказал\x04 Тормил"
                              u8"\x0AПривет тебе, _NAME_!\x0AЗд@рова\x01\x03ёЁ№—«»");
    // Escaped on both sides so that a failure shows readable text instead of raw bytes.
    EXPECT_EQ(KbGenerator::escape(TempFolder::readBytes(output)), KbGenerator::escape(KbGenerator::stored(plain)));

    const ToolResult dump = tool({ "dump", output });
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.out, json);

    // Standard input reads the same.
    const ToolResult fromInput = tool({ "create", "-", "-o", m_folder.file("again.op") }, json);
    EXPECT_EQ(fromInput.status, 0);
    EXPECT_EQ(TempFolder::readBytes(m_folder.file("again.op")), TempFolder::readBytes(output));
}

TEST_F(KbToolTest, DumpThenCreateGivesTheSameFileBack)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        KbGenerator generator(seed);
        CKnowledgeBase kb = generator.roundTripSafe(30, 12);
        const std::string original = m_folder.file("original.op");
        ASSERT_TRUE(kb.Save(original));

        const ToolResult dump = tool({ "dump", original });
        ASSERT_EQ(dump.status, 0);
        const std::string copy = m_folder.file("copy.op");
        // ASSERT on each status, because the comparison after it would otherwise read a file that
        // was never written or is left from the seed before.
        const ToolResult create = tool({ "create", "-", "-o", copy }, dump.out);
        ASSERT_EQ(create.status, 0) << create.err;
        EXPECT_EQ(TempFolder::readBytes(copy), TempFolder::readBytes(original));

        // From a file, small or large enough to be mapped; a large one ending on a page's end or just before.
        const std::string input = write("dump.json", blankTo(dump.out, seed % 3));
        const ToolResult fromFile = tool({ "create", input, "-o", copy });
        ASSERT_EQ(fromFile.status, 0) << fromFile.err;
        EXPECT_EQ(TempFolder::readBytes(copy), TempFolder::readBytes(original));
    }
}

TEST_F(KbToolTest, CreateRefusesBadInputWithOneLineAndNoFile)
{
    struct Row {
        const char* name;
        std::string json;
        std::string place; // line:column of the offending value
        std::string message;
    };
    // The places follow from the lengths above. The missing key is reported at its entry's closing
    // brace: 112 + 71 + 2 + 55 = 240. The number 7 begins at 112 + 2 * 73 + 9 + 1 = 268, and a
    // document without entries is reported at the list's closing bracket, column 113. The euro
    // sign passes, since code page 1251 has it; U+263A does not.
    const std::vector<Row> rows = {
        { "missing key: the end of its entry",
            document(kEntry + R"(, {"keys": "|a", "list2": "", "list3": "", "replies": ""})"), "1:240",
            R"(entries[1].author: missing; every entry holds "keys", "list2", "list3", "author" and "replies")" },
        { "extra key", document(R"({"keys": "|a", "list2": "", "list3": "", "author": "", "replies": "", "x": ""})"),
            "1:183",
            R"(entries[0]: unknown key "x"; an entry holds "keys", "list2", "list3", "author" and "replies")" },
        { "not a string", document(kEntry + ", " + kEntry + R"(, {"keys": 7})"), "1:268",
            "entries[2].keys: expected a string, found a number" },
        { "not an object", "[" + kEntry + "]", "1:1",
            R"(expected an object holding "header" and "entries", found an array)" },
        { "bad UTF-8: its byte", document(R"({"keys": "|)" + std::string("\xD0") + R"(", "list2": ""})"), "1:122",
            "entries[0].keys: invalid JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 "
            "byte; last read: '\"|\\xD0\"'" },
        { "outside code page",
            document(kEntry + ", " + kEntry + ", " + kEntry
                + R"(, {"keys": "|a", "list2": "", "list3": "", "author": "中", "replies": ""})"),
            "1:383", "entries[3].author: character U+4E2D is not in code page 1251" },
        { "outside code page in the header", R"({"header": {"name": "", "description": "€uro ☺"}, "entries": [])",
            "1:40", "header.description: character U+263A is not in code page 1251" },
        { "no entries: the end of the list", document(""), "1:113",
            "entries: holds no entry; a project file needs at least one" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string output = m_folder.file("refused.op");
        // Run first, while no output exists, to see that a refused input creates none.
        const ToolResult fromInput = tool({ "create", "-", "-o", output }, row.json);
        EXPECT_EQ(fromInput.status, 2);
        EXPECT_EQ(fromInput.err, "<stdin>:" + row.place + ": " + row.message + "\n");
        EXPECT_EQ(fromInput.out, "");
        EXPECT_FALSE(exists(output));

        // An existing output keeps its bytes; a large file, which is mapped, is named as a small one.
        for (int size = 0; size < 3; ++size) {
            TempFolder::writeBytes(output, "old bytes");
            const std::string input = write("in.json", blankTo(row.json, size));
            const ToolResult fromFile = tool({ "create", input, "-o", output });
            EXPECT_EQ(fromFile.status, 2);
            EXPECT_EQ(fromFile.err, input + ":" + row.place + ": " + row.message + "\n");
            EXPECT_EQ(TempFolder::readBytes(output), "old bytes");
            // Taken away so that the next row starts without an output again, and so that the last
            // check finds nothing but the input, no temporary file either.
            std::filesystem::remove(output);
        }
    }
    EXPECT_EQ(m_folder.names(), std::vector<std::string> { "in.json" });
}

TEST_F(KbToolTest, TextsThatWouldChangeWarnOrAreRefusedWhenStrict)
{
    struct Row {
        const char* name;
        std::string entries;
        std::string warning;
    };
    // Each document has exactly one problem, so strict and lenient runs must print one line each.
    // The empty lists are placed where they matter: a key list after the first entry and a reply
    // list before the last.
    const std::vector<Row> rows = {
        { "list not beginning with |",
            kEntry + R"(, {"keys": "|a", "list2": "x|y", "list3": "", "author": "", "replies": "|r"})",
            R"(entries[1].list2: does not begin with "|": its text before the first "|" would be read back into another text)" },
        { "empty key list after the first",
            kEntry + ", " + kEntry + R"(, {"keys": "", "list2": "", "list3": "", "author": "", "replies": "|r"})",
            "entries[2].keys: empty key list: the entry would be read back as part of the entry before it" },
        { "empty reply list before the last",
            R"({"keys": "|a", "list2": "", "list3": "", "author": "", "replies": ""}, )" + kEntry,
            "entries[0].replies: empty reply list: the next entry would be read back as part of this one" },
        { "| in an author", kEntry + R"(, {"keys": "|a", "list2": "", "list3": "", "author": "x|y", "replies": ""})",
            R"(entries[1].author: holds "|", which would be dropped when read back)" },
        { "line feed in a reply", R"({"keys": "|a", "list2": "", "list3": "", "author": "", "replies": "|a\nb"})",
            "entries[0].replies: holds the control byte 0x0A, which would change the structure when read back" },
        { "zero byte", R"({"keys": "|a", "list2": "", "list3": "", "author": "\u0000", "replies": ""})",
            "entries[0].author: holds a zero byte, which a project file's texts must not hold" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string json = document(row.entries);
        const std::string output = m_folder.file("out.op");

        // Strict turns the warning into an error: status 2, the same line without "warning: ", and
        // no file.
        const ToolResult strict = tool({ "create", "--strict", "-", "-o", output }, json);
        EXPECT_EQ(strict.status, 2);
        EXPECT_EQ(strict.err, "<stdin>: " + row.warning + "\n");
        EXPECT_FALSE(exists(output));

        const ToolResult lenient = tool({ "create", "-", "-o", output }, json);
        EXPECT_EQ(lenient.status, 0);
        EXPECT_EQ(lenient.err, "<stdin>: warning: " + row.warning + "\n");
        // Written as it stands, exactly as Save writes it.
        CKnowledgeBase expected = KbJson::read(json);
        ASSERT_TRUE(expected.Save(m_folder.file("expected.op")));
        EXPECT_EQ(TempFolder::readBytes(output), TempFolder::readBytes(m_folder.file("expected.op")));
        std::filesystem::remove(output);
    }

    // Both header texts are reported, in header order and each on its own line, so strict does not
    // stop at the first problem.
    const ToolResult header = tool({ "create", "--strict", "-", "-o", m_folder.file("h.op") },
        R"({"header": {"name": "a|b", "description": "", "partnerName": "", "author": "|", "authorMail": ""},
            "entries": [)"
            + kEntry + "]}");
    EXPECT_EQ(header.status, 2);
    EXPECT_EQ(header.err,
        "<stdin>: header.name: holds \"|\", which would split the header texts when read back\n"
        "<stdin>: header.author: holds \"|\", which would split the header texts when read back\n");
}

// check lists what the editor's problem list shows, problems and notices, and fails only for problems.
TEST_F(KbToolTest, CheckListsProblemsAndNotices)
{
    struct Row {
        const char* name;
        std::string file; // a name ending in .json holds JSON, any other a project file's plain text
        std::string content;
        int status;
        std::string out;
    };
    const std::string twoEntries = document(kEntry + ", " + kEntry);
    // Notices alone leave the status at 0, a problem makes it 1. In the risky JSON, the first
    // entry's reply list is reported because another entry follows, and the last entry's empty key
    // list gives a problem and then a notice.
    const std::vector<Row> rows = {
        { "clean project file", "clean.op", plainWithKeys({ "|a", "|b" }, { "", "" }), 0, "" },
        { "repeated key list in a project file", "repeat.op", plainWithKeys({ "|a", "|b", "|a" }, { "", "", "" }), 0,
            "entries[2].keys: notice: repeats the key list of entries[0], which the bot and the merge reach first\n" },
        { "zero byte in a project file", "zero.op", plainWithKeys({ "|a", "|b" }, { "x\0y"s, "" }), 1,
            "entries[0].author: holds a zero byte, which a project file's texts must not hold\n" },
        { "empty first key list is a notice", "first.json",
            document(R"({"keys": "", "list2": "", "list3": "", "author": "", "replies": "|r"})"), 0,
            "entries[0].keys: notice: empty key list\n" },
        { "risky texts typed into JSON", "risky.json",
            document(R"({"keys": "привет", "list2": "", "list3": "", "author": "a|b", "replies": ""}, )" + kEntry
                + R"(, {"keys": "", "list2": "", "list3": "", "author": "", "replies": "|r"})"),
            1,
            "entries[0].keys: does not begin with \"|\": its text before the first \"|\" would be read back into "
            "another text\n"
            "entries[0].author: holds \"|\", which would be dropped when read back\n"
            "entries[0].replies: empty reply list: the next entry would be read back as part of this one\n"
            "entries[2].keys: empty key list: the entry would be read back as part of the entry before it\n"
            "entries[2].keys: notice: empty key list\n" },
        { "clean JSON", "clean.json", twoEntries, 0,
            "entries[1].keys: notice: repeats the key list of entries[0], which the bot and the merge reach first\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // JSON is written as it stands; the plain text of a project must first be given the form
        // it has in a file.
        const std::string path = row.file.ends_with(".json") ? write(row.file, row.content)
                                                             : write(row.file, KbGenerator::stored(row.content));
        const ToolResult run = tool({ "check", path });
        EXPECT_EQ(run.status, row.status);
        // Every line begins with the file's name.
        std::string named;
        // Puts the path before each line, cutting at the line feeds. Each expected text must end
        // with one: without it find gives npos, and npos + 1 is 0, so the loop would start over.
        for (std::size_t at = 0, end; at < row.out.size(); at = end + 1) {
            end = row.out.find('\n', at);
            named += path + ": " + row.out.substr(at, end + 1 - at);
        }
        EXPECT_EQ(run.out, named);
        EXPECT_EQ(run.err, "");
    }

    // An author of one zero byte is not empty, so it does get its mark in the plain text.
    const ToolResult stdinRun = tool({ "check", "-" }, KbGenerator::stored(plainWithKeys({ "|a" }, { "\0"s })));
    EXPECT_EQ(stdinRun.status, 1);
    EXPECT_EQ(
        stdinRun.out, "<stdin>: entries[0].author: holds a zero byte, which a project file's texts must not hold\n");

    // The status is the same as for problems found. The empty output and the message on the error
    // stream tell the two apart.
    const ToolResult missing = tool({ "check", m_folder.file("missing.op") });
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_TRUE(missing.err.starts_with("orvel-kb: ")) << missing.err;

    const ToolResult badJson = tool({ "check", write("bad.json", "{") });
    // Content that is no JSON is refused input, not a problem of a text, and so gives 2.
    EXPECT_EQ(badJson.status, 2);
    EXPECT_EQ(badJson.out, "");
}

// create --fix writes texts that the project file gives back exactly; check of the result finds nothing.
TEST_F(KbToolTest, CreateFixWritesTextsThatComeBack)
{
    const std::string json = R"({"header": {"name": "a|b", "description": "d\n", "partnerName": "p",
        "author": "a", "authorMail": "m"}, "entries": [
        {"keys": "привет", "list2": "я", "list3": "", "author": "x|y", "replies": ""},
        {"keys": "", "list2": "", "list3": "", "author": "", "replies": "ответ"},
        {"keys": "|k", "list2": "", "list3": "\u0001|c", "author": "", "replies": ""}]})";
    const std::string output = m_folder.file("fixed.op");
    const ToolResult run = tool({ "create", "--fix", "-", "-o", output }, json);
    EXPECT_EQ(run.status, 0);
    // The nine are name and description in the header; keys, list2, author and replies of the
    // first entry; keys and replies of the second; list3 of the third. The third entry's empty
    // replies stay as they are, since no entry follows.
    EXPECT_EQ(run.err, "<stdin>: fixed 9 texts that would not have come back unchanged\n");

    CKnowledgeBase back;
    ASSERT_TRUE(back.Load(output));
    const auto cp = [](std::u8string_view text) { return KbGenerator::cp1251(text); };
    EXPECT_EQ(back.GetHeader().m_strName, "a/b");
    EXPECT_EQ(back.GetHeader().m_strDescription, "d");
    ASSERT_EQ(back.GetCount(), 3);
    // A list without a leading "|" gets one, the "|" in the author is dropped, and empty replies
    // before another entry become "|", a list of one empty item. In a header text the "|" turned
    // into "/" instead.
    EXPECT_EQ(back.GetEntry(0), (KbEntry { cp(u8"|привет"), cp(u8"|я"), "", "xy", "|" }));
    EXPECT_EQ(back.GetEntry(1), (KbEntry { "|", "", "", "", cp(u8"|ответ") }));
    EXPECT_EQ(back.GetEntry(2), (KbEntry { "|k", "", "|c", "", "" }));
    EXPECT_EQ(tool({ "check", output }).status, 0);

    // Strict looks at the texts after the fix, so it finds nothing left to refuse.
    const ToolResult strictFixed = tool({ "create", "--strict", "--fix", "-", "-o", m_folder.file("s.op") }, json);
    EXPECT_EQ(strictFixed.status, 0);
}

TEST_F(KbToolTest, MergeReportsWhatItDid)
{
    struct Row {
        const char* name;
        std::vector<std::string> targetKeys;
        std::vector<std::string> targetAuthors;
        std::vector<std::string> sourceKeys;
        std::string message;
        std::vector<std::string> keys;
        std::vector<std::string> authors;
    };
    // A source entry whose key list the target has is not appended; it takes one leading blank off
    // the author of that target entry. With " Ann" one is lost, with "Bob" none. Author "  Two"
    // meets key list a twice, loses a blank each time and is counted as 2. Key lists must match as
    // whole texts, so "A|b" and "b|a" are new beside "a|b".
    const std::vector<Row> rows = {
        { "new and known keys", { "a", "b" }, { " Ann", "Bob" }, { "a", "c", "b", "d" },
            "appended 2 entries, 1 author text lost a leading blank\n", { "|a", "|b", "|c", "|d" },
            { "Ann", "Bob", "", "" } },
        { "one new entry", { "a" }, { "Ann" }, { "x" }, "appended 1 entry, 0 author texts lost a leading blank\n",
            { "|a", "|x" }, { "Ann", "" } },
        { "two blanks off one author", { "a" }, { "  Two" }, { "a", "a" },
            "appended 0 entries, 2 author texts lost a leading blank\n", { "|a" }, { "Two" } },
        { "case and order of items matter", { "a|b" }, { " X" }, { "A|b", "b|a", "a|b" },
            "appended 2 entries, 1 author text lost a leading blank\n", { "|a|b", "|A|b", "|b|a" }, { "X", "", "" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string target
            = write("target.op", KbGenerator::stored(plainWithKeys(row.targetKeys, row.targetAuthors)));
        const std::string source = write("source.op",
            KbGenerator::stored(plainWithKeys(row.sourceKeys, std::vector<std::string>(row.sourceKeys.size()))));
        const std::string output = m_folder.file("merged.op");
        const ToolResult run = tool({ "merge", target, source, "-o", output });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, row.message);

        CKnowledgeBase merged;
        ASSERT_TRUE(merged.Load(output));
        // Fields 0 and 3 are the key list and the author. The keys come back with a leading "|"
        // that the plain text was not given.
        EXPECT_EQ(fieldOfAll(merged, 0), row.keys);
        EXPECT_EQ(fieldOfAll(merged, 3), row.authors);
        EXPECT_EQ(merged.GetHeader().m_strName, "n");
    }
}

TEST_F(KbToolTest, MergeInPlaceAndWarnsWhenTheResultWouldNotReadBack)
{
    // The target's last entry has no replies, so the appended entry would be read back glued to it.
    const std::string target = write("target.op",
        KbGenerator::stored("\x0Bn\x01"
                            "a\x04 Ann"));
    const std::string source = write("source.op",
        KbGenerator::stored("\x01"
                            "a\x0Ar\x01"
                            "b\x0Ar"));
    // The output is the target itself, so the target must be read in full before it is written.
    const ToolResult run = tool({ "merge", target, source, "--output", target });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "appended 1 entry, 1 author text lost a leading blank\n");
    // The warning names the output, where the entry has that index.
    EXPECT_EQ(run.err,
        target
            + ": warning: entries[0].replies: empty reply list: the next entry would be read back as part of this "
              "one\n");
    // The target had one header text; saved, all five hold it. The author lost its blank, and b
    // follows directly, with no 0x0A before it, which is what the warning is about.
    EXPECT_EQ(TempFolder::readBytes(target),
        KbGenerator::stored("\x0Bn\x0Bn\x0Bn\x0Bn\x0Bn\x01"
                            "a\x04"
                            "Ann\x01"
                            "b\x0Ar"));
    EXPECT_EQ(m_folder.names(), (std::vector<std::string> { "source.op", "target.op" }));
}

// The warnings of a save are found while the save writes the entries; they are the check's own, each once and
// in file order, whether the save succeeds or fails (before writing anything, or on a full device).
TEST_F(KbToolTest, SaveWarnsOfEveryProblemOnceAndInOrderAlsoWhenItFails)
{
    // On its own this entry has two problems, its keys and its author. As soon as another entry
    // follows, the empty replies become a third.
    const std::string bad = R"({"keys": "x", "list2": "", "list3": "", "author": "a|b", "replies": ""})";
    const std::vector<std::string> documents = {
        document(kEntry),
        document(bad),
        document(bad + ", " + kEntry + ", " + bad + ", " + bad),
        R"({"header": {"name": "a|b", "description": "", "partnerName": "", "author": "", "authorMail": "\u000b"},
            "entries": [)"
            + bad + ", " + kEntry + "]}",
    };
    const std::string folder = m_folder.file("no/such/folder/out.op");
    for (const std::string& json : documents) {
        SCOPED_TRACE(json);
        const std::string input = write("in.json", json);
        const std::string clean = write("clean.op", KbGenerator::stored(plainWithKeys({ "z" }, { "" })));
        // NAME is a placeholder: the runs below print the same warnings under different file
        // names.
        std::string warnings;
        for (const KbTextProblem& problem : KbRoundTrip::findProblems(KbJson::read(json)))
            warnings += "NAME: warning: " + problem.field + ": " + problem.message + "\n";
        const auto named = [&](const std::string& name) {
            std::string text = warnings;
            // The search goes on behind the inserted name, so a path that itself contains NAME
            // cannot make it loop.
            for (std::size_t at = text.find("NAME"); at != std::string::npos; at = text.find("NAME", at + name.size()))
                text.replace(at, 4, name);
            return text;
        };
        const std::string output = m_folder.file("out.op");
        const ToolResult created = tool({ "create", input, "-o", output });
        EXPECT_EQ(created.status, 0);
        EXPECT_EQ(created.err, named(input));
        // The folder does not exist, so nothing can be written; the warnings must still come in
        // full, before the error.
        const ToolResult notCreated = tool({ "create", input, "-o", folder });
        EXPECT_EQ(notCreated.status, 1);
        EXPECT_EQ(
            notCreated.err, named(input) + "orvel-kb: cannot write '" + folder + "': No such file or directory\n");

        // Merged into a project of one clean entry, whose key list the inputs do not have: the same problems
        // one entry later, where the merge's result has them.
        const std::string merged = m_folder.file("merged.op");
        const ToolResult merge = tool({ "merge", input, clean, "-o", merged });
        EXPECT_EQ(merge.status, 0);
        // The expected result is built with the classes directly. The entry with key list z goes
        // to the end, so an empty reply list that was last until now gets a warning as well, and
        // merge names the output rather than the input.
        CKnowledgeBase result = KbJson::read(json);
        CKnowledgeBase source;
        ASSERT_TRUE(source.Load(clean));
        result.MergeEntries(source);
        std::string expected;
        for (const KbTextProblem& problem : KbRoundTrip::findProblems(result))
            expected += merged + ": warning: " + problem.field + ": " + problem.message + "\n";
        EXPECT_EQ(merge.err, expected);
        // /dev/full can be opened but fails on writing with "No space left on device", so the save
        // fails later than with a missing folder.
        const ToolResult full = tool({ "merge", input, clean, "-o", "/dev/full" });
        EXPECT_EQ(full.status, 1);
        std::string fullExpected;
        for (const KbTextProblem& problem : KbRoundTrip::findProblems(result))
            fullExpected += "/dev/full: warning: " + problem.field + ": " + problem.message + "\n";
        EXPECT_EQ(full.err, fullExpected + "orvel-kb: cannot write '/dev/full': No space left on device\n");
    }
}

TEST_F(KbToolTest, UnreadableOrUnwritableFilesExitOne)
{
    const std::string json = write("in.json", document(kEntry));
    const std::string project = write("good.op", KbGenerator::stored(plainWithKeys({ "a" }, { "" })));
    const std::string missing = m_folder.file("missing.op");
    const std::string inMissingFolder = m_folder.file("no/such/folder/out.op");
    const std::string folder = m_folder.path();
    const std::string loop = m_folder.file("loop1");
    // Two links that point at each other; following either one ends with the system's error for
    // too many levels.
    std::filesystem::create_symlink("loop2", loop);
    std::filesystem::create_symlink("loop1", m_folder.file("loop2"));
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    // Both commands fail on a folder, but with different messages: dump reports that it cannot
    // open it, create from it that it cannot read it. A missing merge input is named whichever
    // place it has.
    const std::vector<Row> rows = {
        { "dump of a missing file", { "dump", missing }, "cannot open '" + missing + "': No such file or directory" },
        { "dump of a folder", { "dump", folder }, "cannot open '" + folder + "': Is a directory" },
        { "create from a missing file", { "create", missing, "-o", m_folder.file("x.op") },
            "cannot open '" + missing + "': No such file or directory" },
        { "create from a folder", { "create", folder, "-o", m_folder.file("x.op") },
            "cannot read '" + folder + "': Is a directory" },
        { "create into a missing folder", { "create", json, "-o", inMissingFolder },
            "cannot write '" + inMissingFolder + "': No such file or directory" },
        { "create onto a folder", { "create", json, "-o", folder }, "cannot write '" + folder + "': Is a directory" },
        { "merge with a missing target", { "merge", missing, project, "-o", m_folder.file("x.op") },
            "cannot open '" + missing + "': No such file or directory" },
        { "merge with a missing source", { "merge", project, missing, "-o", m_folder.file("x.op") },
            "cannot open '" + missing + "': No such file or directory" },
        { "merge into a missing folder", { "merge", project, project, "-o", inMissingFolder },
            "cannot write '" + inMissingFolder + "': No such file or directory" },
        { "create onto a loop of links", { "create", json, "-o", loop },
            "cannot write '" + loop + "': Too many levels of symbolic links" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolResult run = tool(row.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "orvel-kb: " + row.message + "\n");
        EXPECT_EQ(run.out, "");
    }
    // None of the outputs named x.op exists, and the loop of links is still there.
    EXPECT_EQ(m_folder.names(), (std::vector<std::string> { "good.op", "in.json", "loop1", "loop2" }));
}

TEST_F(KbToolTest, FailedStandardOutputExitsOne)
{
    const std::string project = write("good.op", KbGenerator::stored(plainWithKeys({ "a" }, { "" })));
    FailingBuffer buffer;
    std::ostream out(&buffer);
    std::ostringstream err;
    std::istringstream in;
    // Calls run directly, since the string streams of the tool helper do not fail. Only the start
    // of the message is compared; the reason after it is left open.
    EXPECT_EQ(KbTool::run({ "dump", project }, out, err, in), 1);
    EXPECT_TRUE(err.str().starts_with("orvel-kb: cannot write to standard output: ")) << err.str();
}

TEST(KbToolUsage, BadUsageExitsTwo)
{
    struct Row {
        std::vector<std::string> args;
        std::string firstLine;
    };
    // The files named here need not exist: wrong usage is found before one is opened, which the
    // status 2 shows, as a missing file would give 1. The formats offered depend on the command;
    // dump reads op as well, export writes only json and csv.
    const std::vector<Row> rows = {
        { { "frob" }, "orvel-kb: unknown command 'frob'" },
        { { "--frob" }, "orvel-kb: unknown option '--frob'" },
        { { "dump" }, "orvel-kb: dump: missing FILE" },
        { { "dump", "a.op", "b.op" }, "orvel-kb: dump: unexpected argument 'b.op'" },
        { { "dump", "--strict", "a.op" }, "orvel-kb: dump: unknown option '--strict'" },
        { { "dump", "-o", "x", "a.op" }, "orvel-kb: dump: unknown option '-o'" },
        { { "create", "in.json" }, "orvel-kb: create: missing -o FILE" },
        { { "create", "in.json", "-o" }, "orvel-kb: create: option '-o' needs a file name" },
        { { "create", "-o", "out.op" }, "orvel-kb: create: missing JSON" },
        { { "create", "in.json", "-o", "a.op", "--output=b.op" }, "orvel-kb: create: the output is given twice" },
        { { "create", "in.json", "-o", "" }, "orvel-kb: create: the output must be a file name or '-'" },
        { { "merge3", "a", "b", "c", "-o", "d", "-L", "1", "-L", "2", "--label=3", "-L", "4" },
            "orvel-kb: merge3: more than three labels" },
        { { "merge3", "a", "b", "c", "-o", "d", "-L" }, "orvel-kb: merge3: option '-L' needs a name" },
        { { "merge", "-L", "x", "a", "b", "-o", "d" }, "orvel-kb: merge: unknown option '-L'" },
        { { "dump", "--format", "xml", "a" }, "orvel-kb: dump: unknown format 'xml'; the formats are op, json, csv" },
        { { "export", "-f", "op", "a.op", "-o", "b" },
            "orvel-kb: export: unknown format 'op'; the formats are json, csv" },
        { { "merge", "-", "-", "-o", "b" }, "orvel-kb: merge: only one of TARGET and SOURCE can be standard input" },
        { { "create", "in.json", "-o", "a.op", "-x" }, "orvel-kb: create: unknown option '-x'" },
        { { "merge", "a.op", "-o", "out.op" }, "orvel-kb: merge: missing SOURCE" },
        { { "merge", "a.op", "b.op", "c.op", "-o", "out.op" }, "orvel-kb: merge: unexpected argument 'c.op'" },
        { { "merge", "a.op", "b.op", "--strict", "-o", "out.op" }, "orvel-kb: merge: unknown option '--strict'" },
        { { "merge", "a.op", "b.op", "--fix", "-o", "out.op" }, "orvel-kb: merge: unknown option '--fix'" },
        { { "check" }, "orvel-kb: check: missing FILE" },
        { { "check", "a.op", "b.op" }, "orvel-kb: check: unexpected argument 'b.op'" },
        { { "check", "a.op", "-o", "x" }, "orvel-kb: check: unknown option '-o'" },
        { { "check", "--fix", "a.op" }, "orvel-kb: check: unknown option '--fix'" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.firstLine);
        const ToolResult run = tool(row.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), row.firstLine);
    }

    // With no arguments the usage goes to the error output with status 2; asked for with --help it
    // goes to standard output with 0.
    const ToolResult none = tool({});
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.err.starts_with("Usage: orvel-kb COMMAND")) << none.err;
}

TEST(KbToolUsage, HelpExitsZero)
{
    struct Row {
        std::vector<std::string> args;
        std::string usage;
    };
    // In the fifth row -o is missing, yet the help is printed: --help counts before the arguments
    // are checked for completeness.
    const std::vector<Row> rows = {
        { { "--help" }, "Usage: orvel-kb COMMAND [ARGUMENTS]\n" },
        { { "-h" }, "Usage: orvel-kb COMMAND [ARGUMENTS]\n" },
        { { "dump", "--help" }, "Usage: orvel-kb dump [--format F] FILE\n" },
        { { "create", "-h" }, "Usage: orvel-kb create [--format F] JSON -o FILE [--strict] [--fix]\n" },
        { { "create", "in.json", "--help" }, "Usage: orvel-kb create [--format F] JSON -o FILE [--strict] [--fix]\n" },
        { { "check", "--help" }, "Usage: orvel-kb check [--format F] FILE\n" },
        { { "merge", "--help" }, "Usage: orvel-kb merge [--format F] TARGET SOURCE -o OUT\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.usage);
        const ToolResult run = tool(row.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.out.starts_with(row.usage)) << run.out;
    }
}

TEST(KbToolUsage, VersionNamesTheToolAndTheBuildsVersion)
{
    for (const char* option : { "--version", "-V" }) {
        SCOPED_TRACE(option);
        const ToolResult run = tool({ option });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "orvel-kb " + std::string(kProgramVersion) + "\n");
    }
    EXPECT_NE(tool({ "--help" }).out.find("-V, --version"), std::string::npos);
}

TEST_F(KbToolTest, ExportAndImportGoThroughTheFormatsBothWays)
{
    CKnowledgeBase kb;
    kb.GetHeader().m_strName = KbGenerator::cp1251(u8"Имя");
    // A comma, a double quote and a carriage return inside the texts are what CSV can carry only
    // in quoted cells, so the round trip also checks the quoting.
    kb.AddEntry({ "|k,1", "|\"", "", KbGenerator::cp1251(u8"Фаско"), "|r\rr" });
    kb.AddEntry({ "|k2", "", "", "", "|r2" });
    const std::string project = m_folder.file("p.op");
    ASSERT_TRUE(kb.Save(project));

    struct Row {
        const char* name;
        std::vector<std::string> exportArgs;
        std::string exported;
        std::vector<std::string> importArgs;
        // CSV holds entries only. After an import from it the header is that of a new project,
        // while JSON brings the header back.
        bool keepsHeader;
    };
    const std::string csvPath = m_folder.file("t.csv");
    const std::string jsonPath = m_folder.file("t.JSON");
    // The name tells no format, so both directions have to be given one; the last two rows write
    // the same file one after the other.
    const std::string oddPath = m_folder.file("t.txt");
    const std::vector<Row> rows = {
        { "CSV by extension", { "export", project, "-o", csvPath }, csvPath, { "import", csvPath, "-o", "back.op" },
            false },
        { "JSON by extension, any letter case", { "export", project, "-o", jsonPath }, jsonPath,
            { "import", jsonPath, "-o", "back.op" }, true },
        { "format named", { "export", "--format", "csv", project, "-o", oddPath }, oddPath,
            { "import", "-f", "csv", oddPath, "-o", "back.op" }, false },
        { "format named with =", { "export", "--format=json", project, "-o", oddPath }, oddPath,
            { "import", "--format=json", oddPath, "-o", "back.op" }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolResult exported = tool(row.exportArgs);
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.out + exported.err, "");
        const std::string bytes = TempFolder::readBytes(row.exported);
        // Tells the two formats apart by the column line that CSV starts with, including its
        // carriage return and line feed.
        EXPECT_EQ(bytes.starts_with("keys,list2,list3,author,replies\r\n"), !row.keepsHeader) << bytes;

        std::vector<std::string> importArgs = row.importArgs;
        // The last argument must be the output, as it is replaced by a path in the test's own
        // folder; the plain name would be taken from the working directory.
        importArgs.back() = m_folder.file("back.op");
        const ToolResult imported = tool(importArgs);
        ASSERT_EQ(imported.status, 0) << imported.err;
        CKnowledgeBase back;
        ASSERT_TRUE(back.Load(importArgs.back()));
        ASSERT_EQ(back.GetCount(), 2);
        EXPECT_EQ(back.GetEntry(0), kb.GetEntry(0));
        EXPECT_EQ(back.GetEntry(1), kb.GetEntry(1));
        CKnowledgeBase defaults;
        defaults.InitDefaults();
        EXPECT_EQ(
            back.GetHeader().m_strName, row.keepsHeader ? kb.GetHeader().m_strName : defaults.GetHeader().m_strName);
    }
}

// The file gets what standard output gets, byte for byte, for a project many times the size of the pieces the
// output is written in, with a text larger than a piece among small ones.
TEST_F(KbToolTest, ExportToAFileWritesWhatStandardOutputGets)
{
    KbGenerator generator(7);
    CKnowledgeBase kb = generator.roundTripSafe(1, 8);
    for (int i = 0; i < 4000; ++i)
        kb.AddEntry({ "|k" + std::to_string(i), "", "", "", "|" + generator.plainText(60) });
    // The long text sits in the middle, with small ones written before and after it.
    kb.GetEntry(1234).m_strReplies = "|" + std::string(200000, 'w');
    const std::string project = m_folder.file("big.op");
    ASSERT_TRUE(kb.Save(project));
    for (const char* format : { "json", "csv" }) {
        SCOPED_TRACE(format);
        const ToolResult toOutput = tool({ "export", "-f", format, project, "-o", "-" });
        ASSERT_EQ(toOutput.status, 0) << toOutput.err;
        // Makes sure the project is large enough for the comparison to mean something.
        ASSERT_GT(toOutput.out.size(), 300000u);
        const std::string path = m_folder.file(std::string("big.") + format);
        // Here the extension of the output chooses the format, where the run above needed -f
        // because "-" has none.
        const ToolResult toFile = tool({ "export", project, "-o", path });
        ASSERT_EQ(toFile.status, 0) << toFile.err;
        // EXPECT_TRUE instead of EXPECT_EQ, so that a failure does not print two texts of hundreds
        // of thousands of bytes.
        EXPECT_TRUE(TempFolder::readBytes(path) == toOutput.out);
    }
    const ToolResult dumped = tool({ "dump", project });
    EXPECT_TRUE(TempFolder::readBytes(m_folder.file("big.json")) == dumped.out);
}

TEST_F(KbToolTest, ImportRefusesWhatIsNoProjectAndWritesNothing)
{
    const std::string target = m_folder.file("out.op");
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string err;
    };
    const std::vector<Row> rows = {
        { "character outside the code page",
            { "import", write("in.csv", "keys,list2,list3,author,replies\n|k,,,,|€\n|k2,,,✓,\n"), "-o", target }, "", 2,
            m_folder.file("in.csv") + ":3: entries[1].author: character U+2713 is not in code page 1251\n" },
        { "CSV from standard input", { "import", "-f", "csv", "-", "-o", target }, "keys\n", 2,
            "<stdin>:1: expected the header line keys,list2,list3,author,replies\n" },
        { "format not told by the name", { "import", write("in.txt", "{}"), "-o", target }, "", 2,
            "orvel-kb: import: cannot tell the format from '" + m_folder.file("in.txt")
                + "'; give --format (json, csv)\nTry 'orvel-kb import --help' for more information.\n" },
        { "unknown format", { "import", "--format", "op", write("in.op", ""), "-o", target }, "", 2,
            "orvel-kb: import: unknown format 'op'; the formats are json, csv\n"
            "Try 'orvel-kb import --help' for more information.\n" },
        { "format twice", { "import", "-f", "csv", "-f", "json", "x", "-o", target }, "", 2,
            "orvel-kb: import: the format is given twice\nTry 'orvel-kb import --help' for more information.\n" },
        { "missing input file", { "import", m_folder.file("none.csv"), "-o", target }, "", 1,
            "orvel-kb: cannot open '" + m_folder.file("none.csv") + "': No such file or directory\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolResult result = tool(row.args, row.input);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.err, row.err);
        // The rows share the target, and since none may create it, no clearing is needed between
        // them.
        EXPECT_FALSE(exists(target));
    }
}

TEST_F(KbToolTest, ExportRefusesAProjectItCannotReadAndKeepsTheOldFile)
{
    const std::string out = write("out.csv", "old");
    const ToolResult missing = tool({ "export", m_folder.file("none.op"), "-o", out });
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(TempFolder::readBytes(out), "old");
    // The format is named because a path ending in a slash has no extension to tell it; status 1
    // then comes from the folder itself.
    const ToolResult folderTarget = tool({ "export", write("p.op", ""), "-o", m_folder.path() + "/", "-f", "csv" });
    EXPECT_EQ(folderTarget.status, 1);
    EXPECT_NE(folderTarget.err.find("Is a directory"), std::string::npos) << folderTarget.err;
}

// Every command that reads a project reads it in the format of its extension, or for standard input and other
// names in the format --format names: the same content gives the same result whatever the format.
TEST_F(KbToolTest, EveryCommandReadsEveryFormat)
{
    // A new project's header, which CSV gives too; texts that every format carries; a repeated key list for check.
    CKnowledgeBase kb;
    kb.InitDefaults();
    // A new project comes with one entry already. Without its removal the entries below would
    // start at index 1 and the notice expected for entries[2] would be wrong.
    kb.RemoveEntry(0);
    kb.AddEntry({ KbGenerator::cp1251(u8"|привет|hi"), KbGenerator::cp1251(u8"|я"), "", KbGenerator::cp1251(u8"Фаско"),
        "|r,\"1\"" });
    kb.AddEntry({ "|k2", "", "|3", "", "|r2" });
    kb.AddEntry({ KbGenerator::cp1251(u8"|привет|hi"), "", "", "", "|again" });
    const std::string project = m_folder.file("p.op");
    ASSERT_TRUE(kb.Save(project));
    const std::string projectBytes = TempFolder::readBytes(project);
    const ToolResult json = tool({ "dump", project });
    const ToolResult csv = tool({ "export", project, "-f", "csv", "-o", "-" });
    ASSERT_EQ(json.status + csv.status, 0);

    struct Input {
        const char* name;
        std::string format; // the format the bytes are in
        std::string path; // "-" for standard input
        std::vector<std::string> option; // --format, where the name does not tell
    };
    const std::vector<Input> inputs = {
        { "project file", "op", project, {} },
        { "JSON", "json", write("p.json", json.out), {} },
        { "CSV, extension in capitals", "csv", write("p.CSV", csv.out), {} },
        { "JSON of another extension", "json", write("p.txt", json.out), { "--format", "json" } },
        { "project file on standard input", "op", "-", {} },
        { "JSON on standard input", "json", "-", { "--format=json" } },
        { "CSV on standard input", "csv", "-", { "-f", "csv" } },
    };
    auto bytesOf = [&](const std::string& format) {
        return format == "op" ? projectBytes : format == "json" ? json.out : csv.out;
    };

    struct Command {
        std::vector<std::string> args; // "IN" stands for the input
        std::string out; // "NAME" stands for the input's name
        std::string err;
        int status;
        bool exchangeOnly = false; // import: JSON and CSV only
    };
    const std::string notice = "NAME: entries[2].keys: notice: repeats the key list of entries[0], which the bot "
                               "and the merge reach first\n";
    // With -o - standard output carries the project itself, so the message that merge otherwise
    // prints there goes to the error output.
    const std::string none = "appended 0 entries, 0 author texts lost a leading blank\n";
    // The same content on all sides makes the expected results simple: diff finds nothing, merge
    // appends nothing and merge3 has nothing to change, so the merges write the project's own
    // bytes.
    const std::vector<Command> commands = {
        { { "dump", "IN" }, json.out, "", 0 },
        { { "diff", "IN", project }, "", "", 0 },
        { { "diff", project, "IN" }, "", "", 0 },
        { { "check", "IN" }, notice, "", 0 },
        { { "merge", "IN", project, "-o", "-" }, projectBytes, none, 0 },
        { { "merge", project, "IN", "-o", "-" }, projectBytes, none, 0 },
        { { "merge3", "IN", project, project, "-o", "-" }, projectBytes, "", 0 },
        { { "merge3", project, project, "IN", "-o", "-" }, projectBytes, "", 0 },
        { { "create", "IN", "-o", "-" }, projectBytes, "", 0 },
        { { "import", "IN", "-o", "-" }, projectBytes, "", 0, true },
    };
    // Seven inputs and ten commands, less import for the two inputs in the project format, give 68
    // runs.
    for (const Input& input : inputs) {
        for (const Command& command : commands) {
            if (command.exchangeOnly && input.format == "op")
                continue;
            std::vector<std::string> args;
            for (const std::string& arg : command.args)
                args.push_back(arg == "IN" ? input.path : arg);
            // Options go right after the command's name. Even with --format json the other
            // operand, p.op, is read by its extension, so the option counts only where a name
            // tells nothing.
            args.insert(args.begin() + 1, input.option.begin(), input.option.end());
            std::string call;
            for (const std::string& arg : args)
                call += " " + arg;
            SCOPED_TRACE(std::string(input.name) + ":" + call);
            // create reads JSON where nothing tells the format.
            if (args[0] == "create" && input.path == "-" && input.option.empty())
                args.insert(args.begin() + 1, { "-f", "op" });
            const ToolResult run = tool(args, input.path == "-" ? bytesOf(input.format) : "");
            EXPECT_EQ(run.status, command.status) << run.err;
            std::string out = command.out;
            // An expected text holds NAME at most once, so a single replacement is enough.
            if (const std::size_t at = out.find("NAME"); at != std::string::npos)
                out.replace(at, 4, input.path == "-" ? "<stdin>" : input.path);
            EXPECT_EQ(run.out, out);
            EXPECT_EQ(run.err, command.err);
        }
    }

    // A JSON or CSV file that does not parse is an error naming the file, never an empty project.
    const std::string broken = write("broken.json", "{\"header\": ");
    const std::string table = write("broken.csv", "keys,list2\n");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> { { "dump", broken },
             { "diff", broken, project }, { "merge", project, table, "-o", "-" },
             { "merge3", project, project, table, "-o", m_folder.file("out.op") }, { "check", table } }) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const ToolResult run = tool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // The broken JSON is the first or the last operand where it is used at all, which tells
        // the name to expect. JSON errors give line and column, so ":1:" goes on with a column;
        // CSV errors give only the line.
        EXPECT_TRUE(run.err.starts_with(args.back() == broken || args[1] == broken ? broken + ":1:" : table + ":1: "))
            << run.err;
    }
    EXPECT_FALSE(exists(m_folder.file("out.op")));
}

// import takes --strict and --fix as create does; a spreadsheet's cell of one reply per line is what --fix makes
// items of.
TEST_F(KbToolTest, ImportWarnsRefusesOrFixesAsCreateDoes)
{
    // The reply cell is in quotes because it has a line break inside; the two lines are one cell
    // and one entry.
    const std::string csv = write("cells.csv", "keys,list2,list3,author,replies\r\n|k,,,a|b,\"|один\r\nдва\"\r\n");
    const std::string output = m_folder.file("out.op");
    // Begins after the first file name, so the path is put in front where it is compared. The
    // carriage return gives no warning, only the line feed does.
    const std::string warnings = ": warning: entries[0].author: holds \"|\", which would be dropped when read back\n"
        + csv
        + ": warning: entries[0].replies: holds the control byte 0x0A, which would change the structure when read "
          "back\n";

    const ToolResult lenient = tool({ "import", csv, "-o", output });
    EXPECT_EQ(lenient.status, 0);
    EXPECT_EQ(lenient.err, csv + warnings);
    EXPECT_TRUE(exists(output));
    // Needed for the next run, which has to show that it creates no file.
    std::filesystem::remove(output);

    const ToolResult strict = tool({ "import", "--strict", csv, "-o", output });
    EXPECT_EQ(strict.status, 2);
    EXPECT_FALSE(exists(output));

    const ToolResult fixed = tool({ "import", csv, "--fix", "-o", output });
    EXPECT_EQ(fixed.status, 0);
    EXPECT_EQ(fixed.err, csv + ": fixed 2 texts that would not have come back unchanged\n");
    CKnowledgeBase back;
    ASSERT_TRUE(back.Load(output));
    ASSERT_EQ(back.GetCount(), 1);
    // The line break turns into "|", so one cell becomes two replies, and the author "a|b" loses
    // its "|": two texts, as counted above.
    EXPECT_EQ(back.GetEntry(0), (KbEntry { "|k", "", "", "ab", KbGenerator::cp1251(u8"|один|два") }));

    // A spreadsheet set up for Russian: ";" and code page 1251, which the warning tells.
    const std::string russian
        = write("russian.csv", "keys;list2;list3;author;replies\r\n" + KbGenerator::cp1251(u8"|ключ;;;Фаско;|да\r\n"));
    // No option names the code page or the separator: the tool finds both from the content, and
    // the status stays 0 despite the warning.
    const ToolResult codePage = tool({ "import", russian, "-o", output });
    EXPECT_EQ(codePage.status, 0);
    EXPECT_EQ(codePage.err, russian + ": warning: not UTF-8: read as code page 1251\n");
    ASSERT_TRUE(back.Load(output));
    EXPECT_EQ(back.GetEntry(0).m_strAuthor, KbGenerator::cp1251(u8"Фаско"));
}

// A mapped input cut short by another program: the tool ends with a file error, not killed by the signal, and the
// guard is gone with the mapping.
TEST_F(KbToolTest, AMappedInputCutShortEndsWithAFileError)
{
    const std::string path = write("cut.json", std::string(std::size_t { 2 } << 20, ' '));
    // Done in a child, because the signal ends the whole process. The child's statuses 10 and 11
    // mark a failed preparation and a read that went through; neither may be what the parent sees.
    const int status = ForkedChild::run([&] {
        // Not a sanitizer's handler, which would end the child with a status of its own.
        ::signal(SIGBUS, SIG_DFL);
        std::optional<KbMappedFile> mapped = KbMappedFile::open(path, 1);
        // The file is shortened after it was mapped, so its pages are still in the address range
        // but have no content behind them.
        if (!mapped || mapped->view().size() != (std::size_t { 2 } << 20) || ::truncate(path.c_str(), 0) != 0)
            return 10;
        // Reading a page beyond the end of the file raises SIGBUS. volatile keeps the compiler
        // from dropping a read whose value is not used.
        volatile char last = mapped->view().back();
        static_cast<void>(last);
        return 11;
    });
    EXPECT_EQ(status, KbTool::kExitFileError);

    // The handler that was there before comes back once the last mapping is closed.
    TempFolder::writeBytes(path, std::string(std::size_t { 2 } << 20, ' '));
    struct sigaction before { };
    struct sigaction plain { };
    plain.sa_handler = SIG_DFL;
    // Starts from the default handling, whatever the test runner had installed, and keeps the
    // earlier state in before for the end of the test.
    ASSERT_EQ(::sigaction(SIGBUS, &plain, &before), 0);
    {
        std::optional<KbMappedFile> first = KbMappedFile::open(path, 1);
        std::optional<KbMappedFile> second = KbMappedFile::open(path, 1);
        ASSERT_TRUE(first && second);
        // Closing the first of two mappings must leave the handler in place, because the second
        // still needs it. The second is closed at the end of the block.
        first.reset();
        struct sigaction during { };
        ::sigaction(SIGBUS, nullptr, &during);
        EXPECT_NE(during.sa_handler, SIG_DFL);
    }
    struct sigaction after { };
    ::sigaction(SIGBUS, &before, &after);
    // after was filled by the call that put the earlier handler back, so it shows the state left
    // by the last mapping.
    EXPECT_EQ(after.sa_handler, SIG_DFL);
}
