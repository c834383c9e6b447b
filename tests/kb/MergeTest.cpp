/*
 * Checks how one knowledge base is merged into another by exact key list: an incoming entry whose
 * keys exist takes one leading blank off the author of the first entry with them, and any other is
 * appended. MergeEntries is run from a kept source, from one given up by a move and from the
 * target itself. A table fixes the single rules, and referenceMerge, a plain nested scan, gives
 * the expected result for generated and large data. The statistics must suffice to undo a merge,
 * blanks first and appended entries after.
 */
#include "KbGenerator.h"
#include "KnowledgeBase.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The merge acts on keys and author; rest marks the other three texts, so a result shows which
// entry they came from.
KbEntry entry(const std::string& keys, const std::string& author, const std::string& rest = "")
{
    return KbEntry { keys, "|2" + rest, "|3" + rest, author, "|r" + rest };
}

CKnowledgeBase of(const std::vector<KbEntry>& entries)
{
    CKnowledgeBase kb;
    kb.GetHeader().m_strName = "header stays";
    for (const KbEntry& e : entries)
        kb.AddEntry(e);
    return kb;
}

// The merge as first described: a linear scan from the first entry for every source entry.
KbMergeStats referenceMerge(CKnowledgeBase& target, const CKnowledgeBase& source)
{
    KbMergeStats stats;
    for (int i = 0; i < source.GetCount(); ++i) {
        const KbEntry& incoming = source.GetEntry(i);
        bool found = false;
        // The count is read again on each pass, so entries appended for earlier source entries are
        // searched too, and a repeated new key meets its own first copy.
        for (int t = 0; t < target.GetCount(); ++t) {
            KbEntry& existing = target.GetEntry(t);
            if (existing.m_strKeys == incoming.m_strKeys) {
                // Emptiness is tested before the first character is read. An entry with an empty
                // author still counts as found, so nothing is appended for it.
                if (!existing.m_strAuthor.empty() && existing.m_strAuthor[0] == ' ') {
                    existing.m_strAuthor.erase(0, 1);
                    ++stats.blanksRemoved;
                }
                found = true;
                // Stopping at the first equal key list leaves later duplicates in the target
                // untouched.
                break;
            }
        }
        if (!found) {
            target.AddEntry(incoming);
            ++stats.appended;
        }
    }
    // blankTakenFrom is not filled here, so the tests compare only the two counts with this
    // result.
    return stats;
}

} // namespace

