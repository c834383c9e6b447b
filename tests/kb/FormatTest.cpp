/*
 * Pins the bytes of the knowledge-base file from both ends: what a save writes, what a load makes
 * of given bytes, and what is left after a save and a load. The plain text marks its parts with
 * control bytes, and the file holds the same text with each byte shifted. Some tests work on the
 * plain text in memory, others go through a file in a temporary folder, with KbGenerator::stored
 * giving the shifted bytes. The helpers at the top build the expected bases, which sameContent
 * compares and describe prints on a failure.
 */
#include "KbGenerator.h"
#include "KnowledgeBase.h"
#include "ProjectFileCodec.h"
#include "TempFolder.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// The control bytes of the plain text.
const std::string H = "\x0B", K = "\x01", L2 = "\x02", L3 = "\x03", AU = "\x04", R = "\x0A";

CKnowledgeBase workedExample()
{
    CKnowledgeBase kb;
    const char* letters[] = { "A", "B", "C", "D", "E" };
    for (int k = 0; k < 5; ++k)
        kb.GetHeader().GetField(k) = letters[k];
    // Lists hold a bar before each item, which the file replaces by the list's control byte; the
    // author X has none. The two empty lists write nothing.
    kb.AddEntry(KbEntry { "|k", "", "", "X", "|r" });
    return kb;
}

// Five pairs of 0x0B and a letter make 10 bytes; 01 6B is the key k, 04 58 the author X and 0A 72
// the reply r, 16 in all.
const std::string kWorkedPlain = "\x0B\x41\x0B\x42\x0B\x43\x0B\x44\x0B\x45\x01\x6B\x04\x58\x0A\x72"s;
// The same 16 bytes as the file stores them: the shift is part of the format and must never change.
const std::string kWorkedStored = "\xD4\x0A\xD4\x0B\xD4\x0C\xD4\x0D\xD4\x0E\xCA\x34\xCD\x21\xD3\x3B"s;

// Needs at least five texts: they are taken by index without a check.
KbHeader header(std::vector<std::string> texts)
{
    KbHeader h;
    for (int k = 0; k < 5; ++k)
        h.GetField(k) = texts[static_cast<std::size_t>(k)];
    return h;
}

CKnowledgeBase knowledgeBase(const KbHeader& h, const std::vector<KbEntry>& entries)
{
    CKnowledgeBase kb;
    kb.GetHeader() = h;
    for (const KbEntry& entry : entries)
        kb.AddEntry(entry);
    return kb;
}

const KbHeader kNoHeader = header({ "", "", "", "", "" });
const KbHeader kAtoE = header({ "A", "B", "C", "D", "E" });
const KbEntry kEmptyEntry {};

} // namespace

TEST(Format, WorkedExampleIsWrittenByteForByte)
{
    CKnowledgeBase kb = workedExample();
    EXPECT_EQ(KbGenerator::escape(kb.EncodePlainText()), KbGenerator::escape(kWorkedPlain));
    TempFolder folder;
    ASSERT_TRUE(kb.Save(folder.file("example.op")));
    EXPECT_EQ(
        KbGenerator::escape(TempFolder::readBytes(folder.file("example.op"))), KbGenerator::escape(kWorkedStored));
    EXPECT_EQ(kb.GetLastSize(), 16);
}

TEST(Format, WorkedExampleIsReadByteForByte)
{
    TempFolder folder;
    TempFolder::writeBytes(folder.file("example.op"), kWorkedStored);
    CKnowledgeBase kb;
    kb.InitDefaults();
    ASSERT_TRUE(kb.Load(folder.file("example.op")));
    EXPECT_TRUE(KbGenerator::sameContent(kb, workedExample())) << KbGenerator::describe(kb);
    EXPECT_EQ(kb.GetLastSize(), 16);
}

