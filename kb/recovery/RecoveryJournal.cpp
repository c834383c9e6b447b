#include "RecoveryJournal.h"

#include "ContentHash.h"
#include "JournalCodec.h"
#include "KbFileError.h"
#include "KnowledgeBase.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

int openJournal(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | flags, 0600);
    if (fd < 0)
        throw KbFileError("create", path, errno);
    return fd;
}

void syncFile(int fd, const std::string& path)
{
    if (::fdatasync(fd) != 0)
        throw KbFileError("sync", path, errno);
}

} // namespace

// A compaction in slices: the new file, how far the whole project is written into it, and the journal's records
// written since it began, which follow the project once it is complete.
struct RecoveryJournal::Compaction {
    Compaction(std::string name, int fd)
        : path(std::move(name))
        , file(fd)
    {
    }

    std::string path;
    FileHandle file;
    int next = 0;
    int count = 0;
    std::uint64_t frameAt = 0;
    std::uint64_t payload = 0;
    std::uint64_t size = 0;
    ContentHash check;
    std::string tail;
};

RecoveryJournal::RecoveryJournal(RecoveryLock lock, JournalHeader header)
    : m_lock(std::move(lock))
    , m_header(std::move(header))
    , m_strPath(m_lock.JournalPath())
    , m_file(openJournal(m_strPath, O_EXCL))
{
    std::string start;
    JournalCodec::AppendSignature(start);
    JournalCodec::AppendHeader(start, m_header);
    try {
        writeOut(start);
    } catch (const KbFileError&) {
        // An empty journal would be offered at the next start as a record that cannot be read.
        m_lock.RemoveRecord();
        throw;
    }
}

RecoveryJournal::~RecoveryJournal()
{
    if (m_compaction)
        ::unlink(m_compaction->path.c_str());
}

void RecoveryJournal::FieldChanged(int index, int field)
{
    // A run of keystrokes marks the same field again and again: kept once.
    const std::pair<int, int> mark { index, field };
    if (m_pendingFields.empty() || m_pendingFields.back() != mark)
        m_pendingFields.push_back(mark);
}

void RecoveryJournal::HeaderChanged()
{
    m_bHeaderPending = true;
}

void RecoveryJournal::EntryInserted(int index, const KbEntry& entry)
{
    entriesMoved();
    // Marks at and after the new entry now name the entry one further on.
    for (auto& [i, k] : m_pendingFields) {
        if (i >= index)
            ++i;
    }
    JournalCodec::AppendInsert(m_buffer, index, entry);
}

void RecoveryJournal::EntryRemoved(int index)
{
    entriesMoved();
    std::erase_if(m_pendingFields, [index](const std::pair<int, int>& mark) { return mark.first == index; });
    for (auto& [i, k] : m_pendingFields) {
        if (i > index)
            --i;
    }
    JournalCodec::AppendRemove(m_buffer, index);
}

void RecoveryJournal::EntriesAppended(const CKnowledgeBase& kb, int first)
{
    entriesMoved();
    JournalCodec::AppendEntries(m_buffer, kb, first);
}

void RecoveryJournal::EntriesInserted(const CKnowledgeBase& kb, int first, int count)
{
    for (auto& [i, k] : m_pendingFields) {
        if (i >= first)
            i += count;
    }
    JournalCodec::AppendInsertBlock(m_buffer, kb, first, count);
}

void RecoveryJournal::EntriesRemoved(int first, int count)
{
    std::erase_if(m_pendingFields,
        [&](const std::pair<int, int>& mark) { return mark.first >= first && mark.first < first + count; });
    for (auto& [i, k] : m_pendingFields) {
        if (i >= first + count)
            i -= count;
    }
    JournalCodec::AppendRemoveBlock(m_buffer, first, count);
}

void RecoveryJournal::EntriesMoved(const EntryBlockMove& move, bool forward)
{
    // Marks follow their entries; the order of the marks does not matter, the flush sorts them.
    for (auto& [i, k] : m_pendingFields)
        i = move.Map(i, forward);
    JournalCodec::AppendMove(m_buffer, move, forward);
}

