#pragma once

#include "KnowledgeBase.h"

// Same header texts, same count and same entries: what the harnesses compare after a round through a file.
inline bool sameContent(const CKnowledgeBase& a, const CKnowledgeBase& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int k = 0; k < 5; ++k) {
        if (a.GetHeader().GetField(k) != b.GetHeader().GetField(k))
            return false;
    }
    for (int i = 0; i < a.GetCount(); ++i) {
        if (!(a.GetEntry(i) == b.GetEntry(i)))
            return false;
    }
    return true;
}
