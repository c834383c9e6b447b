/*
 * Checks which knowledge base texts would not survive a save and a load, how such texts are fixed,
 * and the running tally of problem lines, mostly by setting each result against a slower, more
 * direct one. Tables spell out single cases; seeded random data then goes through the real encoder
 * and decoder, a byte-by-byte look or a fresh check, and the two answers must match. The tally is
 * told of a change after the knowledge base has been changed, and a mirror list replays the
 * changes it reports, so these are tested as well as its lines. The last test holds the masks and
 * their line sums against a plain vector.
 */
#include "EntryMasks.h"
#include "KbGenerator.h"
#include "KnowledgeBase.h"
#include "RoundTripCheck.h"
#include "RoundTripTally.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using Kind = RoundTripCheck::Kind;
using Problem = RoundTripCheck::Problem;
// Takes the place of the entry number in a Problem or a line change that belongs to the header, so
// code that indexes entries has to test for it first.
constexpr int H = RoundTripCheck::kHeader;

// The clean base that the table rows alter. It takes two entries because the rules differ by
// position: entry 0 is the first and not the last, entry 1 the last and not the first. The key
// lists differ, so that no row starts with a repeated one.
CKnowledgeBase twoEntries()
{
    CKnowledgeBase kb;
    kb.GetHeader() = { "n", "d", "p", "a", "m" };
    kb.AddEntry({ "|k0", "|a", "|b", "x", "|r0" });
    kb.AddEntry({ "|k1", "", "", "", "|r1" });
    return kb;
}

// Writes each problem as entry.field:kind with the kind as a number, so a bar in the author of
// entry 1 starts with "1.3:". Used for failure messages only.
std::string describe(const std::vector<Problem>& problems)
{
    std::string out;
    for (const Problem& p : problems)
        out += std::to_string(p.entry) + "." + std::to_string(p.field) + ":" + std::to_string(static_cast<int>(p.kind))
            + " ";
    return out;
}

// Drops the notices, such as empty or repeated key lists, which do not stop a text from coming
// back. It takes its own copy, so the caller's list stays whole, and keeps the order of the rest.
std::vector<Problem> problemsOnly(std::vector<Problem> all)
{
    std::erase_if(all, [](const Problem& p) { return RoundTripCheck::IsNotice(p.kind); });
    return all;
}

// Goes through the plain text in memory, without a file, and into a new object, so nothing of the
// original can hide a loss.
bool readsBackUnchanged(const CKnowledgeBase& kb)
{
    CKnowledgeBase back;
    back.DecodePlainText(kb.EncodePlainText());
    return KbGenerator::sameContent(kb, back);
}

// Looks at the header's five texts and the five of each entry. The answer is needed separately
// because a zero byte counts as a problem even where the text comes back.
bool holdsZeroByte(const CKnowledgeBase& kb)
{
    bool found = false;
    for (int k = 0; k < 5; ++k)
        found = found || kb.GetHeader().GetField(k).find('\0') != std::string::npos;
    for (int i = 0; i < kb.GetCount(); ++i) {
        for (int k = 0; k < 5; ++k)
            found = found || kb.GetEntry(i).GetField(k).find('\0') != std::string::npos;
    }
    return found;
}

// Risky texts mixed into mostly well-formed ones, key lists from a small set so that some repeat.
class RiskyGenerator {
public:
    explicit RiskyGenerator(std::uint32_t seed)
        : m_random(seed)
    {
    }
    // Both ends are included, so pick(0, 3) has four outcomes. A range with low above high is not
    // allowed, so callers that pick an index need at least one element.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    std::string text()
    {
        // The first ten bytes, indexes 0 to 9, are harmless inside a list; the seven after them
        // are the zero byte and the control bytes. The s suffix keeps the zero byte, at which a
        // plain C string would end. A byte added to the first part also needs a new upper index
        // below.
        static const std::string alphabet = "aa||| \xC0\xFF\x98\x05"s + "\0\x01\x02\x03\x04\x0A\x0B"s;
        std::string t;
        // Fifteen texts in sixteen are well-formed: empty, or a "|" followed by up to three of the
        // first ten bytes. With more broken ones, hardly a whole knowledge base would come back
        // unchanged.
        const bool wellFormed = pick(0, 15) > 0;
        const int length = pick(0, 4);
        for (int i = 0; i < length; ++i) {
            const int top = wellFormed ? 9 : static_cast<int>(alphabet.size()) - 1;
            t.push_back(i == 0 && wellFormed ? '|' : alphabet[static_cast<std::size_t>(pick(0, top))]);
        }
        return t;
    }
    std::string keys()
    {
        static const std::vector<std::string> common = { "", "|", "|a", "|a|b", "a" };
        // A third of the key lists come from the five common ones, so equal lists turn up even
        // among a few entries. The set also holds the empty list and "a", which lacks its bar.
        return pick(0, 2) == 0 ? common[static_cast<std::size_t>(pick(0, 4))] : text();
    }
    KbEntry entry()
    {
        KbEntry entry;
        for (int k = 0; k < 5; ++k)
            entry.GetField(k) = text();
        // Replaces the text the loop gave to field 0, which is the key list.
        entry.m_strKeys = keys();
        // text() starts most of its texts with a bar, which is a problem in an author. Turning
        // bars into letters three times in four leaves enough entries without one.
        if (pick(0, 3) > 0)
            std::replace(entry.m_strAuthor.begin(), entry.m_strAuthor.end(), '|', 'a');
        return entry;
    }
    CKnowledgeBase knowledgeBase(int maxEntries)
    {
        CKnowledgeBase kb;
        // Five header texts in six are a plain "h", since a well-formed list with its leading bar
        // would be a problem here.
        for (int k = 0; k < 5; ++k)
            kb.GetHeader().GetField(k) = pick(0, 5) == 0 ? text() : "h";
        // At least one entry, so the first and the last entry exist and an index can be picked
        // from 0 to count - 1.
        const int count = pick(1, maxEntries);
        for (int i = 0; i < count; ++i)
            kb.AddEntry(entry());
        return kb;
    }

private:
    // One engine serves every draw, so an added or removed draw anywhere shifts all that follow it
    // for the same seed.
    std::mt19937 m_random;
};

} // namespace

