/*
 * Turns the problems that RoundTripCheck reports as kind, entry and field into a path and a
 * sentence for the user. The three public methods differ only in where their problems come from
 * and whether notices are kept; all of them end in describe, which keeps the order it is given.
 * Entry numbers index the knowledge base directly, so the problems must belong to the base passed
 * along with them, in its present state.
 */
#include "KbRoundTrip.h"

#include "KbJson.h"
#include "KnowledgeBase.h"
#include "RoundTripCheck.h"

#include <cstdio>
#include <string_view>
#include <unordered_map>

namespace {

using Kind = RoundTripCheck::Kind;
using Problem = RoundTripCheck::Problem;

// kHeader is a marker and not an index, so it has to be tested before the entry is looked up.
const std::string& textOf(const CKnowledgeBase& kb, const Problem& problem)
{
    return problem.entry == RoundTripCheck::kHeader ? kb.GetHeader().GetField(problem.field)
                                                    : kb.GetEntry(problem.entry).GetField(problem.field);
}

std::string messageOf(const CKnowledgeBase& kb, const Problem& problem, int firstWithKeys)
{
    // Two kinds cover both an empty list and one without a bar; this flag chooses the wording
    // between them.
    const bool empty = textOf(kb, problem).empty();
    switch (problem.kind) {
    case Kind::NoLeadingBar:
        return "does not begin with \"|\": its text before the first \"|\" would be read back into another text";
    case Kind::JoinsPrevious:
        return std::string(empty ? "empty key list" : "holds no \"|\"")
            + ": the entry would be read back as part of the entry before it";
    case Kind::JoinsNext:
        return std::string(empty ? "empty reply list" : "holds no \"|\"")
            + ": the next entry would be read back as part of this one";
    case Kind::BarInAuthor:
        return "holds \"|\", which would be dropped when read back";
    case Kind::BarInHeader:
        return "holds \"|\", which would split the header texts when read back";
    case Kind::ControlByte: {
        char byte[8];
        // A byte of value 7 prints as "0x07": four characters and the terminator, which fit into
        // the eight.
        std::snprintf(byte, sizeof byte, "0x%02X", RoundTripCheck::FirstControlByte(textOf(kb, problem)));
        return std::string("holds the control byte ") + byte + ", which would change the structure when read back";
    }
    case Kind::ZeroByte:
        return "holds a zero byte, which a project file's texts must not hold";
    case Kind::RepeatedKeys:
        return "notice: repeats the key list of " + KbJson::entryPath(static_cast<std::size_t>(firstWithKeys))
            + ", which the bot and the merge reach first";
    case Kind::EmptyKeys:
        return "notice: empty key list";
    }
    // The switch has no default, so a compiler can warn when a new kind lacks a case; such a kind
    // would get an empty message here.
    return {};
}

// The problems without the notices: no table of the key lists seen, which a large project pays for on each save.
std::vector<Problem> problemsOnly(const CKnowledgeBase& kb)
{
    const int count = kb.GetCount();
    std::vector<Problem> problems;
    RoundTripCheck::AppendProblems(RoundTripCheck::CheckHeader(kb.GetHeader()), RoundTripCheck::kHeader, problems);
    for (int i = 0; i < count; ++i) {
        // The two flags mark the first and the last entry, because an empty key list matters only
        // after the first and an empty reply list only before the last. In a base of one entry
        // both are true.
        const RoundTripCheck::Mask mask = RoundTripCheck::CheckEntry(kb.GetEntry(i), i == 0, i + 1 == count);
        RoundTripCheck::AppendProblems(mask & ~RoundTripCheck::kNoticeBits, i, problems);
    }
    return problems;
}

std::vector<KbTextProblem> describe(const CKnowledgeBase& kb, const std::vector<Problem>& problems, bool withNotices)
{
    std::vector<KbTextProblem> described;
    std::unordered_map<std::string_view, int> firstWithKeys;
    for (const Problem& problem : problems) {
        const bool notice = RoundTripCheck::IsNotice(problem.kind);
        // Notices are dropped before any work is done for them, so a caller that wants only
        // problems does not pay for the table of key lists.
        if (notice && !withNotices)
            continue;
        // Stays -1 for the other kinds, for which messageOf does not look at it.
        int first = -1;
        if (problem.kind == Kind::RepeatedKeys) {
            // Built on the first repeat only: most projects have none.
            if (firstWithKeys.empty()) {
                // Walking from the last entry to the first lets the lowest index overwrite the
                // others: if entries 2, 5 and 9 have the same keys, the table ends with 2. Its
                // keys are views into the texts of kb, which must not change while it is in use.
                for (int i = kb.GetCount() - 1; i >= 0; --i)
                    firstWithKeys[kb.GetEntry(i).m_strKeys] = i;
            }
            // The lookup cannot miss, since the table was filled from all entries, this one
            // included.
            first = firstWithKeys.at(kb.GetEntry(problem.entry).m_strKeys);
        }
        const std::string field = problem.entry == RoundTripCheck::kHeader
            ? KbJson::headerFieldPath(problem.field)
            : KbJson::entryFieldPath(static_cast<std::size_t>(problem.entry), problem.field);
        described.push_back({ field, messageOf(kb, problem, first), notice });
    }
    return described;
}

} // namespace

std::vector<KbTextProblem> KbRoundTrip::findProblems(const CKnowledgeBase& kb)
{
    return describe(kb, problemsOnly(kb), false);
}

std::vector<KbTextProblem> KbRoundTrip::findProblemsAndNotices(const CKnowledgeBase& kb)
{
    return describe(kb, RoundTripCheck::FindAll(kb), true);
}

std::vector<KbTextProblem> KbRoundTrip::describeProblems(
    const CKnowledgeBase& kb, const std::vector<RoundTripCheck::Problem>& problems)
{
    return describe(kb, problems, false);
}
