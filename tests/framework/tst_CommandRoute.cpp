// The command route and what hangs on it: which target runs a command, the enabled states of menu items and
// tool buttons, menu switching, the bar toggles, the window list, window arrangement, the status bar's
// message area, the caption and dropped files.
#include "MdiChildWindow.h"
#include "Document.h"
#include "FrameworkIds.h"
#include "TestShell.h"
#include "TextDocument.h"
#include "TextView.h"

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QUrl>

// Each test builds a TestShell of its own, so no window or document passes from one test to the
// next. A slot ending in _data fills the table for the slot of the same name, which then runs once
// per row.
class CommandRouteTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void theFirstTargetOnTheRouteRunsTheCommand_data();
    void theFirstTargetOnTheRouteRunsTheCommand();
    void actionsAreEnabledExactlyWhenTheRouteHasTheirCommand_data();
    void actionsAreEnabledExactlyWhenTheRouteHasTheirCommand();
    void aConditionGatesItsCommand();
    void enabledStatesAreFreshWhenAMenuOpens();
    void theMenuBarFollowsTheActiveWindow();
    void theBarTogglesShowHideAndCheck_data();
    void theBarTogglesShowHideAndCheck();
    void theWindowMenuListsTheProjectWindows();
    void tileStacksTheWindowsAndCascadeRestoresThem();
    void theCaptionNamesTheActiveProject();
    void theMessageAreaShowsPromptsOfWhatIsUnderThePointer();
    void droppedFilesOpenOneAfterTheOther();
};

// Runs once before all tests. QSettings() finds its store through these two names, so they must be
// set before init() clears it.
void CommandRouteTest::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Fasko lab"));
    QCoreApplication::setApplicationName(QStringLiteral("OrvelProjectEditor"));
}

// Runs before every test and every data row, so that nothing stored by an earlier one, such as
// recent files, reaches the next shell.
void CommandRouteTest::init()
{
    QSettings().clear();
}

// ID_TEST_SHARED has a handler in the view and in the main frame: with a project the view's runs,
// without one there is no view and the frame's runs. In the rows with handled false, ranBy isn't
// used.
void CommandRouteTest::theFirstTargetOnTheRouteRunsTheCommand_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("withProject");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("ranBy");
    QTest::newRow("view before main frame") << ID_TEST_SHARED << true << true << "view";
    QTest::newRow("main frame without a project") << ID_TEST_SHARED << false << true << "frame";
    QTest::newRow("main frame only") << ID_TEST_FRAME_ONLY << true << true << "frame";
    QTest::newRow("nobody") << ID_TEST_NOBODY << true << false << "";
    QTest::newRow("a view command without a project") << ID_TEST_GATED << false << false << "";
}

void CommandRouteTest::theFirstTargetOnTheRouteRunsTheCommand()
{
    QFETCH(int, command);
    QFETCH(bool, withProject);
    QFETCH(bool, handled);
    QFETCH(QString, ranBy);
    TestShell shell;
    if (withProject)
        QVERIFY(shell.newProject());
    QCOMPARE(shell.frame->RouteCommand(command), handled);
    // The whole log is compared, so a second target that ran after the first would fail the test.
    QCOMPARE(TextView::commandLog, handled ? QStringList { ranBy } : QStringList());
}

void CommandRouteTest::actionsAreEnabledExactlyWhenTheRouteHasTheirCommand_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withoutProject");
    QTest::addColumn<bool>("withProject");
    QTest::newRow("New") << "ID_FILE_NEW" << true << true;
    QTest::newRow("Open") << "ID_FILE_OPEN" << true << true;
    QTest::newRow("Exit") << "ID_APP_EXIT" << true << true;
    QTest::newRow("Save") << "ID_FILE_SAVE" << false << true;
    QTest::newRow("Save As") << "ID_FILE_SAVE_AS" << false << true;
    QTest::newRow("Close") << "ID_FILE_CLOSE" << false << true;
    QTest::newRow("New Window") << "ID_WINDOW_NEW" << false << true;
    QTest::newRow("Cascade") << "ID_WINDOW_CASCADE" << false << true;
    QTest::newRow("Tile") << "ID_WINDOW_TILE_HORZ" << false << true;
    QTest::newRow("tool bar toggle") << "ID_VIEW_TOOLBAR" << true << true;
    QTest::newRow("status bar toggle") << "ID_VIEW_STATUS_BAR" << true << true;
    // A new document starts with the text "constructed", which fills the edit and opens the gate.
    QTest::newRow("view command") << "ID_TEST_GATED" << false << true;
    QTest::newRow("view and frame command") << "ID_TEST_SHARED" << true << true;
    QTest::newRow("frame command") << "ID_TEST_FRAME_ONLY" << true << true;
    QTest::newRow("nobody's command") << "ID_TEST_NOBODY" << false << false;
    QTest::newRow("empty recent-file list") << "ID_FILE_MRU_FILE1" << false << false;
}

