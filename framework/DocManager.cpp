/*
 * Opens, finds, saves and closes documents across the templates and runs the file dialogs. Paths
 * go through FullPath before use and through comparablePath before comparison, so different
 * spellings of one file lead to the same open document. The folder chosen in a dialog is
 * remembered and is one of the candidates for where the next dialog starts.
 */
#include "DocManager.h"

#include "FrameworkIds.h"

#include "Application.h"
#include "MdiChildWindow.h"
#include "DocTemplate.h"
#include "Document.h"
#include "LocalFileName.h"
#include "MdiMainWindow.h"
#include "Prompts.h"
#include "View.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

QWidget* promptParent()
{
    Application* app = Application::instance();
    return app ? app->GetMainWnd() : nullptr;
}

// The canonical form of an existing file (symbolic links resolved), else the cleaned absolute path.
QString comparablePath(const QString& path)
{
    const QString canonical = LocalFileName::canonical(path);
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

} // namespace

DocManager::DocManager() = default;

// Defined here because destroying the unique_ptr elements needs the complete DocTemplate, which
// the header only declares.
DocManager::~DocManager() = default;

void DocManager::AddDocTemplate(std::unique_ptr<DocTemplate> docTemplate)
{
    // Null templates are dropped here, so the loops over m_templates can dereference without a
    // test.
    if (docTemplate)
        m_templates.push_back(std::move(docTemplate));
}

QList<DocTemplate*> DocManager::GetTemplates() const
{
    QList<DocTemplate*> templates;
    for (const auto& docTemplate : m_templates)
        templates.append(docTemplate.get());
    return templates;
}

QList<Document*> DocManager::GetDocuments() const
{
    QList<Document*> documents;
    for (const auto& docTemplate : m_templates)
        documents += docTemplate->GetDocuments();
    return documents;
}

Document* DocManager::OnFileNew()
{
    if (m_templates.empty())
        return nullptr;
    // The empty path asks the template for a new document instead of one read from a file.
    return m_templates.front()->OpenDocumentFile(QString());
}

