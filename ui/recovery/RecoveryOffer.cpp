#include "RecoveryOffer.h"

#include "DocManager.h"
#include "KbFileError.h"
#include "KnowledgeBase.h"
#include "LocalFileName.h"
#include "OrvelProjectEditorDoc.h"
#include "Prompts.h"
#include "RecoveryFolder.h"
#include "RecoveryRecordReader.h"
#include "Resource.h"

#include <QDateTime>
#include <QFileInfo>

#include <exception>
#include <new>
#include <optional>
#include <vector>

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

enum Choice { Restore, Delete, Later };

// "1 правка", "3 правки", "12 правок": the Russian plural of the number.
QString editsText(int count)
{
    const int lastTwo = count % 100;
    const int last = count % 10;
    const char* form = IDS_RECOVERY_EDITS_MANY;
    if (last == 1 && lastTwo != 11)
        form = IDS_RECOVERY_EDITS_ONE;
    else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        form = IDS_RECOVERY_EDITS_FEW;
    return text(form).arg(count);
}

// When the record was last written and how many changes it holds.
QString whenText(const RecoveryLock& lock, const RecoveryRecordReader& record)
{
    const QDateTime written = QFileInfo(QString::fromStdString(lock.JournalPath())).lastModified();
    return text(IDS_RECOVERY_WHEN)
        .arg(written.toString(QStringLiteral("dd.MM.yyyy HH:mm")), editsText(record.changeCount()));
}

} // namespace

RecoveryOffer::RecoveryOffer(QString folder)
    : m_strFolder(folder.isEmpty() ? QString::fromStdString(RecoveryFolder::DefaultPath()) : std::move(folder))
{
}

int RecoveryOffer::run(DocManager& manager, QWidget* parent)
{
    std::vector<RecoveryLock> locks;
    try {
        locks = RecoveryFolder(m_strFolder.toStdString()).TakeAbandoned();
    } catch (const std::exception&) {
        // No folder that can be read holds no record to offer.
        return 0;
    }
    int restored = 0;
    for (RecoveryLock& lock : locks) {
        if (offer(lock, manager, parent))
            ++restored;
        // Whatever was not deleted is kept for a later start.
        lock.Release();
    }
    return restored;
}

bool RecoveryOffer::offer(RecoveryLock& lock, DocManager& manager, QWidget* parent)
{
    const RecoveryRecordReader record(lock.base());
    Prompts& prompts = Prompts::instance();
    const QString journalName = QFileInfo(QString::fromStdString(lock.JournalPath())).fileName();
    if (record.state() == RecoveryRecordReader::State::TooLarge) {
        prompts.showMessage(parent, text(IDS_RECOVERY_NO_MEMORY).arg(journalName));
        return false;
    }
    if (record.state() != RecoveryRecordReader::State::Readable) {
        // Also a journal that is no regular file: reported, never read, kept unless the author says otherwise.
        const int answer = prompts.askChoice(parent, text(IDS_RECOVERY_UNREADABLE).arg(journalName),
            { text(IDS_RECOVERY_DELETE), text(IDS_RECOVERY_LATER) });
        if (answer == 0)
            lock.RemoveRecord();
        return false;
    }

    const JournalHeader& header = record.header();
    const QString path
        = header.hasFile ? LocalFileName::decode(QByteArray::fromStdString(header.base.path)) : QString();
    const QString name = header.hasFile ? QFileInfo(path).fileName() : QString::fromStdString(header.title);
    if (!record.canRestore()) {
        // Said before anything is dropped: the changes would land on a project they were not made on.
        const int answer = prompts.askChoice(parent, text(IDS_RECOVERY_BASE_MISSING).arg(name, path),
            { text(IDS_RECOVERY_DELETE), text(IDS_RECOVERY_LATER) });
        if (answer == 0)
            lock.RemoveRecord();
        return false;
    }
    // The project goes back onto its file only while the file holds what the record began from; otherwise into
    // a project of its own, and the file stays as it is.
    const bool ontoFile = record.fileState() == RecoveryRecordReader::FileState::Base;
    QString question = text(IDS_RECOVERY_QUESTION).arg(name) + QStringLiteral("\n\n") + whenText(lock, record);
    if (header.hasFile && !ontoFile)
        question += QStringLiteral("\n\n")
            + text(record.fileState() == RecoveryRecordReader::FileState::Changed ? IDS_RECOVERY_FILE_CHANGED
                                                                                  : IDS_RECOVERY_FILE_GONE)
                  .arg(path);
    for (;;) {
        const int answer = prompts.askChoice(
            parent, question, { text(IDS_RECOVERY_RESTORE), text(IDS_RECOVERY_DELETE), text(IDS_RECOVERY_LATER) });
        if (answer == Restore)
            break;
        if (answer != Delete)
            return false;
        // The changes are gone for good once deleted: asked once more; cancelled, the first question comes back.
        const int sure = prompts.askChoice(parent, text(IDS_RECOVERY_DELETE_CONFIRM).arg(name),
            { text(IDS_RECOVERY_DELETE_YES), text(IDS_RECOVERY_DELETE_NO) });
        if (sure == 0) {
            lock.RemoveRecord();
            return false;
        }
    }

    std::optional<RecoveryRecordReader::Restored> restored;
    try {
        restored = record.restore();
    } catch (const std::bad_alloc&) {
        prompts.showMessage(parent, text(IDS_RECOVERY_NO_MEMORY).arg(name));
        return false;
    } catch (const KbFileError& error) {
        prompts.showMessage(parent, text(IDS_RECOVERY_BASE_MISSING).arg(name, QString::fromStdString(error.path())));
        return false;
    }
    if (!restored)
        return false;

    COrvelProjectEditorDoc* doc = nullptr;
    if (ontoFile) {
        doc = qobject_cast<COrvelProjectEditorDoc*>(manager.OpenDocumentFile(path));
        // A failed open has told the author why; the record waits for a later start.
        if (!doc)
            return false;
    }
    if (!doc || doc->IsModified()) {
        doc = qobject_cast<COrvelProjectEditorDoc*>(manager.OnFileNew());
        if (!doc)
            return false;
    }
    doc->RestoreChanges(std::move(restored->project));
    if (restored->replay.lost > 0)
        prompts.showMessage(parent, text(IDS_RECOVERY_DAMAGED).arg(name).arg(restored->replay.lost));
    // The restored project has a record of its own, on the disk, before this one goes.
    if (doc->FlushRecovery())
        lock.RemoveRecord();
    return true;
}