// Each row changes the clean base and lists all problems expected, notices included. The lists are
// compared as vectors, so the order counts: by entry, then by field, then by kind.
TEST(RoundTripCheck, NamesTheKindOfEachRiskyText)
{
    struct Row {
        const char* name;
        std::function<void(CKnowledgeBase&)> change;
        std::vector<Problem> expected;
    };
    // The same fault has different kinds by place. A key list after the first without any bar,
    // "k", joins the previous entry, while "k|x" has a bar further on and only lacks its leading
    // one. A reply list without a bar joins the next entry, except in the last entry, where "r"
    // lacks its leading bar and an empty list is no problem at all.
    const std::vector<Row> rows = {
        { "clean", [](CKnowledgeBase&) {}, {} },
        { "first key list and last reply list may be empty",
            [](CKnowledgeBase& kb) {
                // An empty key list in the first entry is reported as a notice only, and an empty
                // reply list in the last entry is not reported.
                kb.GetEntry(0).m_strKeys.clear();
                kb.GetEntry(1).m_strReplies.clear();
            },
            { { 0, 0, Kind::EmptyKeys } } },
        { "lists of one empty item",
            [](CKnowledgeBase& kb) {
                // A lone "|" is a list with one empty item and not an empty list, so not even the
                // notice for empty keys is expected.
                kb.GetEntry(1) = { "|", "|", "|", " ", "|" };
            },
            {} },
        { "key list typed without its leading |", [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strKeys = "привет"; },
            { { 0, 0, Kind::NoLeadingBar } } },
        { "second list without |", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strList2 = "a"; },
            { { 1, 1, Kind::NoLeadingBar } } },
        { "third list with a later |", [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strList3 = "a|b"; },
            { { 0, 2, Kind::NoLeadingBar } } },
        { "last reply list without |", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strReplies = "r"; },
            { { 1, 4, Kind::NoLeadingBar } } },
        { "empty key list after the first", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strKeys.clear(); },
            { { 1, 0, Kind::JoinsPrevious }, { 1, 0, Kind::EmptyKeys } } },
        { "key list without | after the first", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strKeys = "k"; },
            { { 1, 0, Kind::JoinsPrevious } } },
        { "key list after the first with a later |", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strKeys = "k|x"; },
            { { 1, 0, Kind::NoLeadingBar } } },
        { "emptied reply list before the last", [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strReplies.clear(); },
            { { 0, 4, Kind::JoinsNext } } },
        { "reply list without | before the last", [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strReplies = "r"; },
            { { 0, 4, Kind::JoinsNext } } },
        { "| in a header text", [](CKnowledgeBase& kb) { kb.GetHeader().m_strPartnerName = "a|b"; },
            { { H, 2, Kind::BarInHeader } } },
        { "| in an author", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strAuthor = "a|b"; },
            { { 1, 3, Kind::BarInAuthor } } },
        { "line feed in a list", [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strList3 = "|a\nb"; },
            { { 0, 2, Kind::ControlByte } } },
        { "0x0B in a header text", [](CKnowledgeBase& kb) { kb.GetHeader().m_strAuthorMail = "m\x0B"; },
            { { H, 4, Kind::ControlByte } } },
        { "0x01 in an author", [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strAuthor = "\x01"; },
            { { 0, 3, Kind::ControlByte } } },
        { "control byte past the first eight bytes",
            [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strReplies = "|abcdefghijklmno\x03p"; },
            { { 0, 4, Kind::ControlByte } } },
        { "ordinary bytes below 0x0C",
            [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strReplies = "|\x05\x06\x07\x08\x09xyzw"; }, {} },
        { "zero byte", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strReplies = "|a\0"s; },
            { { 1, 4, Kind::ZeroByte } } },
        { "zero byte before a control byte", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strReplies = "|\0\x03"s; },
            { { 1, 4, Kind::ControlByte }, { 1, 4, Kind::ZeroByte } } },
        { "| in a long author", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strAuthor = "abcdefghijklmnop|q"; },
            { { 1, 3, Kind::BarInAuthor } } },
        { "repeated key list", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strKeys = "|k0"; },
            { { 1, 0, Kind::RepeatedKeys } } },
        { "several causes, in field order",
            [](CKnowledgeBase& kb) {
                // The changes are made out of order on purpose: field 1 is altered before field 0,
                // yet field 0 comes first in the expected list. A text can have two causes, as
                // "x\x04" has neither a leading bar nor a clean last byte.
                kb.GetEntry(0).m_strList2 = "x\x04";
                kb.GetEntry(0).m_strKeys = "\0"s;
                kb.GetEntry(1).m_strAuthor = "|";
            },
            { { 0, 0, Kind::NoLeadingBar }, { 0, 0, Kind::ZeroByte }, { 0, 1, Kind::NoLeadingBar },
                { 0, 1, Kind::ControlByte }, { 1, 3, Kind::BarInAuthor } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new base for each row, so one row's change cannot reach the next.
        CKnowledgeBase kb = twoEntries();
        row.change(kb);
        const std::vector<Problem> problems = RoundTripCheck::FindAll(kb);
        EXPECT_EQ(problems, row.expected) << describe(problems);
    }
    // The byte a control byte's problem names is the first the reader takes for structure, never a zero byte.
    EXPECT_EQ(RoundTripCheck::FirstControlByte("|\0a\x0B"
                                               "b\n"s),
        0x0B);
    // Neither the zero byte nor 0x05 counts as a control byte, and -1, which no byte can equal,
    // says that there is none.
    EXPECT_EQ(RoundTripCheck::FirstControlByte("|\0a\x05"s), -1);
}

