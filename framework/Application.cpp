/*
 * Ties the program's commands to the document manager and keeps the recent-file list in step with
 * the settings. Command handlers are registered on construction and mostly forward to DocManager,
 * which comes back through instance() for the main window and the recent files.
 */
#include "Application.h"

#include "DocTemplate.h"
#include "FrameworkIds.h"
#include "MdiMainWindow.h"

#include <QCoreApplication>
#include <QSettings>
#include <QThread>
#include <QtGlobal>

#include <utility>

namespace {
Application* g_application = nullptr;
}

Application::Application()
{
    if (g_application)
        qFatal("Application: a second application object was made");
    g_application = this;

    addCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    addCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    addCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    // The recent-file ids are consecutive, so id minus ID_FILE_MRU_FILE1 is the place in the list.
    // A place without a path makes its command unavailable.
    for (int index = 0; index <= ID_FILE_MRU_LAST - ID_FILE_MRU_FILE1; ++index) {
        addCommand(
            ID_FILE_MRU_FILE1 + index, [this, index] { OnOpenRecentFile(index); },
            [this, index] { return !m_recentFiles.GetPath(index).isEmpty(); });
    }
}

Application::~Application()
{
    if (g_application == this)
        g_application = nullptr;
}

Application* Application::instance()
{
    return g_application;
}

bool Application::InitInstance()
{
    return true;
}

int Application::ExitInstance()
{
    // Without this test, a program that never read the list would write its unread one over the
    // stored one.
    if (m_profileLoaded)
        SaveStdProfileSettings();
    return 0;
}

void Application::SetRegistryKey(const QString& company)
{
    QCoreApplication::setOrganizationName(company);
}

void Application::LoadStdProfileSettings(int maxMru)
{
    m_recentFiles.SetSize(maxMru);
    // Uses the organization name set by then, so SetRegistryKey has to be called before this
    // method.
    QSettings settings;
    m_recentFiles.ReadList(settings);
    // Written at every change, not only at exit, so that a crash loses none of it.
    if (!std::exchange(m_profileLoaded, true))
        connect(&m_recentFiles, &RecentFileList::changed, this, &Application::SaveStdProfileSettings);
}

void Application::SaveStdProfileSettings()
{
    QSettings settings;
    m_recentFiles.WriteList(settings);
    settings.sync();
}

void Application::AddDocTemplate(std::unique_ptr<DocTemplate> docTemplate)
{
    m_docManager.AddDocTemplate(std::move(docTemplate));
}

DocManager& Application::GetDocManager()
{
    return m_docManager;
}

RecentFileList& Application::GetRecentFileList()
{
    return m_recentFiles;
}

void Application::AddToRecentFileList(const QString& path)
{
    m_recentFiles.Add(path);
}

void Application::SetMainWnd(MdiMainWindow* mainFrame)
{
    m_mainWnd = mainFrame;
}

MdiMainWindow* Application::GetMainWnd() const
{
    // The QPointer turns null when the window is destroyed, so callers get null and not a dangling
    // pointer.
    return m_mainWnd.data();
}

Document* Application::OpenDocumentFile(const QString& path)
{
    return m_docManager.OpenDocumentFile(path);
}

bool Application::SaveAllModified()
{
    return m_docManager.SaveAllModified();
}

void Application::CloseAllDocuments()
{
    m_docManager.CloseAllDocuments();
}

void Application::OnFileNew()
{
    m_docManager.OnFileNew();
}

void Application::OnFileOpen()
{
    m_docManager.OnFileOpen();
}

void Application::OnAppExit()
{
    // The main window's close asks the questions and closes the projects, as its close box does.
    if (m_mainWnd) {
        m_mainWnd->close();
        return;
    }
    // Without a main window the questions are asked here, and one refusal leaves all documents
    // open.
    if (!SaveAllModified())
        return;
    CloseAllDocuments();
    // exit() only has an effect on a running event loop.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

bool Application::OnOpenRecentFile(int index)
{
    const QString path = m_recentFiles.GetPath(index);
    if (path.isEmpty())
        return false;
    if (OpenDocumentFile(path))
        return true;
    // Any null result takes the path off the list, not only a missing file.
    m_recentFiles.Remove(index);
    return false;
}
