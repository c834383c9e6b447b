/*
 * Checks byte-wise matching in code page 1251, from single letters up to searching and replacing
 * across a knowledge base. The matcher is held against tables and against a plain second search.
 * One matcher is then handed to EntryScan, which collects entry indexes in slices, or to
 * EntryReplacer, which plans changes first and writes them only on apply. A scan keeps its
 * position between runs, so an insertion or removal made meanwhile has to be reported to it.
 * Random data comes from fixed seeds, so a failure repeats on the next run.
 */
#include "BytePatternMatcher.h"
#include "Cp1251Letters.h"
#include "EntryIndexList.h"
#include "EntryReplacer.h"
#include "EntryScan.h"
#include "KbGenerator.h"
#include "KnowledgeBase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Turns a UTF-8 literal into code page 1251, where a letter is one byte, so positions and lengths
// in these tests count letters as well as bytes.
std::string cp(std::u8string_view utf8)
{
    return KbGenerator::cp1251(utf8);
}

TEST(Letters, FoldPairsUpperToLower)
{
    struct Row {
        std::u8string_view upper, lower;
    };
    const Row rows[] = { { u8"A", u8"a" }, { u8"Z", u8"z" }, { u8"А", u8"а" }, { u8"Я", u8"я" }, { u8"Ё", u8"ё" },
        { u8"Ђ", u8"ђ" }, { u8"Ѓ", u8"ѓ" }, { u8"Љ", u8"љ" }, { u8"Њ", u8"њ" }, { u8"Ќ", u8"ќ" }, { u8"Ћ", u8"ћ" },
        { u8"Џ", u8"џ" }, { u8"Ў", u8"ў" }, { u8"Ј", u8"ј" }, { u8"Ґ", u8"ґ" }, { u8"Є", u8"є" }, { u8"Ї", u8"ї" },
        { u8"І", u8"і" }, { u8"Ѕ", u8"ѕ" } };
    for (const Row& row : rows) {
        const auto upper = static_cast<unsigned char>(cp(row.upper)[0]);
        const auto lower = static_cast<unsigned char>(cp(row.lower)[0]);
        EXPECT_EQ(Cp1251Letters::fold(upper), lower) << KbGenerator::escape(cp(row.upper));
        EXPECT_EQ(Cp1251Letters::fold(lower), lower) << KbGenerator::escape(cp(row.lower));
    }
}

TEST(Letters, FoldLeavesEverythingElse)
{
    // Exactly the 26 Latin and 47 Cyrillic capitals (А..Я and 15 others) of the code page change; folding twice changes
    // nothing more.
    int changed = 0;
    for (int b = 0; b < 256; ++b) {
        const unsigned char f = Cp1251Letters::fold(static_cast<unsigned char>(b));
        // The comparison adds 1 for a byte the fold changes and 0 for one it keeps; f is promoted
        // to int, so bytes from 128 up compare correctly with b.
        changed += f != b;
        EXPECT_EQ(Cp1251Letters::fold(f), f) << b;
    }
    EXPECT_EQ(changed, 26 + 32 + 15);
    for (std::u8string_view same : { u8"|", u8"1", u8"_", u8"№", u8"µ", u8"«", u8" " })
        EXPECT_EQ(
            Cp1251Letters::fold(static_cast<unsigned char>(cp(same)[0])), static_cast<unsigned char>(cp(same)[0]));
    // 0x98 has no character assigned in code page 1251, so it is given as a raw byte instead of
    // through cp().
    EXPECT_EQ(Cp1251Letters::fold(0x98), 0x98);
}

TEST(Letters, WordBytes)
{
    // Digits, the underscore and µ are word bytes although the fold leaves them alone, so having a
    // case pair cannot decide what belongs to a word.
    for (std::u8string_view word : { u8"a", u8"Z", u8"0", u8"9", u8"_", u8"ж", u8"Ё", u8"ё", u8"ї", u8"Ґ", u8"µ" })
        EXPECT_TRUE(Cp1251Letters::isWordByte(static_cast<unsigned char>(cp(word)[0])))
            << KbGenerator::escape(cp(word));
    for (std::u8string_view other : { u8"|", u8" ", u8"-", u8"!", u8"№", u8"«", u8"—", u8"\u00A0", u8"@" })
        EXPECT_FALSE(Cp1251Letters::isWordByte(static_cast<unsigned char>(cp(other)[0])))
            << KbGenerator::escape(cp(other));
    EXPECT_FALSE(Cp1251Letters::isWordByte(0x98));
    EXPECT_FALSE(Cp1251Letters::isWordByte(0));
}