TEST(Merge, Cases)
{
    struct Case {
        const char* name;
        std::vector<KbEntry> target;
        std::vector<KbEntry> source;
        std::vector<KbEntry> result;
        int appended;
        int blanksRemoved;
    };
    // For two new "|n" entries the first is appended with author " first"; the second finds that
    // copy and takes its blank, so its own texts never arrive. That gives 1 appended and 1 blank
    // removed.
    const std::vector<Case> cases {
        { "a repeated key list takes one blank off the author", { entry("|a", " Name") }, { entry("|a", "other", "x") },
            { entry("|a", "Name") }, 0, 1 },
        { "two blanks and one matching entry leave one blank", { entry("|a", "  Name") }, { entry("|a", "") },
            { entry("|a", " Name") }, 0, 1 },
        { "two blanks and two matching entries leave none", { entry("|a", "  Name") },
            { entry("|a", ""), entry("|a", "") }, { entry("|a", "Name") }, 0, 2 },
        { "a single blank becomes empty", { entry("|a", " ") }, { entry("|a", "") }, { entry("|a", "") }, 0, 1 },
        { "an author without a leading blank stays", { entry("|a", "Name ") }, { entry("|a", " ") },
            { entry("|a", "Name ") }, 0, 0 },
        { "a new key list is appended with all its texts and blanks", { entry("|a", "A") },
            { entry("|new", "  Au", "s") }, { entry("|a", "A"), entry("|new", "  Au", "s") }, 1, 0 },
        { "the second of two new equal key lists matches the appended copy", { entry("|a", "A") },
            { entry("|n", " first", "1"), entry("|n", " second", "2") },
            { entry("|a", "A"), entry("|n", "first", "1") }, 1, 1 },
        { "case and item order make other keys", { entry("|a|b", "A") },
            { entry("|A|b", "x"), entry("|b|a", "y"), entry("|a|b ", "z") },
            { entry("|a|b", "A"), entry("|A|b", "x"), entry("|b|a", "y"), entry("|a|b ", "z") }, 3, 0 },
        { "only the first of equal target key lists is touched", { entry("|d", " one"), entry("|d", " two") },
            { entry("|d", "") }, { entry("|d", "one"), entry("|d", " two") }, 0, 1 },
        { "an empty source changes nothing", { entry("|a", " A") }, {}, { entry("|a", " A") }, 0, 0 },
        { "an empty key list is a key list like any", { entry("", " e"), entry("|a", "A") },
            { KbEntry {}, entry("", "") }, { entry("", "e"), entry("|a", "A") }, 0, 1 },
        { "into an empty target", {}, { entry("|a", " A"), entry("|a", "B") }, { entry("|a", "A") }, 1, 1 },
    };
    for (const Case& c : cases) {
        CKnowledgeBase target = of(c.target);
        const CKnowledgeBase source = of(c.source);
        KbMergeStats stats;
        target.MergeEntries(source, &stats);
        const CKnowledgeBase expected = of(c.result);
        EXPECT_TRUE(KbGenerator::sameContent(target, expected))
            << c.name << "\n got: " << KbGenerator::describe(target) << "\n want: " << KbGenerator::describe(expected);
        EXPECT_EQ(stats.appended, c.appended) << c.name;
        EXPECT_EQ(stats.blanksRemoved, c.blanksRemoved) << c.name;
        EXPECT_TRUE(KbGenerator::sameContent(source, of(c.source))) << c.name << ": the source is not changed";

        CKnowledgeBase withoutStats = of(c.target);
        // The statistics are optional, and leaving them out must not change the result.
        withoutStats.MergeEntries(source);
        EXPECT_TRUE(KbGenerator::sameContent(withoutStats, expected)) << c.name << " without stats";

        // A source thrown away after the merge gives up its entries instead of copies, with the same result.
        CKnowledgeBase movedInto = of(c.target);
        KbMergeStats movedStats;
        movedInto.MergeEntries(of(c.source), &movedStats);
        EXPECT_TRUE(KbGenerator::sameContent(movedInto, expected))
            << c.name << " from a moved source\n got: " << KbGenerator::describe(movedInto);
        EXPECT_EQ(movedStats.appended, c.appended) << c.name << " from a moved source";
        // Merging from a moved source has to record the same entry indexes in the same order as
        // merging from a kept one.
        EXPECT_EQ(movedStats.blankTakenFrom, stats.blankTakenFrom) << c.name << " from a moved source";
    }
}

