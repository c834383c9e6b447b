/*
 * Checks the three-way merge of projects at two levels: by calling KbThreeWayMerge::merge on
 * knowledge bases built in memory, and by running the tool's merge3 command on files in a
 * temporary folder. The helpers turn short lists of entries into knowledge bases and back, so that
 * a table row can state base, ours, theirs and the wanted result side by side. Two further tests
 * generate their edits and work out the expected result alongside the inputs. In the merge3 test
 * the order of the runs matters, because one run overwrites an input of the next.
 */
#include "KbGenerator.h"
#include "KbThreeWayMerge.h"
#include "KbTool.h"
#include "KnowledgeBase.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An entry of key list, reply list and author; the other lists empty.
KbEntry entry(const std::string& keys, const std::string& replies = "", const std::string& author = "")
{
    // KbEntry takes its texts in the order keys, list2, list3, author, replies, so the author goes
    // in before the replies although the parameters come the other way round.
    return { keys, "", "", author, replies };
}

// Name and mail default to the same texts in every knowledge base, so a merge of entry lists meets
// no header change and each conflict reported comes from an entry.
CKnowledgeBase kbOf(const std::vector<KbEntry>& entries, const std::string& name = "n", const std::string& mail = "m")
{
    CKnowledgeBase kb;
    kb.GetHeader().m_strName = name;
    kb.GetHeader().m_strAuthorMail = mail;
    for (const KbEntry& e : entries)
        kb.AddEntry(e);
    return kb;
}

std::vector<KbEntry> entriesOf(const CKnowledgeBase& kb)
{
    std::vector<KbEntry> out;
    for (int i = 0; i < kb.GetCount(); ++i)
        out.push_back(kb.GetEntry(i));
    return out;
}

// Shows keys, replies and author only. A difference in list2 or list3 does not appear here, which
// is why the entries themselves are compared as well.
std::string describe(const std::vector<KbEntry>& entries)
{
    std::string out;
    for (const KbEntry& e : entries)
        out += "[" + e.m_strKeys + " " + e.m_strReplies + " " + e.m_strAuthor + "]";
    return out;
}

struct ToolResult {
    int status;
    std::string out;
    std::string err;
};

ToolResult tool(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    const int status = KbTool::run(args, out, err, in);
    return { status, out.str(), err.str() };
}

const KbEntry a = entry("|a", "|1");
const KbEntry b = entry("|b", "|2");
const KbEntry c = entry("|c", "|3");

} // namespace

