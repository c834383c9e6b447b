/*
 * Checks the project file, JSON and CSV formats through their shared KbFormat interface. Several
 * tests walk KbFormats::all() and send a knowledge base through writeWith and readWith, which use
 * memory streams, so a format added to that list is exercised by the same loops and needs a golden
 * file under its own extension. The remaining tests cover agreement with the knowledge base's own
 * Save and Load, and the messages for texts that a project file cannot store.
 */
#include "KbFormats.h"
#include "KbFormat.h"
#include "KbFormatError.h"
#include "KbGenerator.h"
#include "KnowledgeBase.h"
#include "ProjectFileFormat.h"
#include "TempFolder.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::string writeWith(const KbFormat& format, const CKnowledgeBase& kb)
{
    std::ostringstream out;
    format.write(kb, out);
    return out.str();
}

// The stream takes the string by its length, so zero bytes inside the data reach the format
// instead of ending it early.
CKnowledgeBase readWith(const KbFormat& format, const std::string& bytes)
{
    std::istringstream in(bytes);
    return format.read(in);
}

} // namespace

TEST(KbFormats, ListTheProjectFileFirstAndFindFormatsByNameAndExtension)
{
    std::vector<std::string> names;
    for (const KbFormat* format : KbFormats::all())
        names.push_back(std::string(format->name()) + " " + std::string(format->filter()));
    // Comparing the whole list pins the order as well as the names and filters; the checks below
    // rely on the project file being at index 0.
    EXPECT_EQ(names,
        (std::vector<std::string> {
            "op orvel Project Files (*.op)", "json JSON files (*.json)", "csv CSV files (*.csv)" }));
    ASSERT_EQ(KbFormats::exchange().size(), 2u);
    EXPECT_EQ(KbFormats::exchange()[0]->name(), "json");
    EXPECT_EQ(&KbFormats::projectFile(), KbFormats::all()[0]);

    struct Row {
        const char* path;
        const char* format;
    };
    // The extension counts in any letter case and only from the last path component:
    // "/x.d/Table.CSV" gives csv, while the dot in "/folder.csv/name" belongs to a folder. A name
    // that is nothing but ".csv" has no extension.
    const std::vector<Row> rows = {
        { "a.csv", "csv" },
        { "/x.d/Table.CSV", "csv" },
        { "base.json", "json" },
        { "p.op", "op" },
        { "csv", nullptr },
        { "/folder.csv/name", nullptr },
        { ".csv", nullptr },
        { "a.txt", nullptr },
    };
    for (const Row& row : rows) {
        const KbFormat* found = KbFormats::byFileName(row.path);
        // Both sides turn null into "none", since a std::string must not be built from a null
        // pointer.
        EXPECT_EQ(found ? std::string(found->name()) : "none", row.format ? row.format : "none") << row.path;
    }
    EXPECT_EQ(KbFormats::byName("json"), KbFormats::exchange()[0]);
    // Lookup by name is exact about letter case, unlike the lookup by extension above.
    EXPECT_EQ(KbFormats::byName("JSON"), nullptr);
}

TEST(KbFormats, EveryFormatGivesBackTheEntriesItWrote)
{
    KbGenerator generator(7);
    const CKnowledgeBase kb = generator.roundTripSafe(30, 10);
    for (const KbFormat* format : KbFormats::all()) {
        SCOPED_TRACE(std::string(format->name()));
        const std::string bytes = writeWith(*format, kb);
        // A format must know its own data from the first 64 bytes at most, even where that cuts a
        // text in the middle.
        EXPECT_TRUE(format->recognises(bytes.substr(0, 64)));
        const CKnowledgeBase back = readWith(*format, bytes);
        ASSERT_EQ(back.GetCount(), kb.GetCount());
        for (int i = 0; i < kb.GetCount(); ++i)
            ASSERT_EQ(back.GetEntry(i), kb.GetEntry(i)) << "entry " << i;
        // CSV holds no header; the others carry it.
        if (format->name() != "csv") {
            EXPECT_TRUE(KbGenerator::sameContent(back, kb));
        }
    }
}