TEST(Merge, ItsOwnFileAppendsNothingAndTakesOneBlankEach)
{
    CKnowledgeBase project = of({ entry("|a", " A"), entry("|b", "B"), entry("|c", "  C") });
    TempFolder folder;
    // Going through a file gives a source with equal entries in separate storage, unlike the merge
    // of the object into itself further down.
    ASSERT_TRUE(project.Save(folder.file("own.op")));
    CKnowledgeBase source;
    ASSERT_TRUE(source.Load(folder.file("own.op")));
    project.MergeEntries(source);
    EXPECT_TRUE(KbGenerator::sameContent(project, of({ entry("|a", "A"), entry("|b", "B"), entry("|c", " C") })))
        << KbGenerator::describe(project);

    // The same knowledge base as its own source.
    KbMergeStats stats;
    project.MergeEntries(project, &stats);
    EXPECT_TRUE(KbGenerator::sameContent(project, of({ entry("|a", "A"), entry("|b", "B"), entry("|c", "C") })));
    EXPECT_EQ(stats.appended, 0);
    // After the first merge only " C" still starts with a blank, so this pass takes exactly one.
    EXPECT_EQ(stats.blanksRemoved, 1);

    // Handed over as a source to throw away, it is still the knowledge base merged into: it keeps its entries.
    CKnowledgeBase blanks = of({ entry("|a", " A"), entry("|b", "  B") });
    CKnowledgeBase& same = blanks;
    // Here same refers to blanks, so moving entries out of the source would strip the target while
    // it is being merged into.
    blanks.MergeEntries(std::move(same), &stats);
    EXPECT_TRUE(KbGenerator::sameContent(blanks, of({ entry("|a", "A"), entry("|b", " B") })))
        << KbGenerator::describe(blanks);
    EXPECT_EQ(stats.appended, 0);
}

TEST(Merge, EmptyFileBringsOneEmptyEntry)
{
    TempFolder folder;
    TempFolder::writeBytes(folder.file("empty.op"), "");
    CKnowledgeBase source;
    // An empty file loads successfully and yields one entry with empty texts, whereas a failed
    // load leaves no entry at all.
    ASSERT_TRUE(source.Load(folder.file("empty.op")));

    CKnowledgeBase project;
    project.InitDefaults();
    project.MergeEntries(source);
    // One entry comes from InitDefaults and one from the file; the second is appended because its
    // empty key list is not among the defaults.
    ASSERT_EQ(project.GetCount(), 2);
    EXPECT_EQ(project.GetEntry(1), KbEntry {});

    CKnowledgeBase withEmptyKeys = of({ entry("", " x") });
    // Now the empty key list is already present, so the entry from the file matches it and takes
    // the blank instead of being appended.
    withEmptyKeys.MergeEntries(source);
    EXPECT_TRUE(KbGenerator::sameContent(withEmptyKeys, of({ entry("", "x") })));
}

TEST(Merge, SourceThatFailedToLoadBringsNothing)
{
    CKnowledgeBase source;
    EXPECT_FALSE(source.Load("/nonexistent/update.op"));
    // No entry may be left after a failed load, since even an empty one could be appended by the
    // merge below.
    ASSERT_EQ(source.GetCount(), 0);
    CKnowledgeBase project;
    project.InitDefaults();
    const CKnowledgeBase before = project;
    project.MergeEntries(source);
    EXPECT_TRUE(KbGenerator::sameContent(project, before));
}

