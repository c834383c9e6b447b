#pragma once

#include "CommandTarget.h"
#include "DocManager.h"
#include "RecentFileList.h"

#include <QObject>
#include <QPointer>

#include <memory>

class DocTemplate;
class Document;
class MdiMainWindow;

// The one application object: document templates and manager, recent files, the main window, and the commands
// New, Open, Exit and the recent-file items. The program derives from it and adds InitInstance.
class Application : public QObject, public CommandTarget {
    Q_OBJECT
public:
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The running application object, or null when none exists.
    static Application* instance();

    // Start-up of the program; false ends it at once.
    virtual bool InitInstance();
    // End of the program after the event loop; writes the recent files back when they were read. Its result
    // is the exit code.
    virtual int ExitInstance();

    // The settings' organization (the maker key).
    void SetRegistryKey(const QString& company);
    // Reads the recent-file list of maxMru places from the settings; from then on every change of the list is
    // written back at once.
    void LoadStdProfileSettings(int maxMru = 4);
    // Writes the recent-file list back to the settings.
    void SaveStdProfileSettings();

    // Registers a document template with the document manager.
    void AddDocTemplate(std::unique_ptr<DocTemplate> docTemplate);
    // The document manager (templates, New, Open, open by path, file name prompts).
    DocManager& GetDocManager();
    // The recent-file list of the File menus.
    RecentFileList& GetRecentFileList();
    // Puts path at the top of the recent files.
    void AddToRecentFileList(const QString& path);

    // The program's main window: parent of the prompts and home of the child frames; null when none is set.
    void SetMainWnd(MdiMainWindow* mainFrame);
    MdiMainWindow* GetMainWnd() const;

    // Open by path (DocManager::OpenDocumentFile).
    Document* OpenDocumentFile(const QString& path);
    // DocManager::SaveAllModified and CloseAllDocuments.
    bool SaveAllModified();
    void CloseAllDocuments();

    // New project (DocManager::OnFileNew) and Open (DocManager::OnFileOpen).
    void OnFileNew();
    void OnFileOpen();
    // Asks about every modified document (cancel stops the exit), closes them and the main window, quits.
    void OnAppExit();
    // Opens recent-file place index (0-based); a failed open takes the path off the list.
    bool OnOpenRecentFile(int index);

private:
    DocManager m_docManager;
    RecentFileList m_recentFiles;
    QPointer<MdiMainWindow> m_mainWnd;
    bool m_profileLoaded = false;
};
