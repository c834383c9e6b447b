#include "JournalReplay.h"

#include "JournalCodec.h"
#include "KnowledgeBase.h"
#include "ReplayEntryOrder.h"

#include <climits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Reads the fields of one payload; any read past its end or any malformed value makes it bad.
class Cursor {
public:
    explicit Cursor(std::string_view bytes)
        : m_bytes(bytes)
    {
    }

    bool ok() const { return m_bOk; }
    bool atEnd() const { return m_nPos == m_bytes.size(); }

    std::uint64_t number(int bytes)
    {
        if (!take(static_cast<std::size_t>(bytes)))
            return 0;
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_bytes[m_nPos - bytes + i])) << (8 * i);
        return value;
    }

    int index()
    {
        const std::uint64_t value = number(4);
        if (value > static_cast<std::uint64_t>(INT_MAX))
            m_bOk = false;
        return m_bOk ? static_cast<int>(value) : 0;
    }

    std::string text()
    {
        const std::uint64_t length = number(4);
        if (!take(length))
            return {};
        return std::string(m_bytes.substr(m_nPos - length, length));
    }

    KbEntry entry()
    {
        KbEntry entry;
        for (int k = 0; k < KbEntry::kFieldCount && m_bOk; ++k)
            entry.GetField(k) = text();
        return entry;
    }

    KbHeader header()
    {
        KbHeader header;
        for (int k = 0; k < KbHeader::kFieldCount && m_bOk; ++k)
            header.GetField(k) = text();
        return header;
    }

    void skipText() { take(number(4)); }

    // A count of entries that follow, each at least 20 bytes long: a count the payload cannot hold is bad, so
    // that a damaged count never reserves memory for nothing.
    int entryCount()
    {
        const int count = index();
        if (m_bOk && static_cast<std::uint64_t>(count) * 20 > m_bytes.size() - m_nPos)
            m_bOk = false;
        return m_bOk ? count : 0;
    }

private:
    bool take(std::uint64_t n)
    {
        if (!m_bOk || n > m_bytes.size() - m_nPos) {
            m_bOk = false;
            return false;
        }
        m_nPos += static_cast<std::size_t>(n);
        return true;
    }

    std::string_view m_bytes;
    std::size_t m_nPos = 0;
    bool m_bOk = true;
};

// The next record at pos: its payload, or nothing when the frame is cut short or fails its check. framed tells
// whether at least the length could be read and fits, so that the records after a bad one can still be counted.
struct Frame {
    std::string_view payload;
    bool framed = false;
    bool checked = false;
    std::size_t next = 0;
};

// The check is computed only when verify is set: walking the frames alone need not read every payload.
Frame readFrame(std::string_view bytes, std::size_t pos, bool verify = true)
{
    Frame frame;
    if (bytes.size() - pos < JournalCodec::kFrameBytes)
        return frame;
    Cursor head(bytes.substr(pos, JournalCodec::kFrameBytes));
    const std::uint64_t length = head.number(8);
    const auto check = static_cast<std::uint32_t>(head.number(4));
    if (length == 0 || length > bytes.size() - pos - JournalCodec::kFrameBytes)
        return frame;
    frame.framed = true;
    frame.payload = bytes.substr(pos + JournalCodec::kFrameBytes, static_cast<std::size_t>(length));
    frame.next = pos + JournalCodec::kFrameBytes + static_cast<std::size_t>(length);
    frame.checked = verify && JournalCodec::Check(frame.payload) == check;
    return frame;
}

std::optional<JournalHeader> parseHeader(std::string_view payload)
{
    Cursor in(payload);
    if (in.number(1) != static_cast<std::uint8_t>(JournalCodec::Type::Header))
        return std::nullopt;
    JournalHeader header;
    const std::uint64_t hasFile = in.number(1);
    header.hasFile = hasFile == 1;
    header.base.path = in.text();
    header.base.size = static_cast<std::int64_t>(in.number(8));
    header.base.modifiedNs = static_cast<std::int64_t>(in.number(8));
    header.base.inode = in.number(8);
    header.base.device = in.number(8);
    header.base.hash = in.number(8);
    header.title = in.text();
    if (!in.ok() || !in.atEnd() || hasFile > 1)
        return std::nullopt;
    return header;
}

