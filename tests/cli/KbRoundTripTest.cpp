/*
 * Checks which texts of a knowledge base are reported as not surviving a save and a load. Each
 * table row changes one small project and compares the full list of problems, including its order,
 * so an extra or a missing report fails. A second test covers the notices, which point at odd but
 * storable texts and must appear only when asked for. No project is written to disk.
 */
#include "KbRoundTrip.h"
#include "KnowledgeBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The starting point of the tests, in which nothing is to be reported. The second entry leaves
// list2, list3 and author empty, which is allowed; only the place of an empty key list or reply
// list matters.
CKnowledgeBase twoEntries()
{
    CKnowledgeBase kb;
    // The header texts come in the order name, description, partner name, author, author's mail.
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
    // What is reported depends on the entry's place. Clearing the keys of entry 0 or the replies
    // of the last entry gives nothing, while clearing them at the border between the two entries
    // gives one problem. In entry 1 a key list without any "|" is reported as glued alone, not as
    // moved text as well. The zero byte is given with a length of 3, as a plain literal would end
    // before it.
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
        { "key list not beginning with |", [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strKeys = std::string("k|x"); },
            { { "entries[0].keys", moved } } },
        { "second list without |", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strList2 = std::string("a"); },
            { { "entries[1].list2", moved } } },
        { "last reply list without |", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strReplies = std::string("r"); },
            { { "entries[1].replies", moved } } },
        { "empty key list after the first", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strKeys.clear(); },
            { { "entries[1].keys", "empty key list: " + glued } } },
        { "key list without | after the first", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strKeys = std::string("k"); },
            { { "entries[1].keys", "holds no \"|\": " + glued } } },
        { "empty reply list before the last", [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strReplies.clear(); },
            { { "entries[0].replies", "empty reply list: " + gluesNext } } },
        { "reply list without | before the last",
            [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strReplies = std::string("r"); },
            { { "entries[0].replies", "holds no \"|\": " + gluesNext } } },
        { "| in a header text", [](CKnowledgeBase& kb) { kb.GetHeader().m_strPartnerName = std::string("a|b"); },
            { { "header.partnerName", "holds \"|\", which would split the header texts when read back" } } },
        { "| in an author", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strAuthor = std::string("a|b"); },
            { { "entries[1].author", "holds \"|\", which would be dropped when read back" } } },
        { "line feed in a list", [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strList3 = std::string("|a\nb"); },
            { { "entries[0].list3",
                "holds the control byte 0x0A, which would change the structure when read back" } } },
        { "0x0B in a header text", [](CKnowledgeBase& kb) { kb.GetHeader().m_strAuthorMail = std::string("m\x0B"); },
            { { "header.authorMail",
                "holds the control byte 0x0B, which would change the structure when read back" } } },
        { "0x01 in an author", [](CKnowledgeBase& kb) { kb.GetEntry(0).m_strAuthor = std::string("\x01"); },
            { { "entries[0].author",
                "holds the control byte 0x01, which would change the structure when read back" } } },
        { "zero byte", [](CKnowledgeBase& kb) { kb.GetEntry(1).m_strReplies = std::string("|a\0", 3); },
            { { "entries[1].replies", "holds a zero byte, which a project file's texts must not hold" } } },
        { "two causes in one text, then a later text",
            [](CKnowledgeBase& kb) {
                // Both problems of this text are expected, the missing "|" before the control
                // byte, and then the later entry's: the order is that of the file, not of the kind
                // of problem.
                kb.GetEntry(0).m_strList2 = std::string("x\x04");
                kb.GetEntry(1).m_strAuthor = std::string("|");
            },
            { { "entries[0].list2", moved },
                { "entries[0].list2", "holds the control byte 0x04, which would change the structure when read back" },
                { "entries[1].author", "holds \"|\", which would be dropped when read back" } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so that one row's change does not reach the next.
        CKnowledgeBase kb = twoEntries();
        row.change(kb);
        const std::vector<KbTextProblem> problems = KbRoundTrip::findProblems(kb);
        EXPECT_EQ(problems, row.expected) << describe(problems);
    }
}

// The notices come with the problems only where asked for, each in its place in file order.
TEST(KbRoundTrip, NoticesOnlyWhereAskedFor)
{
    CKnowledgeBase kb = twoEntries();
    kb.GetEntry(0).m_strKeys.clear();
    // The keys are now empty, "|k1", empty, "|k1". Entry 2 therefore gives three reports: the
    // problem, the repeat of entry 0 and the notice for being empty; entry 3 repeats entry 1.
    // Entry 0 gives only the notice, since no entry comes before it.
    kb.AddEntry({ "", "", "", "", "|r" });
    kb.AddEntry({ "|k1", "", "", "", "|r" });
    const std::vector<KbTextProblem> expected = {
        { "entries[0].keys", "notice: empty key list", true },
        { "entries[2].keys", "empty key list: the entry would be read back as part of the entry before it" },
        { "entries[2].keys", "notice: repeats the key list of entries[0], which the bot and the merge reach first",
            true },
        { "entries[2].keys", "notice: empty key list", true },
        { "entries[3].keys", "notice: repeats the key list of entries[1], which the bot and the merge reach first",
            true },
    };
    EXPECT_EQ(KbRoundTrip::findProblemsAndNotices(kb), expected) << describe(KbRoundTrip::findProblemsAndNotices(kb));
    // Of the five only expected[1] is not marked as a notice, so it alone is left.
    EXPECT_EQ(KbRoundTrip::findProblems(kb), std::vector<KbTextProblem>({ expected[1] }));
}