TEST(Merge, MatchesTheLinearScanOnGeneratedData)
{
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        KbGenerator generator(seed);
        // Few distinct keys, so that most incoming entries repeat one, also one appended by this merge.
        const int distinctKeys = generator.number(1, 30);
        auto randomEntries = [&](int count) {
            std::vector<KbEntry> entries;
            for (int i = 0; i < count; ++i) {
                KbEntry e;
                e.m_strKeys = "|k" + std::to_string(generator.number(0, distinctKeys));
                e.m_strList2 = generator.wordList(2, 4, false);
                // The number of leading blanks varies, so repeated keys can take several from one
                // entry or find none left.
                e.m_strAuthor
                    = std::string(static_cast<std::size_t>(generator.number(0, 3)), ' ') + generator.plainText(3);
                e.m_strReplies = generator.wordList(2, 4, true);
                entries.push_back(e);
            }
            return entries;
        };
        const CKnowledgeBase initial = of(randomEntries(generator.number(0, 60)));
        const CKnowledgeBase source = of(randomEntries(generator.number(0, 80)));

        CKnowledgeBase expected = initial;
        const KbMergeStats expectedStats = referenceMerge(expected, source);
        CKnowledgeBase merged = initial;
        KbMergeStats stats;
        merged.MergeEntries(source, &stats);

        ASSERT_TRUE(KbGenerator::sameContent(merged, expected))
            << "seed " << seed << "\n got: " << KbGenerator::describe(merged)
            << "\n want: " << KbGenerator::describe(expected);
        EXPECT_EQ(stats.appended, expectedStats.appended) << seed;
        EXPECT_EQ(stats.blanksRemoved, expectedStats.blanksRemoved) << seed;

        CKnowledgeBase movedInto = initial;
        // A copy is given up, because source itself is merged a second time further down.
        CKnowledgeBase thrownAway = source;
        KbMergeStats movedStats;
        movedInto.MergeEntries(std::move(thrownAway), &movedStats);
        ASSERT_TRUE(KbGenerator::sameContent(movedInto, expected)) << "moved source, seed " << seed;
        EXPECT_EQ(movedStats.blankTakenFrom, stats.blankTakenFrom) << "moved source, seed " << seed;

        // What the merge reports is enough to take it back exactly.
        CKnowledgeBase undone = merged;
        // An entry is listed once for each blank it lost, so one insertion per item restores them
        // all. This must come before the appended entries are removed, because the list can name
        // one of those.
        for (auto it = stats.blankTakenFrom.rbegin(); it != stats.blankTakenFrom.rend(); ++it)
            undone.GetEntry(*it).m_strAuthor.insert(0, 1, ' ');
        undone.RemoveLastEntries(stats.appended);
        ASSERT_TRUE(KbGenerator::sameContent(undone, initial)) << "taken back, seed " << seed;
        EXPECT_EQ(stats.blankTakenFrom.size(), static_cast<std::size_t>(stats.blanksRemoved)) << seed;

        // A second merge of the same source into the result appends nothing more.
        merged.MergeEntries(source, &stats);
        // The second merge can still take blanks, so the expected state has to go through the
        // reference again.
        referenceMerge(expected, source);
        ASSERT_TRUE(KbGenerator::sameContent(merged, expected)) << "second merge, seed " << seed;
        // stats still held the first merge's numbers when it was passed in again, so MergeEntries
        // has to start its counts afresh for this to be 0.
        EXPECT_EQ(stats.appended, 0) << seed;
    }
}

TEST(Merge, LongKeyListsAndManyEntriesKeepTheirIdentity)
{
    // Heap-held keys and short in-place keys mixed, and enough appends to move the storage several times.
    CKnowledgeBase target = of({ entry("|short", " a"), entry("|" + std::string(100, 'x'), " b") });
    CKnowledgeBase source;
    for (int i = 0; i < 5000; ++i) {
        std::string keys(1, '|');
        // Odd numbers give 2500 distinct long keys, as the number itself ends the key. Even ones
        // use i % 1000, so 500 distinct short keys come five times each.
        if (i % 2)
            keys.append(static_cast<std::size_t>(20 + i % 50), 'y') += std::to_string(i);
        else
            keys.append(1, 's') += std::to_string(i % 1000);
        source.AddEntry(entry(keys, " s"));
    }
    // These two repeat the keys the target started with, so entries 0 and 1 must still be found
    // after thousands of appends.
    source.AddEntry(entry("|short", ""));
    source.AddEntry(entry("|" + std::string(100, 'x'), ""));
    CKnowledgeBase expected = target;
    const KbMergeStats expectedStats = referenceMerge(expected, source);
    KbMergeStats stats;
    target.MergeEntries(source, &stats);
    EXPECT_TRUE(KbGenerator::sameContent(target, expected));
    EXPECT_EQ(stats.appended, 2500 + 500);
    // The 500 short keys lose their single blank at the first repeat, and the two starting entries
    // lose theirs, which makes 502.
    EXPECT_EQ(stats.blanksRemoved, expectedStats.blanksRemoved);
    EXPECT_EQ(target.GetEntry(0).m_strAuthor, "a");
    EXPECT_EQ(target.GetEntry(1).m_strAuthor, "b");
}
