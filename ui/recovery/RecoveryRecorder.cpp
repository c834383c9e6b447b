#include "RecoveryRecorder.h"

#include "FileErrorText.h"
#include "KbFileError.h"
#include "KnowledgeBase.h"
#include "LocalFileName.h"
#include "RecoveryBaseCopy.h"
#include "RecoveryFolder.h"
#include "RecoveryJournal.h"

#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <unistd.h>
#include <utility>

RecoveryRecorder::RecoveryRecorder(const CKnowledgeBase& kb, QString folder, QObject* parent)
    : QObject(parent)
    , m_kb(kb)
    , m_strFolder(folder.isEmpty() ? QString::fromStdString(RecoveryFolder::DefaultPath()) : std::move(folder))
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &RecoveryRecorder::flushNow);
    m_compactTimer.setSingleShot(true);
    m_compactTimer.setInterval(0);
    connect(&m_compactTimer, &QTimer::timeout, this, &RecoveryRecorder::compactSlice);
}

RecoveryRecorder::~RecoveryRecorder()
{
    try {
        discard();
    } catch (...) {
        // discard reports through recordingFailed; nothing is left to tell at the end.
    }
}

void RecoveryRecorder::setBase(
    const QString& path, const std::optional<FileIdentity>& status, const QString& title, bool contentIsFile)
{
    m_bSavedPointIsBase = contentIsFile && (path.isEmpty() || status.has_value());
    discard();
    m_strBasePath = path;
    m_baseStatus = status;
    m_strTitle = title;
}

void RecoveryRecorder::setBaseLost()
{
    // Recorded at once: the content may have no other copy anywhere.
    m_bBaseHeld = false;
    entriesReset();
}

void RecoveryRecorder::fileGone()
{
    m_bBaseHeld = false;
    if (!m_journal || !m_bIndependent)
        entriesReset();
}

void RecoveryRecorder::discard(bool contentIsSavedPoint)
{
    m_flushTimer.stop();
    stopBaseCopy();
    stopCompaction();
    m_bFailed = false;
    m_bIndependent = false;
    m_bBaseHeld = contentIsSavedPoint && m_bSavedPointIsBase;
    if (!m_journal)
        return;
    std::unique_ptr<RecoveryJournal> journal = std::move(m_journal);
    try {
        journal->Remove();
    } catch (const std::exception& error) {
        fail(error);
        // Told, not tried again: the record is given up.
        m_flushTimer.stop();
        m_bFailed = false;
    }
}

void RecoveryRecorder::changeBegins()
{
    if (!m_journal)
        begin();
}

void RecoveryRecorder::fieldChanged(int index, int field)
{
    record([&](RecoveryJournal& journal) { journal.FieldChanged(index, field); });
}

void RecoveryRecorder::headerChanged()
{
    record([&](RecoveryJournal& journal) { journal.HeaderChanged(); });
}

void RecoveryRecorder::entryInserted(int index)
{
    record([&](RecoveryJournal& journal) { journal.EntryInserted(index, m_kb.GetEntry(index)); });
}

void RecoveryRecorder::entryRemoved(int index)
{
    record([&](RecoveryJournal& journal) { journal.EntryRemoved(index); });
}

void RecoveryRecorder::entriesAppended(int first)
{
    record([&](RecoveryJournal& journal) { journal.EntriesAppended(m_kb, first); });
}

void RecoveryRecorder::lastEntriesRemoved(int count)
{
    record([&](RecoveryJournal& journal) { journal.LastEntriesRemoved(count); });
}

void RecoveryRecorder::entriesMoved(const EntryBlockMove& move, bool forward)
{
    record([&](RecoveryJournal& journal) { journal.EntriesMoved(move, forward); });
}

void RecoveryRecorder::entriesInserted(int first, int count)
{
    record([&](RecoveryJournal& journal) { journal.EntriesInserted(m_kb, first, count); });
}

void RecoveryRecorder::entriesRemoved(int first, int count)
{
    record([&](RecoveryJournal& journal) { journal.EntriesRemoved(first, count); });
}

void RecoveryRecorder::entriesReset()
{
    record([&](RecoveryJournal& journal) {
        journal.Snapshot(m_kb);
        m_bIndependent = true;
    });
}