// The rules are checked against the real writer and reader: a text has a problem exactly when it would not come
// back, or when it holds a zero byte.
TEST(RoundTripCheck, AgreesWithSaveAndLoadOnRandomKnowledgeBases)
{
    RiskyGenerator generator(20240611);
    // Counts both outcomes, so that the test cannot pass on random data that is nearly all intact
    // or nearly all broken.
    int changed = 0;
    int unchanged = 0;
    for (int round = 0; round < 4000; ++round) {
        const CKnowledgeBase kb = generator.knowledgeBase(4);
        const bool comesBack = readsBackUnchanged(kb);
        // Notices are dropped because a text with an empty or repeated key list can still come
        // back as it was.
        const std::vector<Problem> problems = problemsOnly(RoundTripCheck::FindAll(kb));
        (comesBack ? unchanged : changed)++;
        // An equality, so it fails in both directions: a problem reported for a text that comes
        // back and has no zero byte, and a lost text without a problem.
        ASSERT_EQ(problems.empty(), comesBack && !holdsZeroByte(kb)) << "round " << round << "\n"
                                                                     << KbGenerator::describe(kb) << describe(problems);
    }
    // The floor is 300 of the 4000 rounds for each outcome. A change to the generator's odds can
    // break this without any change to the checks.
    EXPECT_GT(changed, 300);
    EXPECT_GT(unchanged, 300);
}

namespace {

// The byte kinds of a text looked at one byte at a time: control bytes, zero bytes and, where it is a problem, "|".
RoundTripCheck::Mask byteKindsOneByOne(const std::string& text, int field, Kind barKind)
{
    // Passing NoLeadingBar as the bar's kind means that a bar is ordinary in this text, as in the
    // four lists. For an author or a header text the caller passes the kind that each bar is to
    // set.
    RoundTripCheck::Mask mask = 0;
    for (char c : text) {
        // Where char is signed, 0xC0 would be negative and pass the test for 0x04 and below; as an
        // unsigned byte it is 192.
        const auto b = static_cast<unsigned char>(c);
        // Zero has to be tested before the control bytes, since it is also at most 0x04 and would
        // be taken for one of them.
        if (b == 0)
            mask |= RoundTripCheck::Bit(field, Kind::ZeroByte);
        else if (b <= 0x04 || b == 0x0A || b == 0x0B)
            mask |= RoundTripCheck::Bit(field, Kind::ControlByte);
        else if (c == '|' && barKind != Kind::NoLeadingBar)
            mask |= RoundTripCheck::Bit(field, barKind);
    }
    return mask;
}

// The five texts with every byte in hexadecimal, for a failure's message.
std::string hexOf(const std::function<const std::string&(int)>& field)
{
    // Takes a function instead of a header or an entry, so the same code serves both through their
    // GetField.
    std::string out;
    for (int k = 0; k < 5; ++k) {
        out += std::to_string(k) + ":";
        for (char c : field(k)) {
            // Room for a blank, two digits and the closing zero. The cast below keeps the value at
            // two digits; a negative char would print as more and be cut off.
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(c));
            out += hex;
        }
        out += "\n";
    }
    return out;
}

// Leaves out the kinds that depend on a list's leading bar or on its place among the entries,
// since the look at each byte does not work those out.
RoundTripCheck::Mask byteKindsOf(RoundTripCheck::Mask mask)
{
    RoundTripCheck::Mask kinds = 0;
    for (int k = 0; k < 5; ++k) {
        // Both bar kinds are let through for each field, so a bar bit set in the wrong field is
        // not masked away but fails the comparison.
        for (const Kind kind : { Kind::ZeroByte, Kind::ControlByte, Kind::BarInAuthor, Kind::BarInHeader })
            kinds |= RoundTripCheck::Bit(k, kind);
    }
    return mask & kinds;
}

} // namespace