void RecoveryJournal::LastEntriesRemoved(int count)
{
    entriesMoved();
    // The remaining count is not known here; marks beyond the end are dropped at the flush.
    JournalCodec::AppendRemoveLast(m_buffer, count);
}

void RecoveryJournal::Snapshot(const CKnowledgeBase& kb)
{
    entriesMoved();
    // The snapshot holds everything told so far.
    m_buffer.clear();
    m_pendingFields.clear();
    m_bHeaderPending = false;
    JournalCodec::AppendSnapshot(m_buffer, kb);
}

void RecoveryJournal::BaseCopied(std::uint64_t hash)
{
    if (m_header.base.hash == 0)
        m_header.base.hash = hash;
    JournalCodec::AppendBaseCopy(m_buffer, hash);
}

void RecoveryJournal::Flush(const CKnowledgeBase& kb)
{
    std::sort(m_pendingFields.begin(), m_pendingFields.end());
    m_pendingFields.erase(std::unique(m_pendingFields.begin(), m_pendingFields.end()), m_pendingFields.end());
    for (const auto& [i, k] : m_pendingFields) {
        if (i < kb.GetCount())
            JournalCodec::AppendField(m_buffer, i, k, kb.GetEntry(i).GetField(k));
    }
    if (m_bHeaderPending)
        JournalCodec::AppendSetHeader(m_buffer, kb.GetHeader());
    m_pendingFields.clear();
    m_bHeaderPending = false;
    if (!m_buffer.empty()) {
        writeOut(m_buffer);
        m_buffer.clear();
    }
}

void RecoveryJournal::Sync()
{
    if (!m_bUnsynced)
        return;
    syncFile(m_file.get(), m_strPath);
    m_bUnsynced = false;
    m_nSyncedSize = m_nFileSize;
    ++m_nSyncs;
}

bool RecoveryJournal::CompactIfLarge(const CKnowledgeBase& kb)
{
    const auto projectSize = static_cast<std::uint64_t>(std::max<std::int64_t>(kb.GetLastSize(), 0));
    if (m_nFileSize <= std::max(kCompactionFloor, 2 * projectSize))
        return false;
    Compact(kb);
    return true;
}

void RecoveryJournal::Compact(const CKnowledgeBase& kb)
{
    AbortCompaction();
    // The new journal is complete and on the disk before it replaces the old one: a crash in between leaves one
    // of the two whole.
    std::string bytes;
    JournalCodec::AppendSignature(bytes);
    JournalCodec::AppendHeader(bytes, m_header);
    JournalCodec::AppendSnapshot(bytes, kb);
    const std::string fresh = m_lock.CompactionPath();
    ::unlink(fresh.c_str());
    FileHandle file(openJournal(fresh, O_EXCL));
    file.writeAll(bytes.data(), bytes.size(), fresh);
    syncFile(file.get(), fresh);
    replaceWith(file, fresh, bytes.size(), false);
    m_buffer.clear();
    m_pendingFields.clear();
    m_bHeaderPending = false;
}

bool RecoveryJournal::CompactionDue(const CKnowledgeBase& kb) const
{
    const auto projectSize = static_cast<std::uint64_t>(std::max<std::int64_t>(kb.GetLastSize(), 0));
    return !m_compaction && m_nFileSize > std::max(kCompactionFloor, 2 * projectSize);
}

void RecoveryJournal::BeginCompaction(const CKnowledgeBase& kb)
{
    // What was told so far goes to the old journal first: the new one's project holds it already, so it must not
    // also be among the records that follow that project.
    Flush(kb);
    const std::string fresh = m_lock.CompactionPath();
    ::unlink(fresh.c_str());
    // Not appending: the frame of the whole project is written in place once its payload is complete.
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw KbFileError("create", fresh, errno);
    auto compaction = std::make_unique<Compaction>(fresh, fd);
    std::string bytes;
    JournalCodec::AppendSignature(bytes);
    JournalCodec::AppendHeader(bytes, m_header);
    compaction->frameAt = bytes.size();
    // The frame goes in once the payload's length and check are known.
    bytes.append(JournalCodec::kFrameBytes, '\0');
    std::string payload;
    JournalCodec::AppendSnapshotStart(payload, kb.GetHeader(), kb.GetCount());
    compaction->check.Feed(payload);
    compaction->payload = payload.size();
    bytes += payload;
    compaction->file.writeAll(bytes.data(), bytes.size(), compaction->path);
    compaction->size = bytes.size();
    compaction->count = kb.GetCount();
    m_compaction = std::move(compaction);
}

