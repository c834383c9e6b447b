#include "OrvelProjectEditorApp.h"

#include "DocManager.h"
#include "Document.h"
#include "KnowledgeBase.h"
#include "LocalFileName.h"
#include "OrvelProjectEditorDoc.h"
#include "ProgramVersion.h"
#include "ScriptedPrompts.h"
#include "ShellRegistration.h"
#include "StartupTestSupport.h"
#include "TestPaths.h"

#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The channel of the real executable: every start of orvel-project-editor meets on it.
const QString kEditorChannel = u"orvel-project-editor"_s;

QString editorPath()
{
    return QString::fromLatin1(kBinDir) + u"/orvel-project-editor"_s;
}

// A real editor process in this test's home, folders and offscreen display (all inherited from the test).
class EditorProcess {
public:
    // program: the editor itself, or a shell that starts it.
    explicit EditorProcess(
        const QStringList& arguments, const QString& folder = QString(), const QString& program = editorPath())
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        if (!folder.isEmpty())
            m_process.setWorkingDirectory(folder);
        m_process.start();
    }
    ~EditorProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // True when the program ended by itself within the time.
    bool finishes(int milliseconds = 60000) { return m_process.waitForFinished(milliseconds); }
    QProcess& process() { return m_process; }
    int exitCode() const { return m_process.exitCode(); }
    bool crashed() const { return m_process.exitStatus() != QProcess::NormalExit; }
    QByteArray output() { return m_process.readAllStandardOutput() + m_process.readAllStandardError(); }

private:
    QProcess m_process;
};

bool answers(const QString& socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    const bool connected = socket.waitForConnected(500);
    socket.abort();
    return connected;
}

} // namespace

// The real executable as the desktop starts it: exit statuses, the hand-over between two starts, unregistering.
class TestStartupProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void printingIsRefused();
    void helpAndVersionNeedNoWindow_data();
    void helpAndVersionNeedNoWindow();
    void secondStartHandsOverItsFiles();
    void secondStartTellsOfFilesItCannotHandOver();
    void handOverBetweenTwoRealEditors();
    void fileNameThatIsNotTextIsHandedOverWhole();
    void requestForAFileSwappedForAPipeDoesNotFreeze();
    void fileSizeLimitDoesNotKillTheEditor();
    void unregisterRemovesWhatStartUpWrote();

private:
    QTemporaryDir m_files;
};

void TestStartupProcess::initTestCase()
{
    QVERIFY2(QFileInfo(editorPath()).isExecutable(), "build the orvel-project-editor target first");
}

void TestStartupProcess::init()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).removeRecursively();
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
    QCoreApplication::setOrganizationName(QString());
}

void TestStartupProcess::printingIsRefused()
{
    const QString path = saveProject(m_files.filePath(u"print.op"_s), "|print");
    EditorProcess editor({ u"-p"_s, path });
    QVERIFY(editor.finishes());
    QVERIFY(!editor.crashed());
    QCOMPARE(editor.exitCode(), 2);
    QVERIFY(editor.output().contains("printing is not supported"));
}

void TestStartupProcess::helpAndVersionNeedNoWindow_data()
{
    const QByteArray version = "orvel-project-editor " + QByteArray(kProgramVersion) + '\n';
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("printed");
    QTest::newRow("--help") << QStringList { u"--help"_s } << QByteArray("Usage: orvel-project-editor [FILE...]\n");
    QTest::newRow("-h after a file") << QStringList { u"bot.op"_s, u"-h"_s }
                                     << QByteArray("Usage: orvel-project-editor [FILE...]\n");
    QTest::newRow("--version") << QStringList { u"--version"_s } << version;
    QTest::newRow("-V before a switch") << QStringList { u"-V"_s, u"/Unregister"_s } << version;
}

void TestStartupProcess::helpAndVersionNeedNoWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, printed);
    // A terminal without a display: a start that reached for a window would fail here.
    QProcess editor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    editor.setProcessEnvironment(environment);
    editor.start(editorPath(), arguments);
    QVERIFY(editor.waitForFinished(60000));
    QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor.exitCode(), 0);
    QCOMPARE(editor.readAllStandardError(), QByteArray());
    const QByteArray output = editor.readAllStandardOutput();
    QVERIFY2(output.startsWith(printed), output.constData());
    if (printed.startsWith("Usage:"))
        QVERIFY(output.contains("  -V, --version"));
    else
        QCOMPARE(output, printed);
    // Nothing of a start happened: no registration, no settings.
    QVERIFY(!QFile::exists(ShellRegistration::forCurrentUser().files().first().path));
    QVERIFY(!QFile::exists(settingsFile()));
}