// The checks read a text several bytes at a time; a risky byte at any place of a text of any length, beside the
// ordinary bytes below 0x0C and the high ones, is found as a look at each byte finds it.
TEST(RoundTripCheck, ByteKindsAgreeWithALookAtEachByte)
{
    std::mt19937 random(1251);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Holds the bytes just beside the control bytes, 0x05, 0x09 and 0x0C, and bytes from 0x80 up,
    // where a test of several bytes at once could go wrong by a carry or a sign. The bar is here
    // too, as it is ordinary in lists.
    static const std::string ordinary = "a|\x05\x06\x07\x08\x09\x0C\x7F\x80\xC0\xFF\xF4 "s;
    static const std::string risky = "\0\x01\x02\x03\x04\x0A\x0B|"s;
    // Lengths from 0 to 40 give texts that are shorter than one step of the check, texts of many
    // steps, and leftovers at the end. An empty text skips the risky bytes, because there is no
    // place to pick.
    const auto text = [&] {
        std::string t(static_cast<std::size_t>(pick(0, 40)), 'x');
        for (char& c : t)
            c = pick(0, 3) == 0 ? ordinary[static_cast<std::size_t>(pick(0, static_cast<int>(ordinary.size()) - 1))]
                                : 'b';
        // Mostly one risky byte, at any place; sometimes none, sometimes two.
        for (int n = pick(0, 2); n > 0 && !t.empty(); --n)
            t[static_cast<std::size_t>(pick(0, static_cast<int>(t.size()) - 1))]
                = risky[static_cast<std::size_t>(pick(0, static_cast<int>(risky.size()) - 1))];
        return t;
    };
    for (int round = 0; round < 20000; ++round) {
        KbHeader header;
        KbEntry entry;
        RoundTripCheck::Mask headerExpected = 0;
        RoundTripCheck::Mask entryExpected = 0;
        for (int k = 0; k < 5; ++k) {
            header.GetField(k) = text();
            entry.GetField(k) = text();
            // Every bar in a header text is a problem. In an entry this holds for the author
            // alone, which is why the entry's bar kind depends on the field.
            headerExpected |= byteKindsOneByOne(header.GetField(k), k, Kind::BarInHeader);
            entryExpected |= byteKindsOneByOne(
                entry.GetField(k), k, k == KbEntry::kAuthor ? Kind::BarInAuthor : Kind::NoLeadingBar);
        }
        // The lambda states its return type so that it yields a reference to the stored text.
        // Without it the lambda would return a copy, and the reference passed on by the
        // std::function would be left dangling.
        ASSERT_EQ(byteKindsOf(RoundTripCheck::CheckHeader(header)), headerExpected)
            << hexOf([&](int k) -> const std::string& { return header.GetField(k); });
        // Whether the entry is the first or the last is drawn at random, since neither may change
        // which byte kinds are found.
        ASSERT_EQ(byteKindsOf(RoundTripCheck::CheckEntry(entry, pick(0, 1) == 0, pick(0, 1) == 0)), entryExpected)
            << hexOf([&](int k) -> const std::string& { return entry.GetField(k); });
    }
}