// Parses one change and applies it when it fits the entries; false, with nothing changed, otherwise.
bool apply(std::string_view payload, CKnowledgeBase& kb, ReplayEntryOrder& order)
{
    Cursor in(payload);
    const auto type = static_cast<JournalCodec::Type>(in.number(1));
    const int count = order.Count();
    switch (type) {
    case JournalCodec::Type::Field: {
        const int index = in.index();
        const auto field = static_cast<int>(in.number(1));
        std::string text = in.text();
        if (!in.ok() || !in.atEnd() || index >= count || field > 4)
            return false;
        order.At(index).GetField(field) = std::move(text);
        return true;
    }
    case JournalCodec::Type::Insert: {
        const int index = in.index();
        KbEntry entry = in.entry();
        if (!in.ok() || !in.atEnd() || index > count || count == INT_MAX)
            return false;
        std::vector<KbEntry> entries;
        entries.push_back(std::move(entry));
        order.Insert(index, std::move(entries));
        return true;
    }
    case JournalCodec::Type::Remove: {
        const int index = in.index();
        if (!in.ok() || !in.atEnd() || index >= count || count < 2)
            return false;
        order.Remove(index, 1);
        return true;
    }
    case JournalCodec::Type::Append: {
        const int n = in.entryCount();
        if (!in.ok() || n > INT_MAX - count || n > INT_MAX - kb.GetCount())
            return false;
        // Read straight onto the end of the project, each entry moved once; taken off again when the change
        // turns out bad.
        const int stored = kb.GetCount();
        for (int i = 0; i < n && in.ok(); ++i)
            kb.InsertEntry(kb.GetCount(), in.entry());
        if (!in.ok() || !in.atEnd()) {
            kb.RemoveLastEntries(kb.GetCount() - stored);
            return false;
        }
        order.AppendStored(stored);
        return true;
    }
    case JournalCodec::Type::RemoveLast: {
        const int n = in.index();
        if (!in.ok() || !in.atEnd() || n >= count)
            return false;
        order.Remove(count - n, n);
        return true;
    }
    case JournalCodec::Type::InsertBlock: {
        const int index = in.index();
        const int n = in.entryCount();
        std::vector<KbEntry> entries;
        entries.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n && in.ok(); ++i)
            entries.push_back(in.entry());
        if (!in.ok() || !in.atEnd() || index > count || n > INT_MAX - count)
            return false;
        order.Insert(index, std::move(entries));
        return true;
    }
    case JournalCodec::Type::RemoveBlock: {
        const int index = in.index();
        const int n = in.index();
        if (!in.ok() || !in.atEnd() || index > count || n > count - index || n >= count)
            return false;
        order.Remove(index, n);
        return true;
    }
    case JournalCodec::Type::Move: {
        const std::uint64_t forward = in.number(1);
        const int target = in.index();
        const int runCount = in.index();
        if (!in.ok() || static_cast<std::uint64_t>(runCount) * 8 != payload.size() - 10 || forward > 1)
            return false;
        std::vector<EntryBlockMove::Run> runs;
        runs.reserve(static_cast<std::size_t>(runCount));
        for (int r = 0; r < runCount; ++r) {
            const int first = in.index();
            const int length = in.index();
            runs.push_back({ first, length });
        }
        const EntryBlockMove move(std::move(runs), target);
        if (!in.ok() || !in.atEnd() || !move.Fits(count) || static_cast<int>(move.Runs().size()) != runCount)
            return false;
        order.Move(move, forward == 1);
        return true;
    }
    case JournalCodec::Type::SetHeader: {
        KbHeader header = in.header();
        if (!in.ok() || !in.atEnd())
            return false;
        kb.GetHeader() = std::move(header);
        return true;
    }
    case JournalCodec::Type::Snapshot: {
        KbHeader header = in.header();
        const int n = in.entryCount();
        std::vector<KbEntry> entries;
        entries.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n && in.ok(); ++i)
            entries.push_back(in.entry());
        if (!in.ok() || !in.atEnd() || n < 1)
            return false;
        order.ReplaceAll(std::move(header), std::move(entries));
        return true;
    }
    case JournalCodec::Type::BaseCopy:
        // A note about the files beside the journal, not a change of the project.
        in.number(8);
        return in.ok() && in.atEnd();
    case JournalCodec::Type::Header:
        break;
    }
    return false;
}