// Looks at each action before, during and after a project, so a state that is switched on but not
// off again is caught as well.
void CommandRouteTest::actionsAreEnabledExactlyWhenTheRouteHasTheirCommand()
{
    QFETCH(QString, name);
    QFETCH(bool, withoutProject);
    QFETCH(bool, withProject);
    TestShell shell;
    QCOMPARE(shell.isEnabled(name), withoutProject);
    QVERIFY(shell.newProject());
    QCOMPARE(shell.isEnabled(name), withProject);
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_CLOSE")));
    QCOMPARE(shell.isEnabled(name), withoutProject);
}

void CommandRouteTest::aConditionGatesItsCommand()
{
    TestShell shell;
    QVERIFY(shell.newProject());
    QLineEdit& edit = shell.activeView()->edit();
    edit.clear();
    QVERIFY(!shell.trigger(QStringLiteral("ID_TEST_GATED")));
    // Routing the command directly shows that the condition stops the command itself and doesn't
    // only grey out the action.
    QVERIFY(!shell.frame->RouteCommand(ID_TEST_GATED));
    QTest::keyClicks(&edit, QStringLiteral("a"));
    QVERIFY(shell.trigger(QStringLiteral("ID_TEST_GATED")));
    // One entry: neither of the two tries on the empty edit reached the handler.
    QCOMPARE(TextView::commandLog, QStringList { QStringLiteral("gated") });
}

void CommandRouteTest::enabledStatesAreFreshWhenAMenuOpens()
{
    TestShell shell;
    QVERIFY(shell.newProject());
    QAction* gated = shell.action(QStringLiteral("ID_TEST_GATED"));
    QVERIFY(gated->isEnabled());
    // No idle time passes between the change and the menu.
    shell.activeView()->edit().clear();
    // Checks the pointer held from before, because shell.isEnabled would run the event loop and
    // refresh the state. It still says enabled although the edit is empty.
    QVERIFY(gated->isEnabled());
    // popup() returns at once, unlike exec(), and emits aboutToShow on the way, so the next line
    // sees the state the opening menu set.
    shell.fileMenuProject->popup(shell.frame->mapToGlobal(QPoint(10, 10)));
    QVERIFY(!gated->isEnabled());
    shell.fileMenuProject->hide();
}

void CommandRouteTest::theMenuBarFollowsTheActiveWindow()
{
    TestShell shell;
    const QStringList noProject { QStringLiteral("&File"), QStringLiteral("&View"), QStringLiteral("&Help") };
    const QStringList project { QStringLiteral("&File"), QStringLiteral("&View"), QStringLiteral("&Window"),
        QStringLiteral("&Help") };
    QCOMPARE(shell.menuTitles(), noProject);
    // Both File menus have the same title, so only comparing the menu objects tells the sets
    // apart.
    QCOMPARE(shell.frame->menuBar()->actions().first()->menu(), shell.fileMenuNoProject);

    QVERIFY(shell.newProject());
    QCOMPARE(shell.menuTitles(), project);
    QCOMPARE(shell.frame->menuBar()->actions().first()->menu(), shell.fileMenuProject);
    QVERIFY(shell.newProject());
    // Two projects are open: closing one keeps the project menus, and closing the last brings the
    // first set back.
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_CLOSE")));
    QCOMPARE(shell.menuTitles(), project);
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_CLOSE")));
    QCOMPARE(shell.menuTitles(), noProject);

    // A failed open never shows the project menus.
    TextDocument::loadFailure = TextDocument::Failure::ReturnFalse;
    // The file exists, so the failure comes from the switch alone. The switch is set after the
    // shell is built, since the constructor resets it.
    QVERIFY(!shell.app->OpenDocumentFile(shell.writeFile(QStringLiteral("bad.op"), "x")));
    shell.idle();
    QCOMPARE(shell.menuTitles(), noProject);
}

