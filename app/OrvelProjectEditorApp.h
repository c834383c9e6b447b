#pragma once

#include "Application.h"
#include "CommandLineInfo.h"
#include "InstanceChannel.h"
#include "MergeSession.h"
#include "MnemonicKeys.h"
#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class CMainFrame;

// The editor's one application object: its start-up (settings, the project template, the main window, drops,
// open requests from the desktop, the desktop registration, the command line) and the About command.
class COrvelProjectEditorApp : public Application {
    Q_OBJECT
public:
    // Exit statuses of the program.
    enum ExitCode { ExitSuccess = 0, ExitFailure = 1, ExitUnsupported = 2 };

    // The document string of the project template: seven fields, the first (window title) empty.
    static constexpr const char* kProjectDocString
        = "\nProject\nProject\norvel Project Files (*.op)\n.op\norvelProject.Document\norvel Project";
    static constexpr const char* kRegistryKey = "Fasko lab";
    static constexpr const char* kUnregisterDone
        = "System registry entries have been removed and the INI file (if any) was deleted.";
    static constexpr const char* kUnregisterFailed
        = "Some system registry entries could not be removed; the INI file may remain.";

    // arguments: the command line after the program name, Qt's own arguments taken out. channelName: the
    // open-request channel shared by every start of this executable.
    explicit COrvelProjectEditorApp(QStringList arguments = QCoreApplication::arguments().mid(1),
        QString channelName = InstanceChannel::executableName());
    ~COrvelProjectEditorApp() override;

    // --help and --version: prints the usage or the version on standard output and gives the exit status; none
    // when the command line asks for neither. Needs no application object, so a terminal without a display works.
    static std::optional<int> AnswerInformation(const CommandLineInfo& info);

    // The start-up steps in their order; false ends the program with exitCode() and no window shown.
    bool InitInstance() override;
    // Writes the recent files back unless the program was started to unregister; the result is the exit status.
    int ExitInstance() override;

    // ID_APP_ABOUT: runs the About box modally.
    void OnAppAbout();

    // The exit status of the run so far.
    int exitCode() const { return m_exitCode; }
    // The channel on which the desktop's open requests arrive; listening unless another editor took it.
    InstanceChannel& instanceChannel() { return m_channel; }
    CMainFrame* mainFrame() const { return m_mainFrame.get(); }
    // The merge that --merge started; null for every other start.
    MergeSession* mergeSession() const { return m_merge.get(); }

protected:
    // The main window's first showing on the screen starts the recovery offer.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Asks about the records of unsaved changes that editors which no longer run left behind.
    void offerRecovery();
    // Hands the command line's files to an editor that runs already; false when there is none to take them.
    bool handOverToRunningEditor();
    // Carries out the command line; false ends the program.
    bool ProcessShellCommand(const CommandLineInfo& info);
    // Removes the desktop registration and the settings; true when nothing of them is left.
    bool Unregister();
    // An open request from the desktop: the main window comes to the front, then the file opens by path.
    void OnShellOpen(const QString& path);
    void bringMainWindowToFront();

    // Qt's own texts in the system's language, as the desktop's other programs show theirs.
    QtTranslation m_qtTranslation { QLocale::system() };
    CommandLineInfo m_cmdInfo;
    InstanceChannel m_channel;
    // The access keys work in any keyboard layout, in every window of the program.
    MnemonicKeys m_mnemonicKeys;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<MergeSession> m_merge;
    QStringList m_pendingOpenRequests;
    bool m_bMainWindowShown = false;
    bool m_bUnregistering = false;
    int m_exitCode = ExitSuccess;
};