// The payload holds a whole project of at least one entry, to its last byte; nothing is copied to tell.
bool wellFormedSnapshot(std::string_view payload)
{
    Cursor in(payload.substr(1));
    for (int k = 0; k < KbHeader::kFieldCount; ++k)
        in.skipText();
    const int count = in.entryCount();
    for (int i = 0; i < count && in.ok(); ++i) {
        for (int k = 0; k < KbEntry::kFieldCount; ++k)
            in.skipText();
    }
    return in.ok() && in.atEnd() && count >= 1;
}

} // namespace

std::optional<JournalHeader> JournalReplay::ReadHeader(std::string_view bytes)
{
    if (!bytes.starts_with(JournalCodec::kSignature))
        return std::nullopt;
    const Frame frame = readFrame(bytes, JournalCodec::kSignature.size());
    if (!frame.checked)
        return std::nullopt;
    return parseHeader(frame.payload);
}

JournalReplay::Plan JournalReplay::Inspect(std::string_view bytes)
{
    Plan plan;
    if (!ReadHeader(bytes))
        return plan;
    plan.readable = true;
    // The records are walked as far as they can be framed; a damaged one before the last whole project does not
    // matter, as that project replaces everything before it.
    std::size_t pos = readFrame(bytes, JournalCodec::kSignature.size()).next;
    plan.start = pos;
    while (pos < bytes.size()) {
        Frame frame = readFrame(bytes, pos, false);
        if (!frame.framed)
            break;
        const auto type = static_cast<JournalCodec::Type>(frame.payload[0]);
        if (type == JournalCodec::Type::Snapshot || type == JournalCodec::Type::BaseCopy)
            frame = readFrame(bytes, pos);
        // Only a whole project that replays can be where the replay begins.
        if (frame.checked && (type != JournalCodec::Type::Snapshot || wellFormedSnapshot(frame.payload))) {
            if (type == JournalCodec::Type::Snapshot) {
                plan.start = pos;
                plan.wholeProject = true;
            } else {
                Cursor in(frame.payload.substr(1));
                const std::uint64_t hash = in.number(8);
                if (in.ok() && in.atEnd())
                    plan.baseCopyHash = hash;
            }
        }
        pos = frame.next;
    }
    return plan;
}

int JournalReplay::CountChanges(std::string_view bytes)
{
    if (!ReadHeader(bytes))
        return 0;
    // The changes as far as their records can be framed; a whole project (the base the record began with, or the
    // state it was compacted to) and the note of the base's copy are none.
    int changes = 0;
    std::size_t pos = readFrame(bytes, JournalCodec::kSignature.size()).next;
    while (pos < bytes.size()) {
        const Frame frame = readFrame(bytes, pos, false);
        if (!frame.framed)
            break;
        const auto type = static_cast<JournalCodec::Type>(frame.payload[0]);
        if (type != JournalCodec::Type::BaseCopy && type != JournalCodec::Type::Snapshot)
            ++changes;
        pos = frame.next;
    }
    return changes;
}

JournalReplay::Result JournalReplay::Replay(std::string_view bytes, CKnowledgeBase& kb)
{
    Result result;
    const Plan plan = Inspect(bytes);
    if (!plan.readable)
        return result;
    std::size_t pos = plan.start;
    result.goodBytes = pos;
    result.wholeProject = plan.wholeProject;
    ReplayEntryOrder order(kb);
    while (pos < bytes.size()) {
        const Frame frame = readFrame(bytes, pos);
        if (!frame.checked || !apply(frame.payload, kb, order))
            break;
        ++result.applied;
        pos = frame.next;
        result.goodBytes = pos;
    }
    order.Finish();
    // What follows the damage is counted as far as its frames can be told apart; a tail that cannot be framed
    // counts as one change cut short.
    while (pos < bytes.size()) {
        ++result.lost;
        const Frame frame = readFrame(bytes, pos, false);
        if (!frame.framed)
            break;
        pos = frame.next;
    }
    return result;
}