TEST(Format, ShiftTurnsEveryByteAndBack)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    std::string text = all;
    ProjectFileCodec::Shift(text, ProjectFileCodec::ShiftDirection::Writing);
    EXPECT_EQ(text, KbGenerator::stored(all));
    // Writing takes 0x37 from each byte and wraps below zero: 0x37 becomes 0x00, and 0x00 becomes
    // 256 - 55 = 201, which is 0xC9. Reading adds it back.
    EXPECT_EQ(static_cast<unsigned char>(text[0x37]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(text[0x00]), 0xC9);
    ProjectFileCodec::Shift(text, ProjectFileCodec::ShiftDirection::Reading);
    EXPECT_EQ(text, all);
}

TEST(Format, HeaderIsWrittenWithABarBeforeEachText)
{
    CKnowledgeBase kb;
    kb.GetHeader() = kAtoE;
    // The literal is split because A to E are hex digits too: in one piece \x0BA would be read as
    // a single escape.
    EXPECT_EQ(KbGenerator::escape(kb.EncodePlainText()),
        KbGenerator::escape("\x0B"
                            "A\x0B"
                            "B\x0B"
                            "C\x0B"
                            "D\x0B"
                            "E"));
    // Empty texts still get their bars, so the reader can count five places.
    kb.GetHeader() = kNoHeader;
    EXPECT_EQ(kb.EncodePlainText(), std::string(5, '\x0B'));
}

// Each row: the header's text as read (every "|" stands for 0x0B) and the five texts it gives.
TEST(Format, HeaderItemsAreTakenCyclically)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> expected;
    };
    // Text k takes item k modulo the number of items: with one, two, three the fourth text, k = 3,
    // is item 0 again. With seven items only 0 to 4 are reached, and with none the five texts stay
    // empty.
    const std::vector<Case> cases {
        { "five items", "|A|B|C|D|E", { "A", "B", "C", "D", "E" } },
        { "five items, some empty", "||B|||E", { "", "B", "", "", "E" } },
        { "more than five: the rest is ignored", "|1|2|3|4|5|6|7", { "1", "2", "3", "4", "5" } },
        { "three items are used again", "|one|two|three", { "one", "two", "three", "one", "two" } },
        { "a single item fills all five", "|only", { "only", "only", "only", "only", "only" } },
        { "no header at all", "", { "", "", "", "", "" } },
        { "one empty item", "|", { "", "", "", "", "" } },
    };
    for (const Case& c : cases) {
        std::string plain = c.text;
        std::replace(plain.begin(), plain.end(), '|', '\x0B');
        CKnowledgeBase kb;
        kb.DecodePlainText(plain + "\x01k\x0Ar");
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(kb.GetHeader().GetField(k), c.expected[static_cast<std::size_t>(k)]) << c.name << ", text " << k;
        EXPECT_EQ(kb.GetEntry(0).m_strKeys, "|k") << c.name;
    }
}