void TestStartupProcess::secondStartHandsOverItsFiles()
{
    const QString first = saveProject(m_files.filePath(u"handed 1.op"_s), "|one");
    const QString second = saveProject(m_files.filePath(u"handed \"2\".op"_s), "|two");
    ScriptedPrompts prompts;
    COrvelProjectEditorApp app({ u"-dde"_s }, kEditorChannel);
    QVERIFY(app.InitInstance());
    QVERIFY(app.instanceChannel().isListening());

    // Relative paths, as a file manager in that folder would pass them.
    EditorProcess editor({ u"handed 1.op"_s, u"handed \"2\".op"_s }, m_files.path());
    QVERIFY(editor.finishes());
    QVERIFY(!editor.crashed());
    QCOMPARE(editor.exitCode(), 0);
    QCOMPARE(editor.output(), QByteArray());
    QTRY_COMPARE(documentPaths(app), QStringList({ first, second }));
    QVERIFY(prompts.messages().isEmpty());
    // The settings hold the running editor's recent files, written as they changed; the second start wrote none.
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.beginGroup(u"Recent File List"_s);
    QCOMPARE(settings.childKeys(), QStringList({ u"File1"_s, u"File2"_s }));
    QCOMPARE(settings.value(u"File1"_s).toString(), second);
}

void TestStartupProcess::secondStartTellsOfFilesItCannotHandOver()
{
    const QString path = saveProject(m_files.filePath(u"good.op"_s), "|good");
    ScriptedPrompts prompts;
    COrvelProjectEditorApp app({ u"-dde"_s }, kEditorChannel);
    QVERIFY(app.InitInstance());

    // The running editor would drop these without a word: the second start says so and fails.
    EditorProcess editor({ m_files.filePath(u"missing.op"_s), path, m_files.path() });
    QVERIFY(editor.finishes());
    QCOMPARE(editor.exitCode(), 1);
    const QByteArray output = editor.output();
    QVERIFY(output.contains("cannot open " + QFile::encodeName(m_files.filePath(u"missing.op"_s))));
    QVERIFY(output.contains("cannot open " + QFile::encodeName(m_files.path()) + ":"));
    QTRY_COMPARE(documentPaths(app), QStringList { path });
    QVERIFY(prompts.messages().isEmpty());
}

void TestStartupProcess::handOverBetweenTwoRealEditors()
{
    const QString path = saveProject(m_files.filePath(u"between.op"_s), "|between");
    const QString socketPath = InstanceChannel::socketPath(kEditorChannel);
    QVERIFY(!socketPath.isEmpty());

    EditorProcess first({ u"-dde"_s });
    QTRY_VERIFY_WITH_TIMEOUT(answers(socketPath), 30000);

    // A request of the wrong form: the editor drops it and goes on answering. The hand-over below comes after it,
    // so an editor that fell over this request would not be there to take the file.
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        QVERIFY(socket.waitForConnected(2000));
        socket.write("[open(\"../../etc/passwd\")] and more");
        QVERIFY(socket.waitForBytesWritten(2000));
        socket.disconnectFromServer();
    }

    // Had the first editor not taken the file, the second would have become an editor itself and kept running.
    EditorProcess second({ path });
    QVERIFY(second.finishes(30000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.process().state(), QProcess::Running);

    // A crash leaves the socket behind; the next editor replaces it and takes the requests.
    first.process().kill();
    QVERIFY(first.finishes(5000));
    QVERIFY(QFileInfo::exists(socketPath));
    QVERIFY(!answers(socketPath));
    InstanceChannel channel(kEditorChannel);
    QVERIFY(channel.listen());
    QSignalSpy opened(&channel, &InstanceChannel::openRequested);
    EditorProcess third({ path });
    QVERIFY(third.finishes(30000));
    QCOMPARE(third.exitCode(), 0);
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened[0][0].toString(), path);
}

