// The editor under a real window manager (openbox on a virtual X server): the sizes it lets the main window
// take, and the keyboard after the project windows are rearranged, typed through the server as a person types.
#include "ChildFrame.h"
#include "MainFrame.h"
#include "OrvelProjectEditorApp.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "RecoveryFolder.h"
#include "RecoveryRecorder.h"
#include "Resource.h"
#include "ScriptedPrompts.h"
#include "VirtualDisplay.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

bool g_haveWindowManager = false;

bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(u"xdotool"_s, arguments) == 0;
}

QString windowId(const QWidget& window)
{
    return QString::number(window.winId());
}

// A real click of the server's pointer in the middle of widget.
bool clickOn(const QWidget& widget)
{
    const QPoint where = widget.mapToGlobal(widget.rect().center());
    return xdotool(
        { u"mousemove"_s, u"--sync"_s, QString::number(where.x()), QString::number(where.y()), u"click"_s, u"1"_s });
}

QRect rectIn(const QWidget* widget, const QWidget* top)
{
    return QRect(widget->mapTo(top, QPoint(0, 0)), widget->size());
}

} // namespace

class TestShellWindowManager : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void windowManagerKeepsTheRowsInSight_data();
    void windowManagerKeepsTheRowsInSight();
    void typingAfterAnArrangementGoesWhereTheCursorWas_data();
    void typingAfterAnArrangementGoesWhereTheCursorWas();
    void theRecoveryQuestionStandsInTheMiddleOfTheWindow();

private:
    CMainFrame& frame() const { return *m_app->mainFrame(); }
    COrvelProjectEditorView* view() const { return qobject_cast<COrvelProjectEditorView*>(frame().GetActiveView()); }

    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<COrvelProjectEditorApp> m_app;
};

void TestShellWindowManager::init()
{
    if (!g_haveWindowManager)
        QSKIP("Xvfb, openbox or xdotool is not installed");
    m_prompts = std::make_unique<ScriptedPrompts>();
    // Started without arguments: one new project, maximized in the maximized main window.
    m_app = std::make_unique<COrvelProjectEditorApp>(
        QStringList(), u"tst_shell_wm_%1"_s.arg(QCoreApplication::applicationPid()));
    QVERIFY(m_app->InitInstance());
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    QVERIFY(view());
    QTRY_VERIFY(frame().isMaximized());
}

void TestShellWindowManager::cleanup()
{
    m_app.reset();
    m_prompts.reset();
}

void TestShellWindowManager::windowManagerKeepsTheRowsInSight_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::newRow("420 x 300") << QSize(420, 300);
    QTest::newRow("640 x 220") << QSize(640, 220);
}

void TestShellWindowManager::windowManagerKeepsTheRowsInSight()
{
    QFETCH(QSize, asked);
    frame().showNormal();
    QTRY_VERIFY(!frame().isMaximized());
    // The person drags the window smaller; the window manager keeps to the minimum the window asks for.
    const QSize before = frame().size();
    QVERIFY(xdotool({ u"windowsize"_s, u"--sync"_s, windowId(frame()), QString::number(asked.width()),
        QString::number(asked.height()) }));
    QTRY_VERIFY(frame().size() != before);
    // The window manager may grant the size in steps: the last one keeps to the minimum.
    QTRY_VERIFY2(frame().height() >= frame().minimumHeight(), "the window manager granted no less than the minimum");
    QTRY_COMPARE(frame().width(), std::max(asked.width(), frame().minimumWidth()));

    const QRect visible = rectIn(frame().GetMdiArea()->viewport(), &frame());
    QVERIFY(visible.bottom() < rectIn(frame().statusBar(), &frame()).top());
    for (int id = IDC_FIELD_EDIT0; id <= IDC_FIELD_RADIO4; ++id) {
        if (id == IDC_ENTRY_LIST)
            continue;
        QVERIFY2(visible.contains(rectIn(view()->control(id), &frame())), qPrintable(u"control %1"_s.arg(id)));
    }
    QVERIFY(visible.contains(rectIn(view()->control(IDC_SEARCH_TEXT), &frame())));
}

void TestShellWindowManager::typingAfterAnArrangementGoesWhereTheCursorWas_data()
{
    QTest::addColumn<QString>("arrangement");
    QTest::newRow("cascade") << u"ID_WINDOW_CASCADE"_s;
    QTest::newRow("tile") << u"ID_WINDOW_TILE_HORZ"_s;
    QTest::newRow("restore") << u"restore"_s;
}