// Each row: the plain text the reader gets, and the header and entries it must make of it.
TEST(Format, ReaderEdgeCases)
{
    struct Case {
        const char* name;
        std::string plain;
        KbHeader header;
        std::vector<KbEntry> entries;
    };
    // A control byte picks the part that the following bytes go to and, the author apart, leaves a
    // bar there or starts a header item. 0x01 closes an entry only if replies were being read, so
    // 0x01 a 0x02 p 0x01 b stays in one entry with the keys |a|b. An 0x0B after the replies has
    // the same effect, because the part being read is then the header: k and m end up as |k|m.
    const std::vector<Case> cases {
        { "empty text: empty header and one empty entry", "", kNoHeader, { kEmptyEntry } },
        { "header alone gives one empty entry", H + "A" + H + "B" + H + "C" + H + "D" + H + "E", kAtoE,
            { kEmptyEntry } },
        { "no control byte at all", "just text", kNoHeader, { kEmptyEntry } },
        { "bytes before the first control byte are ignored", "junk" + H + "A" + K + "k" + R + "r",
            header({ "A", "A", "A", "A", "A" }), { { "|k", "", "", "", "|r" } } },
        { "every bar of an author is dropped, 0x04 repeated included", AU + "a|b" + AU + "c||", kNoHeader,
            { { "", "", "", "abc", "" } } },
        { "bars elsewhere stand as they are", K + "a|b" + R + "|", kNoHeader, { { "|a|b", "", "", "", "||" } } },
        { "0x01 after replies closes the entry", K + "a" + R + "x" + K + "b" + AU + "Y" + R + "y", kNoHeader,
            { { "|a", "", "", "", "|x" }, { "|b", "", "", "Y", "|y" } } },
        { "an empty reply list glues the next entry on", K + "a" + L2 + "p" + K + "b" + L2 + "q" + R + "r", kNoHeader,
            { { "|a|b", "|p|q", "", "", "|r" } } },
        { "an entry without a key list is added to the one before", K + "a" + R + "r" + L3 + "t" + R + "s", kNoHeader,
            { { "|a", "", "|t", "", "|r|s" } } },
        { "a key list without a bar joins the last header text",
            H + "A" + H + "B" + H + "C" + H + "D" + H + "E" + "k" + R + "r", header({ "A", "B", "C", "D", "Ek" }),
            { { "", "", "", "", "|r" } } },
        { "0x0B after entries adds to the header and 0x01 after it closes nothing",
            H + "A" + K + "k" + R + "r" + H + "B" + K + "m" + R + "s", header({ "A", "B", "A", "B", "A" }),
            { { "|k|m", "", "", "", "|r|s" } } },
        { "a trailing 0x01 after replies makes one more entry", K + "k" + R + "r" + K, kNoHeader,
            { { "|k", "", "", "", "|r" }, { "|", "", "", "", "" } } },
        { "zero bytes, 0x98 and Cyrillic are ordinary", K + "a\0b\x98\xE0"s + R + "\xFF\x7F", kNoHeader,
            { { "|a\0b\x98\xE0"s, "", "", "", "|\xFF\x7F" } } },
        { "0x01 closes an entry only while the reply list is read", R + "r" + L2 + "2" + K + "k" + L2 + "3", kNoHeader,
            { { "|k", "|2|3", "", "", "|r" } } },
    };
    for (const Case& c : cases) {
        CKnowledgeBase kb;
        // Defaults go in first, so that whatever decoding fails to replace shows up in the
        // comparison.
        kb.InitDefaults();
        kb.DecodePlainText(c.plain);
        const CKnowledgeBase expected = knowledgeBase(c.header, c.entries);
        EXPECT_TRUE(KbGenerator::sameContent(kb, expected))
            << c.name << "\n got: " << KbGenerator::describe(kb) << "\n want: " << KbGenerator::describe(expected);

        // The file reader must make the same of the stored bytes.
        TempFolder folder;
        TempFolder::writeBytes(folder.file("case.op"), KbGenerator::stored(c.plain));
        CKnowledgeBase loaded;
        ASSERT_TRUE(loaded.Load(folder.file("case.op"))) << c.name;
        EXPECT_TRUE(KbGenerator::sameContent(loaded, expected))
            << c.name << "\n got: " << KbGenerator::describe(loaded);
        // The size counts the bytes of the file, also those the reader skipped, such as the four
        // of junk.
        EXPECT_EQ(loaded.GetLastSize(), static_cast<std::int64_t>(c.plain.size())) << c.name;
    }
}

