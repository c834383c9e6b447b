/*
 * Turns a knowledge base into the shifted bytes of a project file and back. Reading undoes the
 * shift and then decodes the plain text; writing encodes first and shifts last, once
 * requireEntries has let the knowledge base through. The stream methods only wrap fromBytes and
 * toBytes. toBytes does not itself call requireStorable, so a caller that wants texts with
 * structure bytes refused has to run that check first.
 */
#include "ProjectFileFormat.h"

#include "KbFormatError.h"
#include "KbJson.h"
#include "KnowledgeBase.h"
#include "ProjectFileCodec.h"
#include "RoundTripCheck.h"

#include <algorithm>
#include <cstdio>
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
    // The whole file is built before anything goes out, so a throw from toBytes leaves the stream
    // untouched.
    const std::string bytes = toBytes(kb);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// The first byte of the text that the reader takes for structure, or 0.
unsigned char structureByte(const std::string& text)
{
    // A negative result becomes 0, which the callers' conditions read as nothing found.
    return static_cast<unsigned char>(std::max(0, RoundTripCheck::FirstControlByte(text)));
}

void refuse(std::string field, unsigned char b)
{
    // The longest result, such as 0x0A, takes four characters and the terminator.
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", b);
    throw KbFormatError(std::move(field),
        std::string("holds the control byte ") + hex + (b == 0x0A ? " (a line break)" : "")
            + ", which a project file takes for structure");
}

} // namespace

void ProjectFileFormat::requireStorable(const CKnowledgeBase& kb)
{
    for (int k = 0; k < KbHeader::kFieldCount; ++k) {
        if (const unsigned char b = structureByte(kb.GetHeader().GetField(k)))
            refuse(KbJson::headerFieldPath(k), b);
    }
    for (int i = 0; i < kb.GetCount(); ++i) {
        for (int k = 0; k < KbEntry::kFieldCount; ++k) {
            if (const unsigned char b = structureByte(kb.GetEntry(i).GetField(k)))
                refuse(KbJson::entryFieldPath(static_cast<std::size_t>(i), k), b);
        }
    }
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
