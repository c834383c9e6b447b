#include "CodePage1251.h"
#include "Cp1251Letters.h"
#include "EntryBlockMove.h"
#include "HashPartition.h"
#include "ItemCounts.h"
#include "KbGenerator.h"
#include "KbStatistics.h"
#include "LintCases.h"
#include "LintCheck.h"
#include "LintTally.h"
#include "RoundTripCheck.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <map>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Kind = LintCheck::Kind;
using Finding = LintCheck::Finding;

std::string describe(const std::vector<Finding>& findings)
{
    std::string out;
    for (const Finding& f : findings)
        out += " (" + std::to_string(f.entry) + ", " + std::to_string(f.field) + ", " + LintCheck::Info(f.kind).id
            + ")";
    return out.empty() ? " none" : out;
}

std::string bytes(const char* utf8)
{
    std::string out;
    CodePage1251::fromUtf8(utf8, out);
    return out;
}

TEST(LintTest, EachSmallProjectShowsExactlyItsFindings)
{
    for (const LintCase& c : lintCases()) {
        const CKnowledgeBase kb = c.project();
        LintTally tally;
        tally.Reset(kb);
        const std::vector<Finding> found = tally.AllFindings();
        EXPECT_EQ(found, c.expected) << c.name << "\n  found:" << describe(found)
                                     << "\n  expected:" << describe(c.expected);
        if (*c.message != '\0' && !c.expected.empty()) {
            const std::string line = tally.Describe(kb, c.expected.front());
            EXPECT_NE(line.find(c.message), std::string::npos) << c.name << ": " << line;
        }
    }
}

struct FixCase {
    const char* name;
    const char* text;
    int field;
    const char* withoutRepeats;
    const char* withoutEmpty;
    const char* trimmed;
};

TEST(LintTest, EachFixChangesOnlyWhatItsNameSays)
{
    const FixCase cases[] = {
        { "keys fold, the first stays", "|Привет|a|привет||a ", 0, "|Привет|a||a ", "|Привет|a|привет|a ",
            "|Привет|a|привет||a" },
        { "replies compare exactly", "|Да|да|Да", 4, "|Да|да", "|Да|да|Да", "|Да|да|Да" },
        { "emptied keys keep one item", "|||", 0, "|||", "|", "|||" },
        { "an emptied context list goes", "||", 1, "||", "", "||" },
        { "text before the first bar stays", "ab| x|x", 0, "ab| x|x", "ab| x|x", "ab|x|x" },
        { "blanks trimmed to an empty item", "|a|  ", 4, "|a|  ", "|a|  ", "|a|" },
        { "no items at all", "", 4, "", "", "" },
    };
    for (const FixCase& c : cases) {
        const std::string text = bytes(c.text);
        EXPECT_EQ(LintCheck::WithoutRepeatedItems(text, c.field), bytes(c.withoutRepeats)) << c.name;
        EXPECT_EQ(LintCheck::WithoutEmptyItems(text, c.field), bytes(c.withoutEmpty)) << c.name;
        EXPECT_EQ(LintCheck::WithTrimmedItems(text), bytes(c.trimmed)) << c.name;
    }
}

// Texts made of few items so that repeats, blanks and empty items are common.
std::string randomList(std::mt19937& random, bool nonEmpty)
{
    static const char* const kItems[] = { "a", "A", "b", "ё", "Ё", " a", "a ", "", "_name_", "_NAME_", "д" };
    std::string text;
    const int items = std::uniform_int_distribution<int>(nonEmpty ? 1 : 0, 4)(random);
    for (int i = 0; i < items; ++i) {
        text += '|';
        text += bytes(kItems[std::uniform_int_distribution<std::size_t>(0, std::size(kItems) - 1)(random)]);
    }
    if (std::uniform_int_distribution<int>(0, 20)(random) == 0)
        text.insert(0, 1, 'x');
    return text;
}

KbEntry randomEntry(std::mt19937& random)
{
    KbEntry entry;
    entry.m_strKeys = randomList(random, std::uniform_int_distribution<int>(0, 8)(random) > 0);
    // Contexts from a small choice, so that shared keys meet the same contexts often.
    entry.m_strList2 = std::uniform_int_distribution<int>(0, 2)(random) == 0 ? randomList(random, false) : "";
    entry.m_strList3 = std::uniform_int_distribution<int>(0, 3)(random) == 0 ? "|b" : "";
    entry.m_strAuthor = std::uniform_int_distribution<int>(0, 1)(random) ? "x" : "";
    entry.m_strReplies = randomList(random, std::uniform_int_distribution<int>(0, 6)(random) > 0);
    return entry;
}

TEST(LintTest, EachFixRemovesItsFindingAndAddsNoProblem)
{
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        KbEntry entry = randomEntry(random);
        for (int field : { 0, 1, 2, 4 }) {
            const std::string& text = entry.GetField(field);
            const struct {
                Kind kind;
                std::string fixed;
            } fixes[] = { { Kind::RepeatedItem, LintCheck::WithoutRepeatedItems(text, field) },
                { Kind::EmptyItem, LintCheck::WithoutEmptyItems(text, field) },
                { Kind::EdgeSpaces, LintCheck::WithTrimmedItems(text) } };
            for (const auto& fix : fixes) {
                KbEntry after = entry;
                after.GetField(field) = fix.fixed;
                const LintCheck::Mask bit = LintCheck::Bit(field, fix.kind);
                EXPECT_EQ(LintCheck::CheckEntry(after) & bit, 0u)
                    << LintCheck::Info(fix.kind).id << " of " << KbGenerator::escape(text) << " gave "
                    << KbGenerator::escape(fix.fixed);
                EXPECT_EQ(fix.fixed != text, (LintCheck::CheckEntry(entry) & bit) != 0)
                    << LintCheck::Info(fix.kind).id << " changes exactly what it names: " << KbGenerator::escape(text);
                for (bool first : { false, true }) {
                    const RoundTripCheck::Mask before = RoundTripCheck::CheckEntry(entry, first, false);
                    const RoundTripCheck::Mask problems = RoundTripCheck::CheckEntry(after, first, false);
                    EXPECT_EQ(problems & ~before & ~RoundTripCheck::kNoticeBits, 0u)
                        << KbGenerator::escape(text) << " to " << KbGenerator::escape(fix.fixed);
                }
            }
        }
    }
}

