/*
 * Checks CKnowledgeBase in memory and through a save and a load: its starting state, adding,
 * inserting, removing and moving entries, and the exceptions for indexes out of range. The tests
 * build their entries mostly with entryNamed and read the order back through keysOf. The
 * randomized tests make the same changes to the knowledge base and to a plain std::vector and
 * require equal results; their seeds are fixed numbers, so the round or seed in a failure message
 * is enough to repeat it. The block move test also holds ReplayEntryOrder against MoveEntries,
 * because both must leave the entries in the same order.
 */
#include "KbGenerator.h"
#include "KnowledgeBase.h"
#include "ReplayEntryOrder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The prefixes keep the five texts of one entry apart, so a mix-up of fields shows as well as a
// mix-up of entries. For "a" the keys are "|a" and the replies "|ra"; the tests rely on this
// pattern when they work out one text from another.
KbEntry entryNamed(const std::string& name)
{
    return KbEntry { "|" + name, "|l2" + name, "|l3" + name, "author " + name, "|r" + name };
}

std::vector<std::string> keysOf(const CKnowledgeBase& kb)
{
    std::vector<std::string> keys;
    for (int i = 0; i < kb.GetCount(); ++i)
        keys.push_back(kb.GetEntry(i).m_strKeys);
    return keys;
}

} // namespace

// The last size already holds 262144 before anything was loaded, and an index of 0 is out of range
// as long as there are no entries.
TEST(Model, ConstructedEmpty)
{
    const CKnowledgeBase kb;
    EXPECT_EQ(kb.GetCount(), 0);
    EXPECT_EQ(kb.GetLastSize(), 262144);
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(kb.GetHeader().GetField(k).empty()) << k;
    EXPECT_THROW(kb.GetEntry(0), std::out_of_range);
}

TEST(Model, InitDefaultsGivesTheNewProject)
{
    CKnowledgeBase kb;
    // Two entries go in first, so the count of 1 below proves that InitDefaults replaces what was
    // there and does not append to it.
    kb.AddEntry(entryNamed("old"));
    kb.AddEntry(entryNamed("older"));
    kb.InitDefaults();

    ASSERT_EQ(kb.GetCount(), 1);
    const KbHeader& header = kb.GetHeader();
    // "Глупец" in code page 1251, spelled out so the converter in the generator is not what is tested.
    EXPECT_EQ(header.m_strName, "\xC3\xEB\xF3\xEF\xE5\xF6");
    EXPECT_EQ(header.m_strDescription, KbGenerator::cp1251(u8"Пока нечего описывать..."));
    EXPECT_EQ(header.m_strPartnerName, KbGenerator::cp1251(u8"Неизвестный"));
    EXPECT_EQ(header.m_strAuthor, KbGenerator::cp1251(u8"Тормил Фаско"));
    EXPECT_FALSE(header.m_strAuthorMail.empty());

    const KbEntry& entry = kb.GetEntry(0);
    EXPECT_EQ(entry.m_strKeys,
        KbGenerator::cp1251(u8"|привет|салют|здорово|здраствуйте|здрасте|hello|hi|здарова|прив|ghbdtn|приветы"));
    EXPECT_EQ(entry.m_strList2, KbGenerator::cp1251(u8"|я|сказал"));
    EXPECT_EQ(entry.m_strList3, KbGenerator::cp1251(u8"|привет|как|дела|как|дела|а|у|меня|плохо"));
    EXPECT_EQ(entry.m_strAuthor, header.m_strAuthor);
    EXPECT_EQ(entry.m_strReplies,
        KbGenerator::cp1251(u8"|Здрасте...|Ну здр@вствуй, здравствуй...|Привет тебе, _NAME_!|День добрый!|Привет!"
                            u8"|С@лют!|Зд@рова, _NAME_!"));
    EXPECT_EQ(kb.GetLastSize(), 262144) << "InitDefaults leaves the last size alone";
}