void CommandRouteTest::theBarTogglesShowHideAndCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withProject");
    // The numbers are those in the File menus' object names: fileMenu128 without a project,
    // fileMenu129 with one.
    QTest::newRow("tool bar, menu 128") << "ID_VIEW_TOOLBAR" << false;
    QTest::newRow("tool bar, menu 129") << "ID_VIEW_TOOLBAR" << true;
    QTest::newRow("status bar, menu 128") << "ID_VIEW_STATUS_BAR" << false;
    QTest::newRow("status bar, menu 129") << "ID_VIEW_STATUS_BAR" << true;
}

void CommandRouteTest::theBarTogglesShowHideAndCheck()
{
    QFETCH(QString, name);
    QFETCH(bool, withProject);
    TestShell shell;
    if (withProject)
        QVERIFY(shell.newProject());
    // The conditional operator finds no common type for a tool bar and a status bar by itself, so
    // one side is cast to QWidget and the other converts.
    QWidget* bar = name == "ID_VIEW_TOOLBAR" ? static_cast<QWidget*>(shell.toolBar) : shell.frame->statusBar();
    QWidget* other = name == "ID_VIEW_TOOLBAR" ? static_cast<QWidget*>(shell.frame->statusBar()) : shell.toolBar;
    QAction* toggle = shell.action(name);
    QVERIFY(toggle->isCheckable());
    QVERIFY(toggle->isChecked());
    QVERIFY(bar->isVisible());

    QVERIFY(shell.trigger(name));
    QVERIFY(!bar->isVisible());
    QVERIFY(!toggle->isChecked());
    QVERIFY(other->isVisible());
    // The status pane is still written while its bar is hidden.
    QVERIFY(shell.frame->SetPaneText(ID_INDICATOR_TEST, QStringLiteral("7")));
    QCOMPARE(shell.frame->GetPane(ID_INDICATOR_TEST)->text(), QStringLiteral("7"));

    QVERIFY(shell.trigger(name));
    QVERIFY(bar->isVisible());
    QVERIFY(toggle->isChecked());

    // A bar hidden some other way (its own context menu) takes the check mark with it.
    bar->hide();
    // Nothing was triggered, so the check mark follows once the event loop has gone idle.
    shell.idle();
    QVERIFY(!toggle->isChecked());
}

void CommandRouteTest::theWindowMenuListsTheProjectWindows()
{
    TestShell shell;
    QVERIFY(shell.newProject());
    QVERIFY(shell.trigger(QStringLiteral("ID_WINDOW_NEW")));
    QVERIFY(shell.newProject());
    // Emitting the signal by hand refreshes the window list without opening the menu. Three
    // windows stand on two documents, so only Project1's windows carry :1 and :2.
    emit shell.windowMenu->aboutToShow();
    QCOMPARE(TestShell::menuTexts(shell.windowMenu),
        (QStringList { QStringLiteral("&New Window"), QStringLiteral("&Cascade"), QStringLiteral("&Tile"),
            QStringLiteral("-"), QStringLiteral("&1 Project1:1"), QStringLiteral("&2 Project1:2"),
            QStringLiteral("&3 Project2") }));
    // The three commands at the top are not checkable, which leaves just the window items. Their
    // pointers are used again after later refreshes, so the menu must keep the same action objects
    // for them.
    QList<QAction*> items;
    for (QAction* action : shell.windowMenu->actions()) {
        if (action->isVisible() && action->isCheckable())
            items.append(action);
    }
    QCOMPARE(items.size(), 3);
    QVERIFY(!items[0]->isChecked() && !items[1]->isChecked() && items[2]->isChecked());

    // Choosing an item activates its window in the area's present arrangement.
    items[0]->trigger();
    shell.idle();
    QCOMPARE(shell.frame->MDIGetActive(), shell.frames().first());
    QVERIFY(shell.frames().first()->isMaximized());
    emit shell.windowMenu->aboutToShow();
    QVERIFY(items[0]->isChecked() && !items[2]->isChecked());
    QVERIFY(shell.trigger(QStringLiteral("ID_WINDOW_TILE_HORZ")));
    // The second window's tiled place is kept, to show that choosing it from the menu activates it
    // without moving or maximizing it.
    const QRect tiled = shell.frames().at(1)->geometry();
    emit shell.windowMenu->aboutToShow();
    items[1]->trigger();
    shell.idle();
    QCOMPARE(shell.frame->MDIGetActive(), shell.frames().at(1));
    QVERIFY(!shell.frames().at(1)->isMaximized());
    QCOMPARE(shell.frames().at(1)->geometry(), tiled);
    // A minimized window comes back when chosen.
    shell.frames().first()->showMinimized();
    emit shell.windowMenu->aboutToShow();
    items[0]->trigger();
    shell.idle();
    QCOMPARE(shell.frame->MDIGetActive(), shell.frames().first());
    QVERIFY(!shell.frames().first()->isMinimized());

    // A closed window leaves the list.
    shell.frames().at(1)->close();
    shell.idle();
    emit shell.windowMenu->aboutToShow();
    // mid(3) skips New Window, Cascade and Tile. With one window left on Project1 the :1 is gone,
    // and the numbering closes up: Project2 moves from 3 to 2.
    QCOMPARE(TestShell::menuTexts(shell.windowMenu).mid(3),
        (QStringList { QStringLiteral("-"), QStringLiteral("&1 Project1"), QStringLiteral("&2 Project2") }));
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_CLOSE")));
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_CLOSE")));
    emit shell.windowMenu->aboutToShow();
    // Only the three commands are left, so the separator vanishes together with the last window
    // item.
    QCOMPARE(TestShell::menuTexts(shell.windowMenu).size(), 3);
}