// The tally kept up to date through random changes, with checks afresh in steps among them, against the
// findings and lines of a fresh check after every step; projects of fewest to most entries. Places are often
// the first few, where insertions and removals use the room before the first entry, and runs of removals there
// grow that room until it is closed.
void checkAgainstFreshChecks(std::uint32_t firstSeed, std::uint32_t lastSeed, int fewest, int most)
{
    for (std::uint32_t seed = firstSeed; seed <= lastSeed; ++seed) {
        std::mt19937 random(seed);
        CKnowledgeBase kb;
        const int count = std::uniform_int_distribution<int>(fewest, most)(random);
        for (int i = 0; i < count; ++i)
            kb.AddEntry(randomEntry(random));
        LintTally tally;
        tally.Reset(kb);
        for (int step = 0; step < 150; ++step) {
            const int op = std::uniform_int_distribution<int>(0, 14)(random);
            const int n = kb.GetCount();
            auto uniform = [&](int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random); };
            auto any = [&](int limit) { return uniform(4) == 0 ? uniform(std::min(limit, 3)) : uniform(limit); };
            std::string what;
            if (op <= 4) {
                const int i = any(n);
                const int k = std::uniform_int_distribution<int>(0, 4)(random);
                KbEntry donor = randomEntry(random);
                // Now and then a copy of another entry's text, so that groups meet and part.
                kb.GetEntry(i).GetField(k) = any(3) == 0 ? kb.GetEntry(any(n)).GetField(k) : donor.GetField(k);
                if (any(6) == 0)
                    kb.GetEntry(i) = kb.GetEntry(any(n));
                tally.EntryChanged(kb, i);
                what = "change " + std::to_string(i) + "." + std::to_string(k);
            } else if (op == 5) {
                // Several entries at once, as a replace or a fix tells them.
                std::vector<int> changed;
                for (int i = 0; i < n; ++i) {
                    if (any(3) == 0) {
                        kb.GetEntry(i).m_strKeys
                            = any(2) == 0 ? kb.GetEntry(any(n)).m_strKeys : randomList(random, true);
                        changed.push_back(i);
                    }
                }
                tally.EntriesChanged(kb, changed);
                what = "change " + std::to_string(changed.size()) + " entries";
            } else if (op <= 6) {
                const int i = any(n + 1);
                kb.InsertEntry(i, any(3) == 0 ? kb.GetEntry(any(n)) : randomEntry(random));
                tally.EntryInserted(kb, i);
                what = "insert " + std::to_string(i);
            } else if (op <= 8 && n > 1) {
                const int i = any(n);
                kb.RemoveEntry(i);
                tally.EntryRemoved(i);
                what = "remove " + std::to_string(i);
            } else if (op == 10) {
                // A block, as a paste or a merge taken back again brings it: copies of entries now and then.
                const int at = any(n + 1);
                const int added = 1 + any(std::max(1, n / 2));
                for (int i = 0; i < added; ++i)
                    kb.InsertEntry(at + i, any(3) == 0 ? kb.GetEntry(any(n)) : randomEntry(random));
                tally.EntriesInserted(kb, at, added);
                what = "insert " + std::to_string(added) + " at " + std::to_string(at);
            } else if (op == 11 && n > 1) {
                const int at = any(n);
                // One entry stays, as the window keeps one.
                const int removed = 1 + any(at == 0 ? n - 1 : n - at);
                kb.RemoveEntries(at, removed);
                tally.EntriesRemoved(at, removed);
                what = "remove " + std::to_string(removed) + " from " + std::to_string(at);
            } else if (op == 12 && n > 1) {
                // Entry after entry from the front, as deleting the first line again and again does.
                const int removed = 1 + any(std::min(n - 1, 40));
                for (int r = 0; r < removed; ++r) {
                    const int i = any(2);
                    kb.RemoveEntry(i);
                    tally.EntryRemoved(i);
                }
                what = "remove " + std::to_string(removed) + " at the front";
            } else if (op == 13 && tally.IsComplete() && n > 1) {
                // A block moved, and now and then moved back, as a move and its undo tell it.
                const int first = any(n - 1);
                const int length = 1 + any(n - first - 1);
                const EntryBlockMove move({ { first, length } }, any(n - length + 1));
                kb.MoveEntries(move, true);
                tally.EntriesMoved(move, true);
                what = "move " + std::to_string(length) + " from " + std::to_string(first) + " to "
                    + std::to_string(move.Target());
                if (any(2) == 0) {
                    kb.MoveEntries(move, false);
                    tally.EntriesMoved(move, false);
                    what += " and back";
                }
            } else {
                tally.BeginCompute(kb);
                what = "check afresh in steps";
            }
            // A check in steps goes on a few entries at a time among the changes.
            if (!tally.IsComplete() && any(2) == 0)
                tally.ComputeSome(kb, any(4));
            if (!tally.IsComplete() && any(3) == 0)
                continue;
            while (!tally.IsComplete())
                tally.ComputeSome(kb, 3);
            LintTally fresh;
            fresh.Reset(kb);
            ASSERT_EQ(tally.AllFindings(), fresh.AllFindings())
                << "seed " << seed << " step " << step << " after " << what << "\n"
                << KbGenerator::describe(kb);
            for (int kind = 0; kind < LintCheck::kKinds; ++kind)
                ASSERT_EQ(tally.KindCount(static_cast<Kind>(kind)), fresh.KindCount(static_cast<Kind>(kind)))
                    << "seed " << seed << " step " << step;
            ASSERT_EQ(tally.LineCount(), fresh.LineCount()) << "seed " << seed << " step " << step;
            for (std::int64_t line = 0; line < fresh.LineCount(); ++line)
                ASSERT_EQ(tally.LineAt(line), fresh.LineAt(line))
                    << "seed " << seed << " step " << step << " after " << what << " line " << line;
            for (int i = 0; i <= kb.GetCount(); ++i)
                ASSERT_EQ(tally.FirstLineOf(i), fresh.FirstLineOf(i)) << "seed " << seed << " step " << step;
            for (const Finding& f : fresh.AllFindings())
                ASSERT_EQ(tally.Describe(kb, f), fresh.Describe(kb, f)) << "seed " << seed << " step " << step;
        }
    }
}

// Small projects make groups meet and part often; larger ones span many blocks of line sums, which inserting
// and removing an entry shift.
TEST(LintTest, IncrementalFindingsEqualAFreshCheck)
{
    checkAgainstFreshChecks(1, 25, 1, 30);
    checkAgainstFreshChecks(101, 106, 150, 400);
}