TEST(Model, FieldIndexesFollowTheFileOrder)
{
    KbHeader header;
    const std::vector<std::string*> headerMembers { &header.m_strName, &header.m_strDescription,
        &header.m_strPartnerName, &header.m_strAuthor, &header.m_strAuthorMail };
    KbEntry entry;
    const std::vector<std::string*> entryMembers { &entry.m_strKeys, &entry.m_strList2, &entry.m_strList3,
        &entry.m_strAuthor, &entry.m_strReplies };
    // The addresses are compared, not the texts: GetField must hand out the member itself, since
    // callers write through it. The tables above fix the numbering, for example 3 is the author in
    // both the header and the entry. The const overload is checked separately because it could
    // number the fields differently without a compile error.
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(&header.GetField(k), headerMembers[static_cast<std::size_t>(k)]) << k;
        EXPECT_EQ(&std::as_const(header).GetField(k), headerMembers[static_cast<std::size_t>(k)]) << k;
        EXPECT_EQ(&entry.GetField(k), entryMembers[static_cast<std::size_t>(k)]) << k;
        EXPECT_EQ(&std::as_const(entry).GetField(k), entryMembers[static_cast<std::size_t>(k)]) << k;
    }
    // -1 and 5 are the nearest values outside the range 0 to 4, one on each side.
    for (int k : { -1, 5 }) {
        EXPECT_THROW(header.GetField(k), std::out_of_range) << k;
        EXPECT_THROW(entry.GetField(k), std::out_of_range) << k;
    }
}

TEST(Model, RemoveEntryKeepsTheOrderOfTheRest)
{
    struct Case {
        const char* name;
        int index;
        std::vector<std::string> keysLeft;
    };
    const std::vector<Case> cases {
        { "first of three", 0, { "|b", "|c" } },
        { "middle of three", 1, { "|a", "|c" } },
        { "last of three", 2, { "|a", "|b" } },
    };
    for (const Case& c : cases) {
        CKnowledgeBase kb;
        for (const char* name : { "a", "b", "c" })
            kb.AddEntry(entryNamed(name));
        kb.RemoveEntry(c.index);
        EXPECT_EQ(kb.GetCount(), 2) << c.name;
        EXPECT_EQ(keysOf(kb), c.keysLeft) << c.name;
        // Works out the replies from the expected keys: after removing index 0, keysLeft[1] is
        // "|c", substr(1) gives "c", and the entry must carry "|rc". Keys that moved without their
        // other fields would pass the check above and fail here.
        EXPECT_EQ(kb.GetEntry(1).m_strReplies, "|r" + c.keysLeft[1].substr(1)) << c.name << ": whole entries move";
    }
    CKnowledgeBase kb;
    kb.AddEntry(entryNamed("only"));
    EXPECT_THROW(kb.RemoveEntry(1), std::out_of_range);
    EXPECT_THROW(kb.RemoveEntry(-1), std::out_of_range);
    kb.RemoveEntry(0);
    EXPECT_EQ(kb.GetCount(), 0) << "the knowledge base itself lets the last entry go";
}

TEST(Model, InsertEntryPutsARemovedEntryBack)
{
    for (int index = 0; index < 3; ++index) {
        CKnowledgeBase kb;
        for (const char* name : { "a", "b", "c" })
            kb.AddEntry(entryNamed(name));
        // Must be a copy: after RemoveEntry a reference would no longer stand for the removed
        // entry. For index 2 only two entries are left, so putting it back is an insertion at the
        // count.
        const KbEntry removed = kb.GetEntry(index);
        kb.RemoveEntry(index);
        kb.InsertEntry(index, removed);
        EXPECT_EQ(keysOf(kb), (std::vector<std::string> { "|a", "|b", "|c" })) << "index " << index;
    }
    CKnowledgeBase kb;
    kb.AddEntry(entryNamed("a"));
    kb.InsertEntry(1, entryNamed("end"));
    EXPECT_EQ(keysOf(kb), (std::vector<std::string> { "|a", "|end" })) << "at the count it appends";
    // Two entries are present, so 0 to 2 are valid places to insert and 3 is the first that is
    // not.
    EXPECT_THROW(kb.InsertEntry(3, entryNamed("x")), std::out_of_range);
    EXPECT_THROW(kb.InsertEntry(-1, entryNamed("x")), std::out_of_range);
    // Removing as many entries as there are is allowed and leaves none; asking for one more than
    // there are throws.
    kb.RemoveLastEntries(2);
    EXPECT_EQ(kb.GetCount(), 0);
    EXPECT_THROW(kb.RemoveLastEntries(1), std::out_of_range);
}