TEST(RoundTripCheck, FixesTheTextsAsTheReaderWouldNeedThem)
{
    // One call and its result. The flags first and last matter only for entry texts; the header's
    // fix takes the text alone.
    struct Row {
        const char* name;
        int field; // -1 for header text 0
        bool first;
        bool last;
        std::string text;
        std::string fixed;
    };
    // Bytes are dropped before a list is completed: "\x0A|r" becomes "|r" and not "||r", and
    // "\n\x01\n" ends empty. A line break acts as an item's start and is not doubled:
    // "|a\n|b\n\n\nc\n" gives "|a|b|c". In a list "\r\n" counts as one break. An empty list gets a
    // bar only where it would join a neighbour, as a key list after the first entry or a reply
    // list before the last.
    const std::vector<Row> rows = {
        { "key list without its leading |", 0, false, false, "привет|салют", "|привет|салют" },
        { "second list without |", 1, true, true, "я", "|я" },
        { "emptied reply list before the last", 4, false, false, "", "|" },
        { "empty reply list of the last entry stays", 4, false, true, "", "" },
        { "reply list without |", 4, true, true, "здравствуй", "|здравствуй" },
        { "empty key list of the first entry stays", 0, true, false, "", "" },
        { "empty key list after the first gets one empty item", 0, false, true, "", "|" },
        { "| removed from an author", 3, false, false, "a|b|", "ab" },
        { "control and zero bytes removed", 2, false, false, "|a\x01\x02\x03\x04\x0B\0b"s, "|ab" },
        { "a line break in a list starts an item", 4, false, false, "|one\ntwo\r\nthree", "|one|two|three" },
        { "a line break before an item or an empty line gives no empty item", 1, false, false, "|a\n|b\n\n\nc\n",
            "|a|b|c" },
        { "a line break in an author is removed", 3, false, false, "Фаско\nАвтор", "ФаскоАвтор" },
        { "a line break first, then a word", 0, false, false, "\nпривет", "|привет" },
        { "a list of control bytes only becomes empty", 1, false, false, "\n\x01\n", "" },
        { "removing a control byte may leave a list to complete", 4, false, false, "\x0A|r", "|r" },
        { "ordinary bytes below 0x0C stay", 4, false, false, "|\x05\x09", "|\x05\x09" },
        { "| in a header text becomes /", -1, false, false, "a|b\x0B", "a/b" },
        { "well-formed texts stay", 0, false, false, "|a||b", "|a||b" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string fixed = row.field < 0
            ? RoundTripCheck::FixedHeaderText(row.text)
            : RoundTripCheck::FixedEntryText(row.text, row.field, row.first, row.last);
        EXPECT_EQ(fixed, row.fixed);
    }
}

// After the fixes every text comes back; the texts that had no problem, repeated and empty key lists among
// them, stay as they were.
TEST(RoundTripCheck, FixedKnowledgeBasesComeBackAndKeepTheirNotices)
{
    RiskyGenerator generator(77);
    for (int round = 0; round < 3000; ++round) {
        CKnowledgeBase kb = generator.knowledgeBase(5);
        // FixAll changes the knowledge base in place, so the copy is what the untouched texts and
        // the failure messages refer to.
        const CKnowledgeBase before = kb;
        const std::vector<Problem> found = RoundTripCheck::FindAll(before);
        std::int64_t texts = 0;
        for (std::size_t p = 0; p < found.size(); ++p) {
            // Problems of one text stand next to each other, so a change of entry or field marks a
            // new text. A text with two problems counts once: "x\x04" in a list gives two problems
            // and adds 1.
            const bool newText = p == 0 || found[p].entry != found[p - 1].entry || found[p].field != found[p - 1].field;
            // Only the first item of a text can count, so this relies on problems coming before
            // notices within a text, as JoinsPrevious comes before EmptyKeys.
            texts += !RoundTripCheck::IsNotice(found[p].kind) && newText ? 1 : 0;
        }
        // The return value is the number of texts fixed, neither the number of problems nor that
        // of entries.
        EXPECT_EQ(RoundTripCheck::FixAll(kb), texts) << KbGenerator::describe(before);
        ASSERT_TRUE(problemsOnly(RoundTripCheck::FindAll(kb)).empty()) << KbGenerator::describe(before);
        // Asked separately from the check above, so a fix that satisfies the rules but not the
        // real reader still fails.
        ASSERT_TRUE(readsBackUnchanged(kb)) << KbGenerator::describe(before);
        // Searches the problems found before the fix. A text with notices alone counts as having
        // none, so it must stay as it was.
        const auto hasProblem = [&](int entry, int field) {
            return std::any_of(found.begin(), found.end(), [&](const Problem& p) {
                return p.entry == entry && p.field == field && !RoundTripCheck::IsNotice(p.kind);
            });
        };
        for (int k = 0; k < 5; ++k) {
            if (!hasProblem(H, k)) {
                EXPECT_EQ(kb.GetHeader().GetField(k), before.GetHeader().GetField(k));
            }
        }
        for (int i = 0; i < kb.GetCount(); ++i) {
            for (int k = 0; k < 5; ++k) {
                if (!hasProblem(i, k)) {
                    ASSERT_EQ(kb.GetEntry(i).GetField(k), before.GetEntry(i).GetField(k));
                }
            }
        }
    }
}

namespace {

// The lines of a project as a fresh check lists them.
std::vector<Problem> freshLines(const CKnowledgeBase& kb)
{
    return RoundTripCheck::FindAll(kb);
}

// Fetches the lines one at a time by number, so that comparing the result tests the way from a
// line number to its entry as well as the line itself.
std::vector<Problem> tallyLines(const RoundTripTally& tally)
{
    std::vector<Problem> lines;
    for (std::int64_t n = 0; n < tally.LineCount(); ++n)
        lines.push_back(tally.LineAt(n));
    return lines;
}

// A list of lines kept up to date from the tally's changes alone, as a view of the lines would be.
void applyChanges(const RoundTripTally& tally, std::vector<Problem>& mirror)
{
    // After a renumbering the single changes are not replayed; the whole list is read again, as a
    // view would reload.
    if (tally.Renumbered()) {
        mirror = tallyLines(tally);
        return;
    }
    // The changes are applied in the order given, so each firstLine is a position in the list as
    // the changes before it have left it.
    for (const RoundTripTally::LineChange& change : tally.LastChanges()) {
        const auto start = mirror.begin() + change.firstLine;
        mirror.erase(start, start + change.oldLines);
        // The new lines are built from the mask the tally holds now. The header has a mask of its
        // own, since H is not an index among the entries.
        const RoundTripCheck::Mask mask = change.entry == H ? tally.HeaderMask() : tally.EntryMask(change.entry);
        std::vector<Problem> lines;
        RoundTripCheck::AppendProblems(mask, change.entry, lines);
        // A failed ASSERT leaves this function only and not the test that called it. The old lines
        // are then gone without new ones in their place.
        ASSERT_EQ(static_cast<int>(lines.size()), change.newLines);
        mirror.insert(mirror.begin() + change.firstLine, lines.begin(), lines.end());
    }
}

} // namespace

// Before the notices are counted, the lines are the fresh check's without them; the run starts counting them
// half-way.
TEST(RoundTripTally, FollowsEveryChangeLikeAFreshCheck)
{
    RiskyGenerator generator(4242);
    for (int run = 0; run < 80; ++run) {
        // Odd runs have at most 12 entries, where changes often hit the first or last one; even
        // runs have up to 150.
        CKnowledgeBase kb = generator.knowledgeBase(run % 2 ? 12 : 150);
        RoundTripTally tally;
        tally.Reset(kb);
        // The mirror is read from the tally once here. From then on applyChanges keeps it, so a
        // change the tally fails to report leaves it wrong.
        std::vector<Problem> mirror = tallyLines(tally);
        for (int step = 0; step < 80; ++step) {
            // From this step on, notices have lines too. The new lines must reach the mirror like
            // those of any other change.
            if (step == 40) {
                tally.CountRepeatedKeys(kb);
                applyChanges(tally, mirror);
            }
            const int count = kb.GetCount();
            // Of eleven equally likely values, 0 to 2 change a key list, 3 to 5 any field, 6 the
            // header, 7 and 8 insert, 9 removes and 10 changes many entries.
            const int what = generator.pick(0, 10);
            std::string done;
            if (what == 10) {
                // Many entries at once, as a replace-all or its undo changes them: every third to every entry.
                std::vector<int> changed;
                const int every = generator.pick(1, 3);
                // The indexes rise and have no duplicates. With a single entry the start can lie
                // past the end, so the tally is sometimes given an empty list.
                for (int i = generator.pick(0, every - 1); i < count; i += every) {
                    const int k = generator.pick(0, 4);
                    kb.GetEntry(i).GetField(k) = k == 0 ? generator.keys() : generator.text();
                    changed.push_back(i);
                }
                tally.EntriesChanged(kb, changed);
                done = "change " + std::to_string(changed.size()) + " entries";
            } else if (what <= 5) {
                const int i = generator.pick(0, count - 1);
                // Key lists are changed more often than other fields, because they alone can alter
                // which entries repeat one another.
                const int k = what <= 2 ? 0 : generator.pick(0, 4);
                kb.GetEntry(i).GetField(k) = k == 0 ? generator.keys() : generator.text();
                // The last argument says whether the key list was the field changed. The call
                // comes after the change, as the tally reads the new text from the knowledge base.
                tally.EntryChanged(kb, i, k == 0);
                done = "change " + std::to_string(i) + "." + std::to_string(k);
            } else if (what == 6) {
                const int k = generator.pick(0, 4);
                kb.GetHeader().GetField(k) = generator.text();
                tally.HeaderChanged(kb.GetHeader());
                done = "header " + std::to_string(k);
            } else if (what <= 8 || count == 1) {
                // Also taken when a removal was drawn but just one entry is left, so the knowledge
                // base does not become empty and later picks stay valid. An index equal to count
                // appends.
                const int i = generator.pick(0, count);
                kb.InsertEntry(i, generator.entry());
                tally.EntryInserted(kb, i);
                done = "insert " + std::to_string(i);
            } else {
                const int i = generator.pick(0, count - 1);
                kb.RemoveEntry(i);
                // The index is the one the entry had before it was removed; the knowledge base
                // passed in no longer holds it.
                tally.EntryRemoved(kb, i);
                done = "remove " + std::to_string(i);
            }
            SCOPED_TRACE("run " + std::to_string(run) + " step " + std::to_string(step) + ": " + done + "\n"
                + KbGenerator::describe(kb));
            std::vector<Problem> expected = freshLines(kb);
            // Until repeated keys are counted, the tally lists no notices at all, and the fresh
            // check's are taken out to match.
            if (!tally.CountsRepeatedKeys())
                std::erase_if(expected, [](const Problem& p) { return RoundTripCheck::IsNotice(p.kind); });
            ASSERT_EQ(tallyLines(tally), expected) << describe(tallyLines(tally)) << "\n" << describe(expected);
            ASSERT_EQ(tally.ProblemCount(), static_cast<std::int64_t>(problemsOnly(expected).size()));
            ASSERT_EQ(tally.NoticeCount(), static_cast<std::int64_t>(expected.size() - problemsOnly(expected).size()));
            applyChanges(tally, mirror);
            // The lines themselves were compared above; this compares the changes reported for
            // them.
            ASSERT_EQ(mirror, expected) << describe(mirror);
            for (int i = 0; i < kb.GetCount(); ++i) {
                const auto firstLine = tally.FirstLineOf(i);
                // An entry with an empty mask has no line of its own, so the line at that number
                // would belong to another entry or not exist.
                if (tally.EntryMask(i) != 0) {
                    ASSERT_EQ(tally.LineAt(firstLine).entry, i);
                }
                // A plain search from the front for the first entry with the same key list. It
                // needs no bound, as it stops at entry i at the latest.
                int first = 0;
                while (kb.GetEntry(first).m_strKeys != kb.GetEntry(i).m_strKeys)
                    ++first;
                if (tally.CountsRepeatedKeys()) {
                    ASSERT_EQ(tally.FirstWithKeysOf(i), first) << "entry " << i;
                }
            }
            // Notices are passed over here, so a knowledge base with nothing but notices has no
            // first problem.
            const auto firstProblem = tally.FirstProblem();
            const std::vector<Problem> problems = problemsOnly(expected);
            ASSERT_EQ(firstProblem.has_value(), !problems.empty());
            if (firstProblem) {
                ASSERT_EQ(*firstProblem, problems.front());
            }
            // Asks for three and expects fewer when there are fewer, so the model's end is capped
            // at its size.
            ASSERT_EQ(tally.FirstProblems(3),
                std::vector<Problem>(problems.begin(), problems.begin() + std::min<std::size_t>(3, problems.size())));
        }
    }
}

// A project where one key list is shared by many entries and the table grows and shrinks: the first of each
// key list moves as entries come and go.
TEST(RoundTripTally, RepeatedKeyListsNameTheirFirstEntry)
{
    CKnowledgeBase kb;
    // Seven different key lists for 300 entries. Each entry after the first with its list is a
    // notice, which makes 300 - 7 = 293, and entry 299 shares its list with entry 299 % 7 = 5.
    for (int i = 0; i < 300; ++i)
        kb.AddEntry({ "|k" + std::to_string(i % 7), "", "", "", "|r" });
    RoundTripTally tally;
    tally.Reset(kb);
    // Resetting does not count repeated key lists; the notices appear once CountRepeatedKeys has
    // run.
    EXPECT_EQ(tally.NoticeCount(), 0);
    tally.CountRepeatedKeys(kb);
    EXPECT_EQ(tally.NoticeCount(), 300 - 7);
    EXPECT_EQ(tally.FirstWithKeysOf(299), 299 % 7);
    // Every entry gets a key list of its own, then the first ones take the shared one back.
    for (int i = 0; i < 300; ++i) {
        kb.GetEntry(i).m_strKeys = "|own" + std::to_string(i);
        tally.EntryChanged(kb, i, true);
    }
    EXPECT_EQ(tally.NoticeCount(), 0);
    // Goes from the back in steps of three, 299, 296 and so on down to 2, which makes 100 entries.
    // Each one lies before those already sharing the list, so it becomes their first, and 99
    // notices remain.
    for (int i = 299; i >= 0; i -= 3) {
        kb.GetEntry(i).m_strKeys = "|shared";
        tally.EntryChanged(kb, i, true);
        EXPECT_EQ(tally.FirstWithKeysOf(299), i);
    }
    EXPECT_EQ(tally.NoticeCount(), 99);
    // Entry 2 was the first with the shared list. The next was entry 5, which moves down to 4, and
    // the last entry becomes 298.
    kb.RemoveEntry(2);
    tally.EntryRemoved(kb, 2);
    EXPECT_EQ(tally.FirstWithKeysOf(298), 5 - 1);
    // The new entry takes over as first at index 0 and moves the last one back to 299. There are
    // 100 entries with the shared list again, hence 99 notices.
    kb.InsertEntry(0, { "|shared", "", "", "", "|r" });
    tally.EntryInserted(kb, 0);
    EXPECT_EQ(tally.FirstWithKeysOf(299), 0);
    EXPECT_EQ(tally.NoticeCount(), 99);
}

namespace {

// Used to make a byte rare in an evenly drawn set: ten bytes repeated 300 times plus one zero byte
// give a zero byte about once in 3001 draws.
std::string repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

} // namespace

// Checked piece by piece while Load reads, a file gives the lines a fresh check gives: here texts read from
// random bytes, long enough for many pieces. The reader tells which entries got a zero byte, and the others are
// not scanned again; a zero byte it failed to tell would show as a line missing here.
TEST(RoundTripTally, ChecksAsLoadReadsLikeAFreshCheck)
{
    // Each case differs in how often zero bytes occur and in how much the tally is told, but all
    // must end with the lines of a fresh check.
    struct Case {
        const char* name;
        std::string bytes; // drawn from evenly
        bool told; // the reader's progress passed on, or only its count of entries
        bool zeroAtPieceStarts = false; // a zero byte first in every 4 KiB, where a piece of the read may begin
    };
    const Case cases[] = {
        { "every control byte and the zero byte, often", "ab|\x01\x02\x03\x04\x0A\x0B"s + '\0', true },
        { "the same, told only the count", "ab|\x01\x02\x03\x04\x0A\x0B"s + '\0', false },
        // Most entries clean, so that the few with a zero byte are the ones that must be told.
        { "rare zero bytes", repeated("ab|\x01\x02\x03\x04\x05\x0A\x0B", 300) + '\0', true },
        { "no zero byte at all", "ab|\x01\x02\x03\x04\x05\x09\x0A\x0B", true },
        // A text that goes on from one piece to the next, its zero byte only in the second.
        { "zero bytes only where pieces begin", "abcdefgh|\x01\x02\x03\x04\x05\x0A\x0B", true, true },
    };
    TempFolder folder;
    std::mt19937 random(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 4; ++round) {
            // The four rounds use 200,000 to 350,000 bytes, so the pieces of the read end at
            // different places in the texts.
            std::string plain(200'000 + round * 50'000, 'x');
            for (char& b : plain)
                b = c.bytes[std::uniform_int_distribution<std::size_t>(0, c.bytes.size() - 1)(random)];
            // Starts at 4096 and not at 0, so each zero byte put in has bytes of the plain text
            // before it.
            for (std::size_t at = 4096; c.zeroAtPieceStarts && at < plain.size(); at += 4096)
                plain[at] = '\0';
            const std::string path = folder.file("random.op");
            TempFolder::writeBytes(path, KbGenerator::stored(plain));
            CKnowledgeBase kb;
            RoundTripTally tally;
            // Has to come before Load, because the progress calls made during Load already hand
            // entries to the tally.
            tally.BeginReading();
            int calls = 0;
            // The tally reads from kb while Load is still filling it, so it may go only by the
            // entries the progress reports. The two overloads take the whole report or just the
            // count of complete entries, and must lead to the same lines.
            ASSERT_TRUE(kb.Load(path, [&](const KbReadProgress& read) {
                ++calls;
                if (c.told)
                    tally.EntriesRead(kb, read);
                else
                    tally.EntriesRead(kb, read.complete);
            }));
            // Called once Load has returned and the last entry is known, before the repeated keys
            // are counted and the lines are read.
            tally.FinishReading(kb);
            tally.CountRepeatedKeys(kb);
            // Without several progress calls the file would have been read in one go, and the
            // comparison below would say nothing about pieces.
            EXPECT_GT(calls, 2);
            EXPECT_GT(kb.GetCount(), 1000);
            ASSERT_EQ(tallyLines(tally), freshLines(kb));
            // The reader never gives back a text that another save would change, except one with a zero byte.
            for (const Problem& p : problemsOnly(freshLines(kb)))
                ASSERT_EQ(p.kind, Kind::ZeroByte);
        }
    }
}