// Texts outside the round-trip conditions: what comes back from the file instead.
TEST(Format, TextsThatDoNotSurviveASave)
{
    struct Case {
        const char* name;
        CKnowledgeBase written;
        CKnowledgeBase read;
    };
    // The bar in Na|me is written as 0x0B, so the file has six header items, Na, me, D, P, Au,
    // mail, and the reader stops after five. In the glued case the first entry has no replies and
    // so no 0x0A; the next 0x01 then closes nothing and the parts run together, keys as |a|b and
    // authors as xy. A list without its bar has no control byte either, so two lands right behind
    // a.
    const std::vector<Case> cases {
        { "a bar in the name splits the header and loses the e-mail",
            knowledgeBase(header({ "Na|me", "D", "P", "Au", "mail" }), { { "|k", "", "", "", "|r" } }),
            knowledgeBase(header({ "Na", "me", "D", "P", "Au" }), { { "|k", "", "", "", "|r" } }) },
        { "a bar in an author is dropped", knowledgeBase(kAtoE, { { "|k", "", "", "a|u|t|h", "|r" } }),
            knowledgeBase(kAtoE, { { "|k", "", "", "auth", "|r" } }) },
        { "an empty reply list glues two entries",
            knowledgeBase(kAtoE, { { "|a", "|2", "", "x", "" }, { "|b", "", "|3", "y", "|r" } }),
            knowledgeBase(kAtoE, { { "|a|b", "|2", "|3", "xy", "|r" } }) },
        { "a later entry with an empty key list is glued to the one before",
            knowledgeBase(kAtoE, { { "|a", "", "", "", "|r" }, { "", "|2", "", "", "|s" } }),
            knowledgeBase(kAtoE, { { "|a", "|2", "", "", "|r|s" } }) },
        { "a second list without a bar joins the nearest text before it",
            knowledgeBase(kAtoE, { { "|a", "two", "", "", "|r" } }),
            knowledgeBase(kAtoE, { { "|atwo", "", "", "", "|r" } }) },
        { "a line feed in a reply starts another reply item",
            knowledgeBase(kAtoE, { { "|a", "", "", "", "|line\nfeed" } }),
            knowledgeBase(kAtoE, { { "|a", "", "", "", "|line|feed" } }) },
        { "an all-empty only entry writes the header alone and comes back", knowledgeBase(kAtoE, { kEmptyEntry }),
            knowledgeBase(kAtoE, { kEmptyEntry }) },
    };
    TempFolder folder;
    for (const Case& c : cases) {
        CKnowledgeBase written = c.written;
        ASSERT_TRUE(written.Save(folder.file("corner.op"))) << c.name;
        CKnowledgeBase read;
        ASSERT_TRUE(read.Load(folder.file("corner.op"))) << c.name;
        EXPECT_TRUE(KbGenerator::sameContent(read, c.read))
            << c.name << "\n got: " << KbGenerator::describe(read) << "\n want: " << KbGenerator::describe(c.read);
    }
    // The empty entry adds no byte: the file ends after the header's 10, and the reader makes the
    // one empty entry by itself.
    CKnowledgeBase headerOnly = knowledgeBase(kAtoE, { kEmptyEntry });
    ASSERT_TRUE(headerOnly.Save(folder.file("header.op")));
    EXPECT_EQ(TempFolder::readBytes(folder.file("header.op")),
        KbGenerator::stored(H + "A" + H + "B" + H + "C" + H + "D" + H + "E"));
}

TEST(Format, RoundTripsOfGeneratedKnowledgeBases)
{
    TempFolder folder;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        KbGenerator generator(seed);
        // Every tenth seed takes the larger first argument and every seventh the larger second
        // one; seed 70 is the first with both.
        CKnowledgeBase written = generator.roundTripSafe(seed % 10 == 0 ? 200 : 12, seed % 7 == 0 ? 40 : 6);
        // Four names serve 300 saves, so from seed 5 on a base is written over the file of an
        // earlier one.
        const std::string path = folder.file("round" + std::to_string(seed % 4) + ".op");
        ASSERT_TRUE(written.Save(path)) << seed;
        CKnowledgeBase read;
        ASSERT_TRUE(read.Load(path)) << seed;
        ASSERT_TRUE(KbGenerator::sameContent(read, written))
            << "seed " << seed << "\n wrote: " << KbGenerator::describe(written)
            << "\n read: " << KbGenerator::describe(read);
        EXPECT_EQ(read.GetLastSize(), written.GetLastSize()) << seed;
        EXPECT_EQ(static_cast<std::int64_t>(TempFolder::readBytes(path).size()), written.GetLastSize()) << seed;
    }
}

