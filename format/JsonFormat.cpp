/*
 * Fits KbJson to the common format interface: reading hands it the whole stream as one text, and
 * writing first insists on an entry.
 */
#include "JsonFormat.h"

#include "KbJson.h"
#include "KnowledgeBase.h"

bool JsonFormat::recognises(std::string_view head) const
{
    const std::size_t first = head.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && head[first] == '{';
}

CKnowledgeBase JsonFormat::read(std::istream& in) const
{
    return KbJson::read(readAll(in));
}

void JsonFormat::write(const CKnowledgeBase& kb, std::ostream& out) const
{
    requireEntries(kb);
    KbJson::write(kb, out);
}
