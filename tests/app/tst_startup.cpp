/*
 * Starts the real editor again and again inside one test process, each time with another command
 * line, and checks the windows, documents, messages, exit code and files that result. A test sets
 * up scripted prompts and, where shows matter, a show counter, then builds the app on the shared
 * channel name and calls InitInstance. A false return means the run ends there, for a success as
 * well as a failure, and the exit code tells the two apart. Requests sent through the channel are
 * handled in the event loop, so their effects are awaited with the QTRY macros.
 */
#include "OrvelProjectEditorApp.h"

#include "ChildFrame.h"
#include "DocManager.h"
#include "Document.h"
#include "KnowledgeBase.h"
#include "MainFrame.h"
#include "ScriptedPrompts.h"
#include "ShellRegistration.h"
#include "StartupTestSupport.h"

#include <QAction>
#include <QDialog>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each start runs on a channel of its own, so that no other test's editor answers its hand-over.
const QString kChannel = u"orvel-startup-test"_s;

// Counts the times a main window is shown, from before it exists.
class ShowCounter : public QObject {
public:
    // A filter on the application object sees the events of every widget in the main thread, so a
    // window built later is counted without being known here. The counter has to be declared
    // before the app for that reason.
    ShowCounter() { qApp->installEventFilter(this); }
    ~ShowCounter() override { qApp->removeEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cast leaves out dialogs and other widgets, whose show events pass through here as
        // well.
        if (event->type() == QEvent::Show && qobject_cast<MdiMainWindow*>(watched))
            ++shows;
        // False lets the event go on to its receiver; true would swallow the show itself.
        return false;
    }
};

// Returns the first enabled action of that name anywhere below the window, or null when there is
// none. Disabled namesakes are passed over because triggering one does nothing.
QAction* actionNamed(QWidget* window, const QString& name)
{
    for (QAction* action : window->findChildren<QAction*>(name)) {
        if (action->isEnabled())
            return action;
    }
    return nullptr;
}

} // namespace

// Start-up of the real editor in this process: what each command line makes, shows and leaves behind.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the slots in the order declared here. One ending in _data only fills the table
    // for the test whose name it extends.
    void init();
    void noArgumentGivesProject1();
    void pathOpensIt();
    void twoPathsOpenOnlyTheFirst();
    void failingPathEndsWithoutWindow();
    void printingIsRefused_data();
    void printingIsRefused();
    void ddeStartsEmptyAndTakesOpenRequests();
    void wrongOpenRequestHasNoEffect();
    void openRequestOfAnOpenProjectActivatesIt();
    void recentFilesSurviveARestart();
    void unregisterRemovesWhatStartUpWrote_data();
    void unregisterRemovesWhatStartUpWrote();
    void unregisterKeepsAnotherProgramsSettings();
    void aboutFromTheMenu();
    void droppedFilesOpenInOrder();

private:
    // One directory serves the whole run and goes with the test object. It is not emptied between
    // tests, so a file name used in two of them would meet the earlier project.
    QTemporaryDir m_files;
};

// Runs before each test and also before each row of a data-driven one, so rows do not see each
// other's settings or registration.
void TestStartup::init()
{
    // Every start begins from an empty user: no settings, no registration.
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).removeRecursively();
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
    // The organization name belongs to the process and outlasts an app object. Cleared here, it
    // must be set afresh by the next start, which noArgumentGivesProject1 checks.
    QCoreApplication::setOrganizationName(QString());
}