struct MatchRow {
    const char* name;
    std::u8string_view pattern;
    std::u8string_view text;
    bool matchCase;
    bool wholeWord;
    bool expected;
};

TEST(BytePattern, MatchesTable)
{
    // With the whole word rule a refused candidate must not end the search: in "|даже|да" the one
    // at 1 is followed by a letter, and the one at 6 is the hit.
    const MatchRow rows[] = {
        { "plain part of a word", u8"ив", u8"|привет", true, false, true },
        { "plain other case is not found", u8"Привет", u8"|привет", true, false, false },
        { "folded Cyrillic", u8"ПРИВЕТ", u8"|привет", false, false, true },
        { "folded mixed", u8"пРиВеТ", u8"|ПрИвЕт|", false, false, true },
        { "Ё folds to ё", u8"ЁЖ", u8"|ёжик", false, false, true },
        { "ё folds from Ё", u8"ёж", u8"|ЁЖИК", false, false, true },
        { "Ё is not Е", u8"ёж", u8"|ежик", false, false, false },
        { "Latin folds", u8"HELLO", u8"|hello|hi", false, false, true },
        { "folded pattern at the very end", u8"ДЕЛА", u8"как дела", false, false, true },
        { "folded pattern longer than text", u8"ДЕЛАА", u8"дела", false, false, false },
        { "empty pattern matches an empty text", u8"", u8"", true, false, true },
        { "empty pattern matches any text", u8"", u8"|x", false, true, true },
        { "pattern not in an empty text", u8"x", u8"", false, false, false },
        { "whole word between bars", u8"дела", u8"|как|дела|плохо", true, true, true },
        { "whole word not inside a word", u8"дел", u8"|как|дела", true, true, false },
        { "whole word not at a word's start", u8"ела", u8"|дела", true, true, false },
        { "whole word later occurrence", u8"да", u8"|даже|да", true, true, true },
        { "whole word folded", u8"ДА", u8"|даже|Да", false, true, true },
        { "whole word with its own bar", u8"|да", u8"ну|да", true, true, true },
        { "whole word with its own bar not before a letter", u8"|да", u8"ну|даже", true, true, false },
        { "digits are word bytes", u8"12", u8"key123", true, true, false },
        { "underscore is a word byte", u8"NAME", u8"_NAME_", true, true, false },
        { "whole placeholder", u8"_NAME_", u8"Привет, _NAME_!", true, true, true },
        { "Latin next to Cyrillic is one word", u8"hi", u8"hiпривет", true, true, false },
        { "whole text is a whole word", u8"дела", u8"дела", true, true, true },
    };
    for (const MatchRow& row : rows) {
        BytePatternMatcher matcher(cp(row.pattern), row.matchCase, row.wholeWord);
        EXPECT_EQ(matcher.matches(cp(row.text)), row.expected) << row.name;
        EXPECT_EQ(matcher.find(cp(row.text), 0).has_value(), row.expected) << row.name;
    }
}

// Every occurrence of the folded pattern in the folded text, with the word rule spelled out again.
std::vector<std::size_t> referenceFind(std::string pattern, std::string text, bool matchCase, bool wholeWord)
{
    // Both strings are taken by value, so they can be folded in place. The fold maps one byte to
    // one byte, so positions in the folded text are also valid in the caller's text.
    if (!matchCase) {
        for (char& c : pattern)
            c = static_cast<char>(Cp1251Letters::fold(static_cast<unsigned char>(c)));
        for (char& c : text)
            c = static_cast<char>(Cp1251Letters::fold(static_cast<unsigned char>(c)));
    }
    auto word = [&](std::size_t i) { return Cp1251Letters::isWordByte(static_cast<unsigned char>(text[i])); };
    std::vector<std::size_t> found;
    // Stepping by one byte reports overlapping occurrences too: "aa" in "aaa" is found at 0 and 1.
    // The pattern must not be empty, since the test below reads the byte at end - 1.
    for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
        const std::size_t end = at + pattern.size();
        // A side is free at the edge of the text, or where at least one of the two bytes meeting
        // there is no word byte. For "|да" in "ну|да" the match starts at 2, and its own bar makes
        // the left side free although a letter precedes it.
        const bool free
            = (at == 0 || !word(at - 1) || !word(at)) && (end == text.size() || !word(end) || !word(end - 1));
        if (!wholeWord || free)
            found.push_back(at);
    }
    return found;
}

