#include "OrvelProjectEditorApp.h"

#include "AboutDlg.h"
#include "AppResource.h"
#include "Artwork.h"
#include "ChildFrame.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "LocalFileName.h"
#include "MainFrame.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "ProgramVersion.h"
#include "ProjectExchange.h"
#include "Prompts.h"
#include "RecoveryOffer.h"
#include "ShellRegistration.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <utility>

namespace {

void printError(const QString& text)
{
    // A path in the text is printed with its own bytes, also when they are no valid text.
    std::fprintf(
        stderr, "%s: %s\n", qPrintable(InstanceChannel::executableName()), LocalFileName::encode(text).constData());
}

} // namespace

COrvelProjectEditorApp::COrvelProjectEditorApp(QStringList arguments, QString channelName)
    : m_cmdInfo(CommandLineInfo::parse(arguments))
    , m_channel(std::move(channelName))
{
    // The application title names the settings and captions every message box.
    QCoreApplication::setApplicationName(QString::fromUtf8(findString(AFX_IDS_APP_TITLE)));
    // Every window without an icon of its own (dialogs, message boxes) carries the program's.
    QApplication::setWindowIcon(Artwork::icon(IDR_MAINFRAME));
    addCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    addCommand(ID_FILE_IMPORT, [this] { ProjectExchange::OnFileImport(GetDocManager(), m_mainFrame.get()); });
    connect(&m_channel, &InstanceChannel::openRequested, this, &COrvelProjectEditorApp::OnShellOpen);
}

COrvelProjectEditorApp::~COrvelProjectEditorApp()
{
    // The windows go before the documents that the base class owns.
    CloseAllDocuments();
    m_merge.reset();
    m_mainFrame.reset();
}

std::optional<int> COrvelProjectEditorApp::AnswerInformation(const CommandLineInfo& info)
{
    QByteArray text;
    switch (info.m_information) {
    case CommandLineInfo::Information::None:
        return std::nullopt;
    case CommandLineInfo::Information::Usage:
        text = kCommandLineUsage;
        break;
    case CommandLineInfo::Information::Version:
        text = QByteArray("orvel-project-editor ") + kProgramVersion + '\n';
        break;
    }
    // A failed write (a full disk, a closed pipe) is an error, as for every tool that prints.
    const bool written = std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout)
            == static_cast<std::size_t>(text.size())
        && std::fflush(stdout) == 0;
    return written ? ExitSuccess : ExitFailure;
}

bool COrvelProjectEditorApp::InitInstance()
{
    if (const std::optional<int> status = AnswerInformation(m_cmdInfo)) {
        m_exitCode = *status;
        return false;
    }
    // A second start with files hands them to the editor that runs already, before it makes anything of its own.
    if (m_cmdInfo.m_nShellCommand == CommandLineInfo::ShellCommand::FileOpen && handOverToRunningEditor())
        return false;

    SetRegistryKey(QString::fromLatin1(kRegistryKey));
    LoadStdProfileSettings(4);

    AddDocTemplate(std::make_unique<DocTemplate>(QString::fromLatin1(kProjectDocString),
        DocTemplate::Factories {
            [] { return std::make_unique<COrvelProjectEditorDoc>(); },
            [] { return std::make_unique<CChildFrame>(); },
            [](Document* document) {
                return std::make_unique<COrvelProjectEditorView>(static_cast<COrvelProjectEditorDoc*>(document));
            },
        }));

    m_mainFrame = std::make_unique<CMainFrame>();
    if (!m_mainFrame->LoadFrame(IDR_MAINFRAME)) {
        m_mainFrame.reset();
        m_exitCode = ExitFailure;
        return false;
    }
    SetMainWnd(m_mainFrame.get());

    m_mainFrame->DragAcceptFiles(true);
    // A merge is a program of its own that git waits for: no other start hands its files to it.
    const bool merging = m_cmdInfo.m_nShellCommand == CommandLineInfo::ShellCommand::FileMerge;
    if (!merging)
        m_channel.listen();
    ShellRegistration::forCurrentUser().RegisterShellFileTypes();

    if (!ProcessShellCommand(m_cmdInfo))
        return false;

    // Maximized whatever state or geometry the launcher asked for.
    m_mainFrame->setWindowState(m_mainFrame->windowState() & ~Qt::WindowMinimized);
    m_mainFrame->showMaximized();
    m_mainFrame->update();
    m_bMainWindowShown = true;

    for (const QString& path : std::exchange(m_pendingOpenRequests, {}))
        OnShellOpen(path);
    // What an editor that ended without saving left behind is offered once the window is up, at the size the
    // window system gave it, so that the question stands in its middle; a merge waits for the next start.
    if (merging)
        return true;
    if (QWindow* window = m_mainFrame->windowHandle(); window && !window->isExposed())
        window->installEventFilter(this);
    else
        QTimer::singleShot(0, this, &COrvelProjectEditorApp::offerRecovery);
    return true;
}

int COrvelProjectEditorApp::ExitInstance()
{
    if (m_merge)
        m_exitCode = m_merge->exitCode();
    if (!m_bUnregistering)
        Application::ExitInstance();
    return m_exitCode;
}