template <typename Write> void RecoveryRecorder::record(const Write& write)
{
    const Begun begun = begin();
    if (begun == Begun::BeforeTheChange)
        write(*m_journal);
    // A record that could not be made is tried again at the next flush.
    if (begun != Begun::Not || m_bFailed)
        changed();
}

bool RecoveryRecorder::flushNow()
{
    m_flushTimer.stop();
    if (!m_journal && m_bFailed) {
        // The changes since the failure were not recorded: the new record begins with the whole project.
        m_bRetrying = true;
        const Begun begun = begin();
        m_bRetrying = false;
        if (begun == Begun::Not)
            return false;
    }
    if (!m_journal)
        return false;
    try {
        m_journal->Flush(m_kb);
        if (m_journal->Compacting() && m_bCompactionSynced) {
            // Everything told is flushed now: the new journal holds the project as of this flush.
            m_bCompactionSynced = false;
            const int old = m_journal->FinishCompaction();
            // Freeing the old journal's blocks may take a second: another thread closes it.
            if (m_syncer.joinable())
                m_syncer.join();
            m_syncer = std::jthread([old] { ::close(old); });
        } else if (m_journal->CompactionDue(m_kb)) {
            m_journal->BeginCompaction(m_kb);
            m_compactTimer.start();
        }
        m_journal->Sync();
        m_bFailed = false;
        return true;
    } catch (const std::exception& error) {
        if (m_journal)
            m_journal->AbortCompaction();
        fail(error);
        return false;
    }
}

void RecoveryRecorder::compactSlice()
{
    // A change of entries may have dropped it meanwhile; the next flush begins it again when still due.
    if (!m_journal || !m_journal->Compacting())
        return;
    try {
        if (!m_journal->ContinueCompaction(m_kb, kCompactionSlice)) {
            m_compactTimer.start();
            return;
        }
    } catch (const std::exception& error) {
        m_journal->AbortCompaction();
        fail(error);
        return;
    }
    // Syncing the new journal may take a second or more: not on the window's thread.
    const unsigned generation = ++m_nSyncGeneration;
    const int fd = ::dup(m_journal->CompactionFile());
    if (m_syncer.joinable())
        m_syncer.join();
    m_syncer = std::jthread([this, generation, fd] {
        const int error = ::fdatasync(fd) == 0 ? 0 : errno;
        ::close(fd);
        QMetaObject::invokeMethod(
            this, [this, generation, error] { compactionSynced(generation, error); }, Qt::QueuedConnection);
    });
}

void RecoveryRecorder::compactionSynced(unsigned generation, int error)
{
    if (m_syncer.joinable())
        m_syncer.join();
    if (generation != m_nSyncGeneration || !m_journal || !m_journal->Compacting())
        return;
    if (error != 0) {
        m_journal->AbortCompaction();
        fail(KbFileError("sync", m_journal->JournalPath() + ".new", error));
        return;
    }
    m_bCompactionSynced = true;
    flushNow();
}

void RecoveryRecorder::stopCompaction()
{
    m_compactTimer.stop();
    ++m_nSyncGeneration;
    if (m_syncer.joinable())
        m_syncer.join();
    m_bCompactionSynced = false;
}

QString RecoveryRecorder::journalPath() const
{
    return m_journal ? QString::fromStdString(m_journal->JournalPath()) : QString();
}

std::uint64_t RecoveryRecorder::writtenSize() const
{
    return m_journal ? m_journal->FileSize() : 0;
}

std::uint64_t RecoveryRecorder::syncedSize() const
{
    return m_journal ? m_journal->SyncedSize() : 0;
}

std::optional<std::chrono::milliseconds> RecoveryRecorder::flushDue() const
{
    if (!m_flushTimer.isActive())
        return std::nullopt;
    return std::max(m_flushTimer.remainingTimeAsDuration(), std::chrono::milliseconds(0));
}

int RecoveryRecorder::syncCount() const
{
    return m_journal ? m_journal->SyncCount() : 0;
}

