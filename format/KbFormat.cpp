/*
 * Holds the steps that formats share: loading a stream whole and refusing a knowledge base without
 * entries.
 */
#include "KbFormat.h"

#include "KbFormatError.h"
#include "KnowledgeBase.h"

#include <istream>
#include <iterator>

std::string KbFormat::readAll(std::istream& in)
{
    std::string bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    // The iterators stop at a read error just as at the end of input; only this test tells them
    // apart.
    if (in.bad())
        throw KbFormatError("", "the input could not be read");
    return bytes;
}

void KbFormat::requireEntries(const CKnowledgeBase& kb)
{
    if (kb.GetCount() < 1)
        throw KbFormatError("entries", "holds no entry; a project needs at least one");
}
