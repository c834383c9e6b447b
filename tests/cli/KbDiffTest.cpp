/*
 * Checks how two knowledge bases are compared, first as plain data and then as command output. The
 * first tests build an old and a new base in memory, pass both to KbDiff::compare and compare the
 * whole returned vector, so the order of the differences counts as well as their content. The last
 * test saves two bases to a temporary folder and runs the diff command in process through
 * KbTool::run, checking the printed text, the error text and the exit status: 0 for no difference,
 * 1 for differences, 2 for trouble.
 */
#include "KbDiff.h"
#include "KbGenerator.h"
#include "KbTool.h"
#include "KnowledgeBase.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Kind = KbDifference::Kind;

// A knowledge base of header name "n" and entries given as key list and reply list.
CKnowledgeBase kbOf(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& name = "n")
{
    // Header fields other than the name stay as the constructor leaves them, so two bases built
    // here differ in the header just where their names do, until a test sets more.
    CKnowledgeBase kb;
    kb.GetHeader().m_strName = name;
    // The five strings of an entry are in field order: keys, the second and third list, author,
    // replies. Differences name a field by its index in this order, which is why a changed reply
    // list shows up as field 4 in the tables below.
    for (const auto& [keys, replies] : entries)
        kb.AddEntry({ keys, "", "", "", replies });
    return kb;
}

struct ToolResult {
    int status;
    std::string out;
    std::string err;
};

// Calls the command line entry point in process with string streams in place of the standard ones,
// so a test sees both outputs separately. The input stream is empty: a command that read standard
// input would find its end at once.
ToolResult tool(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    const int status = KbTool::run(args, out, err, in);
    return { status, out.str(), err.str() };
}

} // namespace