// The masks and their line sums under insertions and removals mostly at the front, runs of them, block moves and
// a changed line mask, against a plain vector: the room kept before the first entry, grown, stepped into, laid
// out afresh or closed, never shows in an entry, a line or a sum.
TEST(EntryMasks, FollowAPlainVectorThroughChangesAtTheFront)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        // Gives 0 to n - 1, and 0 when n is zero or less, so an empty range does not divide by
        // zero.
        auto below = [&](int n) { return n <= 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(n)); };
        // Few masks have lines, as in a real project; a line mask of fewer bits drops some.
        auto mask = [&] { return below(3) == 0 ? EntryMasks::Mask { random() } & 0x1F0F : EntryMasks::Mask { 0 }; };
        EntryMasks masks;
        std::vector<EntryMasks::Mask> plain(static_cast<std::size_t>(300 + below(300)));
        masks.Assign(static_cast<int>(plain.size()));
        for (std::size_t i = 0; i < plain.size(); ++i)
            masks.Raw(static_cast<int>(i)) = plain[i] = mask();
        // Values written through Raw need a recount before the line sums are asked for; the same
        // goes for the entries inserted below. Set needs no such call.
        masks.Recount();
        for (int step = 0; step < 400; ++step) {
            const int n = static_cast<int>(plain.size());
            // Two times in three the place is one of the first three, to exercise the room before
            // the first entry; otherwise it is anywhere, the end included.
            const int at = below(3) == 0 ? below(n + 1) : below(std::min(n + 1, 3));
            const int what = below(8);
            std::string done;
            // With fewer than two entries a removal becomes an insertion, so the masks can shrink
            // to nothing and grow again.
            if (what <= 2 && n > 1) {
                // One to three entries, or a block of up to half of them.
                const int most = std::min(n - at, below(2) == 0 ? 3 : n / 2 + 1);
                // At the very end there is nothing to erase, and below(0) still yields a count of
                // 1, which the test for the place then skips. Elsewhere count is at most n - at,
                // so the block ends within the entries.
                const int count = 1 + below(most);
                if (at < n) {
                    masks.Erase(at, count);
                    plain.erase(plain.begin() + at, plain.begin() + at + count);
                }
                done = "erase " + std::to_string(count) + " at " + std::to_string(at);
            } else if (what <= 4) {
                const int count = 1 + below(below(2) == 0 ? 3 : n / 2 + 1);
                masks.Insert(at, count);
                plain.insert(plain.begin() + at, static_cast<std::size_t>(count), 0);
                for (int i = at; i < at + count; ++i) {
                    const EntryMasks::Mask m = mask();
                    masks.Raw(i) = m;
                    plain[static_cast<std::size_t>(i)] = m;
                }
                // The range is half-open: inserting 2 at 5 recounts entries 5 and 6.
                masks.RecountEntries(at, at + count);
                done = "insert " + std::to_string(count) + " at " + std::to_string(at);
            } else if (what == 5 && n > 1) {
                const int first = below(n - 1);
                // Keeps the block within the entries: with n = 10 and first = 4 the length is 1 to
                // 5. The target is then 0 to n - length, the places where a block of that length
                // can start.
                const int length = 1 + below(n - first - 1);
                const EntryBlockMove move({ { first, length } }, below(n - length + 1));
                const bool forward = below(2) == 0;
                masks.Move(move, forward);
                // The same move object rearranges the vector, so the masks are held to the order
                // that ApplyTo gives, in both directions.
                move.ApplyTo(plain, forward);
                done = "move " + std::to_string(length) + " from " + std::to_string(first);
            } else if (what == 6 && n > 0) {
                const int i = below(n);
                plain[static_cast<std::size_t>(i)] = mask();
                masks.Set(i, plain[static_cast<std::size_t>(i)]);
                done = "set " + std::to_string(i);
            } else {
                // Switches between all bits and 0x0F0F. The masks drawn here use the bits of
                // 0x1F0F, so the smaller line mask leaves out just 0x1000, and the sums must
                // follow although no entry changes.
                masks.SetLineMask(below(2) == 0 ? ~EntryMasks::Mask { 0 } : 0x0F0F);
                done = "line mask";
            }
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + done);
            ASSERT_EQ(masks.size(), static_cast<int>(plain.size()));
            // Given both ends of both ranges, equal compares the lengths as well.
            ASSERT_TRUE(std::equal(masks.begin(), masks.end(), plain.begin(), plain.end()));
            std::int64_t lines = 0;
            for (int i = 0; i < masks.size(); ++i) {
                ASSERT_EQ(masks.LinesBefore(i), lines) << "entry " << i;
                const int own = masks.LinesOf(plain[static_cast<std::size_t>(i)]);
                for (int r = 0; r < own; ++r)
                    ASSERT_EQ(masks.EntryOfLine(lines + r), std::make_pair(i, r)) << "line " << lines + r;
                lines += own;
            }
            // One past the last entry is a valid argument too and gives the total.
            ASSERT_EQ(masks.LinesBefore(masks.size()), lines);
            ASSERT_EQ(masks.TotalLines(), lines);
        }
    }
}
