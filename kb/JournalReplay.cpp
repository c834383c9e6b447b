#include "JournalReplay.h"

#include "JournalCodec.h"
#include "KnowledgeBase.h"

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
        for (int k = 0; k < 5 && m_bOk; ++k)
            entry.GetField(k) = text();
        return entry;
    }

    KbHeader header()
    {
        KbHeader header;
        for (int k = 0; k < 5 && m_bOk; ++k)
            header.GetField(k) = text();
        return header;
    }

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

Frame readFrame(std::string_view bytes, std::size_t pos)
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
    frame.checked = JournalCodec::Check(frame.payload) == check;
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

// The entries' order as the replay goes, kept as runs of the project's own entries and of entries that changes
// brought in; the project is rebuilt in that order once at the end. An insertion or removal in a large project
// then costs a few runs instead of moving every later entry, and texts go straight to the entry they belong to.
class EntryOrder {
public:
    explicit EntryOrder(CKnowledgeBase& kb)
        : m_kb(kb)
    {
        reset();
    }

    int count() const { return m_nCount; }

    KbEntry& at(int position)
    {
        const auto [run, offset] = locate(position);
        const Run& r = m_runs[run];
        return r.added ? m_added[static_cast<std::size_t>(r.start + offset)] : m_kb.GetEntry(r.start + offset);
    }

    void insert(int position, KbEntry entry)
    {
        m_added.push_back(std::move(entry));
        const Run run { true, static_cast<int>(m_added.size()) - 1, 1 };
        if (position == m_nCount) {
            m_runs.push_back(run);
        } else {
            const std::size_t at = split(position);
            m_runs.insert(m_runs.begin() + static_cast<std::ptrdiff_t>(at), run);
        }
        ++m_nCount;
    }

    void remove(int position)
    {
        const std::size_t first = split(position);
        split(position + 1);
        m_runs.erase(m_runs.begin() + static_cast<std::ptrdiff_t>(first));
        --m_nCount;
    }

    void append(std::vector<KbEntry> entries)
    {
        for (KbEntry& entry : entries)
            insert(m_nCount, std::move(entry));
    }

    void removeLast(int n)
    {
        const std::size_t first = split(m_nCount - n);
        m_runs.erase(m_runs.begin() + static_cast<std::ptrdiff_t>(first), m_runs.end());
        m_nCount -= n;
    }

    // The whole project is replaced: the order starts again from it.
    void replaceAll(KbHeader header, std::vector<KbEntry> entries)
    {
        m_kb.RemoveLastEntries(m_kb.GetCount());
        for (KbEntry& entry : entries)
            m_kb.InsertEntry(m_kb.GetCount(), std::move(entry));
        m_kb.GetHeader() = std::move(header);
        reset();
    }

    // Puts the entries into the project in their replayed order, in place. The project's own entries keep their
    // order among themselves, so those that move towards the front can move in a forward pass and those that
    // move towards the end in a backward one, each into a place already vacated; the added ones fill the gaps.
    void finish()
    {
        const int own = m_kb.GetCount();
        if (m_runs.size() == 1 && !m_runs[0].added && m_nCount == own)
            return;
        for (int i = own; i < m_nCount; ++i)
            m_kb.InsertEntry(m_kb.GetCount(), KbEntry {});
        std::vector<int> target(m_runs.size());
        for (std::size_t run = 0, position = 0; run < m_runs.size(); position += m_runs[run++].length)
            target[run] = static_cast<int>(position);
        for (std::size_t run = 0; run < m_runs.size(); ++run) {
            const Run& r = m_runs[run];
            if (!r.added && target[run] < r.start) {
                for (int j = 0; j < r.length; ++j)
                    m_kb.GetEntry(target[run] + j) = std::move(m_kb.GetEntry(r.start + j));
            }
        }
        for (std::size_t run = m_runs.size(); run-- > 0;) {
            const Run& r = m_runs[run];
            if (!r.added && target[run] > r.start) {
                for (int j = r.length; j-- > 0;)
                    m_kb.GetEntry(target[run] + j) = std::move(m_kb.GetEntry(r.start + j));
            }
        }
        for (std::size_t run = 0; run < m_runs.size(); ++run) {
            const Run& r = m_runs[run];
            if (r.added) {
                for (int j = 0; j < r.length; ++j)
                    m_kb.GetEntry(target[run] + j) = std::move(m_added[static_cast<std::size_t>(r.start + j)]);
            }
        }
        if (own > m_nCount)
            m_kb.RemoveLastEntries(own - m_nCount);
        reset();
    }

private:
    struct Run {
        bool added; // entries of m_added, or else of the project
        int start;
        int length;
    };

