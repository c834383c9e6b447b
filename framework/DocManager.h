#pragma once

#include "Prompts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class DocTemplate;
class Document;
class QWidget;

// The document templates and the operations across them: New, Open, open by path, saving and closing all.
class DocManager {
public:
    DocManager();
    ~DocManager();
    DocManager(const DocManager&) = delete;
    DocManager& operator=(const DocManager&) = delete;

    // Takes a template into the manager; the first one serves New and open by path.
    void AddDocTemplate(std::unique_ptr<DocTemplate> docTemplate);
    // The templates in the order they were added.
    QList<DocTemplate*> GetTemplates() const;
    // Every open document of every template.
    QList<Document*> GetDocuments() const;

    // A new document of the first template in a new window; null when that failed.
    Document* OnFileNew();
    // Asks for an existing file ("Open") and opens it by path.
    void OnFileOpen();
    // Asks for a file name: title "Open" (existing files only) or "Save As", the templates' filters then
    // "All Files (*.*)", fileName pre-filled; a name typed without extension gets the first template's one.
    // Empty when the user cancelled.
    QString DoPromptFileName(
        const QString& title, const QString& fileName, bool openFileDialog, DocTemplate* docTemplate = nullptr) const;
    // Asks for an existing file as DoPromptFileName does, with the filters given instead of the templates'.
    QString DoPromptFileName(const QString& title, const QString& fileName, const QStringList& filters) const;
    // Opens path (quotes removed, made absolute). An already open file is not read again: its document's first
    // window is activated. On success the path goes to the top of the recent files. Null on failure.
    Document* OpenDocumentFile(const QString& path);
    // The open document whose file is path (compared after resolving symbolic links), or null.
    Document* FindOpenDocument(const QString& path) const;
    // Asks about each modified document; false as soon as one question is cancelled or its save fails.
    bool SaveAllModified();
    // Closes every document and its windows without asking.
    void CloseAllDocuments();

    // path without surrounding double quotes, made absolute and cleaned.
    static QString FullPath(const QString& path);

    // The folder the file dialogs start in: that of the active project's file, else the one of the file last
    // chosen in a dialog, else that of the most recent file; empty when none of them exists.
    QString InitialFolder() const;

private:
    // Shows the request's dialog, starting in the folder the person works in; remembers the folder chosen.
    QString prompt(Prompts::FileRequest& request, bool openFileDialog) const;

    std::vector<std::unique_ptr<DocTemplate>> m_templates;
    // The folder of the file last chosen in a file dialog; asking is const, remembering the answer is not part
    // of the manager's state that callers see.
    mutable QString m_strLastFolder;
};
