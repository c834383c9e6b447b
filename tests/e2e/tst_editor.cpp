#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Window names as xdotool matches them (extended regular expressions, any letter case).
const QString kMainWindowName = u"orvel( - |$)"_s;
const QString kMessageBoxName = u"^OrvelProjectEditor$"_s;

QString binary(const char* name)
{
    return QString::fromLatin1(kBinDir) + u'/' + QString::fromLatin1(name);
}

QString recoveryFolder()
{
    return QDir::homePath() + u"/.local/state/orvel-project-editor/recovery"_s;
}

// The journals of the recovery folder, each read whole.
QList<QByteArray> recoveryJournals()
{
    QList<QByteArray> journals;
    const QDir folder(recoveryFolder());
    for (const QString& name : folder.entryList({ u"*.journal"_s }, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            journals.append(file.readAll());
    }
    return journals;
}

bool someJournalHolds(const QByteArray& bytes)
{
    for (const QByteArray& journal : recoveryJournals()) {
        if (journal.contains(bytes))
            return true;
    }
    return false;
}

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/Fasko lab/OrvelProjectEditor.conf"_s;
}

} // namespace

// The editor on a virtual X server: opened from the command line, typed into, saved, quit, handed a file by a
// second start, and refusing to show its window when its file cannot be opened.
class TestEditorEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void editSaveAndQuit();
    void failingPathEndsWithoutMainWindow();
    void secondStartHandsItsFileToTheFirst();
    void unregisterSaysSoAndShowsNoMainWindow();
    void killedEditorOffersItsChanges_data();
    void killedEditorOffersItsChanges();
    void secondEditorLeavesTheFirstsRecordAlone();

private:
    struct Result {
        int exitCode = -1;
        QString output;
    };
    // Runs xdotool on the display and waits for it (at most the timeout).
    Result xdotool(const QStringList& arguments, int milliseconds = 30000);
    // The id of the first visible window whose name matches, waiting for it; empty when none came.
    QString waitForWindow(const QString& name, int milliseconds = 30000);
    bool windowVisible(const QString& name);
    void startEditor(QProcess& process, const QStringList& arguments);
    // Ends the editor as a person would: the "&Файл" menu, then its last item "&Выход".
    void quitThroughMenu(QProcess& editor, const QString& window);
    QString makeProject(const QString& name, const QString& keys);
    // Types text at the end of the keys edit of the project window, as a person would.
    void typeAtEndOfKeys(const QString& window, const QString& text);
    QString dumpedKeys(const QString& path);

    QProcess m_xvfb;
    QProcessEnvironment m_environment;
    QTemporaryDir m_files;
    QList<QProcess*> m_editors;
};

void TestEditorEndToEnd::initTestCase()
{
    for (const char* tool : { "Xvfb", "xdotool" })
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
            qPrintable(u"%1 is missing: tools/deps.sh installs it"_s.arg(QString::fromLatin1(tool))));
    QVERIFY(QFileInfo(binary("orvel-project-editor")).isExecutable());
    QVERIFY(QFileInfo(binary("orvel-kb")).isExecutable());

    // The server picks a free display itself and tells its number.
    m_xvfb.start(
        u"Xvfb"_s, { u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x1024x24"_s, u"-nolisten"_s, u"tcp"_s });
    QVERIFY(m_xvfb.waitForStarted());
    QByteArray display;
    QTRY_VERIFY_WITH_TIMEOUT((display += m_xvfb.readAllStandardOutput()).contains('\n'), 30000);
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(u"DISPLAY"_s, u':' + QString::fromLatin1(display.trimmed()));
    m_environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    m_environment.remove(u"XAUTHORITY"_s);
}

void TestEditorEndToEnd::cleanupTestCase()
{
    m_xvfb.terminate();
    if (!m_xvfb.waitForFinished(5000))
        m_xvfb.kill();
}

void TestEditorEndToEnd::init()
{
    QDir(recoveryFolder()).removeRecursively();
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).removeRecursively();
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
}