TEST(BytePattern, AgreesWithReferenceOnRandomTexts)
{
    // A small alphabet of cases, word and non-word bytes makes occurrences, near misses and bounds frequent.
    const std::string alphabet = cp(u8"aAяЯёЁ| _1");
    std::mt19937 random(7);
    auto textOf = [&](int maxLength) {
        std::string text;
        const int n = std::uniform_int_distribution<int>(0, maxLength)(random);
        for (int i = 0; i < n; ++i)
            text.push_back(alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)]);
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string pattern = textOf(3);
        // Empty patterns have their own table rows; referenceFind needs at least one byte, so a
        // one-letter pattern is used instead.
        if (pattern.empty())
            pattern.push_back('a');
        const std::string text = textOf(12);
        // The two flags go through their four combinations in four rounds: round 1 sets matchCase
        // alone, round 2 wholeWord alone, round 3 both.
        const bool matchCase = round % 2;
        const bool wholeWord = (round / 2) % 2;
        const std::vector<std::size_t> expected = referenceFind(pattern, text, matchCase, wholeWord);
        BytePatternMatcher matcher(pattern, matchCase, wholeWord);
        std::vector<std::size_t> found;
        // Searching on from position + 1, not from the end of the match, collects overlapping
        // occurrences as referenceFind does. After a match on the last byte the start equals the
        // text's length, and find has to return nothing there.
        for (auto m = matcher.find(text, 0); m; m = matcher.find(text, m->position + 1))
            found.push_back(m->position);
        ASSERT_EQ(found, expected) << KbGenerator::escape(pattern) << " in " << KbGenerator::escape(text) << " case "
                                   << matchCase << " word " << wholeWord;
        ASSERT_EQ(matcher.matches(text), !expected.empty());
    }
}

struct ReplaceRow {
    const char* name;
    std::u8string_view pattern;
    std::u8string_view text;
    std::u8string_view replacement;
    bool matchCase;
    bool wholeWord;
    std::u8string_view expected;
    std::size_t count;
};

TEST(BytePattern, ReplaceAllTable)
{
    // Replacing goes on behind the replaced bytes and never looks at the text put in: "ааб" with
    // "а" to "аа" takes the letters at 0 and 1 and gives "ааааб" with a count of 2.
    const ReplaceRow rows[] = {
        { "every occurrence", u8"как", u8"|как|дела|как", u8"что", true, false, u8"|что|дела|что", 2 },
        { "folded keeps the rest's case", u8"ПРИВЕТ", u8"Привет, привет!", u8"пока", false, false, u8"пока, пока!", 2 },
        { "occurrences do not overlap", u8"аа", u8"аааа", u8"б", true, false, u8"бб", 2 },
        { "odd run leaves the rest", u8"аа", u8"ааа", u8"б", true, false, u8"ба", 1 },
        { "whole words only", u8"да", u8"|да|даже|да", u8"нет", true, true, u8"|нет|даже|нет", 2 },
        { "replacement may be empty", u8"|", u8"|а|б", u8"", true, false, u8"аб", 2 },
        { "replacement holding the pattern", u8"а", u8"ааб", u8"аа", true, false, u8"ааааб", 2 },
        { "backslashes are literal here", u8"x", u8"x", u8"\\1", true, false, u8"\\1", 1 },
        { "nothing found", u8"ё", u8"|е", u8"x", false, false, u8"unchanged", 0 },
        { "empty pattern replaces nothing", u8"", u8"abc", u8"x", true, false, u8"unchanged", 0 },
    };
    for (const ReplaceRow& row : rows) {
        BytePatternMatcher matcher(cp(row.pattern), row.matchCase, row.wholeWord);
        // The marker shows that replaceAll leaves the output alone when it replaces nothing, so a
        // caller has to look at the count before using the output.
        std::string out = cp(u8"unchanged");
        EXPECT_EQ(matcher.replaceAll(cp(row.text), cp(row.replacement), out), row.count) << row.name;
        EXPECT_EQ(out, cp(row.expected)) << row.name;
    }
}

