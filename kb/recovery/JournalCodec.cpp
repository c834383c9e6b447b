/*
 * Serialises project changes into journal records appended to a caller's string. The Append
 * functions for whole records open a Record, put the fields in a fixed order and close it; the
 * frame's place is kept first and filled in last, when length and check are known. A snapshot can
 * also be built in pieces with AppendSnapshotStart and AppendEntryTexts, and FrameOf makes its
 * frame once the payload is complete.
 */
#include "JournalCodec.h"

#include "ContentHash.h"
#include "KnowledgeBase.h"

#include <cstring>
#include <stdexcept>

namespace {

// Puts the lowest byte first whatever the machine's own order: 258 in 4 bytes becomes 02 01 00 00.
// bytes may be at most 8, the size of little.
void putNumber(std::string& out, std::uint64_t value, int bytes)
{
    char little[8];
    for (int i = 0; i < bytes; ++i)
        little[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    out.append(little, static_cast<std::size_t>(bytes));
}

// The bytes that entries first to the end of kb take in a record, so that the record is made in one allocation.
std::size_t entriesSize(const CKnowledgeBase& kb, int first)
{
    // Each text counts 4 bytes for its length and then its own, so an entry of five empty texts
    // takes 20. This must match what writeEntries writes.
    std::size_t size = 0;
    for (int i = first; i < kb.GetCount(); ++i) {
        const KbEntry& entry = kb.GetEntry(i);
        for (int k = 0; k < KbEntry::kFieldCount; ++k)
            size += 4 + entry.GetField(k).size();
    }
    return size;
}

void putIndex(std::string& out, int value)
{
    // Tested before the cast, which would turn -1 into 4294967295.
    if (value < 0)
        throw std::invalid_argument("negative number in a recovery record");
    putNumber(out, static_cast<std::uint32_t>(value), 4);
}

void putText(std::string& out, std::string_view text)
{
    // The length field has only 4 bytes; a longer text would get a cut length and misplace all
    // that follows.
    if (text.size() > 0xFFFFFFFFu)
        throw std::length_error("text too long for a recovery record");
    putNumber(out, text.size(), 4);
    out.append(text);
}

void putEntry(std::string& out, const KbEntry& entry)
{
    for (int k = 0; k < KbEntry::kFieldCount; ++k)
        putText(out, entry.GetField(k));
}

// Writes the entries first to the end of kb at to, as putEntry would, into the entriesSize bytes there.
void writeEntries(char* to, const CKnowledgeBase& kb, int first)
{
    // Does no bounds check on the target: it needs entriesSize(kb, first) bytes there, and kb must
    // not change between the two calls.
    for (int i = first; i < kb.GetCount(); ++i) {
        const KbEntry& entry = kb.GetEntry(i);
        for (int k = 0; k < KbEntry::kFieldCount; ++k) {
            const std::string& text = entry.GetField(k);
            if (text.size() > 0xFFFFFFFFu)
                throw std::length_error("text too long for a recovery record");
            const auto size = static_cast<std::uint32_t>(text.size());
            for (int b = 0; b < 4; ++b)
                to[b] = static_cast<char>((size >> (8 * b)) & 0xFF);
            std::memcpy(to + 4, text.data(), text.size());
            to += 4 + text.size();
        }
    }
}

void putHeader(std::string& out, const KbHeader& header)
{
    for (int k = 0; k < KbHeader::kFieldCount; ++k)
        putText(out, header.GetField(k));
}

// Opens a record of the type at the end of out; Record's end fills in its length and check.
class Record {
public:
    Record(std::string& out, JournalCodec::Type type)
        : m_out(out)
        , m_nStart(out.size())
    {
        // Zero bytes hold the frame's place. The type byte after them already belongs to the
        // payload, so length and check cover it.
        m_out.append(JournalCodec::kFrameBytes, '\0');
        m_out.push_back(static_cast<char>(type));
    }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // Must be called after the last payload byte, as no destructor does it. The frame is replaced
    // by the same number of bytes, so the payload stays put: a Remove record has a 5-byte payload
    // and takes 17 bytes in all.
    void close()
    {
        const std::size_t payload = m_nStart + JournalCodec::kFrameBytes;
        const std::size_t length = m_out.size() - payload;
        const std::uint32_t check = JournalCodec::Check(std::string_view(m_out).substr(payload));
        std::string frame;
        putNumber(frame, length, 8);
        putNumber(frame, check, 4);
        m_out.replace(m_nStart, JournalCodec::kFrameBytes, frame);
    }

private:
    std::string& m_out;
    // An offset rather than a pointer, since out may reallocate while the payload grows.
    std::size_t m_nStart;
};

} // namespace

void JournalCodec::AppendSignature(std::string& out)
{
    out.append(kSignature);
}

void JournalCodec::AppendHeader(std::string& out, const JournalHeader& header)
{
    Record record(out, Type::Header);
    out.push_back(header.hasFile ? 1 : 0);
    putText(out, header.base.path);
    putNumber(out, static_cast<std::uint64_t>(header.base.size), 8);
    putNumber(out, static_cast<std::uint64_t>(header.base.modifiedNs), 8);
    putNumber(out, header.base.inode, 8);
    putNumber(out, header.base.device, 8);
    putNumber(out, header.base.hash, 8);
    putText(out, header.title);
    record.close();
}

void JournalCodec::AppendField(std::string& out, int index, int field, std::string_view text)
{
    Record record(out, Type::Field);
    putIndex(out, index);
    out.push_back(static_cast<char>(field));
    putText(out, text);
    record.close();
}

void JournalCodec::AppendInsert(std::string& out, int index, const KbEntry& entry)
{
    Record record(out, Type::Insert);
    putIndex(out, index);
    putEntry(out, entry);
    record.close();
}

void JournalCodec::AppendRemove(std::string& out, int index)
{
    Record record(out, Type::Remove);
    putIndex(out, index);
    record.close();
}

void JournalCodec::AppendInsertBlock(std::string& out, const CKnowledgeBase& kb, int first, int count)
{
    // The texts are read from kb itself, so the entries must already stand at first; GetEntry
    // throws for an index outside kb.
    Record record(out, Type::InsertBlock);
    putIndex(out, first);
    putIndex(out, count);
    for (int i = first; i < first + count; ++i)
        putEntry(out, kb.GetEntry(i));
    record.close();
}

void JournalCodec::AppendRemoveBlock(std::string& out, int first, int count)
{
    Record record(out, Type::RemoveBlock);
    putIndex(out, first);
    putIndex(out, count);
    record.close();
}

void JournalCodec::AppendMove(std::string& out, const EntryBlockMove& move, bool forward)
{
    Record record(out, Type::Move);
    out.push_back(forward ? '\1' : '\0');
    putIndex(out, move.Target());
    putIndex(out, static_cast<int>(move.Runs().size()));
    for (const EntryBlockMove::Run& run : move.Runs()) {
        putIndex(out, run.first);
        putIndex(out, run.length);
    }
    record.close();
}

void JournalCodec::AppendEntries(std::string& out, const CKnowledgeBase& kb, int first)
{
    // Half a million entries are written straight into the record's bytes, with no append of each text.
    const std::size_t size = entriesSize(kb, first);
    // The 5 is the type byte and the 4-byte count. Reserving everything now spares the resize
    // below a reallocation.
    out.reserve(out.size() + JournalCodec::kFrameBytes + 5 + size);
    Record record(out, Type::Append);
    putIndex(out, kb.GetCount() - first);
    const std::size_t at = out.size();
    out.resize(at + size);
    writeEntries(out.data() + at, kb, first);
    record.close();
}

void JournalCodec::AppendRemoveLast(std::string& out, int count)
{
    Record record(out, Type::RemoveLast);
    putIndex(out, count);
    record.close();
}

void JournalCodec::AppendSetHeader(std::string& out, const KbHeader& header)
{
    Record record(out, Type::SetHeader);
    putHeader(out, header);
    record.close();
}

void JournalCodec::AppendSnapshot(std::string& out, const CKnowledgeBase& kb)
{
    // The 1000 is room for the header texts; longer ones merely cost another allocation.
    out.reserve(out.size() + JournalCodec::kFrameBytes + 1 + 5 * 4 + 1000 + 4 + entriesSize(kb, 0));
    Record record(out, Type::Snapshot);
    putHeader(out, kb.GetHeader());
    putIndex(out, kb.GetCount());
    for (int i = 0; i < kb.GetCount(); ++i)
        putEntry(out, kb.GetEntry(i));
    record.close();
}

void JournalCodec::AppendBaseCopy(std::string& out, std::uint64_t hash)
{
    Record record(out, Type::BaseCopy);
    putNumber(out, hash, 8);
    record.close();
}

// Leaves out the frame but starts with the type byte, so that the payload equals that of
// AppendSnapshot. count must equal the number of AppendEntryTexts calls that follow.
void JournalCodec::AppendSnapshotStart(std::string& payload, const KbHeader& header, int count)
{
    payload.push_back(static_cast<char>(Type::Snapshot));
    putHeader(payload, header);
    putIndex(payload, count);
}

void JournalCodec::AppendEntryTexts(std::string& payload, const KbEntry& entry)
{
    putEntry(payload, entry);
}

std::string JournalCodec::FrameOf(std::uint64_t payloadLength, std::uint32_t check)
{
    std::string frame;
    putNumber(frame, payloadLength, 8);
    putNumber(frame, check, 4);
    return frame;
}

std::uint32_t JournalCodec::Check(std::string_view payload)
{
    // Only the low 32 bits of the hash are kept, as the frame has 4 bytes for the check.
    return static_cast<std::uint32_t>(ContentHash::Of(payload));
}