void TestEditorEndToEnd::cleanup()
{
    for (QProcess* editor : std::as_const(m_editors)) {
        if (editor->state() != QProcess::NotRunning) {
            editor->kill();
            editor->waitForFinished(5000);
        }
    }
    qDeleteAll(m_editors);
    m_editors.clear();
}

TestEditorEndToEnd::Result TestEditorEndToEnd::xdotool(const QStringList& arguments, int milliseconds)
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(u"xdotool"_s, arguments);
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()) };
}

QString TestEditorEndToEnd::waitForWindow(const QString& name, int milliseconds)
{
    const Result found = xdotool({ u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--name"_s, name }, milliseconds);
    return found.exitCode == 0 ? found.output.split(u'\n').value(0).trimmed() : QString();
}

bool TestEditorEndToEnd::windowVisible(const QString& name)
{
    return xdotool({ u"search"_s, u"--onlyvisible"_s, u"--name"_s, name }).exitCode == 0;
}

void TestEditorEndToEnd::startEditor(QProcess& process, const QStringList& arguments)
{
    process.setProcessEnvironment(m_environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(binary("orvel-project-editor"), arguments);
    QVERIFY(process.waitForStarted());
}

void TestEditorEndToEnd::quitThroughMenu(QProcess& editor, const QString& window)
{
    const QString pid = QString::number(editor.processId());
    const auto visibleWindows = [this, &pid] {
        const Result found = xdotool({ u"search"_s, u"--onlyvisible"_s, u"--pid"_s, pid });
        return found.exitCode == 0 ? found.output.trimmed().split(u'\n').size() : 0;
    };
    const int before = visibleWindows();
    QVERIFY(before > 0);
    // Alt with the Cyrillic access key opens "&Файл". xdotool lends a key code to that letter only for a moment,
    // so a busy editor can miss it: try again until the menu's window is up.
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        QCOMPARE(xdotool({ u"windowfocus"_s, u"--sync"_s, window }).exitCode, 0);
        QCOMPARE(xdotool({ u"key"_s, u"alt+Cyrillic_ef"_s }).exitCode, 0);
        opened = QTest::qWaitFor([&] { return visibleWindows() > before; }, 3000);
    }
    QVERIFY2(opened, "the file menu did not open");
    // Up from the first item goes round to the last, "&Выход".
    QCOMPARE(xdotool({ u"key"_s, u"Up"_s, u"Return"_s }).exitCode, 0);
}

QString TestEditorEndToEnd::makeProject(const QString& name, const QString& keys)
{
    const QString json = m_files.filePath(name + u".json"_s);
    QFile file(json);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(uR"({"header":{"name":"e2e","description":"","partnerName":"","author":"","authorMail":""},)"
               uR"("entries":[{"keys":"%1","list2":"","list3":"","author":"","replies":"|ответ"}]})"_s.arg(keys)
                   .toUtf8());
    file.close();
    const QString path = m_files.filePath(name);
    QProcess create;
    create.start(binary("orvel-kb"), { u"create"_s, json, u"-o"_s, path });
    if (!create.waitForFinished(30000) || create.exitCode() != 0)
        return {};
    return QFileInfo(path).canonicalFilePath();
}

QString TestEditorEndToEnd::dumpedKeys(const QString& path)
{
    QProcess dump;
    dump.start(binary("orvel-kb"), { u"dump"_s, path });
    if (!dump.waitForFinished(30000) || dump.exitCode() != 0)
        return u"<dump failed>"_s;
    const QString json = QString::fromUtf8(dump.readAllStandardOutput());
    const qsizetype at = json.indexOf(u"\"keys\": \""_s);
    if (at < 0)
        return u"<no keys>"_s;
    const qsizetype begin = at + 9;
    return json.mid(begin, json.indexOf(u'"', begin) - begin);
}

void TestEditorEndToEnd::typeAtEndOfKeys(const QString& window, const QString& text)
{
    QCOMPARE(xdotool({ u"windowfocus"_s, u"--sync"_s, window }).exitCode, 0);

    // Into the list, then back through the tab order to the keys edit, whose text ends in "|start".
    const QStringList geometry = xdotool({ u"getwindowgeometry"_s, u"--shell"_s, window }).output.split(u'\n');
    int width = 0;
    int height = 0;
    for (const QString& line : geometry) {
        if (line.startsWith(u"WIDTH="_s))
            width = line.mid(6).toInt();
        if (line.startsWith(u"HEIGHT="_s))
            height = line.mid(7).toInt();
    }
    QVERIFY(width > 0 && height > 0);
    QCOMPARE(xdotool({ u"mousemove"_s, u"--window"_s, window, QString::number(width / 2), QString::number(height / 2),
                         u"click"_s, u"1"_s })
                 .exitCode,
        0);
    // The X server hands the editor its events in order: the keys reach the list after the click.
    QCOMPARE(xdotool({ u"key"_s, u"Home"_s, u"shift+Tab"_s, u"shift+Tab"_s, u"shift+Tab"_s, u"shift+Tab"_s,
                         u"shift+Tab"_s, u"End"_s })
                 .exitCode,
        0);
    QCOMPARE(xdotool({ u"type"_s, u"--delay"_s, u"30"_s, text }).exitCode, 0);
}

void TestEditorEndToEnd::editSaveAndQuit()
{
    const QString path = makeProject(u"typed.op"_s, u"|start"_s);
    QVERIFY(!path.isEmpty());
    auto* editor = m_editors.emplace_back(new QProcess);
    startEditor(*editor, { path });
    const QString window = waitForWindow(u"typed\\.op"_s);
    QVERIFY2(!window.isEmpty(), "the project's window never came");
    typeAtEndOfKeys(window, u"|typed"_s);
    QCOMPARE(xdotool({ u"key"_s, u"ctrl+s"_s }).exitCode, 0);
    QTRY_COMPARE_WITH_TIMEOUT(dumpedKeys(path), u"|start|typed"_s, 15000);

    quitThroughMenu(*editor, window);
    QVERIFY(editor->waitForFinished(30000));
    QCOMPARE(editor->exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor->exitCode(), 0);
    QCOMPARE(dumpedKeys(path), u"|start|typed"_s);
    // On the way out the recent files were written, the project on top.
    QSettings settings(settingsFile(), QSettings::IniFormat);
    QCOMPARE(settings.value(u"Recent File List/File1"_s).toString(), path);
}

void TestEditorEndToEnd::failingPathEndsWithoutMainWindow()
{
    auto* editor = m_editors.emplace_back(new QProcess);
    startEditor(*editor, { m_files.filePath(u"missing.op"_s) });
    const QString box = waitForWindow(kMessageBoxName);
    QVERIFY2(!box.isEmpty(), "no message about the failed open");
    QVERIFY2(!windowVisible(kMainWindowName), "the main window was shown");
    QCOMPARE(editor->state(), QProcess::Running);

    QCOMPARE(xdotool({ u"windowfocus"_s, u"--sync"_s, box }).exitCode, 0);
    QCOMPARE(xdotool({ u"key"_s, u"Return"_s }).exitCode, 0);
    QVERIFY(editor->waitForFinished(30000));
    QCOMPARE(editor->exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor->exitCode(), 1);
    QVERIFY(!windowVisible(kMainWindowName));
}

void TestEditorEndToEnd::secondStartHandsItsFileToTheFirst()
{
    const QString path = makeProject(u"handed.op"_s, u"|handed"_s);
    QVERIFY(!path.isEmpty());
    auto* first = m_editors.emplace_back(new QProcess);
    startEditor(*first, { u"-dde"_s });
    const QString window = waitForWindow(kMainWindowName);
    QVERIFY2(!window.isEmpty(), "the first editor's window never came");
    QCOMPARE(xdotool({ u"getwindowname"_s, window }).output.trimmed(), u"Редактор проектов orvel"_s);

    QProcess second;
    second.setProcessEnvironment(m_environment);
    second.start(binary("orvel-project-editor"), { path });
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);

    // The first editor shows the project in its own window; the second never made one.
    QVERIFY2(!waitForWindow(u"handed\\.op"_s).isEmpty(), "the handed file was not opened");
    // The title names the document in brackets once its window is maximized, which may come a moment later.
    QCOMPARE(waitForWindow(u"orvel - \\[handed\\.op\\]$"_s), window);
    QCOMPARE(xdotool({ u"getwindowname"_s, window }).output.trimmed(), u"Редактор проектов orvel - [handed.op]"_s);
    const Result editors = xdotool({ u"search"_s, u"--onlyvisible"_s, u"--name"_s, kMainWindowName });
    QCOMPARE(editors.output.trimmed().split(u'\n').size(), 1);

    quitThroughMenu(*first, window);
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitCode(), 0);
    QSettings settings(settingsFile(), QSettings::IniFormat);
    QCOMPARE(settings.value(u"Recent File List/File1"_s).toString(), path);
}

