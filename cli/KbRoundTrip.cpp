#include "KbRoundTrip.h"

#include "KbJson.h"
#include "KnowledgeBase.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kKeys = 0;
constexpr int kAuthor = 3;
constexpr int kReplies = 4;

// Bytes that the reader takes for structure: the five item markers and the author marker.
bool isControlByte(unsigned char b)
{
    return (b >= 0x01 && b <= 0x04) || b == 0x0A || b == 0x0B;
}

void checkBytes(const std::string& field, const std::string& text, std::vector<KbTextProblem>& problems)
{
    for (unsigned char b : text) {
        if (isControlByte(b)) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "0x%02X", b);
            problems.push_back({ field,
                std::string("holds the control byte ") + buffer
                    + ", which would change the structure when read back" });
            break;
        }
    }
    if (text.find('\0') != std::string::npos)
        problems.push_back({ field, "holds a zero byte, which a project file's texts must not hold" });
}

void checkWordList(const CKnowledgeBase& kb, int i, int k, std::vector<KbTextProblem>& problems)
{
    const std::string& text = kb.GetEntry(i).GetField(k);
    const std::string field = KbJson::entryFieldPath(i, k);
    const bool hasBar = text.find('|') != std::string::npos;
    const bool later = i > 0;
    const bool beforeLast = i + 1 < kb.GetCount();
    if (k == kKeys && later && text.empty()) {
        problems.push_back({ field, "empty key list: the entry would be read back as part of the entry before it" });
    } else if (k == kReplies && beforeLast && text.empty()) {
        problems.push_back({ field, "empty reply list: the next entry would be read back as part of this one" });
    } else if (!text.empty() && text.front() != '|') {
        if (k == kKeys && later && !hasBar)
            problems.push_back(
                { field, "holds no \"|\": the entry would be read back as part of the entry before it" });
        else if (k == kReplies && beforeLast && !hasBar)
            problems.push_back({ field, "holds no \"|\": the next entry would be read back as part of this one" });
        else
            problems.push_back({ field,
                "does not begin with \"|\": its text before the first \"|\" would be read back into another text" });
    }
    checkBytes(field, text, problems);
}

// The safety net behind the rules: the first text that a save and load would change.
void compareReadBack(const CKnowledgeBase& kb, std::vector<KbTextProblem>& problems)
{
    CKnowledgeBase back;
    back.DecodePlainText(kb.EncodePlainText());
    for (int k = 0; k < 5; ++k) {
        if (back.GetHeader().GetField(k) != kb.GetHeader().GetField(k)) {
            problems.push_back({ KbJson::headerFieldPath(k), "would not come back unchanged from the saved file" });
            return;
        }
    }
    const int common = std::min(kb.GetCount(), back.GetCount());
    for (int i = 0; i < common; ++i) {
        for (int k = 0; k < 5; ++k) {
            if (back.GetEntry(i).GetField(k) != kb.GetEntry(i).GetField(k)) {
                problems.push_back(
                    { KbJson::entryFieldPath(i, k), "would not come back unchanged from the saved file" });
                return;
            }
        }
    }
    if (kb.GetCount() != back.GetCount()) {
        problems.push_back({ std::string(KbJson::kEntriesKey),
            std::to_string(kb.GetCount()) + " entries would be read back as " + std::to_string(back.GetCount()) });
    }
}

} // namespace

std::vector<KbTextProblem> KbRoundTrip::findProblems(const CKnowledgeBase& kb)
{
    std::vector<KbTextProblem> problems;
    for (int k = 0; k < 5; ++k) {
        const std::string& text = kb.GetHeader().GetField(k);
        const std::string field = KbJson::headerFieldPath(k);
        if (text.find('|') != std::string::npos)
            problems.push_back({ field, "holds \"|\", which would split the header texts when read back" });
        checkBytes(field, text, problems);
    }
    for (int i = 0; i < kb.GetCount(); ++i) {
        for (int k = 0; k < 5; ++k) {
            if (k != kAuthor) {
                checkWordList(kb, i, k, problems);
                continue;
            }
            const std::string& author = kb.GetEntry(i).m_strAuthor;
            const std::string field = KbJson::entryFieldPath(i, k);
            if (author.find('|') != std::string::npos)
                problems.push_back({ field, "holds \"|\", which would be dropped when read back" });
            checkBytes(field, author, problems);
        }
    }
    if (problems.empty())
        compareReadBack(kb, problems);
    return problems;
}