// Many entries changed at once in some of their fields, as a replace tells them, each entry with the fields it
// changed in: read in shares of a few entries by several threads, then joined in order. Texts come from a small
// choice and from other entries, so that key lists, contexts and whole entries collide; a step now and then
// takes the last change back, as its undo does. After each step: the findings, the entries first in each group,
// and the words of every finding, against a fresh check.
TEST(LintTest, ManyEntriesChangedInTheirFieldsEqualAFreshCheck)
{
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        std::mt19937 random(seed);
        auto any = [&](int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random); };
        CKnowledgeBase kb;
        const int count = 1 + any(seed % 3 == 0 ? 300 : 40);
        for (int i = 0; i < count; ++i)
            kb.AddEntry(i > 0 && any(4) == 0 ? kb.GetEntry(any(i)) : randomEntry(random));
        // Shares of one entry and up: four threads read even a few entries.
        LintTally tally(1 + any(5));
        tally.Reset(kb);
        struct Undo {
            std::vector<int> indexes;
            std::vector<std::uint8_t> fields;
            std::vector<KbEntry> before;
        };
        std::vector<Undo> history;
        for (int step = 0; step < 60; ++step) {
            const int n = kb.GetCount();
            std::string what;
            if (!history.empty() && any(4) == 0) {
                Undo undo = std::move(history.back());
                history.pop_back();
                for (std::size_t c = 0; c < undo.indexes.size(); ++c)
                    std::swap(kb.GetEntry(undo.indexes[c]), undo.before[c]);
                tally.EntriesChanged(kb, undo.indexes, undo.fields);
                what = "undo of " + std::to_string(undo.indexes.size()) + " entries";
            } else if (any(8) == 0) {
                // An entry added or removed between, so that ids are let go and taken again.
                if (n > 1 && any(2) == 0) {
                    const int i = any(n);
                    kb.RemoveEntry(i);
                    tally.EntryRemoved(i);
                } else {
                    const int i = any(n + 1);
                    kb.InsertEntry(i, kb.GetEntry(any(n)));
                    tally.EntryInserted(kb, i);
                }
                history.clear();
                what = "insert or remove";
            } else {
                // One field everywhere (a replace in one field) or any fields (a replace in all of them).
                const int only = any(6) - 1;
                const bool told = any(6) != 0;
                Undo undo;
                for (int i = 0; i < n; ++i) {
                    if (any(3) != 0)
                        continue;
                    const KbEntry before = kb.GetEntry(i);
                    std::uint8_t fields = 0;
                    for (int k = 0; k < KbEntry::kFieldCount; ++k) {
                        if ((only >= 0 && k != only) || (only < 0 && any(2) == 0))
                            continue;
                        std::string& text = kb.GetEntry(i).GetField(k);
                        const std::string now = any(2) == 0 ? kb.GetEntry(any(n)).GetField(k)
                            : k == 3                        ? std::string(any(2) ? "x" : "")
                                                            : randomList(random, any(4) != 0);
                        if (now == text)
                            continue;
                        text = now;
                        fields |= static_cast<std::uint8_t>(1u << k);
                    }
                    if (fields == 0)
                        continue;
                    undo.indexes.push_back(i);
                    undo.fields.push_back(fields);
                    undo.before.push_back(before);
                }
                // Told without the fields, every field may have changed.
                tally.EntriesChanged(kb, undo.indexes, told ? undo.fields : std::vector<std::uint8_t> {});
                what = "change " + std::to_string(undo.indexes.size()) + " entries in field " + std::to_string(only)
                    + (told ? "" : ", fields not told");
                history.push_back(std::move(undo));
            }
            const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " after "
                + what + "\n" + KbGenerator::describe(kb);
            LintTally fresh;
            fresh.Reset(kb);
            ASSERT_EQ(tally.AllFindings(), fresh.AllFindings()) << where;
            ASSERT_EQ(tally.FindingCount(), fresh.FindingCount()) << where;
            ASSERT_EQ(tally.LineCount(), fresh.LineCount()) << where;
            for (int i = 0; i < kb.GetCount(); ++i) {
                ASSERT_EQ(tally.FirstEqualTo(i), fresh.FirstEqualTo(i)) << where << " entry " << i;
                ASSERT_EQ(tally.FirstWithKeysOf(i), fresh.FirstWithKeysOf(i)) << where << " entry " << i;
            }
            for (const Finding& f : fresh.AllFindings())
                ASSERT_EQ(tally.Describe(kb, f), fresh.Describe(kb, f)) << where;
        }
    }
}

// A project large enough that a check afresh sizes its table of key items from the entries checked first, many
// keys an entry, equal but for letter case or Ё, under few contexts: its findings against a tally that took the
// same entries in one by one, whose table grows as it goes.
TEST(LintTest, ACheckAfreshOfALargeProjectEqualsEntriesTakenInOneByOne)
{
    const std::string words[] = { bytes("ёж"), bytes("ЁЖ"), bytes("еж"), bytes("Кот"), bytes("кот"), "a", "A", "b" };
    std::mt19937 random(11);
    auto any = [&](int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random); };
    CKnowledgeBase kb;
    LintTally oneByOne;
    oneByOne.Reset(kb);
    for (int i = 0; i < 9000; ++i) {
        KbEntry entry;
        // Mostly distinct keys, so that the table must hold several an entry; some shared.
        for (int k = 0, n = 2 + any(6); k < n; ++k)
            entry.m_strKeys += "|" + (any(4) == 0 ? words[any(8)] : "k" + std::to_string(any(40000)));
        entry.m_strList2 = any(3) == 0 ? "|" + words[any(8)] : "";
        entry.m_strReplies = "|r" + std::to_string(any(3));
        kb.AddEntry(any(20) == 0 && i > 0 ? kb.GetEntry(any(i)) : entry);
        oneByOne.EntryInserted(kb, i);
    }
    LintTally fresh;
    fresh.BeginCompute(kb);
    while (!fresh.ComputeSome(kb, 1 + any(700))) { }
    const std::vector<Finding> expected = oneByOne.AllFindings();
    ASSERT_EQ(fresh.AllFindings(), expected);
    EXPECT_GT(fresh.KindCount(Kind::SharedKey), 100) << "the project shares keys";
    for (const Finding& f : expected)
        ASSERT_EQ(fresh.Describe(kb, f), oneByOne.Describe(kb, f));
}