void TestEditorEndToEnd::unregisterSaysSoAndShowsNoMainWindow()
{
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + u"/applications/orvel-project-editor.desktop"_s;
    auto* editor = m_editors.emplace_back(new QProcess);
    startEditor(*editor, { u"/Unregister"_s });
    const QString box = waitForWindow(kMessageBoxName);
    QVERIFY2(!box.isEmpty(), "no message about the removal");
    QVERIFY(!windowVisible(kMainWindowName));
    QVERIFY(!QFile::exists(applications));

    QCOMPARE(xdotool({ u"windowfocus"_s, u"--sync"_s, box }).exitCode, 0);
    QCOMPARE(xdotool({ u"key"_s, u"Return"_s }).exitCode, 0);
    QVERIFY(editor->waitForFinished(30000));
    QCOMPARE(editor->exitCode(), 0);
    QVERIFY(!QFile::exists(settingsFile()));
}

void TestEditorEndToEnd::killedEditorOffersItsChanges_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("answer");
    // The question's first button is the default; Escape chooses its last.
    QTest::newRow("Восстановить") << u"Return"_s << u"restore"_s;
    QTest::newRow("Удалить") << u"Tab space"_s << u"delete"_s;
    QTest::newRow("Позже") << u"Escape"_s << u"later"_s;
}

