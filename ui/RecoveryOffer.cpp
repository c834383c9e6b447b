#include "RecoveryOffer.h"

#include "DocManager.h"
#include "FileIdentity.h"
#include "JournalReplay.h"
#include "KbFileError.h"
#include "KnowledgeBase.h"
#include "LocalFileName.h"
#include "OrvelProjectEditorDoc.h"
#include "Prompts.h"
#include "RecoveryFolder.h"
#include "Resource.h"

#include <QFileInfo>

#include <exception>
#include <vector>

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

enum Choice { Restore, Delete, Later };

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
    std::string bytes;
    try {
        bytes = RecoveryFolder::ReadJournal(lock);
    } catch (const KbFileError&) {
        return false;
    }
    const std::optional<JournalHeader> header = JournalReplay::ReadHeader(bytes);
    Prompts& prompts = Prompts::instance();
    if (!header) {
        const QString name = QFileInfo(QString::fromStdString(lock.JournalPath())).fileName();
        const int answer = prompts.askChoice(
            parent, text(IDS_RECOVERY_UNREADABLE).arg(name), { text(IDS_RECOVERY_DELETE), text(IDS_RECOVERY_LATER) });
        if (answer == 0)
            lock.RemoveRecord();
        return false;
    }

    const QString path
        = header->hasFile ? LocalFileName::decode(QByteArray::fromStdString(header->base.path)) : QString();
    const QString name = header->hasFile ? QFileInfo(path).fileName() : QString::fromStdString(header->title);
    std::optional<FileIdentity> fileNow;
    try {
        fileNow = header->hasFile ? FileIdentity::Read(header->base.path) : std::nullopt;
    } catch (const KbFileError&) {
        fileNow.reset();
    }
    // The changes go onto the file they were made on, or else into a project of their own: never over a file
    // that someone changed meanwhile.
    const bool ontoFile = header->hasFile && fileNow && fileNow->SameContent(header->base);
    QString question = text(IDS_RECOVERY_QUESTION).arg(name);
    if (header->hasFile && !ontoFile)
        question
            += QStringLiteral("\n\n") + text(fileNow ? IDS_RECOVERY_FILE_CHANGED : IDS_RECOVERY_FILE_GONE).arg(path);
    const int answer = prompts.askChoice(
        parent, question, { text(IDS_RECOVERY_RESTORE), text(IDS_RECOVERY_DELETE), text(IDS_RECOVERY_LATER) });
    if (answer == Delete) {
        lock.RemoveRecord();
        return false;
    }
    if (answer != Restore)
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
    CKnowledgeBase kb = doc->GetKnowledgeBase();
    if (!ontoFile && fileNow) {
        // Changes recorded on a file that changed since apply as far as they fit its new content.
        CKnowledgeBase changed;
        try {
            if (changed.Load(header->base.path) && changed.GetCount() > 0)
                kb = std::move(changed);
        } catch (const std::exception&) {
            // A file that cannot be read any more leaves the new project's own content as the base.
        }
    }
    const JournalReplay::Result result = JournalReplay::Replay(bytes, kb);
    doc->RestoreChanges(std::move(kb));
    if (result.lost > 0) {
        prompts.showMessage(parent, text(IDS_RECOVERY_DAMAGED).arg(name).arg(result.lost));
    }
    // The restored project has a record of its own, on the disk, before this one goes.
    if (doc->FlushRecovery())
        lock.RemoveRecord();
    return true;
}