TEST(KbFormats, GoldenFilesHoldOneProjectAndAreWrittenByteForByte)
{
    // tests/data holds one small project with every kind of text the file keeps (Cyrillic and the code page's
    // other letters and signs, 0x98, quotes, commas, a backslash, a tab, a carriage return, empty items, an empty
    // key list first and an empty reply list last) as a project file, as JSON and as CSV.
    const std::string folder = kTestDataDir;
    // The project file's reading is the reference for the other formats. For the project file
    // itself the entry comparison below therefore proves little; its real check is the byte
    // comparison at the end of the loop.
    const CKnowledgeBase project = readWith(KbFormats::projectFile(), TempFolder::readBytes(folder + "/every-text.op"));
    ASSERT_EQ(project.GetCount(), 6);
    CKnowledgeBase fresh;
    fresh.InitDefaults();
    for (const KbFormat* format : KbFormats::all()) {
        const std::string path = folder + "/every-text." + std::string(format->extension());
        const std::string golden = TempFolder::readBytes(path);
        ASSERT_FALSE(golden.empty()) << path;
        const CKnowledgeBase read = readWith(*format, golden);
        ASSERT_EQ(read.GetCount(), project.GetCount()) << path;
        for (int i = 0; i < project.GetCount(); ++i)
            EXPECT_EQ(read.GetEntry(i), project.GetEntry(i)) << path << ", entry " << i;
        // CSV leaves the header out: what it reads has a new project's header.
        const bool keepsHeader = format->name() != "csv";
        EXPECT_EQ(read.GetHeader(), keepsHeader ? project.GetHeader() : fresh.GetHeader()) << path;
        // A change in key order, quoting or line ends shows up here, so a deliberate change to a
        // writer needs new golden files.
        EXPECT_EQ(writeWith(*format, project), golden) << path;
    }
}

TEST(KbFormats, NoFormatWritesAKnowledgeBaseWithoutEntries)
{
    const CKnowledgeBase empty;
    for (const KbFormat* format : KbFormats::all()) {
        SCOPED_TRACE(std::string(format->name()));
        EXPECT_THROW(writeWith(*format, empty), KbFormatError);
    }
}

TEST(KbFormats, TheProjectFileFormatHoldsTheBytesThatSaveWrites)
{
    TempFolder folder;
    KbGenerator generator(3);
    CKnowledgeBase kb = generator.roundTripSafe(10, 8);
    const std::string path = folder.file("p.op");
    ASSERT_TRUE(kb.Save(path));
    EXPECT_EQ(writeWith(KbFormats::projectFile(), kb), TempFolder::readBytes(path));
    CKnowledgeBase loaded;
    ASSERT_TRUE(loaded.Load(path));
    // The comparison is with what Load gives, not with the generated kb: the point is that the
    // stream and the file path read the same bytes alike.
    EXPECT_TRUE(KbGenerator::sameContent(readWith(KbFormats::projectFile(), TempFolder::readBytes(path)), loaded));
    // Any bytes read as a knowledge base, as Load reads them.
    EXPECT_EQ(ProjectFileFormat::fromBytes("").GetCount(), 1);
}

TEST(KbFormats, TextsWithTheProjectFilesStructureBytesAreNamed)
{
    struct Row {
        const char* name;
        CKnowledgeBase kb;
        std::string message;
    };
    // Builds two valid entries and overwrites one text, so a row has a single possible fault. A
    // negative entry selects the header: (-1, 0) sets header.name, (1, 4) sets entries[1].replies.
    auto kbWith = [](int entry, int field, const std::string& text) {
        CKnowledgeBase kb;
        kb.AddEntry({ "|a", "", "", "", "|r" });
        kb.AddEntry({ "|b", "", "", "", "|r" });
        if (entry < 0)
            kb.GetHeader().GetField(field) = text;
        else
            kb.GetEntry(entry).GetField(field) = text;
        return kb;
    };
    std::vector<Row> rows;
    // The length 6 is given because the text ends in a zero byte, which a plain literal would
    // drop: '|', 'a', carriage return, tab, 0x98 and zero.
    rows.push_back(
        { "storable: carriage return, tab, 0x98, a zero byte", kbWith(1, 4, std::string("|a\r\t\x98\0", 6)), "" });
    rows.push_back({ "line break in a reply", kbWith(1, 4, "|a\nb"),
        "entries[1].replies: holds the control byte 0x0A (a line break), which a project file takes for structure" });
    rows.push_back({ "author marker in a key list", kbWith(0, 0, "|\x04"),
        "entries[0].keys: holds the control byte 0x04, which a project file takes for structure" });
    rows.push_back({ "header marker in the name", kbWith(-1, 0, "\x0B"),
        "header.name: holds the control byte 0x0B, which a project file takes for structure" });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Stays empty when nothing is thrown, which is what the storable row expects.
        std::string message;
        try {
            ProjectFileFormat::requireStorable(row.kb);
        } catch (const KbFormatError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, row.message);
    }
}