void TestStartup::noArgumentGivesProject1()
{
    ScriptedPrompts prompts;
    ShowCounter counter;
    COrvelProjectEditorApp app({}, kChannel);
    QVERIFY(app.InitInstance());

    QCOMPARE(QCoreApplication::applicationName(), u"OrvelProjectEditor"_s);
    QCOMPARE(QCoreApplication::organizationName(), u"Fasko lab"_s);
    MdiMainWindow* frame = app.GetMainWnd();
    QVERIFY(frame);
    QVERIFY(frame->isVisible());
    QVERIFY(frame->windowState() & Qt::WindowMaximized);
    // Exactly one show: a window shown first and then shown again to maximize it would count two.
    QCOMPARE(counter.shows, 1);

    const QList<Document*> documents = app.GetDocManager().GetDocuments();
    QCOMPARE(documents.size(), 1);
    QCOMPARE(documents[0]->GetTitle(), u"Project1"_s);
    QVERIFY(documents[0]->GetPathName().isEmpty());
    QVERIFY(!documents[0]->IsModified());
    MdiChildWindow* child = frame->MDIGetActive();
    QVERIFY(child);
    QVERIFY(child->isMaximized());
    QCOMPARE(child->GetActiveDocument(), documents[0]);
    QVERIFY(app.instanceChannel().isListening());
    QVERIFY(prompts.messages().isEmpty());
    QCOMPARE(app.ExitInstance(), 0);
}

void TestStartup::pathOpensIt()
{
    const QString path = saveProject(m_files.filePath(u"opened.op"_s), "|opened");
    ScriptedPrompts prompts;
    COrvelProjectEditorApp app({ path }, kChannel);
    QVERIFY(app.InitInstance());
    QCOMPARE(documentPaths(app), QStringList { path });
    QCOMPARE(app.GetDocManager().GetDocuments()[0]->GetTitle(), u"opened.op"_s);
    QVERIFY(app.GetMainWnd()->isVisible());
    // Index 0 is the most recently opened file.
    QCOMPARE(app.GetRecentFileList().GetPath(0), path);
    QVERIFY(prompts.messages().isEmpty());
}

void TestStartup::twoPathsOpenOnlyTheFirst()
{
    const QString first = saveProject(m_files.filePath(u"first.op"_s), "|first");
    const QString second = saveProject(m_files.filePath(u"second.op"_s), "|second");
    ScriptedPrompts prompts;
    COrvelProjectEditorApp app({ first, second }, kChannel);
    QVERIFY(app.InitInstance());
    // The whole list is compared, so the second path must be absent, not merely come later.
    QCOMPARE(documentPaths(app), QStringList { first });
}

void TestStartup::failingPathEndsWithoutWindow()
{
    ScriptedPrompts prompts;
    ShowCounter counter;
    COrvelProjectEditorApp app({ m_files.filePath(u"missing.op"_s) }, kChannel);
    QVERIFY(!app.InitInstance());
    QCOMPARE(app.exitCode(), int(COrvelProjectEditorApp::ExitFailure));
    // Comparing the full list also requires that the failure is told once only.
    QCOMPARE(prompts.messages(),
        QStringList {
            u"Failed to open document.\n%1\nНет такого файла или папки"_s.arg(m_files.filePath(u"missing.op"_s)) });
    // The counter catches a window that was shown briefly and hidden again, which the visibility
    // check below would miss. The window object itself does exist after a failed start.
    QCOMPARE(counter.shows, 0);
    QVERIFY(app.GetMainWnd() && !app.GetMainWnd()->isVisible());
    QVERIFY(app.GetDocManager().GetDocuments().isEmpty());
    QCOMPARE(app.ExitInstance(), int(COrvelProjectEditorApp::ExitFailure));
}

void TestStartup::printingIsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The switches are given once with a dash and once with a slash. The second row carries the
    // printer, driver and port after the file, and none of them may be taken for a project to
    // open.
    QTest::newRow("-p") << QStringList { u"-p"_s, u"kb.op"_s };
    QTest::newRow("/pt") << QStringList { u"/pt"_s, u"kb.op"_s, u"printer"_s, u"driver"_s, u"port"_s };
}