// The findings that compare entries, worked out pair by pair from the texts themselves: no hash, no group.
class PlainFindings {
public:
    static std::vector<LintCheck::Mask> Of(const CKnowledgeBase& kb)
    {
        const int n = kb.GetCount();
        std::vector<std::set<std::string>> items(static_cast<std::size_t>(n));
        std::vector<std::string> contexts(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const KbEntry& entry = kb.GetEntry(i);
            LintCheck::ForEachItem(entry.m_strKeys, [&](std::size_t begin, std::size_t end) {
                if (begin < end)
                    items[static_cast<std::size_t>(i)].insert(folded(entry.m_strKeys.substr(begin, end - begin)));
            });
            // A byte no folded text holds keeps the two lists apart.
            contexts[static_cast<std::size_t>(i)] = folded(entry.m_strList2) + '\0' + folded(entry.m_strList3);
        }
        std::vector<LintCheck::Mask> masks(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const KbEntry& entry = kb.GetEntry(i);
            int firstEqual = i;
            int firstWithKeys = i;
            for (int j = i - 1; j >= 0; --j) {
                if (kb.GetEntry(j) == entry)
                    firstEqual = j;
                if (kb.GetEntry(j).m_strKeys == entry.m_strKeys)
                    firstWithKeys = j;
            }
            LintCheck::Mask mask = LintCheck::CheckEntry(entry);
            if (firstEqual != i)
                mask |= LintCheck::Bit(0, Kind::DuplicateEntry);
            if (firstWithKeys != i && firstEqual != firstWithKeys)
                mask |= LintCheck::Bit(0, Kind::RepeatedKeys);
            for (int j = 0; j < n && (mask & LintCheck::Bit(0, Kind::SharedKey)) == 0; ++j) {
                const auto a = static_cast<std::size_t>(i);
                const auto b = static_cast<std::size_t>(j);
                if (contexts[a] != contexts[b] || kb.GetEntry(j).m_strKeys == entry.m_strKeys)
                    continue;
                for (const std::string& item : items[a]) {
                    if (items[b].count(item) != 0) {
                        mask |= LintCheck::Bit(0, Kind::SharedKey);
                        break;
                    }
                }
            }
            masks[static_cast<std::size_t>(i)] = mask;
        }
        return masks;
    }

private:
    static std::string folded(std::string text)
    {
        for (char& c : text)
            c = static_cast<char>(Cp1251Letters::fold(static_cast<unsigned char>(c)));
        return text;
    }
};

// Entries that meet often: key items that differ in letter case or Ё only, few contexts written in either case,
// copies of whole entries and of key lists.
KbEntry collidingEntry(std::mt19937& random, const CKnowledgeBase& kb)
{
    static const char* const kWords[]
        = { "ёж", "Ёж", "ЕЖ", "еж", "Кот", "кОТ", "a", "A", "b", " a", "", "ёлка", "ЁЛКА", "_name_" };
    static const char* const kContexts[] = { "", "", "|Ты", "|ты", "|ТЫ|ё", "|Ты|Ё", "|ты|е" };
    auto any = [&](int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random); };
    const int n = kb.GetCount();
    if (n > 0 && any(6) == 0)
        return kb.GetEntry(any(n));
    KbEntry entry;
    if (n > 0 && any(4) == 0) {
        entry.m_strKeys = kb.GetEntry(any(n)).m_strKeys;
    } else {
        for (int k = 0, count = any(4); k < count; ++k)
            entry.m_strKeys += "|" + bytes(kWords[any(static_cast<int>(std::size(kWords)))]);
        if (entry.m_strKeys.empty())
            entry.m_strKeys = "|";
    }
    entry.m_strList2 = bytes(kContexts[any(static_cast<int>(std::size(kContexts)))]);
    entry.m_strList3 = any(5) == 0 ? bytes(kContexts[any(static_cast<int>(std::size(kContexts)))]) : "";
    entry.m_strAuthor = any(2) == 0 ? "x" : "";
    entry.m_strReplies = any(3) == 0 ? "|r" : "|" + bytes(kWords[any(static_cast<int>(std::size(kWords)))]);
    return entry;
}

// A check afresh, all at once or in steps of a few entries with edits arriving between them (texts of entries
// checked and not checked yet, entries inserted and removed), against the plain comparison of every pair; read
// by one thread, or by several taking parts of a step (a last part shorter, more threads than parts, many
// parts), the groups joined in order all the same.
TEST(LintTest, ACheckAfreshInStepsEqualsAPlainComparisonOfEveryPair)
{
    struct Readers {
        int threads;
        int fewestEach;
    };
    const Readers readers[] = { { 1, 1 }, { 4, 1 }, { 3, 7 }, { 4, 2 }, { 2, 64 } };
    for (const Readers& r : readers) {
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE("readers " + std::to_string(r.threads) + " taking " + std::to_string(r.fewestEach));
            std::mt19937 random(seed);
            auto any = [&](int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random); };
            CKnowledgeBase kb;
            const int count = seed <= 2 ? static_cast<int>(seed) - 1 : any(501);
            for (int i = 0; i < count; ++i)
                kb.AddEntry(collidingEntry(random, kb));
            const bool atOnce = seed % 4 == 0;
            const bool edits = seed % 4 != 1;
            const int most = seed % 3 == 0 ? 300 : seed % 2 == 0 ? 40 : 5;
            LintTally tally;
            tally.SetReaders(r.threads, r.fewestEach);
            if (atOnce) {
                tally.Reset(kb);
            } else {
                tally.BeginCompute(kb);
                while (!tally.ComputeSome(kb, 1 + any(most))) {
                    if (!edits || any(3) != 0)
                        continue;
                    const int n = kb.GetCount();
                    const int what = any(4);
                    if (what <= 1) {
                        const int i = any(n);
                        const KbEntry donor = collidingEntry(random, kb);
                        const int k = any(5);
                        kb.GetEntry(i).GetField(k) = donor.GetField(k);
                        tally.EntryChanged(kb, i);
                    } else if (what == 2) {
                        const int i = any(n + 1);
                        kb.InsertEntry(i, collidingEntry(random, kb));
                        tally.EntryInserted(kb, i);
                    } else if (n > 1) {
                        const int i = any(n);
                        kb.RemoveEntry(i);
                        tally.EntryRemoved(i);
                    }
                }
            }
            const std::vector<LintCheck::Mask> plain = PlainFindings::Of(kb);
            ASSERT_EQ(tally.GetEntryCount(), kb.GetCount()) << "seed " << seed;
            std::vector<Finding> expected;
            std::array<std::int64_t, LintCheck::kKinds> kinds {};
            for (int i = 0; i < kb.GetCount(); ++i) {
                ASSERT_EQ(tally.EntryMask(i), plain[static_cast<std::size_t>(i)])
                    << "seed " << seed << " entry " << i << " of " << kb.GetCount() << "\n"
                    << KbGenerator::describe(kb);
                LintCheck::AppendFindings(plain[static_cast<std::size_t>(i)], i, expected);
            }
            for (const Finding& f : expected)
                ++kinds[static_cast<std::size_t>(f.kind)];
            ASSERT_EQ(tally.AllFindings(), expected) << "seed " << seed;
            for (int kind = 0; kind < LintCheck::kKinds; ++kind)
                ASSERT_EQ(tally.KindCount(static_cast<Kind>(kind)), kinds[static_cast<std::size_t>(kind)])
                    << "seed " << seed << " kind " << kind;
            ASSERT_EQ(tally.LineCount(), static_cast<std::int64_t>(expected.size())) << "seed " << seed;
            for (std::size_t line = 0; line < expected.size(); ++line)
                ASSERT_EQ(tally.LineAt(static_cast<std::int64_t>(line)), expected[line]) << "seed " << seed;
            // The words name the other entries from the groups: as those of one thread reading all at once.
            LintTally alone;
            alone.SetReaders(1, 1);
            alone.Reset(kb);
            for (const Finding& f : expected)
                ASSERT_EQ(tally.Describe(kb, f), alone.Describe(kb, f)) << "seed " << seed;
        }
    }
}

