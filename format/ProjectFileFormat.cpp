#include "ProjectFileFormat.h"

#include "KbFormatError.h"
#include "KnowledgeBase.h"
#include "ProjectFileCodec.h"

#include <ostream>
#include <utility>

bool ProjectFileFormat::recognises(std::string_view) const
{
    // The reader gives every byte sequence a meaning.
    return true;
}

CKnowledgeBase ProjectFileFormat::read(std::istream& in) const
{
    return fromBytes(readAll(in));
}

void ProjectFileFormat::write(const CKnowledgeBase& kb, std::ostream& out) const
{
    const std::string bytes = toBytes(kb);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

CKnowledgeBase ProjectFileFormat::fromBytes(std::string bytes)
{
    ProjectFileCodec::Shift(bytes, ProjectFileCodec::ShiftDirection::Reading);
    CKnowledgeBase kb;
    kb.DecodePlainText(bytes);
    return kb;
}

std::string ProjectFileFormat::toBytes(const CKnowledgeBase& kb)
{
    requireEntries(kb);
    std::string bytes = kb.EncodePlainText();
    ProjectFileCodec::Shift(bytes, ProjectFileCodec::ShiftDirection::Writing);
    return bytes;
}
