#include "RecoveryRecorder.h"

#include "KbFileError.h"
#include "KnowledgeBase.h"
#include "LocalFileName.h"
#include "RecoveryFolder.h"
#include "RecoveryJournal.h"

#include <exception>
#include <utility>

RecoveryRecorder::RecoveryRecorder(const CKnowledgeBase& kb, QString folder, QObject* parent)
    : QObject(parent)
    , m_kb(kb)
    , m_strFolder(folder.isEmpty() ? QString::fromStdString(RecoveryFolder::DefaultPath()) : std::move(folder))
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &RecoveryRecorder::flushNow);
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

void RecoveryRecorder::discard(bool contentIsSavedPoint)
{
    m_flushTimer.stop();
    m_bFailed = false;
    m_bBaseHeld = contentIsSavedPoint && m_bSavedPointIsBase;
    if (!m_journal)
        return;
    std::unique_ptr<RecoveryJournal> journal = std::move(m_journal);
    try {
        journal->Remove();
    } catch (const std::exception& error) {
        fail(error);
    }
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

void RecoveryRecorder::entriesReset()
{
    record([&](RecoveryJournal& journal) { journal.Snapshot(m_kb); });
}

template <typename Write> void RecoveryRecorder::record(const Write& write)
{
    const Begun begun = begin();
    if (begun == Begun::Not)
        return;
    if (begun == Begun::BeforeTheChange)
        write(*m_journal);
    changed();
}

bool RecoveryRecorder::flushNow()
{
    m_flushTimer.stop();
    if (!m_journal)
        return false;
    try {
        m_journal->Flush(m_kb);
        m_journal->CompactIfLarge(m_kb);
        m_journal->Sync();
        m_bFailed = false;
        return true;
    } catch (const std::exception& error) {
        fail(error);
        return false;
    }
}

QString RecoveryRecorder::journalPath() const
{
    return m_journal ? QString::fromStdString(m_journal->JournalPath()) : QString();
}

RecoveryRecorder::Begun RecoveryRecorder::begin()
{
    if (m_journal)
        return Begun::BeforeTheChange;
    // A record that could not be made is tried again after the next save, not at every keystroke.
    if (m_bFailed)
        return Begun::Not;
    try {
        const RecoveryFolder folder(m_strFolder.toStdString());
        folder.Create();
        JournalHeader header;
        header.hasFile = !m_strBasePath.isEmpty();
        header.title = m_strTitle.toStdString();
        bool baseHeld = m_bBaseHeld;
        if (header.hasFile) {
            const std::string path = LocalFileName::encode(m_strBasePath).toStdString();
            // The hash is taken now, from the file as it is; it describes the project's base only while the
            // file is still the one that was loaded or saved.
            const std::optional<FileIdentity> read = baseHeld ? FileIdentity::Read(path) : std::nullopt;
            if (read && m_baseStatus && read->SameStatus(*m_baseStatus))
                header.base = *read;
            else
                baseHeld = false;
            header.base.path = path;
        }
        m_journal = std::make_unique<RecoveryJournal>(folder.NewRecord(), header);
        // Without its base the record has to carry the whole project; a small project it carries anyway. The
        // project is taken as it is now, after the change that begins the record.
        if (!baseHeld || m_kb.GetLastSize() <= kWholeProjectBytes) {
            m_journal->Snapshot(m_kb);
            return Begun::WithTheChange;
        }
        return Begun::BeforeTheChange;
    } catch (const std::exception& error) {
        m_journal.reset();
        fail(error);
        return Begun::Not;
    }
}

void RecoveryRecorder::changed()
{
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void RecoveryRecorder::fail(const std::exception& error)
{
    m_flushTimer.stop();
    // Told once: a flush that fails again at every change would say nothing new.
    if (std::exchange(m_bFailed, true))
        return;
    QString reason = QString::fromLocal8Bit(error.what());
    if (const auto* fileError = dynamic_cast<const KbFileError*>(&error))
        reason = QString::fromStdString(fileError->path()) + ": " + QString::fromLocal8Bit(fileError->reason().c_str());
    emit recordingFailed(reason);
}