CKnowledgeBase kbOf(const std::vector<KbEntry>& entries)
{
    CKnowledgeBase kb;
    for (const KbEntry& e : entries)
        kb.AddEntry(e);
    return kb;
}

// Five entries, each with its word in one field only: entry k holds "ключ" in field k, entry 5 nowhere.
CKnowledgeBase oneFieldEach()
{
    std::vector<KbEntry> entries(6);
    for (int k = 0; k < 5; ++k) {
        // Fields other than k get "|x", so a scan that reads the wrong field shows up as the index
        // of another entry.
        for (int f = 0; f < 5; ++f)
            entries[static_cast<std::size_t>(k)].GetField(f) = f == k ? cp(u8"|Ключ") : "|x";
    }
    entries[5] = KbEntry { "|a", "|b", "|c", "d", "|e" };
    return kbOf(entries);
}

// Runs a scan without a deadline, which must finish in one call, and returns the indexes of the
// matching entries in ascending order.
std::vector<int> scanAll(const CKnowledgeBase& kb, std::shared_ptr<const TextMatcher> matcher, int field)
{
    EntryScan scan(std::move(matcher), field);
    EXPECT_TRUE(scan.run(kb));
    return scan.matches().indexes();
}

TEST(Scan, EachFieldAndAllFields)
{
    const CKnowledgeBase kb = oneFieldEach();
    auto matcher = std::make_shared<BytePatternMatcher>(cp(u8"КЛЮЧ"), false, false);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(scanAll(kb, matcher, k), std::vector<int> { k }) << "field " << k;
    EXPECT_EQ(scanAll(kb, matcher, EntryScan::kAllFields), (std::vector<int> { 0, 1, 2, 3, 4 }));
    auto exact = std::make_shared<BytePatternMatcher>(cp(u8"КЛЮЧ"), true, false);
    EXPECT_TRUE(scanAll(kb, exact, EntryScan::kAllFields).empty());
}

TEST(Scan, SlicesGiveTheWholeScan)
{
    KbGenerator generator(11);
    const CKnowledgeBase kb = generator.roundTripSafe(3000, 12);
    auto matcher = std::make_shared<BytePatternMatcher>("a", false, false);
    const std::vector<int> whole = scanAll(kb, matcher, EntryScan::kAllFields);
    // An empty result here would let the final comparison hold even for a scan that finds nothing.
    ASSERT_FALSE(whole.empty());

    // A deadline already past still examines one stride per run, so the scan ends after a number of runs.
    EntryScan scan(matcher, EntryScan::kAllFields);
    int runs = 0;
    // run returns false while entries are left and keeps its position and matches, so the loop
    // calls it again on the same scan until it reports the end.
    while (!scan.run(kb, EntryScan::Clock::now() - std::chrono::seconds(1)))
        ++runs;
    EXPECT_GT(runs, 0);
    EXPECT_EQ(scan.matches().indexes(), whole);
}

