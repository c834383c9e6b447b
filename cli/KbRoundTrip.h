#pragma once

#include "RoundTripCheck.h"

#include <string>
#include <vector>

class CKnowledgeBase;

// A text that would not come back unchanged from a saved project file, or a notice about one that comes back but
// that the bot cannot use fully: where ("entries[2].replies") and why.
struct KbTextProblem {
    std::string field;
    std::string message;
    bool notice = false;

    friend bool operator==(const KbTextProblem&, const KbTextProblem&) = default;
};

// The knowledge base's rules of what a project file holds, in the tool's words.
class KbRoundTrip {
public:
    // Every text of the knowledge base that would not come back unchanged, in file order: word lists that are not
    // empty and do not begin with "|", empty key lists after the first entry, empty reply lists before the last,
    // "|" in a header text or an author, control bytes and zero bytes. Empty when the knowledge base comes back
    // exactly.
    static std::vector<KbTextProblem> findProblems(const CKnowledgeBase& kb);
    // The same with the notices among them: key lists that repeat an earlier entry's, and empty key lists.
    static std::vector<KbTextProblem> findProblemsAndNotices(const CKnowledgeBase& kb);
    // The problems (not the notices) found by RoundTripCheck in kb, in the tool's words, in their order.
    static std::vector<KbTextProblem> describeProblems(
        const CKnowledgeBase& kb, const std::vector<RoundTripCheck::Problem>& problems);
};