TEST(KbDiff, MatchesEntriesByKeyListAndOrderAndReportsWhatChanged)
{
    struct Row {
        const char* name;
        CKnowledgeBase oldKb;
        CKnowledgeBase newKb;
        // A difference holds the kind, the old index, the new index, whether the entry moved, and
        // the numbers of the changed fields. An index is -1 on the side where the entry does not
        // exist, and both are -1 for the header.
        std::vector<KbDifference> expected;
    };
    // Removed entries come before the others, which follow the order of the new base. An entry
    // counts as moved when it leaves the common order, not when its index shifts: from a, b, c to
    // b, c, a just "|a" has moved, 0 to 2, though all three indexes differ. With equal key lists
    // the replies do not steer the pairing: old "|k" number 0 pairs with the one left and shows a
    // changed reply, even though number 1 has the same reply.
    const std::vector<Row> rows = {
        { "the same", kbOf({ { "|a", "|1" }, { "|b", "|2" } }), kbOf({ { "|a", "|1" }, { "|b", "|2" } }), {} },
        { "header text", kbOf({ { "|a", "|1" } }, "old"), kbOf({ { "|a", "|1" } }, "new"),
            { { Kind::Header, -1, -1, false, { 0 } } } },
        { "a reply list", kbOf({ { "|a", "|1" }, { "|b", "|2" } }), kbOf({ { "|a", "|1" }, { "|b", "|3" } }),
            { { Kind::Changed, 1, 1, false, { 4 } } } },
        { "removed in the middle: the rest did not move", kbOf({ { "|a", "" }, { "|b", "" }, { "|c", "" } }),
            kbOf({ { "|a", "" }, { "|c", "" } }), { { Kind::Removed, 1, -1, false, {} } } },
        { "added in front: the rest did not move", kbOf({ { "|a", "" }, { "|b", "" } }),
            kbOf({ { "|new", "" }, { "|a", "" }, { "|b", "" } }), { { Kind::Added, -1, 0, false, {} } } },
        { "the last moved to the front", kbOf({ { "|a", "" }, { "|b", "" }, { "|c", "" } }),
            kbOf({ { "|c", "" }, { "|a", "" }, { "|b", "" } }), { { Kind::Changed, 2, 0, true, {} } } },
        { "moved and changed", kbOf({ { "|a", "" }, { "|b", "" }, { "|c", "" } }),
            kbOf({ { "|b", "" }, { "|c", "" }, { "|a", "|x" } }), { { Kind::Changed, 0, 2, true, { 4 } } } },
        { "equal key lists pair in order", kbOf({ { "|k", "|1" }, { "|k", "|2" } }), kbOf({ { "|k", "|2" } }),
            { { Kind::Removed, 1, -1, false, {} }, { Kind::Changed, 0, 0, false, { 4 } } } },
        { "a changed key list is a removed and an added entry", kbOf({ { "|a", "|1" } }), kbOf({ { "|A", "|1" } }),
            { { Kind::Removed, 0, -1, false, {} }, { Kind::Added, -1, 0, false, {} } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KbDiff::compare(row.oldKb, row.newKb), row.expected);
    }
}

TEST(KbDiff, RepeatedKeyListsPairByTheirNeighbourhood)
{
    // Key lists only; every reply is the entry's own number, so a wrong pairing shows as a changed reply.
    struct Row {
        const char* name;
        std::vector<std::string> oldKeys;
        // Has as many items as kept below, since the loop reads both with the same index.
        std::vector<std::string> newKeys;
        // The old entries that the new version keeps, in its order.
        std::vector<int> kept;
        std::vector<KbDifference> expected;
    };
    // In the first row, pairing equal key lists by count alone would match old "|y" number 1 with
    // the new "|y" at 2 and report number 3 as removed. The replies "|1" and "|3" would then
    // differ. The expected result is the single removal of number 1, with 2, 3 and 4 paired to the
    // new 1, 2 and 3.
    const std::vector<Row> rows = {
        { "an early removal does not shift the later pairs", { "|x", "|y", "|x", "|y", "|x" }, { "|x", "|x", "|y", "|x" },
            { 0, 2, 3, 4 }, { { Kind::Removed, 1, -1, false, {} } } },
        { "a removal between two unique key lists", { "|x", "|u", "|x", "|y", "|x", "|v", "|x" },
            { "|x", "|u", "|y", "|x", "|v", "|x" }, { 0, 1, 3, 4, 5, 6 }, { { Kind::Removed, 2, -1, false, {} } } },
        { "an addition among repeated key lists", { "|x", "|y", "|x", "|y" }, { "|x", "|y", "|y", "|x", "|y" },
            { 0, 1, -1, 2, 3 }, { { Kind::Added, -1, 2, false, {} } } },
        { "a repeated key list moved past a unique one", { "|x", "|u", "|y" }, { "|u", "|y", "|x" }, { 1, 2, 0 },
            { { Kind::Changed, 0, 2, true, {} } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CKnowledgeBase oldKb;
        for (std::size_t i = 0; i < row.oldKeys.size(); ++i)
            oldKb.AddEntry({ row.oldKeys[i], "", "", "", "|" + std::to_string(i) });
        CKnowledgeBase newKb;
        for (std::size_t j = 0; j < row.newKeys.size(); ++j) {
            // A value of -1 marks an entry that the new version adds. It gets the reply "|new",
            // which equals no old reply, so pairing it with an old entry by mistake would show as
            // a change of field 4.
            const int from = row.kept[j];
            newKb.AddEntry({ row.newKeys[j], "", "", "", from >= 0 ? "|" + std::to_string(from) : "|new" });
        }
        EXPECT_EQ(KbDiff::compare(oldKb, newKb), row.expected);
    }
}

TEST(KbDiff, EveryFieldThatDiffersIsNamed)
{
    CKnowledgeBase oldKb;
    // The second list and the author differ, indexes 1 and 3. The third list and the replies are
    // filled but equal, so a field that is merely non-empty must not be listed.
    oldKb.AddEntry({ "|k", "|2", "|3", "a", "|r" });
    CKnowledgeBase newKb;
    newKb.AddEntry({ "|k", "|2x", "|3", "b", "|r" });
    EXPECT_EQ(KbDiff::compare(oldKb, newKb), (std::vector<KbDifference> { { Kind::Changed, 0, 0, false, { 1, 3 } } }));
}

TEST(KbDiff, ThePrintedDifferencesAndTheExitStatus)
{
    TempFolder folder;
    // The order goes from a, gone, b, c to c, a, b, new. Taking out "|gone" shifts nothing that
    // counts, "|a" and "|b" keep their order and "|c" alone moves, from 3 to 0. "|a" goes from
    // index 0 to 1 and is still not printed.
    CKnowledgeBase oldKb = kbOf({ { "|a", "|1" }, { "|gone", "|x" }, { "|b", "|2" }, { "|c", "|3" } }, "Old");
    // Texts are held in the Windows-1251 code page in memory, while the printed report below is
    // expected in UTF-8.
    oldKb.GetEntry(1).m_strAuthor = KbGenerator::cp1251(u8"Фаско");
    CKnowledgeBase newKb = kbOf({ { "|c", "|3" }, { "|a", "|1" }, { "|b", "|2\t\"" }, { "|new", "|y" } }, "Old");
    newKb.GetHeader().m_strAuthorMail = "m@x";
    const std::string oldPath = folder.file("old.op");
    const std::string newPath = folder.file("new.op");
    ASSERT_TRUE(oldKb.Save(oldPath));
    ASSERT_TRUE(newKb.Save(newPath));

    const ToolResult differ = tool({ "diff", oldPath, newPath });
    EXPECT_EQ(differ.status, 1) << differ.err;
    // A removed or added entry prints its keys and then its non-empty fields, so the empty lists
    // of "|gone" give no line. A changed field prints its old and new value, with the tab and the
    // quote written as escapes so that a value stays on one line.
    EXPECT_EQ(differ.out,
        "header.authorMail changed\n"
        "  - \"\"\n"
        "  + \"m@x\"\n"
        "entry 1 removed: keys \"|gone\"\n"
        "  - author \"Фаско\"\n"
        "  - replies \"|x\"\n"
        "entry 3 -> 0 moved: keys \"|c\"\n"
        "entry 2 changed: keys \"|b\"\n"
        "  replies\n"
        "  - \"|2\"\n"
        "  + \"|2\\t\\\"\"\n"
        "entry 3 added: keys \"|new\"\n"
        "  + replies \"|y\"\n");
    EXPECT_EQ(differ.err, "");

    const ToolResult same = tool({ "diff", oldPath, oldPath });
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");

    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    // Trouble has its own status, 2, so that a script can tell it from 1, which means that the
    // files were compared and differ. Standard output stays empty in these cases.
    const std::vector<Row> trouble = {
        { "missing file", { "diff", oldPath, folder.file("none.op") },
            "orvel-kb: cannot open '" + folder.file("none.op") + "': No such file or directory\n" },
        { "one operand", { "diff", oldPath },
            "orvel-kb: diff: missing NEW\nTry 'orvel-kb diff --help' for more information.\n" },
        { "an output", { "diff", oldPath, newPath, "-o", "x" },
            "orvel-kb: diff: unknown option '-o'\nTry 'orvel-kb diff --help' for more information.\n" },
    };
    for (const Row& row : trouble) {
        SCOPED_TRACE(row.name);
        const ToolResult result = tool(row.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, row.err);
    }
}