// One tally checked afresh again and again, as a document's is: what it held before, a gap its front removals
// left among them, never shows through the next check, which takes block inserts and removals on both sides of
// the entries it has reached; against a fresh tally after every check.
TEST(LintTest, ACheckAfreshOfAUsedTallyForgetsWhatItHeld)
{
    struct Case {
        int before;
        int frontRemoved;
        int after;
    };
    // Large enough that the tables are mapped pages rather than heap blocks, and small.
    const Case cases[] = { { 40000, 3000, 30000 }, { 30000, 500, 45000 }, { 300, 40, 200 } };
    std::mt19937 random(5);
    auto any = [&](int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random); };
    auto project = [&](int count) {
        CKnowledgeBase kb;
        for (int i = 0; i < count; ++i)
            kb.AddEntry(i > 0 && any(3) == 0 ? kb.GetEntry(any(i)) : collidingEntry(random, kb));
        return kb;
    };
    auto block = [&](const CKnowledgeBase& kb, int count) {
        std::vector<KbEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(any(2) == 0 ? kb.GetEntry(any(kb.GetCount())) : collidingEntry(random, kb));
        return entries;
    };
    LintTally tally;
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.before) + " to " + std::to_string(c.after));
        CKnowledgeBase used = project(c.before);
        tally.Reset(used);
        for (int i = 0; i < c.frontRemoved; ++i) {
            used.RemoveEntry(0);
            tally.EntryRemoved(0);
        }
        ASSERT_GT(tally.FindingCount(), 0);

        CKnowledgeBase kb = project(c.after);
        tally.BeginCompute(kb);
        ASSERT_EQ(tally.GetEntryCount(), kb.GetCount());
        ASSERT_EQ(tally.FindingCount(), 0);
        ASSERT_EQ(tally.LineCount(), 0);
        for (int i = 0; i < kb.GetCount(); i += 97)
            ASSERT_EQ(tally.EntryMask(i), 0u) << "entry " << i;
        tally.ComputeSome(kb, c.after / 3);
        const int reached = tally.ComputedCount();
        // A paste before the entries reached, one beyond them, and a removal across them.
        const int early = any(reached + 1);
        kb.InsertEntries(early, block(kb, 150));
        tally.EntriesInserted(kb, early, 150);
        const int late = reached + 150 + any(kb.GetCount() - reached - 150 + 1);
        kb.InsertEntries(late, block(kb, 120));
        tally.EntriesInserted(kb, late, 120);
        const int cut = std::max(0, tally.ComputedCount() - 60);
        kb.RemoveEntries(cut, 100);
        tally.EntriesRemoved(cut, 100);
        while (!tally.ComputeSome(kb, 1 + any(5000))) { }

        LintTally fresh;
        fresh.Reset(kb);
        ASSERT_EQ(tally.GetEntryCount(), kb.GetCount());
        for (int i = 0; i < kb.GetCount(); ++i)
            ASSERT_EQ(tally.EntryMask(i), fresh.EntryMask(i)) << "entry " << i;
        ASSERT_EQ(tally.AllFindings(), fresh.AllFindings());
        ASSERT_EQ(tally.LineCount(), fresh.LineCount());
        for (int i = 0; i < kb.GetCount(); i += 101)
            ASSERT_EQ(tally.FirstLineOf(i), fresh.FirstLineOf(i)) << "entry " << i;
    }
}

// Blocks of entries that meet one another and the project's entries (copies within the block too), many more
// than are read together, inserted as a paste brings them and taken out as its undo does, so that ids and
// member lists are used again: against the plain comparison of every pair after every step.
TEST(LintTest, BlockInsertsOfCollidingEntriesEqualAPlainComparison)
{
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        std::mt19937 random(seed);
        auto any = [&](int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random); };
        CKnowledgeBase kb;
        for (int i = 0, count = any(100); i < count; ++i)
            kb.AddEntry(collidingEntry(random, kb));
        LintTally tally;
        tally.Reset(kb);
        for (int step = 0; step < 15; ++step) {
            const int n = kb.GetCount();
            std::string what;
            if (n > 1 && any(3) == 0) {
                const int at = any(n);
                const int removed = 1 + any(at == 0 ? n - 1 : n - at);
                kb.RemoveEntries(at, removed);
                tally.EntriesRemoved(at, removed);
                what = "remove " + std::to_string(removed) + " from " + std::to_string(at);
            } else {
                const int at = any(n + 1);
                const int added = 1 + any(seed % 2 == 0 ? 40 : 150);
                for (int i = 0; i < added; ++i) {
                    // Now and then a copy of an entry pasted just before it.
                    KbEntry entry = i > 0 && any(4) == 0 ? kb.GetEntry(at + any(i)) : collidingEntry(random, kb);
                    kb.InsertEntry(at + i, std::move(entry));
                }
                tally.EntriesInserted(kb, at, added);
                what = "insert " + std::to_string(added) + " at " + std::to_string(at);
            }
            const std::vector<LintCheck::Mask> plain = PlainFindings::Of(kb);
            ASSERT_EQ(tally.GetEntryCount(), kb.GetCount()) << "seed " << seed << " step " << step;
            std::vector<Finding> expected;
            for (int i = 0; i < kb.GetCount(); ++i) {
                ASSERT_EQ(tally.EntryMask(i), plain[static_cast<std::size_t>(i)])
                    << "seed " << seed << " step " << step << " after " << what << " entry " << i;
                LintCheck::AppendFindings(plain[static_cast<std::size_t>(i)], i, expected);
            }
            std::array<std::int64_t, LintCheck::kKinds> kinds {};
            for (const Finding& f : expected)
                ++kinds[static_cast<std::size_t>(f.kind)];
            for (int kind = 0; kind < LintCheck::kKinds; ++kind)
                ASSERT_EQ(tally.KindCount(static_cast<Kind>(kind)), kinds[static_cast<std::size_t>(kind)])
                    << "seed " << seed << " step " << step << " kind " << kind;
            ASSERT_EQ(tally.LineCount(), static_cast<std::int64_t>(expected.size())) << "seed " << seed;
            for (std::size_t line = 0; line < expected.size(); ++line)
                ASSERT_EQ(tally.LineAt(static_cast<std::int64_t>(line)), expected[line])
                    << "seed " << seed << " step " << step;
        }
    }
}