TEST(KbThreeWayMerge, MergesEntryByEntryAndTextByText)
{
    struct Row {
        const char* name;
        std::vector<KbEntry> base;
        std::vector<KbEntry> ours;
        std::vector<KbEntry> theirs;
        std::vector<KbEntry> merged;
        // The conflicts as entry keys and field, in order.
        std::vector<std::pair<std::string, int>> conflicts;
    };
    // Fields count from 0 in the order keys, list2, list3, author, replies, so { "|a", 4 } is a
    // conflict in a's replies: base "|1", ours "|o", theirs "|t", and the merge keeps "|o". One
    // entry can give several conflicts: where ours removed b and theirs changed its author and
    // replies, both 3 and 4 are reported. An entry that theirs removed but ours changed goes back
    // after its base neighbour, so theirs' order c, a becomes c, a, b.
    const std::vector<Row> rows = {
        { "different entries changed", { a, b, c }, { entry("|a", "|1x"), b, c }, { a, b, entry("|c", "|3", "T") },
            { entry("|a", "|1x"), b, entry("|c", "|3", "T") }, {} },
        { "different texts of one entry changed", { a }, { entry("|a", "|1x") }, { entry("|a", "|1", "T") },
            { entry("|a", "|1x", "T") }, {} },
        { "the same change on both sides", { a, b }, { a, entry("|b", "|2x") }, { a, entry("|b", "|2x") },
            { a, entry("|b", "|2x") }, {} },
        { "both append: ours first, then theirs", { a }, { a, entry("|o1"), entry("|o2") }, { a, entry("|t1") },
            { a, entry("|o1"), entry("|o2"), entry("|t1") }, {} },
        { "additions stay after the entry before them", { a, b, c }, { a, entry("|o"), b, c },
            { entry("|t0"), a, b, c, entry("|t") }, { entry("|t0"), a, entry("|o"), b, c, entry("|t") }, {} },
        { "the same addition on both sides is kept once", { a }, { a, entry("|n", "|r") }, { a, entry("|n", "|r") },
            { a, entry("|n", "|r") }, {} },
        { "additions of one key list that differ are both kept", { a }, { a, entry("|n", "|o") },
            { a, entry("|n", "|t") }, { a, entry("|n", "|o"), entry("|n", "|t") }, {} },
        { "removed on one side, unchanged on the other", { a, b, c }, { a, c }, { a, b, entry("|c", "|3x") },
            { a, entry("|c", "|3x") }, {} },
        { "removed on both sides", { a, b }, { a }, { a }, { a }, {} },
        { "one text changed differently: ours kept", { a, b }, { entry("|a", "|o"), b }, { entry("|a", "|t"), b },
            { entry("|a", "|o"), b }, { { "|a", 4 } } },
        { "changed by ours, removed by theirs: ours kept", { a, b }, { a, entry("|b", "|2", "O") }, { a },
            { a, entry("|b", "|2", "O") }, { { "|b", 3 } } },
        { "removed by ours, changed by theirs: removed", { a, b }, { a }, { a, entry("|b", "|2x", "T") }, { a },
            { { "|b", 3 }, { "|b", 4 } } },
        { "only theirs moved: theirs' order with ours' change", { a, b, c }, { a, entry("|b", "|2x"), c }, { c, a, b },
            { c, a, entry("|b", "|2x") }, {} },
        { "both moved: ours' order", { a, b, c }, { b, a, c }, { a, c, b }, { b, a, c }, {} },
        { "an entry theirs removed keeps its place in theirs' order", { a, b, c }, { a, entry("|b", "|o"), c },
            { c, a }, { c, a, entry("|b", "|o") }, { { "|b", 4 } } },
        { "equal key lists pair in order", { entry("|k", "|1"), entry("|k", "|2") },
            { entry("|k", "|1x"), entry("|k", "|2") }, { entry("|k", "|1"), entry("|k", "|2y") },
            { entry("|k", "|1x"), entry("|k", "|2y") }, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const KbThreeWayMerge::Result result = KbThreeWayMerge::merge(kbOf(row.base), kbOf(row.ours), kbOf(row.theirs));
        EXPECT_EQ(describe(entriesOf(result.merged)), describe(row.merged));
        EXPECT_EQ(entriesOf(result.merged), row.merged);
        std::vector<std::pair<std::string, int>> conflicts;
        for (const KbMergeConflict& conflict : result.conflicts)
            conflicts.emplace_back(conflict.keys, conflict.field);
        EXPECT_EQ(conflicts, row.conflicts);
    }
}

TEST(KbThreeWayMerge, HeaderTextsMergeTheSameWay)
{
    const CKnowledgeBase base = kbOf({ a }, "name", "mail");
    CKnowledgeBase ours = kbOf({ a }, "ours", "mail");
    CKnowledgeBase theirs = kbOf({ a }, "name", "theirs@mail");
    theirs.GetHeader().m_strDescription = "d";
    KbThreeWayMerge::Result clean = KbThreeWayMerge::merge(base, ours, theirs);
    EXPECT_EQ(clean.merged.GetHeader().m_strName, "ours");
    EXPECT_EQ(clean.merged.GetHeader().m_strDescription, "d");
    EXPECT_EQ(clean.merged.GetHeader().m_strAuthorMail, "theirs@mail");
    EXPECT_TRUE(clean.conflicts.empty());

    // Now both sides differ from the base's "name" in the same text, so ours wins and exactly one
    // conflict is reported.
    theirs.GetHeader().m_strName = "theirs";
    KbThreeWayMerge::Result conflicted = KbThreeWayMerge::merge(base, ours, theirs);
    EXPECT_EQ(conflicted.merged.GetHeader().m_strName, "ours");
    ASSERT_EQ(conflicted.conflicts.size(), 1u);
    // The name is header field 0. A header text belongs to no entry, so the three entry indexes
    // are -1 and the key list is empty.
    EXPECT_EQ(conflicted.conflicts[0], (KbMergeConflict { true, 0, -1, -1, -1, "", "name", "ours", "theirs" }));
}

TEST(KbThreeWayMerge, TheToolWritesTheMergeReportsConflictsAndExitsAsAMergeDriver)
{
    TempFolder folder;
    // Takes the knowledge base by value, so that a temporary from kbOf can be passed in and saved.
    // EXPECT is needed here: an ASSERT returns without a value, which a lambda that returns the
    // path cannot do.
    auto save = [&](const std::string& name, CKnowledgeBase kb) {
        const std::string path = folder.file(name);
        EXPECT_TRUE(kb.Save(path));
        return path;
    };
    const std::string base = save("base.op", kbOf({ a, b }));
    const std::string theirsClean = save("theirs-clean.op", kbOf({ a, b, c }));
    const std::string theirsConflict
        = save("theirs-conflict.op", kbOf({ entry("|a", KbGenerator::cp1251(u8"|их")), b }));
    const std::string out = folder.file("out.op");

    // OURS as the output, as git runs the driver.
    const std::string ours = save("ours.op", kbOf({ entry("|a", "|ours"), b }));
    // OURS changed the replies of a and THEIRS added c, so nothing collides. The merge is written
    // over the OURS file, which from here on holds three entries.
    const ToolResult clean = tool({ "merge3", base, ours, theirsClean, "-o", ours });
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.out, "");
    EXPECT_EQ(clean.err, "");
    CKnowledgeBase merged;
    ASSERT_TRUE(merged.Load(ours));
    EXPECT_EQ(entriesOf(merged), (std::vector<KbEntry> { entry("|a", "|ours"), b, c }));

    // OURS already holds c from the run before. BASE and THEIRS lack it, so it counts as an
    // addition of ours and stays in the merge next to the conflict in a.
    const ToolResult conflict = tool({ "merge3", base, ours, theirsConflict, "-o", out });
    EXPECT_EQ(conflict.status, 1);
    // Starts at the colon so that either a path or a label can be put in front of it. The three
    // indexes count entries from 0 in each input.
    const std::string report = ": conflict in entry \"|a\" (base 0, ours 0, theirs 0), replies\n"
                               "  base:   \"|1\"\n"
                               "  ours:   \"|ours\"\n"
                               "  theirs: \"|их\"\n";
    // The messages name the output, which holds the merge.
    EXPECT_EQ(conflict.err, out + report + out + ": 1 conflict; the merge keeps ours for it\n");
    ASSERT_TRUE(merged.Load(out));
    EXPECT_EQ(entriesOf(merged), (std::vector<KbEntry> { entry("|a", "|ours"), b, c }));

    // As git runs the driver: OURS is the output, and its label names both.
    for (const std::vector<std::string>& labels : std::vector<std::vector<std::string>> {
             { "-L", "bot.op" }, { "--label", "bot.op", "-L", "base", "-L", "theirs" }, { "--label=bot.op" } }) {
        // OURS is written anew for each spelling of the label option, because the run before has
        // replaced the file with its merge.
        const std::string again = save("ours-again.op", kbOf({ entry("|a", "|ours"), b }));
        std::vector<std::string> args = { "merge3", base, again, theirsConflict, "-o", again };
        args.insert(args.end(), labels.begin(), labels.end());
        const ToolResult labelled = tool(args);
        EXPECT_EQ(labelled.status, 1);
        EXPECT_EQ(labelled.err, "bot.op" + report + "bot.op: 1 conflict; the merge keeps ours for it\n");
    }
    // The second and third label name BASE and THEIRS where their content is refused.
    const std::string badJson = folder.file("theirs.json");
    TempFolder::writeBytes(badJson, "{");
    const ToolResult refused = tool(
        { "merge3", base, ours, badJson, "-o", out, "-L", "bot.op", "-L", "bot.op (base)", "-L", "bot.op (theirs)" });
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.starts_with("bot.op (theirs):1:1: invalid JSON: ")) << refused.err;

    struct Row {
        const char* name;
        std::vector<std::string> args;
    };
    // The first row gives 2 although a missing file gives 1 in other commands, since merge3 uses 1
    // for conflicts. In the last row ours keeps only b and theirs only a, so both entries are
    // removed and none is left to write.
    const std::vector<Row> trouble = {
        { "missing THEIRS file", { "merge3", base, ours, folder.file("none.op"), "-o", folder.file("new.op") } },
        { "no output", { "merge3", base, ours, theirsClean } },
        { "two operands", { "merge3", base, ours, "-o", folder.file("new.op") } },
        { "everything removed",
            { "merge3", save("two.op", kbOf({ a, b })), save("only-b.op", kbOf({ b })), save("only-a.op", kbOf({ a })),
                "-o", folder.file("new.op") } },
    };
    for (const Row& row : trouble) {
        SCOPED_TRACE(row.name);
        const ToolResult result = tool(row.args);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_FALSE(result.err.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("new.op")));
}