    void reset()
    {
        m_added.clear();
        m_runs.assign(1, Run { false, 0, m_kb.GetCount() });
        m_nCount = m_kb.GetCount();
    }

    // The run holding position and the offset in it; position < count.
    std::pair<std::size_t, int> locate(int position) const
    {
        for (std::size_t run = 0; run < m_runs.size(); ++run) {
            if (position < m_runs[run].length)
                return { run, position };
            position -= m_runs[run].length;
        }
        throw std::out_of_range("entry position beyond the replayed entries");
    }

    // Makes position the start of a run; the index of that run (the number of runs at the end).
    std::size_t split(int position)
    {
        if (position == m_nCount)
            return m_runs.size();
        const auto [run, offset] = locate(position);
        if (offset == 0)
            return run;
        Run tail = m_runs[run];
        tail.start += offset;
        tail.length -= offset;
        m_runs[run].length = offset;
        m_runs.insert(m_runs.begin() + static_cast<std::ptrdiff_t>(run) + 1, tail);
        return run + 1;
    }

    CKnowledgeBase& m_kb;
    std::vector<Run> m_runs;
    std::vector<KbEntry> m_added;
    int m_nCount = 0;
};

// Parses one change and applies it when it fits the entries; false, with nothing changed, otherwise.
bool apply(std::string_view payload, CKnowledgeBase& kb, EntryOrder& order)
{
    Cursor in(payload);
    const auto type = static_cast<JournalCodec::Type>(in.number(1));
    const int count = order.count();
    switch (type) {
    case JournalCodec::Type::Field: {
        const int index = in.index();
        const auto field = static_cast<int>(in.number(1));
        std::string text = in.text();
        if (!in.ok() || !in.atEnd() || index >= count || field > 4)
            return false;
        order.at(index).GetField(field) = std::move(text);
        return true;
    }
    case JournalCodec::Type::Insert: {
        const int index = in.index();
        KbEntry entry = in.entry();
        if (!in.ok() || !in.atEnd() || index > count || count == INT_MAX)
            return false;
        order.insert(index, std::move(entry));
        return true;
    }
    case JournalCodec::Type::Remove: {
        const int index = in.index();
        if (!in.ok() || !in.atEnd() || index >= count || count < 2)
            return false;
        order.remove(index);
        return true;
    }
    case JournalCodec::Type::Append: {
        const int n = in.entryCount();
        std::vector<KbEntry> entries;
        entries.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n && in.ok(); ++i)
            entries.push_back(in.entry());
        if (!in.ok() || !in.atEnd() || n > INT_MAX - count)
            return false;
        order.append(std::move(entries));
        return true;
    }
    case JournalCodec::Type::RemoveLast: {
        const int n = in.index();
        if (!in.ok() || !in.atEnd() || n >= count)
            return false;
        order.removeLast(n);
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
        order.replaceAll(std::move(header), std::move(entries));
        return true;
    }
    case JournalCodec::Type::Header:
        break;
    }
    return false;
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

JournalReplay::Result JournalReplay::Replay(std::string_view bytes, CKnowledgeBase& kb)
{
    Result result;
    if (!ReadHeader(bytes))
        return result;
    std::size_t pos = readFrame(bytes, JournalCodec::kSignature.size()).next;
    result.goodBytes = pos;
    EntryOrder order(kb);
    while (pos < bytes.size()) {
        const Frame frame = readFrame(bytes, pos);
        if (!frame.checked || !apply(frame.payload, kb, order))
            break;
        ++result.applied;
        pos = frame.next;
        result.goodBytes = pos;
    }
    order.finish();
    // What follows the damage is counted as far as its frames can be told apart; a tail that cannot be framed
    // counts as one change cut short.
    while (pos < bytes.size()) {
        ++result.lost;
        const Frame frame = readFrame(bytes, pos);
        if (!frame.framed)
            break;
        pos = frame.next;
    }
    return result;
}