void TestShellWindowManager::typingAfterAnArrangementGoesWhereTheCursorWas()
{
    QFETCH(QString, arrangement);
    auto* keys = qobject_cast<QLineEdit*>(view()->control(IDC_FIELD_EDIT0));
    auto* second = qobject_cast<QLineEdit*>(view()->control(IDC_FIELD_EDIT1));
    const QString keysBefore = keys->text();
    const QString secondBefore = second->text();
    QVERIFY(keysBefore.size() > 2 && !secondBefore.isEmpty());

    // Into the keys edit with the pointer; the last two letters selected with the keyboard.
    QVERIFY(clickOn(*keys));
    QTRY_VERIFY(keys->hasFocus());
    QVERIFY(xdotool({ u"key"_s, u"End"_s, u"shift+Left"_s, u"shift+Left"_s }));
    QTRY_COMPARE(keys->selectedText(), keysBefore.right(2));

    if (arrangement == u"restore") {
        frame().MDIGetActive()->showNormal();
    } else {
        QAction* command = frame().findChild<QAction*>(arrangement);
        QVERIFY(command);
        command->trigger();
    }
    QTRY_VERIFY(!frame().MDIGetActive()->isMaximized());

    QVERIFY(xdotool({ u"type"_s, u"x"_s }));
    QTRY_COMPARE(keys->text(), keysBefore.chopped(2) + u'x');
    QCOMPARE(second->text(), secondBefore);
}

void TestShellWindowManager::theRecoveryQuestionStandsInTheMiddleOfTheWindow()
{
    // What a crash leaves: a record of a change that no running editor holds.
    auto* document = qobject_cast<COrvelProjectEditorDoc*>(frame().GetActiveDocument());
    QVERIFY(document);
    QAction* add = frame().findChild<QAction*>(u"ID_ENTRY_ADD"_s);
    QVERIFY(add);
    add->trigger();
    QVERIFY(document->IsModified());
    QVERIFY(document->FlushRecovery());
    QFile live(document->GetRecoveryRecorder().journalPath());
    QVERIFY(live.open(QIODevice::ReadOnly));
    const QByteArray record = live.readAll();
    live.close();
    const QString folder = QString::fromStdString(RecoveryFolder::DefaultPath());
    QFile crashed(folder + u"/00000000000000000001-crashed.journal"_s);
    QVERIFY(crashed.open(QIODevice::WriteOnly));
    QCOMPARE(crashed.write(record), record.size());
    crashed.close();
    m_prompts->setNextAnswer(Prompts::Answer::No);
    m_app.reset();
    m_prompts.reset();

    // The next start asks with a real message box; where it stands is taken while it is open.
    QRect box;
    QRect window;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, this, [&] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!question || !question->isVisible() || !m_app || !m_app->mainFrame()->isMaximized())
            return;
        box = question->frameGeometry();
        window = m_app->mainFrame()->frameGeometry();
        for (QAbstractButton* button : question->buttons()) {
            if (button->text() == u"Позже"_s)
                button->click();
        }
    });
    answerer.start(100);
    m_app = std::make_unique<COrvelProjectEditorApp>(
        QStringList(), u"tst_shell_wm_%1"_s.arg(QCoreApplication::applicationPid()));
    QVERIFY(m_app->InitInstance());
    QTRY_VERIFY_WITH_TIMEOUT(box.isValid(), 20000);
    answerer.stop();
    QVERIFY2((box.center() - window.center()).manhattanLength() <= 60,
        qPrintable(u"the question stands at %1,%2, the window's middle is %3,%4"_s.arg(box.center().x())
                       .arg(box.center().y())
                       .arg(window.center().x())
                       .arg(window.center().y())));
    QDir(folder).removeRecursively();
}

int main(int argc, char** argv)
{
    // The test brings its own X server and window manager, whatever platform the test run asked for.
    VirtualDisplay display;
    const bool tools = !QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty()
        && !QStandardPaths::findExecutable(u"xdotool"_s).isEmpty()
        && !QStandardPaths::findExecutable(u"openbox"_s).isEmpty()
        && !QStandardPaths::findExecutable(u"xprop"_s).isEmpty();
    if (tools) {
        const std::string name = display.start();
        if (name.empty() || !display.startWindowManager("openbox")) {
            std::fprintf(stderr, "tst_shell_wm: Xvfb or openbox did not start\n");
            return 1;
        }
        setenv("DISPLAY", name.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        g_haveWindowManager = true;
    }
    QApplication app(argc, argv);
    TestShellWindowManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell_wm.moc"
