#include "RecoveryJournal.h"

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

RecoveryJournal::~RecoveryJournal() = default;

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
    // Marks at and after the new entry now name the entry one further on.
    for (auto& [i, k] : m_pendingFields) {
        if (i >= index)
            ++i;
    }
    JournalCodec::AppendInsert(m_buffer, index, entry);
}

void RecoveryJournal::EntryRemoved(int index)
{
    std::erase_if(m_pendingFields, [index](const std::pair<int, int>& mark) { return mark.first == index; });
    for (auto& [i, k] : m_pendingFields) {
        if (i > index)
            --i;
    }
    JournalCodec::AppendRemove(m_buffer, index);
}

void RecoveryJournal::EntriesAppended(const CKnowledgeBase& kb, int first)
{
    JournalCodec::AppendEntries(m_buffer, kb, first);
}

void RecoveryJournal::LastEntriesRemoved(int count)
{
    // The remaining count is not known here; marks beyond the end are dropped at the flush.
    JournalCodec::AppendRemoveLast(m_buffer, count);
}

void RecoveryJournal::Snapshot(const CKnowledgeBase& kb)
{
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

bool RecoveryJournal::HasUnflushed() const
{
    return !m_buffer.empty() || !m_pendingFields.empty() || m_bHeaderPending;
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
    // The new journal is complete and on the disk before it replaces the old one: a crash in between leaves one
    // of the two whole.
    std::string bytes;
    JournalCodec::AppendSignature(bytes);
    JournalCodec::AppendHeader(bytes, m_header);
    JournalCodec::AppendSnapshot(bytes, kb);
    const std::string fresh = m_strPath + ".new";
    ::unlink(fresh.c_str());
    FileHandle file(openJournal(fresh, O_EXCL));
    file.writeAll(bytes.data(), bytes.size(), fresh);
    syncFile(file.get(), fresh);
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
    m_nFileSize = bytes.size();
    m_nSyncedSize = m_nFileSize;
    ++m_nSyncs;
    m_buffer.clear();
    m_pendingFields.clear();
    m_bHeaderPending = false;
    m_bUnsynced = false;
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
}