// Long lists of few kinds of items (repeats common, blanks at edges, empty ones, placeholders written either
// way), now and then with text before the first "|".
std::string longList(std::mt19937& random)
{
    static const char* const kItems[]
        = { "a", "A", "ё", "Ё", " a", "a ", "", "_name_", "_NAME_", "x_Name", "кот", "Кот", "\u00A0b", "пёс" };
    auto any = [&](int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random); };
    std::string text = any(6) == 0 ? bytes("_Name_ ") : "";
    for (int i = 0, items = 600 + any(900); i < items; ++i) {
        text += '|';
        // Most items distinct, so that a repeat made by a splice is the list's only one now and then.
        text += any(3) == 0 ? bytes(kItems[any(static_cast<int>(std::size(kItems)))]) : "w" + std::to_string(i);
    }
    return text;
}

// Typing in long lists: "|" put in and taken out (items split and joined), an item copied next to itself,
// blanks at items' edges, bytes typed and removed anywhere, the whole text replaced now and then, and entries
// coming and going, told as splices: the findings against a check afresh after every step.
TEST(LintTest, SplicesInLongListsEqualAFreshCheck)
{
    static const char* const kTyped[] = { "a", " ", "_", "name", "Ё", "|", "||", "| ", " |", "\u00A0", "w1", "NAME_" };
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        auto any = [&](int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random); };
        CKnowledgeBase kb;
        for (int i = 0, count = 2 + any(4); i < count; ++i) {
            KbEntry entry = randomEntry(random);
            if (any(2) == 0)
                entry.m_strReplies = longList(random);
            if (any(3) == 0)
                entry.m_strKeys = longList(random);
            if (any(4) == 0)
                entry.m_strList2 = longList(random);
            kb.AddEntry(entry);
        }
        LintTally tally;
        tally.Reset(kb);
        for (int step = 0; step < 100; ++step) {
            const int n = kb.GetCount();
            const int i = any(n);
            std::string what;
            const int op = any(20);
            if (op == 0) {
                // A copy of an entry typed in, so that two entries hold the same long lists.
                const int at = any(n + 1);
                kb.InsertEntry(at, KbEntry(kb.GetEntry(i)));
                tally.EntryInserted(kb, at);
                what = "insert a copy of " + std::to_string(i) + " at " + std::to_string(at);
            } else if (op == 1 && n > 2) {
                kb.RemoveEntry(i);
                tally.EntryRemoved(i);
                what = "remove " + std::to_string(i);
            } else if (op == 2) {
                const int k = std::array { 0, 4 }[static_cast<std::size_t>(any(2))];
                kb.GetEntry(i).GetField(k) = any(2) == 0 ? longList(random) : kb.GetEntry(any(n)).GetField(k);
                tally.EntryChanged(kb, i);
                what = "replace " + std::to_string(i) + "." + std::to_string(k);
            } else {
                const int k = std::array { 0, 1, 2, 3, 4, 4, 4 }[static_cast<std::size_t>(any(7))];
                std::string& text = kb.GetEntry(i).GetField(k);
                const int size = static_cast<int>(text.size());
                std::size_t position = static_cast<std::size_t>(any(size + 1));
                std::size_t removedLength = 0;
                std::string typed;
                // The bars of the text, for splices at items' edges.
                std::vector<std::size_t> bars;
                for (std::size_t b = text.find('|'); b != std::string::npos; b = text.find('|', b + 1))
                    bars.push_back(b);
                const int kind = any(6);
                if (kind == 0 && !bars.empty()) {
                    position = bars[static_cast<std::size_t>(any(static_cast<int>(bars.size())))];
                    removedLength = 1; // two items joined
                    what = "join at ";
                } else if (kind == 1 && !bars.empty()) {
                    const std::size_t b = static_cast<std::size_t>(any(static_cast<int>(bars.size())));
                    const std::size_t end = b + 1 < bars.size() ? bars[b + 1] : text.size();
                    position = end;
                    typed = text.substr(bars[b], end - bars[b]); // the item again, after itself
                    what = "copy an item at ";
                } else if (kind == 2 && !bars.empty()) {
                    const std::size_t b = static_cast<std::size_t>(any(static_cast<int>(bars.size())));
                    position = any(2) == 0 ? bars[b] + 1 : bars[b];
                    typed = any(2) == 0 ? " " : bytes("\u00A0");
                    what = "blank at an edge at ";
                } else if (kind == 3) {
                    removedLength = static_cast<std::size_t>(any(std::min(12, size - static_cast<int>(position)) + 1));
                    what = "remove at ";
                } else {
                    typed = bytes(kTyped[any(static_cast<int>(std::size(kTyped)))]);
                    removedLength = static_cast<std::size_t>(any(std::min(3, size - static_cast<int>(position)) + 1));
                    what = "type at ";
                }
                const std::string removed = text.substr(position, removedLength);
                text.replace(position, removedLength, typed);
                tally.EntrySpliced(kb, i, k, position, typed.size(), removed);
                what += std::to_string(position) + " of " + std::to_string(i) + "." + std::to_string(k);
            }
            LintTally fresh;
            fresh.Reset(kb);
            ASSERT_EQ(tally.AllFindings(), fresh.AllFindings())
                << "seed " << seed << " step " << step << " after " << what;
            for (int kind = 0; kind < LintCheck::kKinds; ++kind)
                ASSERT_EQ(tally.KindCount(static_cast<Kind>(kind)), fresh.KindCount(static_cast<Kind>(kind)))
                    << "seed " << seed << " step " << step;
            ASSERT_EQ(tally.LineCount(), fresh.LineCount()) << "seed " << seed << " step " << step;
            for (std::int64_t line = 0; line < fresh.LineCount(); ++line)
                ASSERT_EQ(tally.LineAt(line), fresh.LineAt(line)) << "seed " << seed << " step " << step;
        }
    }
}