TEST(Format, DefaultsAndBarOnlyListsSurvive)
{
    CKnowledgeBase defaults;
    defaults.InitDefaults();
    // A list of one bar holds one empty item and writes its control byte, unlike an empty list,
    // which writes none; the difference must come back. The entry without replies has to be last,
    // since one behind it would be glued on.
    defaults.AddEntry(KbEntry { "|", "", "", "", "|" });
    defaults.AddEntry(KbEntry { "||", "||", "|", "", "" });
    TempFolder folder;
    ASSERT_TRUE(defaults.Save(folder.file("defaults.op")));
    CKnowledgeBase read;
    ASSERT_TRUE(read.Load(folder.file("defaults.op")));
    EXPECT_TRUE(KbGenerator::sameContent(read, defaults)) << KbGenerator::describe(read);
}

TEST(Format, EmptyFileLoadsAsOneEmptyEntry)
{
    TempFolder folder;
    TempFolder::writeBytes(folder.file("empty.op"), "");
    CKnowledgeBase kb;
    kb.InitDefaults();
    ASSERT_TRUE(kb.Load(folder.file("empty.op")));
    // No bytes at all still mean one entry, and the header must come out empty whatever the base
    // held before.
    EXPECT_TRUE(KbGenerator::sameContent(kb, knowledgeBase(kNoHeader, { kEmptyEntry }))) << KbGenerator::describe(kb);
    EXPECT_EQ(kb.GetLastSize(), 0);
}

TEST(Format, BigFileLoads)
{
    KbGenerator generator(77);
    CKnowledgeBase big;
    while (big.GetCount() < 12000) {
        const CKnowledgeBase part = generator.roundTripSafe(500, 60);
        for (int i = 0; i < part.GetCount(); ++i) {
            KbEntry entry = part.GetEntry(i);
            // The running count tells the entries apart: the first gets |0, the next |1, so one
            // that is lost or out of order shows in the comparison.
            entry.m_strKeys += '|';
            entry.m_strKeys += std::to_string(big.GetCount());
            // Gives the entry a reply in any case; without an 0x0A the 0x01 of the next entry
            // would not close it, and the two would be read as one.
            entry.m_strReplies += "|r";
            big.AddEntry(entry);
        }
    }
    TempFolder folder;
    ASSERT_TRUE(big.Save(folder.file("big.op")));
    // Holds the test to its purpose: with smaller texts from the generator the file would no
    // longer be a big one.
    ASSERT_GT(big.GetLastSize(), 3'000'000);
    CKnowledgeBase read;
    ASSERT_TRUE(read.Load(folder.file("big.op")));
    EXPECT_EQ(read.GetCount(), big.GetCount());
    EXPECT_TRUE(KbGenerator::sameContent(read, big));
    EXPECT_EQ(read.GetLastSize(), big.GetLastSize());
}

TEST(Format, FileWhoseStartIsUnlikeItsRestLoads)
{
    // A first megabyte of tiny entries, then one long header text: the storage is sized from the start and
    // must still hold exactly the entries there are, and take more afterwards.
    std::string plain;
    // Four bytes an entry, 1,200,000 in all, so the first megabyte shows nothing of the long text
    // to come.
    for (int i = 0; i < 300000; ++i)
        plain += K + "k" + R + "r";
    // The 0x0B turns from the last replies to the header and opens no entry, so the count stays at
    // 300000.
    plain += H + std::string(8'000'000, 'x');
    TempFolder folder;
    TempFolder::writeBytes(folder.file("uneven.op"), KbGenerator::stored(plain));
    CKnowledgeBase kb;
    ASSERT_TRUE(kb.Load(folder.file("uneven.op")));
    ASSERT_EQ(kb.GetCount(), 300000);
    EXPECT_EQ(kb.GetEntry(0), (KbEntry { "|k", "", "", "", "|r" }));
    EXPECT_EQ(kb.GetEntry(299999), (KbEntry { "|k", "", "", "", "|r" }));
    // A single header item fills the five texts, the name included, so its full length is found
    // here.
    EXPECT_EQ(kb.GetHeader().m_strName.size(), 8'000'000u);
    kb.AddEntry(KbEntry { "|new", "", "", "", "|n" });
    EXPECT_EQ(kb.GetEntry(300000).m_strKeys, "|new");
}