void CommandRouteTest::tileStacksTheWindowsAndCascadeRestoresThem()
{
    TestShell shell;
    QVERIFY(shell.newProject());
    QVERIFY(shell.newProject());
    QVERIFY(shell.newProject());
    QVERIFY(shell.frames().last()->isMaximized());

    QVERIFY(shell.trigger(QStringLiteral("ID_WINDOW_TILE_HORZ")));
    const QRect area = shell.frame->GetMdiArea()->viewport()->rect();
    int top = 0;
    for (MdiChildWindow* frame : shell.frames()) {
        QVERIFY(!frame->isMaximized());
        QCOMPARE(frame->geometry().left(), 0);
        QCOMPARE(frame->geometry().width(), area.width());
        QCOMPARE(frame->geometry().top(), top);
        // bottom() is top + height - 1, hence the 1: a window at 0 with height 200 ends at 199,
        // and the next must start at 200.
        top = frame->geometry().bottom() + 1;
    }
    // The last window has to end at the lower edge, so rounding the heights may not leave a strip.
    QCOMPARE(top, area.height());
    QCOMPARE(shell.frame->MDIGetActive(), shell.frames().last());

    // A new window comes up maximized again; cascading shows them all restored.
    QVERIFY(shell.newProject());
    QVERIFY(shell.frames().last()->isMaximized());
    QVERIFY(shell.trigger(QStringLiteral("ID_WINDOW_CASCADE")));
    for (MdiChildWindow* frame : shell.frames())
        QVERIFY(!frame->isMaximized());
    QCOMPARE(shell.frames().size(), 4);
}

// Brackets mean that the active window is maximized. New windows come up maximized, so New Window
// brings them back after a cascade.
void CommandRouteTest::theCaptionNamesTheActiveProject()
{
    TestShell shell;
    QCOMPARE(MdiChildWindow::ShownCaption(*shell.frame), QStringLiteral("Editor"));
    QVERIFY(shell.newProject());
    QCOMPARE(MdiChildWindow::ShownCaption(*shell.frame), QStringLiteral("Editor - [Project1]"));
    QVERIFY(shell.trigger(QStringLiteral("ID_WINDOW_CASCADE")));
    QCOMPARE(MdiChildWindow::ShownCaption(*shell.frame), QStringLiteral("Editor - Project1"));
    QVERIFY(shell.trigger(QStringLiteral("ID_WINDOW_NEW")));
    QCOMPARE(MdiChildWindow::ShownCaption(*shell.frame), QStringLiteral("Editor - [Project1:2]"));
    QVERIFY(shell.newProject());
    QCOMPARE(MdiChildWindow::ShownCaption(*shell.frame), QStringLiteral("Editor - [Project2]"));
    shell.frames().first()->ActivateFrame();
    shell.idle();
    QCOMPARE(MdiChildWindow::ShownCaption(*shell.frame), QStringLiteral("Editor - [Project1:1]"));
    QVERIFY(shell.trigger(QStringLiteral("ID_WINDOW_TILE_HORZ")));
    // Once tiled, the caption names the document without a window number, although Project1 has
    // two windows.
    QCOMPARE(MdiChildWindow::ShownCaption(*shell.frame), QStringLiteral("Editor - Project1"));
    shell.app->CloseAllDocuments();
    shell.idle();
    QCOMPARE(MdiChildWindow::ShownCaption(*shell.frame), QStringLiteral("Editor"));
}