TEST(KbThreeWayMerge, AChangeOnOneSideOnlyComesThroughWhole)
{
    // For random projects and random edits of one side (texts changed, entries removed, added and moved), the merge
    // gives that side exactly, whichever side it is, and the same edits on both sides give them once.
    KbGenerator generator(33);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const CKnowledgeBase base = generator.roundTripSafe(12, 4);
        CKnowledgeBase edited = base;
        // With 0 edits the two are equal and the merge has to give the base back. Both bounds of
        // number can come up, as the index ranges below show.
        const int edits = generator.number(0, 6);
        for (int e = 0; e < edits; ++e) {
            // Needs at least one entry, which holds throughout: the removal below is skipped for
            // the last one, and a move puts its entry back.
            const int i = generator.number(0, edited.GetCount() - 1);
            switch (generator.number(0, 4)) {
            case 0:
                edited.GetEntry(i).GetField(generator.number(1, 4)) = generator.wordList(2, 3, true);
                break;
            case 1:
                if (edited.GetCount() > 1)
                    edited.RemoveEntry(i);
                break;
            case 2:
                edited.InsertEntry(i, { generator.wordList(2, 3, true), "", "", "x", "|r" });
                break;
            case 3: {
                // Copied before the removal, which ends the life of the original. The new place is
                // drawn from the shortened list, so its count is a valid position and means the
                // end.
                KbEntry moved = edited.GetEntry(i);
                edited.RemoveEntry(i);
                edited.InsertEntry(generator.number(0, edited.GetCount()), std::move(moved));
                break;
            }
            default:
                edited.GetHeader().GetField(generator.number(0, 4)) = generator.plainText(3);
                break;
            }
        }
        for (int side = 0; side < 3; ++side) {
            const KbThreeWayMerge::Result result = side == 0 ? KbThreeWayMerge::merge(base, edited, base)
                : side == 1                                  ? KbThreeWayMerge::merge(base, base, edited)
                                                             : KbThreeWayMerge::merge(base, edited, edited);
            EXPECT_TRUE(result.conflicts.empty()) << "side " << side;
            EXPECT_TRUE(KbGenerator::sameContent(result.merged, edited))
                << "side " << side << "\nexpected " << KbGenerator::describe(edited) << "\nmerged "
                << KbGenerator::describe(result.merged);
        }
    }
}

