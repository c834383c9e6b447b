#pragma once

#include <string>
#include <vector>

class CKnowledgeBase;

// A text that would not come back unchanged from a saved project file: where ("entries[2].replies") and why.
struct KbTextProblem {
    std::string field;
    std::string message;

    friend bool operator==(const KbTextProblem&, const KbTextProblem&) = default;
};

// Tells which texts of a knowledge base would not survive a save and load unchanged.
class KbRoundTrip {
public:
    // Every problem of the knowledge base, in file order: word lists that are not empty and do not begin with "|",
    // empty key lists after the first entry, empty reply lists before the last, "|" in a header text or an author,
    // control bytes and zero bytes; when none of these applies and the saved text still reads back differently,
    // the first text that differs. Empty when the knowledge base comes back exactly.
    static std::vector<KbTextProblem> findProblems(const CKnowledgeBase& kb);
};