bool COrvelProjectEditorApp::eventFilter(QObject* watched, QEvent* event)
{
    auto* window = qobject_cast<QWindow*>(watched);
    if (event->type() == QEvent::Expose && window && window->isExposed()) {
        window->removeEventFilter(this);
        QTimer::singleShot(0, this, &COrvelProjectEditorApp::offerRecovery);
    }
    return Application::eventFilter(watched, event);
}

void COrvelProjectEditorApp::offerRecovery()
{
    if (m_mainFrame)
        RecoveryOffer().run(GetDocManager(), m_mainFrame.get());
}

void COrvelProjectEditorApp::OnAppAbout()
{
    CAboutDlg aboutDlg(GetMainWnd());
    aboutDlg.DoModal();
}

bool COrvelProjectEditorApp::handOverToRunningEditor()
{
    if (!InstanceChannel::editorAnswers(m_channel.name()))
        return false;
    // The running editor drops a request it cannot carry out without a word, so such a file is told about here.
    QStringList openable;
    bool refused = false;
    for (const QString& path : std::as_const(m_cmdInfo.m_paths)) {
        const QString absolute = DocManager::FullPath(path);
        if (InstanceChannel::admissiblePath(absolute).isEmpty()) {
            printError(QStringLiteral("cannot open %1: not an existing file").arg(absolute));
            refused = true;
        } else {
            openable.append(absolute);
        }
    }
    switch (openable.isEmpty() ? InstanceChannel::HandOver::Delivered
                               : InstanceChannel::sendOpenRequests(m_channel.name(), openable)) {
    case InstanceChannel::HandOver::Delivered:
        m_exitCode = refused ? ExitFailure : ExitSuccess;
        return true;
    case InstanceChannel::HandOver::Failed:
        printError(QStringLiteral("the running editor did not take all the files"));
        m_exitCode = ExitFailure;
        return true;
    case InstanceChannel::HandOver::NoEditor:
        // It went away meanwhile: this start becomes the editor.
        break;
    }
    return false;
}

bool COrvelProjectEditorApp::ProcessShellCommand(const CommandLineInfo& info)
{
    using Command = CommandLineInfo::ShellCommand;
    switch (info.m_nShellCommand) {
    case Command::FileNew:
        // A failed New leaves the program running without a project.
        OnFileNew();
        return true;
    case Command::FileOpen:
        if (OpenDocumentFile(info.m_strFileName))
            return true;
        m_exitCode = ExitFailure;
        return false;
    case Command::FileDDE:
        // No project: the desktop's open request brings it.
        return true;
    case Command::FilePrint:
    case Command::FilePrintTo:
        printError(QStringLiteral("printing is not supported"));
        m_exitCode = ExitUnsupported;
        return false;
    case Command::FileMerge: {
        m_merge = std::make_unique<MergeSession>(*m_mainFrame, GetDocManager());
        QString error;
        if (m_merge->start(info.m_mergePaths, error))
            return true;
        printError(error);
        m_merge.reset();
        m_exitCode = ExitUnsupported;
        return false;
    }
    case Command::AppUnregister: {
        m_bUnregistering = true;
        const bool removed = Unregister();
        if (!info.m_bRunEmbedded) {
            const QString text = QString::fromLatin1(removed ? kUnregisterDone : kUnregisterFailed);
            if (removed)
                Prompts::instance().showInformation(GetMainWnd(), text);
            else
                Prompts::instance().showMessage(GetMainWnd(), text);
        }
        m_exitCode = removed ? ExitSuccess : ExitFailure;
        return false;
    }
    }
    return false;
}

bool COrvelProjectEditorApp::Unregister()
{
    bool removed = ShellRegistration::forCurrentUser().UnregisterShellFileTypes();

    QString settingsPath;
    {
        QSettings settings;
        settingsPath = settings.fileName();
    }
    const QFileInfo settingsFile(settingsPath);
    if (settingsFile.exists() && !QFile::remove(settingsPath))
        removed = false;
    // The maker's folder goes too once nothing else of the maker is left in it.
    const QDir makerFolder = settingsFile.absoluteDir();
    if (makerFolder.dirName() == QString::fromLatin1(kRegistryKey) && makerFolder.exists()
        && makerFolder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        QDir().rmdir(makerFolder.absolutePath());
    return removed;
}

void COrvelProjectEditorApp::OnShellOpen(const QString& path)
{
    // A request that comes while start-up still runs (during a message box of it) waits for the main window.
    if (!m_bMainWindowShown) {
        m_pendingOpenRequests.append(path);
        return;
    }
    bringMainWindowToFront();
    OpenDocumentFile(path);
}

void COrvelProjectEditorApp::bringMainWindowToFront()
{
    MdiMainWindow* mainWindow = GetMainWnd();
    if (!mainWindow)
        return;
    if (mainWindow->isMinimized())
        mainWindow->setWindowState((mainWindow->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    mainWindow->show();
    mainWindow->raise();
    mainWindow->activateWindow();
}