void TestStartup::printingIsRefused()
{
    QFETCH(QStringList, arguments);
    ScriptedPrompts prompts;
    ShowCounter counter;
    COrvelProjectEditorApp app(arguments, kChannel);
    QVERIFY(!app.InitInstance());
    // No kb.op is ever created, yet the code expected is not the ExitFailure of a missing file:
    // the switch decides, not a failed open.
    QCOMPARE(app.exitCode(), int(COrvelProjectEditorApp::ExitUnsupported));
    QCOMPARE(counter.shows, 0);
    QVERIFY(app.GetDocManager().GetDocuments().isEmpty());
}

void TestStartup::ddeStartsEmptyAndTakesOpenRequests()
{
    const QString path = saveProject(m_files.filePath(u"requested.op"_s), "|requested");
    ScriptedPrompts prompts;
    COrvelProjectEditorApp app({ u"-dde"_s }, kChannel);
    QVERIFY(app.InitInstance());
    MdiMainWindow* frame = app.GetMainWnd();
    QVERIFY(frame->isVisible());
    QVERIFY(app.GetDocManager().GetDocuments().isEmpty());
    QVERIFY(app.instanceChannel().isListening());

    // Minimized first, so that the request has something to restore; the checks after the wait
    // would otherwise pass on an untouched window.
    frame->showMinimized();
    QVERIFY(frame->isMinimized());
    // Delivered speaks of the hand-over alone. The project opens when the event loop runs, hence
    // the wait on the next line.
    QCOMPARE(InstanceChannel::sendOpenRequests(kChannel, { path }), InstanceChannel::HandOver::Delivered);
    QTRY_COMPARE(documentPaths(app), QStringList { path });
    QVERIFY(!frame->isMinimized());
    QVERIFY(frame->isVisible());
    QCOMPARE(app.GetRecentFileList().GetPath(0), path);
}