TEST(Model, AddEntryAfterLoadAppendsAndIsSaved)
{
    TempFolder folder;
    CKnowledgeBase original;
    for (const char* name : { "a", "b", "c" })
        original.AddEntry(entryNamed(name));
    ASSERT_TRUE(original.Save(folder.file("three.op")));

    // A second object loads the file, so its entries come from the disk and not from memory. The
    // new entry and the edit through the reference from GetEntry(3) must then live beside the
    // loaded ones and reach the next file with them.
    CKnowledgeBase kb;
    ASSERT_TRUE(kb.Load(folder.file("three.op")));
    ASSERT_EQ(kb.GetCount(), 3);
    kb.AddEntry(entryNamed("new"));
    EXPECT_EQ(kb.GetCount(), 4);
    EXPECT_EQ(kb.GetEntry(3), entryNamed("new"));
    kb.GetEntry(3).m_strAuthor = "edited in place";
    ASSERT_TRUE(kb.Save(folder.file("four.op")));

    CKnowledgeBase reloaded;
    ASSERT_TRUE(reloaded.Load(folder.file("four.op")));
    EXPECT_EQ(keysOf(reloaded), (std::vector<std::string> { "|a", "|b", "|c", "|new" }));
    EXPECT_EQ(reloaded.GetEntry(3).m_strAuthor, "edited in place");
}

TEST(Model, CopiesAreIndependent)
{
    CKnowledgeBase kb;
    kb.InitDefaults();
    CKnowledgeBase copy = kb;
    // One change to an existing entry and one to the number of entries: a copy that shared either
    // its entries or its order with the original would be caught.
    copy.GetEntry(0).m_strKeys = "|changed";
    copy.AddEntry(entryNamed("x"));
    EXPECT_EQ(kb.GetCount(), 1);
    EXPECT_NE(kb.GetEntry(0).m_strKeys, "|changed");
}