RecoveryRecorder::Begun RecoveryRecorder::begin()
{
    if (m_journal)
        return Begun::BeforeTheChange;
    // After a failure the record is tried again by the next flush, not at every keystroke.
    if (m_bFailed && !m_bRetrying)
        return Begun::Not;
    try {
        const RecoveryFolder folder(m_strFolder.toStdString());
        folder.Create();
        JournalHeader header;
        header.hasFile = !m_strBasePath.isEmpty();
        header.title = m_strTitle.toStdString();
        bool baseHeld = m_bBaseHeld;
        const bool large = m_kb.GetLastSize() > kWholeProjectBytes;
        std::string path;
        if (header.hasFile) {
            path = LocalFileName::encode(m_strBasePath).toStdString();
            if (m_baseStatus)
                header.base = *m_baseStatus;
            header.base.path = path;
            // A file written or replaced since it was loaded or saved is not the base any more (a status, not a
            // read: the content is checked where the file is copied or hashed).
            const std::optional<FileIdentity> now = FileIdentity::Stat(path);
            if (!m_baseStatus || !now || !now->SameStatus(*m_baseStatus))
                baseHeld = false;
            // A small file is hashed at once, so that the next start can tell whether it is still the one the
            // record began from.
            if (baseHeld && !large && header.base.hash == 0)
                header.base.hash = RecoveryBaseCopy::HashOf(path).value_or(0);
        }
        m_journal = std::make_unique<RecoveryJournal>(folder.NewRecord(), header);
        m_bFailed = false;
        // Without its base the record has to carry the whole project; a small project it carries anyway, as
        // its file may change or go. It is taken as it is now, after the change that begins the record.
        if (!baseHeld || (header.hasFile && !large)) {
            m_journal->Snapshot(m_kb);
            m_bIndependent = true;
            return Begun::WithTheChange;
        }
        // A new project's defaults need no copy.
        m_bIndependent = !header.hasFile;
        if (header.hasFile)
            startBaseCopy(path, header.base);
        return Begun::BeforeTheChange;
    } catch (const std::exception& error) {
        m_journal.reset();
        m_bBaseHeld = false;
        fail(error);
        return Begun::Not;
    }
}

void RecoveryRecorder::startBaseCopy(const std::string& source, const FileIdentity& base)
{
    stopBaseCopy();
    const unsigned generation = ++m_nGeneration;
    const std::string target = m_journal->BaseCopyPath();
    m_bCopyDone = false;
    m_copier = std::jthread([this, generation, source, target, base](std::stop_token stop) {
        std::optional<std::uint64_t> hash;
        try {
            hash = RecoveryBaseCopy::Make(source, target, base, stop);
        } catch (const KbFileError&) {
            // No copy (a full disk): the record then carries the whole project, which says why if it fails too.
        } catch (const std::bad_alloc&) {
            // No memory for the copy's buffers: the same. An exception left on this thread would end the program.
        }
        if (!stop.stop_requested())
            QMetaObject::invokeMethod(
                this, [this, generation, hash] { baseCopyDone(generation, hash); }, Qt::QueuedConnection);
    });
}

void RecoveryRecorder::baseCopyDone(unsigned generation, std::optional<std::uint64_t> hash)
{
    if (generation != m_nGeneration || !m_journal)
        return;
    m_bCopyDone = true;
    if (m_copier.joinable())
        m_copier.join();
    if (m_bIndependent)
        return;
    if (hash) {
        m_journal->BaseCopied(*hash);
        m_bIndependent = true;
        changed();
    } else {
        // The file is not what was loaded or saved any more, or could not be copied: the record carries the
        // whole project from here on.
        entriesReset();
    }
}

void RecoveryRecorder::stopBaseCopy()
{
    ++m_nGeneration;
    if (m_copier.joinable()) {
        m_copier.request_stop();
        m_copier.join();
    }
    m_bCopyDone = false;
}

void RecoveryRecorder::changed()
{
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void RecoveryRecorder::fail(const std::exception& error)
{
    // Tried again a flush interval later, so that recording resumes once the disk takes data again.
    m_flushTimer.start();
    // Told once: a flush that fails again at every change would say nothing new.
    if (std::exchange(m_bFailed, true))
        return;
    emit recordingFailed(FileErrorText::describe(error));
}