TEST(Scan, FollowsInsertionsAndRemovalsBetweenSlices)
{
    // Entries 0..999, those with an even index hold the word; one stride of 256 entries is done before the edits.
    std::vector<KbEntry> entries(1000);
    for (int i = 0; i < 1000; ++i)
        entries[static_cast<std::size_t>(i)].m_strKeys = i % 2 ? "|odd" : "|even";
    CKnowledgeBase kb = kbOf(entries);
    auto matcher = std::make_shared<BytePatternMatcher>("even", true, true);
    EntryScan scan(matcher, 0);
    ASSERT_FALSE(scan.run(kb, EntryScan::Clock::now() - std::chrono::seconds(1)));

    // Remove entry 10 (even) and entry 600 (even, not yet examined); insert a non-matching entry at 3 (examined
    // part) and one at 900 (not examined): inserted entries count as matches.
    std::vector<KbEntry> model = entries;
    // The same index goes to the knowledge base, the model and the scan. The scan has to hear of
    // the edit before its next run, or its position and the indexes already collected would refer
    // to shifted entries.
    auto removeAt = [&](int i) {
        kb.RemoveEntry(i);
        model.erase(model.begin() + i);
        scan.entryRemoved(i);
    };
    auto insertAt = [&](int i) {
        kb.InsertEntry(i, KbEntry { "|new", "", "", "", "" });
        model.insert(model.begin() + i, KbEntry { "|new", "", "", "", "" });
        scan.entryInserted(i);
    };
    // Indexes refer to the state at the time of the call. Removing 10 and inserting at 3 cancel
    // out for later entries, so removeAt(600) hits the entry that started as 600, an even one.
    removeAt(10);
    insertAt(3);
    removeAt(600);
    insertAt(900);
    ASSERT_TRUE(scan.run(kb));

    std::vector<int> expected;
    for (int i = 0; i < static_cast<int>(model.size()); ++i) {
        // This keeps the "|even" entries and the two inserted "|new" ones. The matcher would
        // refuse "|new", so their presence shows that an insertion is taken as a match without its
        // text being examined.
        if (model[static_cast<std::size_t>(i)].m_strKeys != "|odd")
            expected.push_back(i);
    }
    EXPECT_EQ(scan.matches().indexes(), expected);
}

TEST(Scan, FollowsEditsAtTheSliceBoundary)
{
    // The first slice ends where a scan of entries that all match stops when its deadline has passed.
    const CKnowledgeBase all = kbOf(std::vector<KbEntry>(1000, KbEntry { "|hit", "", "", "", "" }));
    auto matcher = std::make_shared<BytePatternMatcher>("hit", true, true);
    // The boundary is measured instead of written down: as every entry matches, the number of
    // matches after one slice is the number of entries examined.
    EntryScan probe(matcher, 0);
    ASSERT_FALSE(probe.run(all, EntryScan::Clock::now() - std::chrono::seconds(1)));
    const int boundary = static_cast<int>(probe.matches().size());
    ASSERT_GT(boundary, 1);

    // Every seventh entry misses, so that the entries on both sides of the boundary match: one examined twice or
    // skipped shows in the result.
    std::vector<KbEntry> entries(1000);
    // With a boundary of 256, the indexes 255, 256 and 257 leave 3, 4 and 5 modulo 7, so none of
    // them is a miss.
    for (int i = 0; i < 1000; ++i)
        entries[static_cast<std::size_t>(i)].m_strKeys = i % 7 == 6 ? "|miss" : "|hit";
    struct Row {
        const char* name;
        bool insert;
        int offset; // from the boundary
    };
    const Row rows[] = {
        { "remove the last entry examined", false, -1 },
        { "remove the first entry not examined", false, 0 },
        { "remove the one after it", false, 1 },
        { "insert before the last entry examined", true, -1 },
        { "insert at the boundary", true, 0 },
        { "insert after it", true, 1 },
    };
    for (const Row& row : rows) {
        CKnowledgeBase kb = kbOf(entries);
        std::vector<bool> expected(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            expected[i] = entries[i].m_strKeys == "|hit";
        EntryScan scan(matcher, 0);
        // This slice has to end at the measured boundary although some entries miss here, so a
        // stride must count examined entries and not matches.
        ASSERT_FALSE(scan.run(kb, EntryScan::Clock::now() - std::chrono::seconds(1))) << row.name;
        const int at = boundary + row.offset;
        if (row.insert) {
            // An inserted entry counts as a match wherever it is, though its keys miss.
            kb.InsertEntry(at, KbEntry { "|miss", "", "", "", "" });
            // One flag per entry moves along with the edits, so the expected indexes can be read
            // off the flags at the end.
            expected.insert(expected.begin() + at, true);
            scan.entryInserted(at);
        } else {
            kb.RemoveEntry(at);
            expected.erase(expected.begin() + at);
            scan.entryRemoved(at);
        }
        ASSERT_TRUE(scan.run(kb)) << row.name;
        std::vector<int> indexes;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (expected[i])
                indexes.push_back(static_cast<int>(i));
        }
        EXPECT_EQ(scan.matches().indexes(), indexes) << row.name;
    }
}