void TestStartupProcess::fileNameThatIsNotTextIsHandedOverWhole()
{
    const QByteArray folder = QFile::encodeName(QFileInfo(m_files.path()).canonicalFilePath());
    const QByteArray bytes = folder + "/bad\xFF.op";
    {
        CKnowledgeBase kb;
        kb.InitDefaults();
        kb.GetEntry(0).m_strKeys = "|bytes";
        QVERIFY(kb.Save(bytes.toStdString()));
    }
    ScriptedPrompts prompts;
    COrvelProjectEditorApp app({ u"-dde"_s }, kEditorChannel);
    QVERIFY(app.InitInstance());

    // The shell makes the byte 0xFF, which no QString argument of QProcess could carry.
    EditorProcess editor(
        { u"-c"_s, u"exec \"$0\" \"$1$(printf '\\377').op\""_s, editorPath(), QFile::decodeName(folder) + u"/bad"_s },
        QString(), u"/bin/sh"_s);
    QVERIFY(editor.finishes());
    QCOMPARE(editor.exitCode(), 0);
    QCOMPARE(editor.output(), QByteArray());
    QTRY_COMPARE(documentPaths(app).size(), 1);
    QCOMPARE(LocalFileName::encode(documentPaths(app).front()), bytes);

    // One that does not exist is named with its bytes as they are.
    EditorProcess missing(
        { u"-c"_s, u"exec \"$0\" \"$1$(printf '\\376').op\""_s, editorPath(), QFile::decodeName(folder) + u"/bad"_s },
        QString(), u"/bin/sh"_s);
    QVERIFY(missing.finishes());
    QCOMPARE(missing.exitCode(), 1);
    QVERIFY(missing.output().contains("cannot open " + folder + "/bad\xFE.op: "));
    QVERIFY(prompts.messages().isEmpty());
    auto* document = static_cast<COrvelProjectEditorDoc*>(app.GetDocManager().GetDocuments().front());
    QCOMPARE(document->GetKnowledgeBase().GetEntry(0).m_strKeys, std::string("|bytes"));
}

void TestStartupProcess::requestForAFileSwappedForAPipeDoesNotFreeze()
{
    const QString path = saveProject(m_files.filePath(u"swapped.op"_s), "|swapped");
    ScriptedPrompts prompts;
    COrvelProjectEditorApp app({ u"-dde"_s }, kEditorChannel);
    QVERIFY(app.InitInstance());
    // The request passed its check on a regular file; by the time it is carried out the path is a pipe.
    QCOMPARE(InstanceChannel::admissiblePath(path), path);
    QVERIFY(QFile::remove(path));
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    ::alarm(20); // a frozen editor ends the test with SIGALRM
    emit app.instanceChannel().openRequested(path);
    ::alarm(0);
    QVERIFY(documentPaths(app).isEmpty());
    QCOMPARE(prompts.messages(), QStringList { u"Failed to open document.\n%1\nЭто не обычный файл"_s.arg(path) });
}

void TestStartupProcess::fileSizeLimitDoesNotKillTheEditor()
{
    // The editor ignores SIGXFSZ, so that a save beyond a file-size limit fails with EFBIG and is reported.
    const QString socketPath = InstanceChannel::socketPath(kEditorChannel);
    EditorProcess editor({ u"-dde"_s });
    QTRY_VERIFY_WITH_TIMEOUT(answers(socketPath), 30000);
    QFile status(u"/proc/%1/status"_s.arg(editor.process().processId()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    QByteArray ignored;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:"))
            ignored = line.mid(7).trimmed();
    }
    bool ok = false;
    const qulonglong mask = ignored.toULongLong(&ok, 16);
    QVERIFY(ok);
    QVERIFY2(mask & (1ull << (SIGXFSZ - 1)), ignored.constData());
}

void TestStartupProcess::unregisterRemovesWhatStartUpWrote()
{
    const QString path = saveProject(m_files.filePath(u"recent.op"_s), "|recent");
    {
        ScriptedPrompts prompts;
        COrvelProjectEditorApp app({ path }, u"orvel-startup-process-test"_s);
        QVERIFY(app.InitInstance());
        QCOMPARE(app.ExitInstance(), 0);
    }
    const QList<ShellRegistration::File> files = ShellRegistration::forCurrentUser().files();
    for (const auto& file : files)
        QVERIFY2(QFile::exists(file.path), qPrintable(file.path));
    QVERIFY(QFile::exists(settingsFile()));

    // With "Embedding" the program says nothing: it must end by itself.
    EditorProcess editor({ u"-Embedding"_s, u"-Unregister"_s });
    QVERIFY(editor.finishes());
    QVERIFY(!editor.crashed());
    QCOMPARE(editor.exitCode(), 0);
    QVERIFY(!editor.output().contains("orvel-project-editor:"));
    // The real executable registers itself, and those files are what went again.
    for (const auto& file :
        ShellRegistration(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), editorPath()).files())
        QVERIFY2(!QFile::exists(file.path), qPrintable(file.path));
    for (const auto& file : files)
        QVERIFY2(!QFile::exists(file.path), qPrintable(file.path));
    QVERIFY(!QFile::exists(settingsFile()));
    QVERIFY(!QFileInfo::exists(QFileInfo(settingsFile()).absolutePath()));
}

QTEST_MAIN(TestStartupProcess)
#include "tst_startup_process.moc"