void CommandRouteTest::theMessageAreaShowsPromptsOfWhatIsUnderThePointer()
{
    TestShell shell;
    QCOMPARE(shell.frame->GetMessageText(), QStringLiteral("Ready"));
    QWidget* newButton = shell.toolBar->widgetForAction(shell.action(QStringLiteral("ID_FILE_NEW")));
    QWidget* nobodyButton = shell.toolBar->widgetForAction(shell.action(QStringLiteral("ID_TEST_NOBODY")));
    QVERIFY(newButton && nobodyButton);

    QTest::mouseMove(newButton);
    // Hover events arrive through the event loop, so QTRY_COMPARE polls instead of comparing once.
    QTRY_COMPARE(shell.frame->GetMessageText(), QStringLiteral("Create a new document"));
    QTest::mouseMove(nobodyButton);
    // This action has no status tip: the area goes empty and doesn't fall back to "Ready", as it
    // does over the plain window area below.
    QTRY_COMPARE(shell.frame->GetMessageText(), QString());
    QTest::mouseMove(shell.frame->GetMdiArea()->viewport(), QPoint(200, 200));
    QTRY_COMPARE(shell.frame->GetMessageText(), QStringLiteral("Ready"));

    // The same for menu items, and the idle text again once the menu has closed.
    QVERIFY(shell.newProject());
    QMenu* menu = shell.fileMenuProject;
    menu->popup(shell.frame->mapToGlobal(QPoint(20, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QAction* fileNew = shell.action(QStringLiteral("ID_FILE_NEW"));
    QAction* fileClose = shell.action(QStringLiteral("ID_FILE_CLOSE"));
    QTest::mouseMove(menu, menu->actionGeometry(fileNew).center());
    QTRY_COMPARE(shell.frame->GetMessageText(), QStringLiteral("Create a new document"));
    QTest::mouseMove(menu, menu->actionGeometry(fileClose).center());
    // Close has no status tip, so the empty text is only looked for once the menu has really moved
    // on to that item.
    QTRY_COMPARE(menu->activeAction(), fileClose);
    QTRY_COMPARE(shell.frame->GetMessageText(), QString());
    menu->hide();
    QTRY_COMPARE(shell.frame->GetMessageText(), QStringLiteral("Ready"));
}

void CommandRouteTest::droppedFilesOpenOneAfterTheOther()
{
    TestShell shell;
    const QString first = shell.writeFile(QStringLiteral("one.op"), "1");
    const QString second = shell.writeFile(QStringLiteral("two.op"), "2");
    // The drag and drop events keep only a pointer to this object, so it has to outlive both.
    QMimeData mime;
    // The missing file stands in the middle, to show that its failure doesn't stop the file after
    // it.
    mime.setUrls({ QUrl::fromLocalFile(first), QUrl::fromLocalFile(shell.path(QStringLiteral("gone.op"))),
        QUrl::fromLocalFile(second) });
    const QPointF where(100, 100);
    QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // No real drag takes place: both events are built here and sent straight to the frame.
    QCoreApplication::sendEvent(shell.frame.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(shell.frame.get(), &drop);
    QVERIFY(drop.isAccepted());

    // Waits, since the files may open after the drop event has returned.
    QTRY_COMPARE(shell.documents().size(), 2);
    QCOMPARE(shell.frameTitles(), (QStringList { QStringLiteral("one.op"), QStringLiteral("two.op") }));
    QCOMPARE(shell.activeDocument()->GetPathName(), second);
    QCOMPARE(shell.prompts.messages(),
        QStringList { QStringLiteral("Failed to open document.\n%1\nНет такого файла или папки")
                          .arg(shell.path(QStringLiteral("gone.op"))) });
    // Newest first, and the file that failed to open isn't listed.
    QCOMPARE(shell.app->GetRecentFileList().paths(), (QStringList { second, first }));
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here too, after the class.
QTEST_MAIN(CommandRouteTest)
#include "tst_CommandRoute.moc"