void TestStartup::wrongOpenRequestHasNoEffect()
{
    const QString path = saveProject(m_files.filePath(u"later.op"_s), "|later");
    ScriptedPrompts prompts;
    COrvelProjectEditorApp app({ u"/dde"_s }, kChannel);
    QVERIFY(app.InitInstance());
    // The spy must be connected before the first request goes out, or a refusal could be missed in
    // the count.
    QSignalSpy refused(&app.instanceChannel(), &InstanceChannel::requestRefused);

    // Three requests to be refused: the first ends in a newline, the second asks for print instead
    // of open, the third names a file without its directory. The first two name a project that
    // exists, so a missing file cannot be what stops them.
    for (const QByteArray& request : { QByteArray("[open(\"") + QFile::encodeName(path) + "\")]\n",
             QByteArray("[print(\"") + QFile::encodeName(path) + "\")]", QByteArray("[open(\"later.op\")]") }) {
        QLocalSocket socket;
        // A bare socket is used because sendOpenRequests takes paths and leaves no say over the
        // bytes sent. Each request gets a connection of its own, closed after the write.
        socket.connectToServer(app.instanceChannel().serverPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(request);
        QVERIFY(socket.waitForBytesWritten(2000));
        socket.disconnectFromServer();
    }
    // Server and client share this thread, so the refusals arrive while this wait runs the event
    // loop.
    QTRY_COMPARE(refused.size(), 3);

    // The editor still answers a proper request. Requests are handled in their order, so once this one's
    // project is open, one that a refused request had opened would be open too.
    const QString proper = saveProject(m_files.filePath(u"proper.op"_s), "|proper");
    QCOMPARE(InstanceChannel::sendOpenRequests(kChannel, { proper }), InstanceChannel::HandOver::Delivered);
    QTRY_VERIFY(!app.GetDocManager().GetDocuments().isEmpty());
    QCOMPARE(documentPaths(app), QStringList { proper });
    QVERIFY(prompts.messages().isEmpty());
}

void TestStartup::openRequestOfAnOpenProjectActivatesIt()
{
    const QString first = saveProject(m_files.filePath(u"one.op"_s), "|one");
    const QString second = saveProject(m_files.filePath(u"two.op"_s), "|two");
    ScriptedPrompts prompts;
    COrvelProjectEditorApp app({ first }, kChannel);
    QVERIFY(app.InitInstance());
    QCOMPARE(InstanceChannel::sendOpenRequests(kChannel, { second }), InstanceChannel::HandOver::Delivered);
    QTRY_COMPARE(documentPaths(app).size(), 2);
    QCOMPARE(app.GetMainWnd()->GetActiveDocument()->GetPathName(), second);

    // Through a link, the same file: its window comes back, nothing is read again.
    const QString link = m_files.filePath(u"link-to-one.op"_s);
    // The link is a second path to the first project's file.
    QVERIFY(QFile::link(first, link));
    QCOMPARE(InstanceChannel::sendOpenRequests(kChannel, { link }), InstanceChannel::HandOver::Delivered);
    // The active document keeps the path it was opened under, not the link's. The count of two
    // below then shows that no third document was made.
    QTRY_COMPARE(app.GetMainWnd()->GetActiveDocument()->GetPathName(), first);
    QCOMPARE(documentPaths(app).size(), 2);
    QVERIFY(app.GetMainWnd()->MDIGetActive()->isMaximized());
}

void TestStartup::recentFilesSurviveARestart()
{
    QStringList paths;
    for (int i = 1; i <= 5; ++i)
        paths.append(saveProject(m_files.filePath(QStringLiteral("recent%1.op").arg(i)), "|recent"));
    {
        // The inner block ends the first editor before the second one starts on the same channel.
        ScriptedPrompts prompts;
        COrvelProjectEditorApp app({ u"-dde"_s }, kChannel);
        QVERIFY(app.InitInstance());
        for (const QString& path : paths)
            QVERIFY(app.OpenDocumentFile(path));
        QCOMPARE(app.ExitInstance(), 0);
    }
    QVERIFY(QFile::exists(settingsFile()));
    ScriptedPrompts prompts;
    COrvelProjectEditorApp app({ u"-dde"_s }, kChannel);
    QVERIFY(app.InitInstance());
    // The list holds four paths, newest first. Five were opened, recent1 to recent5, so recent5
    // leads, recent2 comes last and recent1 has dropped out.
    QCOMPARE(app.GetRecentFileList().paths(), QStringList({ paths[4], paths[3], paths[2], paths[1] }));
}

void TestStartup::unregisterRemovesWhatStartUpWrote_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The same column is compared with all messages and with the informations alone, so a row's
    // text must appear in both.
    QTest::addColumn<QStringList>("messages");
    const QStringList done { QString::fromLatin1(COrvelProjectEditorApp::kUnregisterDone) };
    QTest::newRow("-Unregister") << QStringList { u"-Unregister"_s } << done;
    QTest::newRow("/unregserver") << QStringList { u"/unregserver"_s } << done;
    // With -Embedding the work is done silently, so the list is empty. The rows also vary the
    // switch's prefix and letter case.
    QTest::newRow("with -Embedding: no message") << QStringList { u"-Embedding"_s, u"-UNREGISTER"_s } << QStringList();
}

void TestStartup::unregisterRemovesWhatStartUpWrote()
{
    QFETCH(QStringList, arguments);
    const QString path = saveProject(m_files.filePath(u"remembered.op"_s), "|remembered");
    {
        ScriptedPrompts prompts;
        COrvelProjectEditorApp app({ path }, kChannel);
        QVERIFY(app.InitInstance());
        QCOMPARE(app.ExitInstance(), 0);
    }
    // The list is taken while the registration is in place, and the same paths are looked for
    // again after the removal.
    const QList<ShellRegistration::File> files = ShellRegistration::forCurrentUser().files();
    for (const auto& file : files)
        QVERIFY2(QFile::exists(file.path), qPrintable(file.path));
    QVERIFY(QFile::exists(settingsFile()));

    ScriptedPrompts prompts;
    ShowCounter counter;
    COrvelProjectEditorApp app(arguments, kChannel);
    // False although the removal succeeds: there is no editor to run afterwards. The exit code of
    // 0 marks the success.
    QVERIFY(!app.InitInstance());
    QCOMPARE(app.exitCode(), 0);
    QTEST(prompts.messages(), "messages");
    // It tells of a success: an information, not an error.
    QTEST(prompts.informations(), "messages");
    // The recent files are not written back on the way out.
    QCOMPARE(app.ExitInstance(), 0);
    QCOMPARE(counter.shows, 0);
    for (const auto& file : files)
        QVERIFY2(!QFile::exists(file.path), qPrintable(file.path));
    QVERIFY(!QFile::exists(settingsFile()));
    // The settings directory goes too when nothing else is in it; the next test covers the case
    // where something is.
    QVERIFY(!QFileInfo::exists(QFileInfo(settingsFile()).absolutePath()));
}

