#pragma once

#include "CommandTarget.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUndoStack>

class DocTemplate;
class View;

// A document of the document manager: history of changes, modified flag, path and title, and its views. It
// handles Save, Save As and Close on the command route.
class Document : public QObject, public CommandTarget {
    Q_OBJECT
public:
    Document();
    ~Document() override;

    // What a save to a path is to do (checkSaveTarget).
    enum class SaveCheck { Write, SaveAs, Cancel };

    // Modified while the history is away from its saved point or the flag is set; modifiedChanged tells each
    // change. Clearing it makes the history's present state the saved point.
    bool IsModified() const;
    void SetModifiedFlag(bool modified = true);
    // The document's history of changes: its present state and the undo and redo of every change.
    QUndoStack& GetUndoStack();

    // The full path of the file; empty for a never-saved document.
    const QString& GetPathName() const;
    // Sets the path and the title (its file name).
    void SetPathName(const QString& path);
    // The title of the document's windows ("Project1", or the file name); titleChanged tells each change.
    const QString& GetTitle() const;
    void SetTitle(const QString& title);

    // The template that made and owns the document; null once it has been closed.
    DocTemplate* GetDocTemplate() const;
    // The views showing this document, in the order their windows were made.
    const QList<View*>& GetViews() const;

    // Called for File > New on a fresh document; false cancels the New.
    virtual bool OnNewDocument();
    // Opens the file at path: the framework's checks, then loadFromPath unless the file is empty.
    // False (or an exception from loadFromPath) is reported as "Failed to open document.".
    virtual bool OnOpenDocument(const QString& path);
    // Saves to path; a failure is reported as "Failed to save document." and the document stays modified.
    virtual bool OnSaveDocument(const QString& path);
    // Asks "Save changes to %1?" when modified; false when the user cancelled or the save failed.
    virtual bool SaveModified();
    // Saves under the path, or asks for one (Save As) when path is empty; true when saved. A path given is first
    // offered to checkSaveTarget.
    bool DoSave(const QString& path);
    // Closes all windows of the document and destroys it, without asking.
    virtual void OnCloseDocument();
    // Renumbers the captions of the document's windows (":1", ":2" when there are several).
    void UpdateFrameCounts();

    // The text of a failed open or save: firstLine ("Failed to open document."), the file's full path and, when
    // known, the reason, one to a line.
    static QString FileFailureMessage(const QString& firstLine, const QString& path, const QString& reason);

signals:
    void modifiedChanged(bool modified);
    void titleChanged(const QString& title);

protected:
    // What a save to path is to do: write it, ask for another path instead, or not save at all (asking nothing
    // more). The framework's documents always write; a document may first ask whether to overwrite a file that
    // another program changed.
    virtual SaveCheck checkSaveTarget(const QString& path);

    // Reads or writes the document's content; false or an exception is a failure. A DocumentFileError says why.
    virtual bool loadFromPath(const QString& path) = 0;
    virtual bool saveToPath(const QString& path) = 0;
    // Runs first in every save (Save, Save As, the Yes of the close question), before any file dialog; false
    // cancels the save, and nothing is written.
    virtual bool prepareSave();

private:
    friend class DocTemplate;
    friend class View;
    friend class MdiChildWindow;
    void attachTemplate(DocTemplate* docTemplate);
    void addView(View* view);
    void removeView(View* view);
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileClose();
    bool isClosing() const { return m_closing; }
    void tellModified();

    QUndoStack m_undoStack;
    bool m_modified = false;
    bool m_toldModified = false;
    bool m_closing = false;
    QString m_pathName;
    QString m_title;
    DocTemplate* m_template = nullptr;
    QList<View*> m_views;
};