TEST(IndexList, InsertRemoveAndLookUp)
{
    EntryIndexList list({ 1, 4, 7 });
    EXPECT_EQ(list.lineOf(4), 1);
    EXPECT_EQ(list.lineOf(5), -1);
    EXPECT_EQ(list.lowerBound(5), 2u);
    // Inserting at 4 raises the indexes from 4 up by one. With false the new entry gets no line of
    // its own, hence the -1.
    EXPECT_EQ(list.entryInserted(4, false), -1); // 1, 5, 8
    EXPECT_EQ(list.indexes(), (std::vector<int> { 1, 5, 8 }));
    EXPECT_EQ(list.entryInserted(2, true), 1); // 1, 2, 6, 9
    EXPECT_EQ(list.indexes(), (std::vector<int> { 1, 2, 6, 9 }));
    // Removing a held entry returns the line it had and lowers the indexes above it, so 9 becomes
    // 8.
    EXPECT_EQ(list.entryRemoved(6), 2); // 1, 2, 8
    EXPECT_EQ(list.indexes(), (std::vector<int> { 1, 2, 8 }));
    // Entry 0 is not held, so no line goes, but the indexes behind it still move down.
    EXPECT_EQ(list.entryRemoved(0), -1); // 0, 1, 7
    EXPECT_EQ(list.indexes(), (std::vector<int> { 0, 1, 7 }));
    EXPECT_EQ(list.entryInserted(8, true), 3);
    EXPECT_EQ(list.indexes(), (std::vector<int> { 0, 1, 7, 8 }));
    // Adding moves no other index, and adding one held changes nothing.
    EXPECT_EQ(list.add(5), 2u);
    EXPECT_EQ(list.add(5), 2u);
    EXPECT_EQ(list.indexes(), (std::vector<int> { 0, 1, 5, 7, 8 }));
}

TEST(Replacer, PlanListsOldAndNewTextsAndApplyTakesThemBack)
{
    // As whole words, fields 0, 1 and 4 of entry 0 hold 1, 1 and 2 occurrences, since "даже" does
    // not count. Entry 2 adds one in field 0 and one in field 3, which makes 6.
    CKnowledgeBase kb = kbOf({
        KbEntry { cp(u8"|да|даже"), cp(u8"|да"), "", "", cp(u8"|Да, да!") },
        KbEntry { "|x", "", "", "", "" },
        KbEntry { cp(u8"|ДА"), "", "", cp(u8"да"), "" },
    });
    const CKnowledgeBase before = kb;
    BytePatternMatcher matcher(cp(u8"да"), false, true);

    struct Row {
        const char* name;
        int field;
        // Changes are listed per text, by entry and then by field, while replacements counts
        // occurrences: "|Да, да!" is one change with two replacements.
        std::vector<std::pair<int, int>> changed; // (entry, field)
        std::size_t replacements;
    };
    const Row rows[] = {
        { "keys only", 0, { { 0, 0 }, { 2, 0 } }, 2 },
        { "replies only: two in one text", 4, { { 0, 4 } }, 2 },
        { "all fields", EntryScan::kAllFields, { { 0, 0 }, { 0, 1 }, { 0, 4 }, { 2, 0 }, { 2, 3 } }, 6 },
    };
    for (const Row& row : rows) {
        EntryReplacer replacer(matcher, row.field, "N");
        const EntryReplacer::Plan plan = replacer.planAll(kb);
        EXPECT_EQ(plan.replacements, row.replacements) << row.name;
        std::vector<std::pair<int, int>> changed;
        for (const auto& change : plan.changes) {
            changed.emplace_back(change.entry, change.field);
            EXPECT_EQ(change.oldText, kb.GetEntry(change.entry).GetField(change.field)) << row.name;
        }
        EXPECT_EQ(changed, row.changed) << row.name;

        // Passing true writes the new texts and false puts the old ones back. The plan carries
        // both, and the next row needs the knowledge base fully restored.
        EntryReplacer::apply(kb, plan.changes, true);
        for (const auto& change : plan.changes)
            EXPECT_EQ(kb.GetEntry(change.entry).GetField(change.field), change.newText) << row.name;
        EntryReplacer::apply(kb, plan.changes, false);
        EXPECT_TRUE(KbGenerator::sameContent(kb, before)) << row.name;
    }

    EntryReplacer replacer(matcher, EntryScan::kAllFields, "N");
    EXPECT_EQ(replacer.planAll(kb).changes.size(), 5u);
    EXPECT_EQ(replacer.planWithin(kb, EntryIndexList({ 1, 2 })).changes.size(), 2u);
    EXPECT_EQ(replacer.planEntry(kb, 0).changes.size(), 3u);
    // The changes of entry 0 are for fields 0, 1 and 4 in that order, so the one at 2 is the
    // replies text.
    EXPECT_EQ(replacer.planEntry(kb, 0).changes[2].newText, cp(u8"|N, N!"));
    EXPECT_TRUE(replacer.planEntry(kb, 1).changes.empty());
}