void TestEditorEndToEnd::killedEditorOffersItsChanges()
{
    QFETCH(QString, keys);
    QFETCH(QString, answer);
    const QString path = makeProject(u"crashed.op"_s, u"|start"_s);
    QVERIFY(!path.isEmpty());
    auto* editor = m_editors.emplace_back(new QProcess);
    startEditor(*editor, { path });
    QString window = waitForWindow(u"crashed\\.op"_s);
    QVERIFY2(!window.isEmpty(), "the project's window never came");
    typeAtEndOfKeys(window, u"|typed"_s);
    // Within two seconds the typing is in a record, as the kill finds it.
    QTRY_VERIFY_WITH_TIMEOUT(someJournalHolds("|start|typed"), 5000);
    editor->kill();
    QVERIFY(editor->waitForFinished(30000));
    QCOMPARE(editor->exitStatus(), QProcess::CrashExit);

    auto* again = m_editors.emplace_back(new QProcess);
    startEditor(*again, {});
    const QString box = waitForWindow(kMessageBoxName);
    QVERIFY2(!box.isEmpty(), "no question about the unsaved changes");
    QCOMPARE(xdotool({ u"windowfocus"_s, u"--sync"_s, box }).exitCode, 0);
    QCOMPARE(xdotool(QStringList { u"key"_s, u"--delay"_s, u"100"_s } + keys.split(u' ')).exitCode, 0);
    if (answer == u"delete"_s) {
        // Deleting the changes is asked once more, in a box of its own; its first button deletes.
        QString sure;
        QTRY_VERIFY_WITH_TIMEOUT(!(sure = waitForWindow(kMessageBoxName, 1000)).isEmpty() && sure != box, 10000);
        QCOMPARE(xdotool({ u"windowfocus"_s, u"--sync"_s, sure }).exitCode, 0);
        QCOMPARE(xdotool({ u"key"_s, u"Return"_s }).exitCode, 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!windowVisible(kMessageBoxName), 10000);

    if (answer == u"restore"_s) {
        window = waitForWindow(u"crashed\\.op"_s);
        QVERIFY2(!window.isEmpty(), "the restored project's window never came");
        // Restored, not saved: the file is as it was until the author saves.
        QCOMPARE(dumpedKeys(path), u"|start"_s);
        QCOMPARE(xdotool({ u"windowfocus"_s, u"--sync"_s, window }).exitCode, 0);
        QCOMPARE(xdotool({ u"key"_s, u"ctrl+s"_s }).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(dumpedKeys(path), u"|start|typed"_s, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(recoveryJournals().isEmpty(), 5000);
    } else {
        window = waitForWindow(kMainWindowName);
        QVERIFY(!window.isEmpty());
        QCOMPARE(dumpedKeys(path), u"|start"_s);
        QCOMPARE(recoveryJournals().size(), answer == u"later"_s ? 1 : 0);
    }
    quitThroughMenu(*again, window);
    QVERIFY(again->waitForFinished(30000));
    QCOMPARE(again->exitCode(), 0);
    // A normal exit leaves only what the author chose to keep.
    QCOMPARE(recoveryJournals().size(), answer == u"later"_s ? 1 : 0);
}

void TestEditorEndToEnd::secondEditorLeavesTheFirstsRecordAlone()
{
    const QString path = makeProject(u"shared.op"_s, u"|start"_s);
    QVERIFY(!path.isEmpty());
    auto* first = m_editors.emplace_back(new QProcess);
    startEditor(*first, { path });
    const QString window = waitForWindow(u"shared\\.op"_s);
    QVERIFY(!window.isEmpty());
    typeAtEndOfKeys(window, u"|one"_s);
    QTRY_VERIFY_WITH_TIMEOUT(someJournalHolds("|start|one"), 5000);

    // A second editor of its own (no file to hand over): it asks nothing about the first one's record.
    auto* second = m_editors.emplace_back(new QProcess);
    startEditor(*second, {});
    const QString pid = QString::number(second->processId());
    QVERIFY(QTest::qWaitFor(
        [&] {
            return xdotool(
                       { u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s, pid, u"--name"_s, kMainWindowName })
                       .exitCode
                == 0;
        },
        30000));
    // A question would stand before the main window is used: quitting through its menu below could not happen.
    QVERIFY2(!windowVisible(kMessageBoxName), "the second editor asked about a live record");
    QCOMPARE(recoveryJournals().size(), 1);
    const QString secondWindow
        = xdotool({ u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s, pid, u"--name"_s, kMainWindowName })
              .output.split(u'\n')
              .value(0)
              .trimmed();
    // Without a window manager the newer main window may lie under the older one: bring it up first.
    QCOMPARE(xdotool({ u"windowraise"_s, secondWindow }).exitCode, 0);
    quitThroughMenu(*second, secondWindow);
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitCode(), 0);

    // The first one's record is whole and still follows its typing.
    typeAtEndOfKeys(window, u"|two"_s);
    QTRY_VERIFY_WITH_TIMEOUT(someJournalHolds("|start|one|two"), 5000);
    QCOMPARE(recoveryJournals().size(), 1);
}

QTEST_GUILESS_MAIN(TestEditorEndToEnd)
#include "tst_editor.moc"