TEST(Model, EntryChangesInAnyOrderMatchAPlainList)
{
    // Removed entries leave places that later entries take; the order must never show it.
    for (std::uint32_t seed = 1; seed <= 100; ++seed) {
        KbGenerator generator(seed);
        CKnowledgeBase kb;
        std::vector<KbEntry> model;
        int made = 0;
        auto next = [&] {
            // The number at the front makes each name unique, and the tail of 0 to 39 letters
            // varies the length: "0", "1z", "2zz", up to 39 letters, then "40" with none again. A
            // place taken over by a later entry therefore often has to hold a text of another
            // length.
            const std::string name = std::to_string(made) + std::string(static_cast<std::size_t>(made % 40), 'z');
            ++made;
            return entryNamed(name);
        };
        for (int step = 0; step < 600; ++step) {
            const int count = static_cast<int>(model.size());
            // One draw picks the change: 0 to 2 append, 3 and 4 insert, 5 to 7 remove one entry, 8
            // removes some from the end and 9 edits in place. An empty list always gets an append,
            // because removing and editing need an index from 0 to count - 1.
            const int what = generator.number(0, 9);
            if (what < 3 || count == 0) {
                const KbEntry e = next();
                kb.AddEntry(e);
                model.push_back(e);
            } else if (what < 5) {
                const int at = generator.number(0, count);
                const KbEntry e = next();
                kb.InsertEntry(at, e);
                model.insert(model.begin() + at, e);
            } else if (what < 8) {
                const int at = generator.number(0, count - 1);
                kb.RemoveEntry(at);
                model.erase(model.begin() + at);
            } else if (what < 9) {
                // Zero is among the values drawn, so removing no entries must be accepted and
                // change nothing.
                const int n = generator.number(0, std::min(count, 5));
                kb.RemoveLastEntries(n);
                model.resize(model.size() - static_cast<std::size_t>(n));
            } else {
                const int at = generator.number(0, count - 1);
                kb.GetEntry(at).m_strReplies += "|edited";
                model[static_cast<std::size_t>(at)].m_strReplies += "|edited";
            }
            // Only the count is compared at each step; the contents are compared once after all
            // 600. A wrong order is thus reported by seed, not by the step that caused it.
            ASSERT_EQ(kb.GetCount(), static_cast<int>(model.size())) << "seed " << seed << " step " << step;
        }
        for (std::size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(kb.GetEntry(static_cast<int>(i)), model[i]) << "seed " << seed << " entry " << i;

        // A copy holds the same entries in order, apart from the original.
        CKnowledgeBase copy = kb;
        if (copy.GetCount() > 0) {
            copy.RemoveEntry(0);
            copy.AddEntry(entryNamed("only in the copy"));
        }
        for (std::size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(kb.GetEntry(static_cast<int>(i)), model[i]) << "seed " << seed << " entry " << i;
        // The copy lost its first entry, so its entry i is the model's entry i + 1. The bound
        // leaves out the last one, which was added to the copy alone; with an empty copy the loop
        // does not run.
        for (int i = 0; i + 1 < copy.GetCount(); ++i)
            ASSERT_EQ(copy.GetEntry(i), model[static_cast<std::size_t>(i) + 1]) << "seed " << seed << " copy " << i;
    }
}

TEST(Model, AnEntryStaysInPlaceWhileOthersComeAndGo)
{
    CKnowledgeBase kb;
    for (int i = 0; i < 1000; ++i)
        kb.AddEntry(entryNamed(std::to_string(i)));
    // The reference is held across all the changes below, which a plain vector of entries would
    // not allow once it grows. Removing index 0 moves the entry to 499, inserting at 10 moves it
    // back to 500, and the 2000 appended ones come after it.
    KbEntry& kept = kb.GetEntry(500);
    kb.RemoveEntry(0);
    kb.InsertEntry(10, entryNamed("new"));
    for (int i = 0; i < 2000; ++i)
        kb.AddEntry(entryNamed("more" + std::to_string(i)));
    EXPECT_EQ(&kb.GetEntry(500), &kept) << "the same entry at the same index after one removal and one insertion";
    EXPECT_EQ(kept.m_strKeys, "|500");
}

// A block move against a plain list: the chosen entries taken out in their order and put in at the target among
// the others; undone, every entry is back; each index maps both ways as the entries went.
TEST(Model, ABlockMoveMatchesAPlainList)
{
    KbGenerator generator(23);
    for (int round = 0; round < 400; ++round) {
        const int count = generator.number(1, 12);
        std::vector<int> chosen;
        std::vector<int> rest;
        for (int i = 0; i < count; ++i)
            (generator.number(0, 2) == 0 ? chosen : rest).push_back(i);
        // A move needs at least one chosen entry. The opposite case, all of them chosen, stays in:
        // the rest is then empty and the target can only be 0.
        if (chosen.empty())
            continue;
        // The target counts among the entries that are not chosen, not among all. With five
        // entries, 1 and 3 chosen and target 1, the rest is 0, 2, 4 and the result is 0, 1, 3, 2,
        // 4.
        const int target = generator.number(0, static_cast<int>(rest.size()));
        std::vector<int> expected = rest;
        expected.insert(expected.begin() + target, chosen.begin(), chosen.end());

        const EntryBlockMove move(EntryBlockMove::RunsOf(chosen), target);
        ASSERT_TRUE(move.Fits(count));
        CKnowledgeBase kb;
        for (int i = 0; i < count; ++i)
            kb.AddEntry(KbEntry { "|" + std::to_string(i), "", "", "", "" });
        kb.MoveEntries(move, true);
        std::vector<int> order;
        for (int i = 0; i < count; ++i)
            order.push_back(std::stoi(kb.GetEntry(i).m_strKeys.substr(1)));
        ASSERT_EQ(order, expected) << "round " << round;
        for (int i = 0; i < count; ++i) {
            // Forward turns an old index into the new one, back does the reverse. In the order 0,
            // 1, 3, 2, 4, Map(3, true) is 2 and Map(2, false) is 3.
            ASSERT_EQ(move.Map(expected[static_cast<std::size_t>(i)], true), i) << "round " << round;
            ASSERT_EQ(move.Map(i, false), expected[static_cast<std::size_t>(i)]) << "round " << round;
        }
        kb.MoveEntries(move, false);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(kb.GetEntry(i).m_strKeys, "|" + std::to_string(i)) << "round " << round;
        // The replay of a recovery record moves runs of entries the same way, both ways.
        for (const bool forward : { true, false }) {
            // Both copies start from the restored order, also for the backward move, which then
            // gives yet another order instead of the original one. Finish must come before the
            // entries are read, since the replay works on its own order until then.
            CKnowledgeBase replayed = kb;
            ReplayEntryOrder replay(replayed);
            replay.Move(move, forward);
            replay.Finish();
            CKnowledgeBase moved = kb;
            moved.MoveEntries(move, forward);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(replayed.GetEntry(i).m_strKeys, moved.GetEntry(i).m_strKeys)
                    << "round " << round << (forward ? " forward" : " back") << " at " << i;
        }
    }
}
