#pragma once

#include "OrvelProjectEditorDoc.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class ConflictPanel;
class DocManager;
class MdiMainWindow;

// The editor as git's merge tool (--merge BASE LOCAL REMOTE MERGED): the three versions merged as the
// command-line tool merges them, the result opened as the project of MERGED with the panel "Конфликты", and the
// exit status git reads: 0 once MERGED was saved with every conflict resolved, 1 otherwise. Closing the merged
// project ends the program.
class MergeSession : public QObject {
    Q_OBJECT
public:
    MergeSession(MdiMainWindow& frame, DocManager& docManager);

    // Reads the versions, merges them and opens the result; false, with the reason in error, when a version
    // cannot be read or MERGED is no project file.
    bool start(const QStringList& paths, QString& error);
    // The exit status of the merge so far.
    int exitCode() const { return m_bSavedResolved ? 0 : 1; }
    ConflictPanel& panel() { return *m_panel; }
    COrvelProjectEditorDoc* document() const { return m_document; }

private:
    void showLine(int entry, int field);
    void saved(const QString& path);

    MdiMainWindow& m_frame;
    DocManager& m_docManager;
    ConflictPanel* m_panel;
    QPointer<COrvelProjectEditorDoc> m_document;
    QString m_mergedPath;
    bool m_bSavedResolved = false;
};
