#pragma once

#include "Document.h"
#include "FileIdentity.h"
#include "ProjectFileWatcher.h"

#include <QObject>
#include <QString>

#include <optional>

class CKnowledgeBase;
class COrvelProjectEditorDoc;

// What a project does when another program touches its file. Its bytes decide: a touch that changes none is
// nothing. A change while the project has no unsaved changes reloads it at once, as one change that the history
// can undo; a reload that would empty the project or leave fewer than half of its entries, and a change while
// there are unsaved changes, are asked about when a window of the project is next active. A file deleted, moved
// away or replaced by something that is no project file (a pipe, a socket, a device) leaves the project open,
// modified and titled so. A save over a file that changed since it was loaded or saved asks first.
class ProjectFileGuard : public QObject {
    Q_OBJECT
public:
    explicit ProjectFileGuard(COrvelProjectEditorDoc& document);

    // The project now holds the file at path as status describes it (opened, saved or reloaded).
    void fileMatched(const QString& path, const std::optional<FileIdentity>& status);
    // Before a save to path: asks whether to overwrite a file that another program changed, or where to save
    // instead of a pipe, a socket or a device that took its name.
    Document::SaveCheck checkSave(const QString& path);

    // True while the project's file is gone.
    bool fileGone() const { return m_away == Away::Gone; }
    // True while something that is no project file stands in the file's place.
    bool fileReplaced() const { return m_away == Away::Replaced; }
    // True while a change of the file waits for a window of the project to be active.
    bool questionPending() const { return m_bQuestionPending; }
    ProjectFileWatcher& watcher() { return m_watcher; }
    // A message in the main window's status bar for a while.
    void showStatus(const QString& text) const;

private:
    enum class Away { No, Gone, Replaced };

    void onChanged();
    void onRemoved();
    void onReplaced();
    void onContentKept();
    void setAway(Away away);
    // The content becomes fresh (the file's), as one change of the history; the status bar says so.
    void reload(CKnowledgeBase fresh);
    // The copy in the window is the last good one: modified, so that closing asks, and recorded whole.
    void keepAsLastCopy();
    // The project has changes of the author's own (not only the mark of a file that changed under it).
    bool authorChanged() const;
    bool wouldShrink(const CKnowledgeBase& fresh) const;
    QString questionFor(const CKnowledgeBase& fresh) const;
    void askWhenActive();
    bool windowActive() const;
    QString fileName() const;

    COrvelProjectEditorDoc& m_document;
    ProjectFileWatcher m_watcher;
    QString m_strPath;
    Away m_away = Away::No;
    bool m_bQuestionPending = false;
    bool m_bAsking = false;
    // The project is modified only because its file changed under it, not by the author.
    bool m_bMarkedModified = false;
};