void TestStartup::unregisterKeepsAnotherProgramsSettings()
{
    // The other program's file lies in the same directory as the editor's settings, so removing
    // that directory whole would take it along. The directory has to be made first, since init
    // cleared it.
    const QString other = QFileInfo(settingsFile()).absolutePath() + u"/OtherProgram.conf"_s;
    QVERIFY(QDir().mkpath(QFileInfo(other).absolutePath()));
    {
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nx=1\n");
    }
    ScriptedPrompts prompts;
    // No editor has started for this user yet, so unregistering must also end with 0 when there is
    // nothing of its own to remove.
    COrvelProjectEditorApp app({ u"-Unregister"_s, u"-Embedding"_s }, kChannel);
    QVERIFY(!app.InitInstance());
    QCOMPARE(app.ExitInstance(), 0);
    QVERIFY(QFile::exists(other));
    QVERIFY(!QFile::exists(settingsFile()));
}

void TestStartup::aboutFromTheMenu()
{
    ScriptedPrompts prompts;
    COrvelProjectEditorApp app({}, kChannel);
    QVERIFY(app.InitInstance());
    bool modal = false;
    // The action must be set before the trigger, because the dialog runs and is answered inside
    // that call. It notes whether the dialog was really on screen at that moment.
    prompts.setNextDialogAction([&modal](QDialog& dialog) {
        modal = dialog.isVisible();
        return int(QDialog::Accepted);
    });
    QAction* about = actionNamed(app.GetMainWnd(), u"ID_APP_ABOUT"_s);
    QVERIFY(about);
    about->trigger();
    QCOMPARE(prompts.dialogTitles(), QStringList { u"О программе..."_s });
    QVERIFY(modal);
    // Shows that the scripted action was consumed and not left waiting.
    QVERIFY(prompts.allAnswersUsed());
    QCOMPARE(app.GetDocManager().GetDocuments().size(), 1);
}

void TestStartup::droppedFilesOpenInOrder()
{
    const QString first = saveProject(m_files.filePath(u"drop1.op"_s), "|drop1");
    const QString second = saveProject(m_files.filePath(u"drop2.op"_s), "|drop2");
    ScriptedPrompts prompts;
    COrvelProjectEditorApp app({ u"-dde"_s }, kChannel);
    QVERIFY(app.InitInstance());
    MdiMainWindow* frame = app.GetMainWnd();
    QVERIFY(frame->acceptDrops());

    // The drag events keep only a pointer to this data, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(first), QUrl::fromLocalFile(second) });
    const QPoint at = frame->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the frame, not to whichever child lies under the point. The enter event
    // comes first, as in a real drag, and must be accepted for a drop to follow.
    QCoreApplication::sendEvent(frame, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &drop);
    QVERIFY(drop.isAccepted());
    QTRY_COMPARE(documentPaths(app), QStringList({ first, second }));
    // The files open in the order dropped, which leaves the last one active.
    QCOMPARE(frame->GetActiveDocument()->GetPathName(), second);
}

// Supplies the main function, which creates the one QApplication that all the editor starts share.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