// A project large enough to be read in shares by several threads: the plan is the one read entry by entry, in
// order, with the share bounds falling between entries that change and within runs of them.
TEST(Replacer, LargePlanInSharesIsThePlanInOrder)
{
    std::mt19937 random(20261219);
    CKnowledgeBase kb;
    // The 17 extra entries leave a remainder after full shares, so the share bounds are tested
    // with an uneven count too.
    const int count = 5 * EntryReplacer::kEntriesPerThread + 17;
    for (int i = 0; i < count; ++i) {
        KbEntry entry;
        entry.m_strKeys = "|k" + std::to_string(i);
        // Runs of entries that change, and some with a match in two fields.
        const bool run = (i / 1000) % 3 == 0;
        // Every third thousand changes throughout: entry 3500 gives 3 % 3 == 0 and is in a run,
        // entry 1500 gives 1 and is not. "|ty|ty" holds two occurrences, so the numbers of changes
        // and replacements differ.
        entry.m_strList2 = run || random() % 7 == 0 ? "|ty|ty" : "|vy";
        entry.m_strReplies = random() % 11 == 0 ? "|ty" : "|no";
        kb.AddEntry(entry);
    }
    struct Row {
        const char* name;
        bool matchCase;
        int field;
    };
    const Row rows[] = {
        { "one field, bytes as they are", true, 1 },
        { "every field, letters folded", false, EntryScan::kAllFields },
    };
    std::vector<int> all(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        all[static_cast<std::size_t>(i)] = i;
    // Naming every index makes planWithin cover the same entries as planAll, and its result is the
    // sequence the shares are compared with.
    const EntryIndexList everyEntry(all);
    for (const Row& row : rows) {
        BytePatternMatcher matcher("ty", row.matchCase, false);
        EntryReplacer replacer(matcher, row.field, "vy");
        const EntryReplacer::Plan shares = replacer.planAll(kb);
        const EntryReplacer::Plan inOrder = replacer.planWithin(kb, everyEntry);
        ASSERT_GT(inOrder.changes.size(), 1000u) << row.name;
        EXPECT_EQ(shares.replacements, inOrder.replacements) << row.name;
        // Equal sizes must be settled first, since the loop below uses one counter for both lists.
        ASSERT_EQ(shares.changes.size(), inOrder.changes.size()) << row.name;
        for (std::size_t c = 0; c < shares.changes.size(); ++c) {
            const auto& a = shares.changes[c];
            const auto& b = inOrder.changes[c];
            // Joining the shares has to keep entry order, and field order within an entry. The
            // test stops at the first change that differs.
            ASSERT_TRUE(a.entry == b.entry && a.field == b.field && a.oldText == b.oldText && a.newText == b.newText)
                << row.name << ": change " << c;
        }
    }
}

TEST(Replacer, SameTextIsNoChange)
{
    // Both occurrences match, but "a" put in for "a" gives the same text, and a plan leaves out
    // texts that would not change.
    CKnowledgeBase kb = kbOf({ KbEntry { "|a|a", "", "", "", "" } });
    BytePatternMatcher matcher("a", true, false);
    EXPECT_TRUE(EntryReplacer(matcher, 0, "a").planAll(kb).changes.empty());
}

} // namespace