void DocManager::OnFileOpen()
{
    const QString path = DoPromptFileName(QString::fromLatin1(FrameworkText::OpenTitle), QString(), true);
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

QString DocManager::DoPromptFileName(
    const QString& title, const QString& fileName, bool openFileDialog, DocTemplate* docTemplate) const
{
    Prompts::FileRequest request;
    request.title = title;
    request.fileName = fileName;
    request.mustExist = openFileDialog;

    QList<DocTemplate*> templates;
    if (docTemplate)
        templates.append(docTemplate);
    else
        templates = GetTemplates();
    for (const DocTemplate* each : std::as_const(templates)) {
        QString filter = each->GetDocString(DocTemplate::filterName);
        const QString ext = each->GetDocString(DocTemplate::filterExt);
        // A template without a filter name or extension offers nothing to choose by and adds no
        // line to the dialog.
        if (filter.isEmpty() || ext.isEmpty())
            continue;
        // A name without a pattern gets one: "Text files" with the extension ".txt" becomes "Text
        // files (*.txt)".
        if (!filter.contains(QLatin1Char('(')))
            filter += QStringLiteral(" (*%1)").arg(ext);
        request.filters.append(filter);
        // The first template with a usable filter supplies the suffix, which is stored without its
        // dot because prompt adds one.
        if (request.defaultSuffix.isEmpty())
            request.defaultSuffix = ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext;
    }
    request.filters.append(QLatin1String(FrameworkText::AllFilesFilter));
    return prompt(request, openFileDialog);
}

QString DocManager::DoPromptFileName(const QString& title, const QString& fileName, const QStringList& filters) const
{
    Prompts::FileRequest request;
    request.title = title;
    request.fileName = fileName;
    request.mustExist = true;
    request.filters = filters;
    return prompt(request, true);
}

QString DocManager::prompt(Prompts::FileRequest& request, bool openFileDialog) const
{
    // A name with its folder starts there; a bare name in the folder the person works in, not the program's.
    if (!QFileInfo(request.fileName).isAbsolute())
        request.directory = InitialFolder();

    Prompts& prompts = Prompts::instance();
    QString path = openFileDialog ? prompts.openFileName(promptParent(), request)
                                  : prompts.saveFileName(promptParent(), request);
    if (path.isEmpty())
        return {};
    // Reached only after a choice, so a cancelled dialog leaves the remembered folder as it was.
    m_strLastFolder = QFileInfo(path).absolutePath();
    // For saving only: with the suffix "txt", "notes" becomes "notes.txt", while "notes.v2"
    // already has a suffix and stays. A name chosen for opening belongs to an existing file and
    // must not be altered.
    if (!openFileDialog && !request.defaultSuffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + request.defaultSuffix;
    return path;
}

Document* DocManager::OpenDocumentFile(const QString& path)
{
    const QString fullPath = FullPath(path);
    if (fullPath.isEmpty() || m_templates.empty())
        return nullptr;

    // Looked up before the template is asked, so that one file does not end up in two documents.
    // The open document is returned even if it has no window to activate.
    if (Document* open = FindOpenDocument(fullPath)) {
        const QList<View*>& views = open->GetViews();
        if (!views.isEmpty()) {
            if (MdiChildWindow* frame = views.first()->GetParentFrame())
                frame->ActivateFrame();
        }
        return open;
    }

    Document* document = m_templates.front()->OpenDocumentFile(fullPath);
    if (document) {
        if (Application* app = Application::instance())
            app->AddToRecentFileList(document->GetPathName());
    }
    return document;
}

Document* DocManager::FindOpenDocument(const QString& path) const
{
    const QString wanted = comparablePath(FullPath(path));
    for (Document* document : GetDocuments()) {
        // Documents without a file have an empty path and are left out. Both sides of the
        // comparison are resolved alike, so a symbolic link matches its target.
        if (!document->GetPathName().isEmpty() && comparablePath(document->GetPathName()) == wanted)
            return document;
    }
    return nullptr;
}

bool DocManager::SaveAllModified()
{
    for (Document* document : GetDocuments()) {
        // The first refusal ends the round, and later documents are not asked.
        if (!document->SaveModified())
            return false;
    }
    return true;
}

void DocManager::CloseAllDocuments()
{
    // The loop walks a separate list built by GetDocuments, so the templates' own lists may change
    // while documents close.
    for (Document* document : GetDocuments())
        document->OnCloseDocument();
}

QString DocManager::InitialFolder() const
{
    QStringList candidates;
    Application* app = Application::instance();
    const MdiMainWindow* mainFrame = app ? app->GetMainWnd() : nullptr;
    if (const Document* active = mainFrame ? mainFrame->GetActiveDocument() : nullptr; active) {
        // An active document that has no file yet gives no folder, and the next candidate decides.
        if (!active->GetPathName().isEmpty())
            candidates.append(QFileInfo(active->GetPathName()).absolutePath());
    }
    candidates.append(m_strLastFolder);
    if (app && app->GetRecentFileList().count() > 0)
        candidates.append(QFileInfo(app->GetRecentFileList().GetPath(0)).absolutePath());
    for (const QString& folder : std::as_const(candidates)) {
        // Candidates are tried in the order they were added. A folder that was deleted or is out
        // of reach since its last use is passed over.
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return {};
}

QString DocManager::FullPath(const QString& path)
{
    QString trimmed = path;
    if (trimmed.startsWith(QLatin1Char('"'))) {
        trimmed.remove(0, 1);
        // A closing quote is removed only after an opening one, so a name that merely ends in a
        // quote keeps it.
        if (trimmed.endsWith(QLatin1Char('"')))
            trimmed.chop(1);
    }
    // Tested after the quotes are gone, because a path of just two quotes is empty too.
    if (trimmed.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(trimmed).absoluteFilePath());
}