// A list of a few items of a kilobyte and more, some of one length: copies, copies with a byte changed, copies
// in another letter case; now and then short items between, words before the first "|", or no "|" at all.
std::string hugeItemList(std::mt19937& random)
{
    static const char* const kWords[] = { "кот", "Кот", "пёс", "ПЁС", "word", "Word", "_name", "NAME_", " ", ". " };
    auto any = [&](int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random); };
    // Now and then one word of a kilobyte, the blanks left out: a placeholder far from a splice in the same word.
    const int wordCount = any(4) == 0 ? 8 : static_cast<int>(std::size(kWords));
    auto words = [&](std::size_t least) {
        std::string out;
        while (out.size() < least)
            out += bytes(kWords[any(wordCount)]);
        return out;
    };
    std::string text = any(3) == 0 ? words(static_cast<std::size_t>(any(40))) : "";
    if (any(5) == 0)
        return text + words(ItemCounts::kLongItem + static_cast<std::size_t>(any(3000)));
    std::vector<std::string> items;
    for (int i = 0, count = 1 + any(5); i < count; ++i) {
        const int kind = items.empty() ? 0 : any(5);
        std::string item = kind == 0 ? words(ItemCounts::kLongItem - 2 + static_cast<std::size_t>(any(1500)))
                                     : items[static_cast<std::size_t>(any(static_cast<int>(items.size())))];
        if (kind == 2)
            item[static_cast<std::size_t>(any(static_cast<int>(item.size())))] = 'z';
        if (kind == 3)
            std::transform(item.begin(), item.end(), item.begin(), [](char b) { return b == 'o' ? 'O' : b; });
        if (kind == 4)
            item = words(static_cast<std::size_t>(any(12)));
        if (kind == 0 && any(3) == 0) // one word, its underscore far from most places in it
            item = std::string(static_cast<std::size_t>(100 + any(300)), 'w') + "_name" + std::string(ItemCounts::kLongItem, 'w');
        items.push_back(item);
    }
    for (const std::string& item : items)
        text += "|" + item;
    return text;
}

// Typing in lists of a few huge items: bytes typed and removed anywhere, "|" put in and taken out, an item
// made a copy of another, or of the same length with a byte changed, letters changed in case. The counts
// against a check afresh of the field after every step.
TEST(LintTest, SplicesInListsOfHugeItemsEqualAFreshCheck)
{
    static const char* const kTyped[] = { "a", "o", "O", " ", "_", "name", "_", "ё", "|", "||", " |", "\u00A0", "NAME_" };
    for (const int field : { KbEntry::kKeys, KbEntry::kList2, KbEntry::kReplies }) {
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            std::mt19937 random(seed * 31 + static_cast<std::uint32_t>(field));
            auto any = [&](std::size_t limit) {
                return std::uniform_int_distribution<std::size_t>(0, limit - 1)(random);
            };
            std::string text = hugeItemList(random);
            ItemCounts counts;
            counts.Assign(text, field);
            for (int step = 0; step < 150; ++step) {
                std::vector<std::size_t> bars;
                for (std::size_t b = text.find('|'); b != std::string::npos; b = text.find('|', b + 1))
                    bars.push_back(b);
                auto itemAt = [&](std::size_t b) {
                    const std::size_t end = b + 1 < bars.size() ? bars[b + 1] : text.size();
                    return std::pair { bars[b] + 1, end };
                };
                std::size_t position = any(text.size() + 1);
                std::size_t removedLength = 0;
                std::string typed;
                std::string what;
                const std::size_t op = any(8);
                if (op == 0 && !bars.empty()) {
                    position = bars[any(bars.size())];
                    removedLength = 1;
                    what = "join at ";
                } else if ((op == 1 || op == 2) && bars.size() >= 2) {
                    // Item a becomes item b, or b with one byte changed: the same length, equal or not.
                    const auto [aBegin, aEnd] = itemAt(any(bars.size()));
                    const auto [bBegin, bEnd] = itemAt(any(bars.size()));
                    typed = text.substr(bBegin, bEnd - bBegin);
                    if (op == 2 && !typed.empty())
                        typed[any(typed.size())] ^= 1;
                    position = aBegin;
                    removedLength = aEnd - aBegin;
                    what = op == 1 ? "copy an item at " : "copy an item changed at ";
                } else if (op == 3 && !bars.empty()) {
                    // A byte of an item changed and changed back: one keystroke each, as undo does it.
                    const auto [begin, end] = itemAt(any(bars.size()));
                    position = begin + any(end - begin + 1);
                    removedLength = std::min<std::size_t>(1, text.size() - position);
                    typed = text.substr(position, removedLength) == "o" ? "O" : "o";
                    what = "case at ";
                } else if (op == 4) {
                    removedLength = any(std::min<std::size_t>(40, text.size() - position) + 1);
                    what = "remove at ";
                } else if (op == 5) {
                    position = any(2) == 0 ? 0 : text.size();
                    typed = bytes(kTyped[any(std::size(kTyped))]);
                    what = "type at an end ";
                } else {
                    typed = bytes(kTyped[any(std::size(kTyped))]);
                    removedLength = any(std::min<std::size_t>(3, text.size() - position) + 1);
                    what = "type at ";
                }
                const std::string removed = text.substr(position, removedLength);
                text.replace(position, removedLength, typed);
                counts.Splice(text, position, typed.size(), removed);
                KbEntry entry;
                entry.GetField(field) = text;
                ASSERT_EQ(counts.Mask(text), LintCheck::CheckEntry(entry) & LintCheck::FieldBits(field))
                    << "field " << field << " seed " << seed << " step " << step << " after " << what << position;
            }
        }
    }
}

