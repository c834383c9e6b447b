#include "KbRoundTrip.h"
#include "KbGenerator.h"
#include "KnowledgeBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

CKnowledgeBase twoEntries()
{
    CKnowledgeBase kb;
    kb.GetHeader() = { "n", "d", "p", "a", "m" };
    kb.AddEntry({ "|k0", "|a", "|b", "x", "|r0" });
    kb.AddEntry({ "|k1", "", "", "", "|r1" });
    return kb;
}

std::string describe(const std::vector<KbTextProblem>& problems)
{
    std::string out;
    for (const KbTextProblem& p : problems)
        out += p.field + ": " + p.message + "\n";
    return out;
}

bool readsBackUnchanged(const CKnowledgeBase& kb)
{
    CKnowledgeBase back;
    back.DecodePlainText(kb.EncodePlainText());
    return KbGenerator::sameContent(kb, back);
}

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

} // namespace

TEST(KbRoundTrip, NamesEachTextThatWouldChange)
{
    const std::string glued = "the entry would be read back as part of the entry before it";
    const std::string gluesNext = "the next entry would be read back as part of this one";
    const std::string moved
        = "does not begin with \"|\": its text before the first \"|\" would be read back into another text";
    struct Row {
        const char* name;
        std::function<void(CKnowledgeBase&)> change;
        std::vector<KbTextProblem> expected;
    };
    const std::vector<Row> rows = {
        { "clean", [](CKnowledgeBase&) {}, {} },
        { "first key list and last reply list may be empty",
            [](CKnowledgeBase& kb) {
                kb.GetEntry(0).m_strKeys.clear();
                kb.GetEntry(1).m_strReplies.clear();
            },
            {} },
        { "lists of one empty item",
            [](CKnowledgeBase& kb) {
                kb.GetEntry(1) = { "|", "|", "|", " ", "|" };
            },
            {} },
        { "key list not beginning with |", [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strKeys = "k|x"; },
            { { "entries[0].keys", moved } } },
        { "second list without |", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strList2 = "a"; },
            { { "entries[1].list2", moved } } },
        { "last reply list without |", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strReplies = "r"; },
            { { "entries[1].replies", moved } } },
        { "empty key list after the first", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strKeys.clear(); },
            { { "entries[1].keys", "empty key list: " + glued } } },
        { "key list without | after the first", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strKeys = "k"; },
            { { "entries[1].keys", "holds no \"|\": " + glued } } },
        { "empty reply list before the last", [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strReplies.clear(); },
            { { "entries[0].replies", "empty reply list: " + gluesNext } } },
        { "reply list without | before the last", [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strReplies = "r"; },
            { { "entries[0].replies", "holds no \"|\": " + gluesNext } } },
        { "| in a header text", [](CKnowledgeBase& kb) { kb.GetHeader().m_strPartnerName = "a|b"; },
            { { "header.partnerName", "holds \"|\", which would split the header texts when read back" } } },
        { "| in an author", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strAuthor = "a|b"; },
            { { "entries[1].author", "holds \"|\", which would be dropped when read back" } } },
        { "line feed in a list", [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strList3 = "|a\nb"; },
            { { "entries[0].list3",
                "holds the control byte 0x0A, which would change the structure when read back" } } },
        { "0x0B in a header text", [](CKnowledgeBase& kb) { kb.GetHeader().m_strAuthorMail = "m\x0B"; },
            { { "header.authorMail",
                "holds the control byte 0x0B, which would change the structure when read back" } } },
        { "0x01 in an author", [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strAuthor = "\x01"; },
            { { "entries[0].author",
                "holds the control byte 0x01, which would change the structure when read back" } } },
        { "zero byte", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strReplies = std::string("|a\0", 3); },
            { { "entries[1].replies", "holds a zero byte, which a project file's texts must not hold" } } },
        { "two causes in one text, then a later text",
            [](CKnowledgeBase& kb) {
                kb.GetEntry(0).m_strList2 = "x\x04";
                kb.GetEntry(1).m_strAuthor = "|";
            },
            { { "entries[0].list2", moved },
                { "entries[0].list2", "holds the control byte 0x04, which would change the structure when read back" },
                { "entries[1].author", "holds \"|\", which would be dropped when read back" } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CKnowledgeBase kb = twoEntries();
        row.change(kb);
        const std::vector<KbTextProblem> problems = KbRoundTrip::findProblems(kb);
        EXPECT_EQ(problems, row.expected) << describe(problems);
    }
}

// The rules are checked against the real writer and reader: a text is reported exactly when it would not come
// back, or when it holds a zero byte.
TEST(KbRoundTrip, AgreesWithSaveAndLoadOnRandomKnowledgeBases)
{
    const std::string alphabet = std::string("aa||| \xC0\xFF\x98", 10) + std::string("\0\x01\x02\x03\x04\x0A\x0B", 7);
    std::mt19937 random(20240611);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto text = [&] {
        std::string t;
        // Mostly well-formed lists, so both outcomes occur often.
        const bool wellFormed = pick(0, 15) > 0;
        const int length = pick(0, 4);
        for (int i = 0; i < length; ++i) {
            const int top = wellFormed ? 8 : static_cast<int>(alphabet.size()) - 1;
            t.push_back(i == 0 && wellFormed ? '|' : alphabet[static_cast<std::size_t>(pick(0, top))]);
        }
        return t;
    };
    int changed = 0;
    int unchanged = 0;
    for (int round = 0; round < 3000; ++round) {
        CKnowledgeBase kb;
        for (int k = 0; k < 5; ++k)
            kb.GetHeader().GetField(k) = pick(0, 5) == 0 ? text() : "h";
        const int count = pick(1, 4);
        for (int i = 0; i < count; ++i) {
            KbEntry entry;
            for (int k = 0; k < 5; ++k)
                entry.GetField(k) = text();
            if (pick(0, 3) > 0)
                std::replace(entry.m_strAuthor.begin(), entry.m_strAuthor.end(), '|', 'a');
            kb.AddEntry(entry);
        }
        const bool comesBack = readsBackUnchanged(kb);
        const std::vector<KbTextProblem> problems = KbRoundTrip::findProblems(kb);
        (comesBack ? unchanged : changed)++;
        ASSERT_EQ(problems.empty(), comesBack && !holdsZeroByte(kb)) << "round " << round << "\n"
                                                                     << KbGenerator::describe(kb) << describe(problems);
        // The rules name every cause themselves; the read-back comparison behind them never has to.
        for (const KbTextProblem& problem : problems)
            ASSERT_EQ(problem.message.find("would not come back unchanged"), std::string::npos)
                << KbGenerator::describe(kb) << describe(problems);
    }
    EXPECT_GT(changed, 300);
    EXPECT_GT(unchanged, 300);
}
