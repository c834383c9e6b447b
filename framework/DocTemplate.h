#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class MdiChildWindow;
class Document;
class View;

// One document type: its document string and the factories of its document, window and view.
// It owns its open documents.
class DocTemplate : public QObject {
    Q_OBJECT
public:
    // The fields of the document string, "\n"-separated, in this order.
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    struct Factories {
        std::function<std::unique_ptr<Document>()> document;
        std::function<std::unique_ptr<MdiChildWindow>()> frame;
        std::function<std::unique_ptr<View>(Document*)> view;
    };

    DocTemplate(const QString& docString, Factories factories);
    ~DocTemplate() override;

    // Field index of the document string; empty when the string has no such field.
    QString GetDocString(DocStringIndex index) const;
    // The open documents of this type, oldest first.
    QList<Document*> GetDocuments() const;

    // New (empty path: a document titled docName + the run's next number) or open of path, each in a new
    // window; null when the document refused (the window is then removed again).
    Document* OpenDocumentFile(const QString& path);
    // Makes a window with a new view on document, inside the main frame's area, not shown yet; null without
    // a main frame.
    MdiChildWindow* CreateNewFrame(Document* document);
    // Gives the frame's view its initial update (once), then activates the frame.
    void InitialUpdateFrame(MdiChildWindow* frame);
    // Titles a new document docName + the run's next number; the count never goes back.
    void SetDefaultTitle(Document* document);

    // Takes document into this template's ownership.
    void AddDocument(std::unique_ptr<Document> document);
    // Gives up ownership of document, which destroys itself later.
    void RemoveDocument(Document* document);

private:
    std::unique_ptr<Document> createDocument();
    void discardFrame(MdiChildWindow* frame);

    QStringList m_docStrings;
    Factories m_factories;
    int m_untitledCount = 0;
};