TEST(LintTest, LinesFollowTheLineMaskAndTheirChanges)
{
    const CKnowledgeBase kb = lintCases()[12].project(); // only empty items: four findings in one entry
    LintTally tally;
    tally.Reset(kb);
    ASSERT_EQ(tally.LineCount(), 4);
    tally.SetLineMask(LintCheck::KindBits(Kind::EmptyItem));
    ASSERT_EQ(tally.LineCount(), 2);
    EXPECT_EQ(tally.LineAt(1), (Finding { 0, 4, Kind::EmptyItem }));
    EXPECT_EQ(tally.KindCount(Kind::EmptyKeys), 1) << "counts do not depend on the lines shown";

    CKnowledgeBase edited = kb;
    edited.AddEntry(edited.GetEntry(0));
    tally.EntryInserted(edited, 1);
    EXPECT_TRUE(tally.Renumbered());
    EXPECT_EQ(tally.LineCount(), 4);
    edited.GetEntry(1).m_strKeys = "|k";
    tally.EntryChanged(edited, 1);
    ASSERT_FALSE(tally.Renumbered());
    ASSERT_EQ(tally.LastChanges().size(), 1u);
    EXPECT_EQ(tally.LastChanges()[0].entry, 1);
    EXPECT_EQ(tally.LastChanges()[0].firstLine, 2);
    EXPECT_EQ(tally.LastChanges()[0].oldLines, 2);
    EXPECT_EQ(tally.LastChanges()[0].newLines, 1);
}

TEST(LintTest, StatisticsCountItemsKeysAuthorsAndTheFileSize)
{
    CKnowledgeBase kb;
    kb.InitDefaults();
    KbEntry second;
    second.m_strKeys = bytes("|ПРИВЕТ|новое");
    second.m_strAuthor = bytes("Мария");
    second.m_strReplies = "|";
    kb.AddEntry(second);
    KbEntry third = second;
    third.m_strReplies = "";
    third.m_strAuthor = "";
    kb.AddEntry(third);
    const KbStatistics stats = KbStatistics::Of(kb);
    EXPECT_EQ(stats.entries, 3);
    EXPECT_EQ(stats.fields[0].items, 11 + 2 + 2);
    EXPECT_EQ(stats.fields[0].largest, 11);
    EXPECT_DOUBLE_EQ(stats.fields[0].mean, 5.0);
    EXPECT_EQ(stats.fields[4].items, 7 + 1);
    EXPECT_EQ(stats.distinctKeyItems, 12) << "привет and ПРИВЕТ are one key";
    EXPECT_EQ(stats.entriesWithoutReplies, 2);
    ASSERT_EQ(stats.authors.size(), 3u);
    EXPECT_EQ(stats.authors[0].second, 1);
    EXPECT_EQ(stats.authors[0].first, "") << "equal counts in byte order";
    EXPECT_EQ(stats.fileSize, static_cast<std::int64_t>(kb.EncodePlainText().size()));
    EXPECT_NE(stats.Text().find("Разных ключей: 12"), std::string::npos) << stats.Text();
}

// Hashes spread into buckets by their top bits and counted in small tables by their low bits: values that share
// either half, repeats, and the 0 that marks a free slot, against a plain set.
TEST(LintTest, DistinctHashesCountAsAPlainSet)
{
    std::mt19937_64 random(7);
    for (std::size_t size : { 0, 1, 2, 1023, 1024, 1025, 5000, 100000 }) {
        for (int shape = 0; shape < 4; ++shape) {
            std::vector<std::uint64_t> hashes;
            for (std::size_t i = 0; i < size; ++i) {
                std::uint64_t hash = random();
                if (shape == 1)
                    hash &= 0xFFFF; // one bucket, many repeats
                if (shape == 2)
                    hash = (hash & 0xFFFF000000000000ULL) | (i % 7); // equal low bits across buckets
                if (shape == 3 && i % 3 == 0)
                    hash = i % 2 == 0 ? 0 : hashes[random() % hashes.size()];
                hashes.push_back(hash);
            }
            const std::set<std::uint64_t> plain(hashes.begin(), hashes.end());
            EXPECT_EQ(HashPartition::DistinctCount(hashes), static_cast<std::int64_t>(plain.size()))
                << size << " values of shape " << shape;
            EXPECT_EQ(std::set<std::uint64_t>(hashes.begin(), hashes.end()), plain) << "the values stay";
        }
    }
}

// The distinct key items of projects with many keys that differ only in letter case or Ё, against a plain set of
// the folded items.
TEST(LintTest, StatisticsCountDistinctFoldedKeysAsAPlainSet)
{
    const std::string letters[] = { bytes("Ё"), bytes("ё"), bytes("е"), bytes("Е"), "a", "A", " " };
    std::mt19937 random(3);
    for (int entries : { 0, 1, 300, 3000 }) {
        CKnowledgeBase kb;
        kb.InitDefaults();
        kb.RemoveEntry(0);
        std::set<std::string> folded;
        for (int i = 0; i < entries; ++i) {
            KbEntry entry;
            const int items = std::uniform_int_distribution<int>(0, 4)(random);
            for (int k = 0; k < items; ++k) {
                std::string item;
                const int length = std::uniform_int_distribution<int>(0, 12)(random);
                for (int c = 0; c < length; ++c)
                    item += letters[std::uniform_int_distribution<std::size_t>(0, std::size(letters) - 1)(random)];
                entry.m_strKeys += "|" + item;
                std::string key;
                for (char c : item)
                    key.push_back(static_cast<char>(Cp1251Letters::fold(static_cast<unsigned char>(c))));
                if (!key.empty())
                    folded.insert(key);
            }
            kb.AddEntry(entry);
        }
        EXPECT_EQ(KbStatistics::Of(kb).distinctKeyItems, static_cast<std::int64_t>(folded.size())) << entries;
    }
}

TEST(LintTest, StatisticsCountEveryAuthorOfManyAsAPlainCount)
{
    // More authors than are looked for in a list, coming back in turns, so that the count passes from the list
    // to the table half-way through.
    CKnowledgeBase kb;
    kb.InitDefaults();
    kb.RemoveEntry(0);
    std::map<std::string, std::int64_t> expected;
    for (int i = 0; i < 500; ++i) {
        KbEntry entry;
        entry.m_strKeys = "|k" + std::to_string(i);
        entry.m_strAuthor = "a" + std::to_string((i * 7) % 45);
        entry.m_strReplies = "|r";
        ++expected[entry.m_strAuthor];
        kb.AddEntry(entry);
    }
    const KbStatistics stats = KbStatistics::Of(kb);
    std::map<std::string, std::int64_t> counted(stats.authors.begin(), stats.authors.end());
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(stats.authors.size(), expected.size()) << "each author once";
    EXPECT_TRUE(std::is_sorted(
        stats.authors.begin(), stats.authors.end(), [](const auto& a, const auto& b) { return a.second > b.second; }));
}

} // namespace
