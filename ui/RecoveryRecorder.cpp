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

void RecoveryRecorder::setBase(const QString& path, const std::optional<FileIdentity>& status, const QString& title)
{
    discard();
    m_strBasePath = path;
    m_baseStatus = status;
    m_strTitle = title;
    m_bBaseHeld = path.isEmpty() || status.has_value();
}

void RecoveryRecorder::setBaseLost()
{
    // Recorded at once: the content may have no other copy anywhere.
    m_bBaseHeld = false;
    entriesReset();
}

void RecoveryRecorder::discard(bool contentIsBase)
{
    m_flushTimer.stop();
    m_bFailed = false;
    m_bBaseHeld = contentIsBase;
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
    if (ensureStarted()) {
        m_journal->FieldChanged(index, field);
        changed();
    }
}

void RecoveryRecorder::headerChanged()
{
    if (ensureStarted()) {
        m_journal->HeaderChanged();
        changed();
    }
}

void RecoveryRecorder::entryInserted(int index)
{
    if (ensureStarted()) {
        m_journal->EntryInserted(index, m_kb.GetEntry(index));
        changed();
    }
}

void RecoveryRecorder::entryRemoved(int index)
{
    if (ensureStarted()) {
        m_journal->EntryRemoved(index);
        changed();
    }
}

void RecoveryRecorder::entriesAppended(int first)
{
    if (ensureStarted()) {
        m_journal->EntriesAppended(m_kb, first);
        changed();
    }
}

void RecoveryRecorder::lastEntriesRemoved(int count)
{
    if (ensureStarted()) {
        m_journal->LastEntriesRemoved(count);
        changed();
    }
}

void RecoveryRecorder::entriesReset()
{
    if (ensureStarted()) {
        m_journal->Snapshot(m_kb);
        changed();
    }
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

bool RecoveryRecorder::ensureStarted()
{
    if (m_journal)
        return true;
    // A record that could not be made is tried again after the next save, not at every keystroke.
    if (m_bFailed)
        return false;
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
        // Without its base the record has to carry the whole project; a small project it carries anyway.
        if (!baseHeld || m_kb.GetLastSize() <= kWholeProjectBytes)
            m_journal->Snapshot(m_kb);
        return true;
    } catch (const std::exception& error) {
        m_journal.reset();
        fail(error);
        return false;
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