bool RecoveryJournal::ContinueCompaction(const CKnowledgeBase& kb, std::chrono::steady_clock::duration budget)
{
    Compaction& c = *m_compaction;
    const auto end = std::chrono::steady_clock::now() + budget;
    constexpr std::size_t kPieceBytes = 4u << 20;
    std::string piece;
    while (c.next < c.count) {
        JournalCodec::AppendEntryTexts(piece, kb.GetEntry(c.next++));
        if (piece.size() >= kPieceBytes || ((c.next & 255) == 0 && std::chrono::steady_clock::now() >= end))
            break;
    }
    c.file.writeAll(piece.data(), piece.size(), c.path);
    c.check.Feed(piece);
    c.payload += piece.size();
    c.size += piece.size();
    if (c.next < c.count)
        return false;
    const std::string frame = JournalCodec::FrameOf(c.payload, static_cast<std::uint32_t>(c.check.Value()));
    if (::pwrite(c.file.get(), frame.data(), frame.size(), static_cast<off_t>(c.frameAt))
        != static_cast<ssize_t>(frame.size()))
        throw KbFileError("write", c.path, errno);
    return true;
}

int RecoveryJournal::CompactionFile() const
{
    return m_compaction ? m_compaction->file.get() : -1;
}

int RecoveryJournal::FinishCompaction()
{
    std::unique_ptr<Compaction> c = std::move(m_compaction);
    try {
        c->file.writeAll(c->tail.data(), c->tail.size(), c->path);
        syncFile(c->file.get(), c->path);
        return replaceWith(c->file, c->path, c->size + c->tail.size(), true);
    } catch (...) {
        ::unlink(c->path.c_str());
        throw;
    }
}

void RecoveryJournal::AbortCompaction()
{
    if (m_compaction) {
        ::unlink(m_compaction->path.c_str());
        m_compaction.reset();
    }
}

void RecoveryJournal::entriesMoved()
{
    AbortCompaction();
}

int RecoveryJournal::replaceWith(FileHandle& file, const std::string& fresh, std::uint64_t size, bool keepOld)
{
    const int old = keepOld ? ::dup(m_file.get()) : -1;
    if (keepOld && old < 0)
        throw KbFileError("dup", m_strPath, errno);
    if (::rename(fresh.c_str(), m_strPath.c_str()) != 0) {
        const int error = errno;
        ::unlink(fresh.c_str());
        throw KbFileError("rename", m_strPath, error);
    }
    const std::string folder = folderOf(m_strPath);
    FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid() && ::fsync(dir.get()) != 0)
        throw KbFileError("sync", folder, errno);
    // The journal's descriptor now names the new file; the lock, on its own file, was held throughout.
    if (::dup3(file.get(), m_file.get(), O_CLOEXEC) < 0)
        throw KbFileError("dup", m_strPath, errno);
    // Appending again, so that a write cut off by a failure and truncated away leaves no gap before the next.
    const int flags = ::fcntl(m_file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(m_file.get(), F_SETFL, flags | O_APPEND) != 0)
        throw KbFileError("open", m_strPath, errno);
    m_nFileSize = size;
    m_nSyncedSize = size;
    ++m_nSyncs;
    m_bUnsynced = false;
    return old;
}

void RecoveryJournal::Remove()
{
    m_file.close(m_strPath);
    m_lock.RemoveRecord();
}

void RecoveryJournal::writeOut(const std::string& bytes)
{
    try {
        m_file.writeAll(bytes.data(), bytes.size(), m_strPath);
    } catch (const KbFileError&) {
        // A part written (a full disk) would hide every later record behind a damaged one: cut it off again.
        if (::ftruncate(m_file.get(), static_cast<off_t>(m_nFileSize)) != 0) {
            // The write's error is the one to report; replay stops at the damaged tail that stays.
        }
        throw;
    }
    m_nFileSize += bytes.size();
    m_bUnsynced = true;
    if (m_compaction)
        m_compaction->tail += bytes;
}
