/*
 * Builds a document, its window and its view from the given factories and ties them together.
 * OpenDocumentFile is the main path: it adopts a new document, builds a hidden window for it,
 * fills the content, and only then updates and activates the window. A failure on the way undoes
 * the steps already taken. Ownership rests on QObject parentage, so the template's child list is
 * also its list of open documents.
 */
#include "DocTemplate.h"

#include "Application.h"
#include "MdiChildWindow.h"
#include "Document.h"
#include "MdiMainWindow.h"
#include "View.h"

#include <QMdiArea>

#include <utility>

DocTemplate::DocTemplate(const QString& docString, Factories factories)
    : m_docStrings(docString.split(QLatin1Char('\n')))
    , m_factories(std::move(factories))
{
}

DocTemplate::~DocTemplate() = default;

QString DocTemplate::GetDocString(DocStringIndex index) const
{
    return m_docStrings.value(index);
}

QList<Document*> DocTemplate::GetDocuments() const
{
    // A removed document drops out of this list at once, since RemoveDocument clears its parent
    // before the deferred deletion.
    return findChildren<Document*>(QString(), Qt::FindDirectChildrenOnly);
}

Document* DocTemplate::OpenDocumentFile(const QString& path)
{
    std::unique_ptr<Document> created = createDocument();
    if (!created)
        return nullptr;
    Document* document = created.get();
    AddDocument(std::move(created));

    MdiChildWindow* frame = CreateNewFrame(document);
    if (!frame) {
        RemoveDocument(document);
        return nullptr;
    }

    if (path.isEmpty()) {
        SetDefaultTitle(document);
        if (!document->OnNewDocument()) {
            // The window goes first, so its view is taken off the document's list while the
            // document is still attached.
            discardFrame(frame);
            RemoveDocument(document);
            return nullptr;
        }
        // Only a New that worked uses up its number.
        ++m_untitledCount;
    } else {
        if (!document->OnOpenDocument(path)) {
            discardFrame(frame);
            RemoveDocument(document);
            return nullptr;
        }
        // Set only after a successful load; this also replaces the title with the file name.
        document->SetPathName(path);
    }
    InitialUpdateFrame(frame);
    return document;
}

MdiChildWindow* DocTemplate::CreateNewFrame(Document* document)
{
    Application* app = Application::instance();
    MdiMainWindow* mainFrame = app ? app->GetMainWnd() : nullptr;
    if (!mainFrame || !document || !m_factories.view)
        return nullptr;

    std::unique_ptr<MdiChildWindow> frame = m_factories.frame ? m_factories.frame() : std::make_unique<MdiChildWindow>();
    std::unique_ptr<View> view = m_factories.view(document);
    if (!frame || !view)
        return nullptr;
    frame->setWidget(view.release());
    MdiChildWindow* created = frame.get();
    // The area owns the window from here; it stays hidden until it is activated.
    mainFrame->GetMdiArea()->addSubWindow(frame.release());
    created->hide();
    // Numbers depend on the total, so older windows are refreshed too: a second window changes the
    // first one's number from 0 to 1.
    document->UpdateFrameCounts();
    return created;
}

void DocTemplate::InitialUpdateFrame(MdiChildWindow* frame)
{
    if (!frame)
        return;
    if (View* view = frame->GetActiveView())
        view->OnInitialUpdate();
    frame->ActivateFrame();
}

void DocTemplate::SetDefaultTitle(Document* document)
{
    // With a count of 0 the title ends in "1"; after a failed New the next attempt gets the same
    // number.
    document->SetTitle(GetDocString(docName) + QString::number(m_untitledCount + 1));
}

void DocTemplate::AddDocument(std::unique_ptr<Document> document)
{
    document->attachTemplate(this);
    document->setParent(this);
    // Released only once the parent owns it, so the document is never without an owner.
    document.release();
}

void DocTemplate::RemoveDocument(Document* document)
{
    // The parent test makes a second call for the same document do nothing.
    if (!document || document->parent() != this)
        return;
    document->attachTemplate(nullptr);
    document->setParent(nullptr);
    // Deferred because the call can come from the document's own Close command, which still has to
    // return through it.
    document->deleteLater();
}

std::unique_ptr<Document> DocTemplate::createDocument()
{
    return m_factories.document ? m_factories.document() : nullptr;
}

void DocTemplate::discardFrame(MdiChildWindow* frame)
{
    Document* document = frame->GetActiveDocument();
    if (document)
        document->removeView(frame->GetActiveView());
    if (QMdiArea* area = frame->mdiArea())
        area->removeSubWindow(frame);
    frame->deleteLater();
}