TEST(KbThreeWayMerge, RemovalsAmongRepeatedKeyListsDoNotShiftThePairs)
{
    // Theirs removes entries, ours changes the replies of others, and key lists repeat: the entries pair by their
    // neighbourhood, so the merge has both changes and no conflict. A removed entry's key list differs from its
    // neighbours' (otherwise which of two equal neighbours went is anyone's guess).
    struct Case {
        // A removeEvery of 0 means random keys, removals and changes. Any other value makes the
        // case regular: the keys run in a cycle and each entry whose index divides by it is a
        // candidate for removal.
        int entries;
        int keyLists;
        int removeEvery;
    };
    KbGenerator generator(28);
    // In the large case index 1000 has key 0 between neighbours with keys 9 and 1, and so has each
    // multiple of 1000 up to 99000, so 99 entries are removed from the 100,000.
    std::vector<Case> cases = { { 100'000, 10, 1000 } };
    for (int round = 0; round < 300; ++round)
        cases.push_back({ generator.number(2, 60), generator.number(2, 5), 0 });
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        const Case& row = cases[c];
        CKnowledgeBase base;
        for (int i = 0; i < row.entries; ++i) {
            const int key = row.removeEvery ? i % row.keyLists : generator.number(0, row.keyLists - 1);
            // The replies carry the entry's index, so entries with equal key lists still differ
            // and a wrong pairing shows in the result.
            base.AddEntry({ "|k" + std::to_string(key), "", "", "", "|r" + std::to_string(i) });
        }
        std::vector<bool> removed(static_cast<std::size_t>(row.entries), false);
        // The first and last entry stay, since the test below reads both neighbours. With two
        // entries the loop does not run at all.
        for (int i = 1; i + 1 < row.entries; ++i) {
            const bool chosen = row.removeEvery ? i % row.removeEvery == 0 : generator.number(0, 5) == 0;
            const std::string& keys = base.GetEntry(i).m_strKeys;
            // No two adjacent entries are removed, and the keys differ from both sides, so the gap
            // can be told from the surviving neighbours.
            if (chosen && !removed[static_cast<std::size_t>(i - 1)] && keys != base.GetEntry(i - 1).m_strKeys
                && keys != base.GetEntry(i + 1).m_strKeys)
                removed[static_cast<std::size_t>(i)] = true;
        }
        CKnowledgeBase ours = base;
        CKnowledgeBase theirs;
        CKnowledgeBase expected;
        for (int i = 0; i < row.entries; ++i) {
            // Only survivors are changed: an entry changed by ours and removed by theirs would be
            // a conflict. In the regular case every survivor is changed.
            const bool changed = !removed[static_cast<std::size_t>(i)] && (row.removeEvery || generator.number(0, 1));
            if (changed)
                ours.GetEntry(i).m_strReplies += "|changed";
            // For a changed entry 5, theirs gets "|r5" and the expected result "|r5|changed"; a
            // removed entry reaches neither.
            if (!removed[static_cast<std::size_t>(i)]) {
                theirs.AddEntry(base.GetEntry(i));
                expected.AddEntry(ours.GetEntry(i));
            }
        }
        for (int side = 0; side < 2; ++side) {
            const KbThreeWayMerge::Result result
                = side == 0 ? KbThreeWayMerge::merge(base, ours, theirs) : KbThreeWayMerge::merge(base, theirs, ours);
            EXPECT_EQ(result.conflicts.size(), 0u) << "side " << side;
            EXPECT_TRUE(KbGenerator::sameContent(result.merged, expected)) << "side " << side;
        }
    }
}
