#pragma once

#include "Document.h"
#include "FileIdentity.h"
#include "ProjectFileWatcher.h"

#include <QObject>
#include <QString>

#include <optional>

class COrvelProjectEditorDoc;

// What a project does when another program touches its file. A change while the project has no unsaved changes
// reloads it at once; with unsaved changes it is asked about when a window of the project is next active. A file
// deleted or moved away leaves the project open, modified and titled so. A save over a file that changed since
// it was loaded or saved asks first.
class ProjectFileGuard : public QObject {
    Q_OBJECT
public:
    explicit ProjectFileGuard(COrvelProjectEditorDoc& document);

    // The project now holds the file at path as status describes it (opened, saved or reloaded).
    void fileMatched(const QString& path, const std::optional<FileIdentity>& status);
    // Before a save to path: asks whether to overwrite a file that another program changed.
    Document::SaveCheck checkSave(const QString& path);

    // True while the project's file is gone.
    bool fileGone() const { return m_bFileGone; }
    // True while a change of the file waits for a window of the project to be active.
    bool questionPending() const { return m_bQuestionPending; }
    ProjectFileWatcher& watcher() { return m_watcher; }
    // A message in the main window's status bar for a while.
    void showStatus(const QString& text) const;

private:
    void onChanged();
    void onRemoved();
    void reload();
    void askWhenActive();
    bool windowActive() const;
    QString fileName() const;

    COrvelProjectEditorDoc& m_document;
    ProjectFileWatcher m_watcher;
    QString m_strPath;
    bool m_bFileGone = false;
    bool m_bQuestionPending = false;
    bool m_bAsking = false;
};
