#pragma once

// Small projects that the save tests write, and the bytes a save of one gives.
#include "KbGenerator.h"
#include "KnowledgeBase.h"

#include <string>

namespace fixture {

// A project of one entry, named name: the header's name and the entry's key say which file it was saved to.
inline CKnowledgeBase smallKb(const std::string& name)
{
    CKnowledgeBase kb;
    kb.GetHeader().m_strName = name;
    kb.AddEntry(KbEntry { "|" + name, "", "", "me", "|reply" });
    return kb;
}

// The bytes that saving kb writes.
inline std::string savedBytes(CKnowledgeBase kb)
{
    return KbGenerator::stored(kb.EncodePlainText());
}

} // namespace fixture
