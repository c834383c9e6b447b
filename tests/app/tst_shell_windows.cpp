// The main window and its project windows as a person arranges and uses them: the keyboard focus through
// cascade, tile, restore, maximize, minimize and the window list; small main windows; the bars at small widths;
// the cascade's sizes; the paths of the window list and the recent files; icons; and the entry commands' keys.
#include "AppResource.h"
#include "Artwork.h"
#include "ChildFrame.h"
#include "Document.h"
#include "ElidedLabel.h"
#include "MainFrame.h"
#include "OrvelProjectEditorApp.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "ProblemsPanel.h"
#include "Resource.h"
#include "ScriptedPrompts.h"
#include "SpellService.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Both sides of a comparison pass through here, so size and pixel format are the same and only the
// picture itself can make them differ.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Where widget lies, in the coordinates of top.
QRect rectIn(const QWidget* widget, const QWidget* top)
{
    // mapTo() needs top to be an ancestor of widget. Rectangles can only be compared when both
    // were mapped to the same top.
    return QRect(widget->mapTo(top, QPoint(0, 0)), widget->size());
}

} // namespace

// Each data row gets its own application from init(), so windows, recent files and focus do not
// carry over through it; only the temporary folder is shared by the whole run.
class TestShellWindows : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void focusStaysInTheEditThroughArrangements_data();
    void focusStaysInTheEditThroughArrangements();
    void rowsStayReachableInASmallMainWindow_data();
    void rowsStayReachableInASmallMainWindow();
    void creditBarGivesWayBeforeTheToolBar_data();
    void creditBarGivesWayBeforeTheToolBar();
    void cascadeGivesUsefulSizesAndShowsEveryCaption_data();
    void cascadeGivesUsefulSizesAndShowsEveryCaption();
    void problemPanelLeavesRoomAt800x600();
    void arrangedWindowsKeepTheirRowsAt800x600_data();
    void arrangedWindowsKeepTheirRowsAt800x600();
    void windowListAndRecentFilesNameTheirPaths();
    void everyWindowCarriesTheProgramIcon();
    void entryCommandsHaveKeys();

private:
    // Valid only between init() and cleanup(), while m_app holds an application.
    CMainFrame& frame() const { return *m_app->mainFrame(); }
    QAction* action(const QString& name) const;
    // The index is a position in the menu bar at the time of the call, and at() allows no index
    // outside it.
    QMenu* menu(int index) const { return frame().menuBar()->actions().at(index)->menu(); }
    // Null when no view is active or the active one is of another class, which is why the tests
    // check what newProject() returns.
    COrvelProjectEditorView* activeView() const
    {
        return qobject_cast<COrvelProjectEditorView*>(frame().GetActiveView());
    }
    COrvelProjectEditorView* newProject();
    COrvelProjectEditorView* newWindow();
    void trigger(const QString& name);
    void idle();

    // Declared before the application, so that it is also destroyed after it if cleanup() did not
    // run.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<COrvelProjectEditorApp> m_app;
    // The folder and the files saved in it are removed together with the test object.
    QTemporaryDir m_dir;
};

void TestShellWindows::init()
{
    QVERIFY(m_dir.isValid());
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_app = std::make_unique<COrvelProjectEditorApp>(
        QStringList { u"-dde"_s }, u"tst_shell_windows_%1"_s.arg(QCoreApplication::applicationPid()));
    QVERIFY(m_app->InitInstance());
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    // Keyboard focus exists only in an active window, so the focus checks would fail by chance if
    // the tests began before activation.
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    // Lets the events queued by the start run out before the test begins.
    idle();
}

void TestShellWindows::cleanup()
{
    // The tool tip is shared by the whole process, so one left open would still be seen by the
    // next test.
    QToolTip::hideText();
    m_app.reset();
    m_prompts.reset();
}

QAction* TestShellWindows::action(const QString& name) const
{
    // Searches all descendants of the main window, since the actions may belong to it or to one of
    // its children, and gives null when the name is unknown.
    for (QAction* candidate : frame().findChildren<QAction*>(name)) {
        if (candidate->objectName() == name)
            return candidate;
    }
    return nullptr;
}

COrvelProjectEditorView* TestShellWindows::newProject()
{
    // A failed check inside trigger() leaves only trigger(), not this function; the test counts as
    // failed, but the view returned may then be null or an earlier one.
    trigger(u"ID_FILE_NEW"_s);
    return activeView();
}

COrvelProjectEditorView* TestShellWindows::newWindow()
{
    trigger(u"ID_WINDOW_NEW"_s);
    return activeView();
}

void TestShellWindows::trigger(const QString& name)
{
    QAction* found = action(name);
    QVERIFY2(found, qPrintable(name));
    // The enabled state is brought up to date first, because it may still reflect the moment
    // before the last command. The check then makes sure the command is offered, as trigger() does
    // nothing on a disabled action.
    frame().UpdateCommandUI();
    QVERIFY2(found->isEnabled(), qPrintable(name));
    found->trigger();
    idle();
}

void TestShellWindows::idle()
{
    QCoreApplication::processEvents();
    // processEvents() leaves deferred deletions alone when it is called outside an event loop, so
    // objects released with deleteLater() would linger. Sending these events explicitly destroys
    // them before the test goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestShellWindows::focusStaysInTheEditThroughArrangements_data()
{
    QTest::addColumn<QString>("arrangement");
    // The offset of the edit from IDC_FIELD_EDIT0, from 0 to 4.
    QTest::addColumn<int>("field");
    QTest::newRow("cascade, keys") << u"cascade"_s << 0;
    QTest::newRow("tile, second list") << u"tile"_s << 1;
    QTest::newRow("restore button, author") << u"restore"_s << 3;
    QTest::newRow("maximize after restore, replies") << u"maximize"_s << 4;
    QTest::newRow("minimize and restore, author") << u"minimize"_s << 3;
    QTest::newRow("another window from the window list and back, keys") << u"window list"_s << 0;
    QTest::newRow("another window from the window list and back, cascaded") << u"window list cascaded"_s << 3;
}

void TestShellWindows::focusStaysInTheEditThroughArrangements()
{
    QFETCH(QString, arrangement);
    QFETCH(int, field);

    // Created first, so it is entry 0 of the window list and the project under test is entry 1;
    // the window list branch relies on this order.
    COrvelProjectEditorView* other = newProject();
    QVERIFY(other);
    COrvelProjectEditorView* view = newProject();
    QVERIFY(view);
    MdiChildWindow* child = view->GetParentFrame();
    QVERIFY(child->isMaximized());
    // New projects open maximized. These two rows need restored windows to start from, so they
    // cascade before the typing begins.
    if (arrangement == u"maximize" || arrangement == u"window list cascaded") {
        trigger(u"ID_WINDOW_CASCADE"_s);
        QVERIFY(!child->isMaximized());
    }

    // The person types into one edit and selects "Fasko" in it, the cursor at the start of the selection.
    auto* edit = qobject_cast<QLineEdit*>(view->control(IDC_FIELD_EDIT0 + field));
    QVERIFY(edit);
    // A real click gives the edit its focus the way a person would; the retrying check allows for
    // focus that arrives a little later.
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, u"Fasko lab"_s);
    // The negative length runs the selection backwards from position 5 to 0, which leaves the
    // cursor at the start. Code that merely selected the text again would put the cursor at 5 and
    // be caught below.
    edit->setSelection(5, -5);
    QStringList before;
    // All five fields are remembered, so the end of the test can show that the last key changed
    // one of them and left the other four alone.
    for (int k = 0; k < 5; ++k)
        before.append(qobject_cast<QLineEdit*>(view->control(IDC_FIELD_EDIT0 + k))->text());

    if (arrangement == u"cascade") {
        trigger(u"ID_WINDOW_CASCADE"_s);
    } else if (arrangement == u"tile") {
        trigger(u"ID_WINDOW_TILE_HORZ"_s);
    } else if (arrangement == u"restore") {
        child->showNormal();
    } else if (arrangement == u"maximize") {
        child->showMaximized();
    } else if (arrangement == u"minimize") {
        child->showMinimized();
        // The minimizing has to take full effect, loss of focus included, before the window is
        // restored; otherwise the two steps could pass as one.
        idle();
        child->showNormal();
    } else {
        // Through the window list: the other project, then this one again.
        QMenu* windowMenu = menu(kProjectWindowMenuIndex);
        // Sent before each choice, as opening the menu would, so the list is current when its
        // entries are looked up by name.
        emit windowMenu->aboutToShow();
        action(u"AFX_IDM_FIRST_MDICHILD+0"_s)->trigger();
        idle();
        // Proves that the focus really left for the other window, without which coming back would
        // show nothing.
        QCOMPARE(frame().GetActiveView(), other);
        emit windowMenu->aboutToShow();
        action(u"AFX_IDM_FIRST_MDICHILD+1"_s)->trigger();
        idle();
        QCOMPARE(frame().GetActiveView(), view);
    }
    idle();

    // The focus, the selected text and the cursor are checked apart, because a window can regain
    // the focus and still lose the selection, or turn it round.
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), u"Fasko"_s);
    QCOMPARE(edit->cursorPosition(), 0);
    // The next letter replaces the selection and nothing else.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    // The five letters of "Fasko" are replaced by one, so "Fasko lab" becomes "x lab".
    before[field] = u"x lab"_s;
    for (int k = 0; k < 5; ++k)
        QCOMPARE(qobject_cast<QLineEdit*>(view->control(IDC_FIELD_EDIT0 + k))->text(), before[k]);
}

void TestShellWindows::rowsStayReachableInASmallMainWindow_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::newRow("420 x 300") << QSize(420, 300);
    QTest::newRow("640 x 220") << QSize(640, 220);
    QTest::newRow("300 x 150") << QSize(300, 150);
    // Asks for less than any window can have, which ends at the minimum size whatever that is.
    QTest::newRow("the smallest") << QSize(1, 1);
}

void TestShellWindows::rowsStayReachableInASmallMainWindow()
{
    QFETCH(QSize, asked);
    COrvelProjectEditorView* view = newProject();
    QVERIFY(view);
    // A maximized window would not keep the size asked for, so it is restored first.
    frame().showNormal();
    idle();
    // The window system cannot make the main window smaller than its minimum; Qt's resize keeps to it too.
    frame().resize(asked);
    idle();
    QVERIFY(frame().width() >= frame().minimumWidth() && frame().height() >= frame().minimumHeight());

    // The part of the main window in which project windows can be seen. It and each control below
    // are mapped to the main window, so contains() compares like with like.
    const QRect visible = rectIn(frame().GetMdiArea()->viewport(), &frame());
    QVERIFY2(visible.bottom() < rectIn(frame().statusBar(), &frame()).top(), "the area ends above the status bar");
    // Twelve controls in all: the search edit, the list, and an edit and a radio button for each
    // of the five rows.
    QList<int> ids { IDC_SEARCH_TEXT, IDC_ENTRY_LIST };
    for (int k = 0; k < 5; ++k)
        ids << IDC_FIELD_EDIT0 + k << IDC_FIELD_RADIO0 + k;
    for (int id : std::as_const(ids)) {
        const QRect place = rectIn(view->control(id), &frame());
        QVERIFY2(visible.contains(place),
            qPrintable(u"control %1 at %2,%3 %4x%5 is cut off"_s.arg(id)
                           .arg(place.x())
                           .arg(place.y())
                           .arg(place.width())
                           .arg(place.height())));
    }
    // The rows keep their place at the bottom, the search edit at the top; the list takes what is left.
    const int height = view->height();
    // The rows are 18 pixels apart, counted up from the bottom: in a view 300 high they start at
    // 210, 228, 246, 264 and 282. The list gets 300 - 118 = 182, so a view must be higher than 118
    // for the list to show at all.
    QCOMPARE(view->control(IDC_FIELD_EDIT4)->y(), height - 18);
    QCOMPARE(view->control(IDC_FIELD_EDIT0)->y(), height - 90);
    QCOMPARE(view->control(IDC_SEARCH_TEXT)->y(), 4);
    QCOMPARE(view->control(IDC_ENTRY_LIST)->height(), height - 118);
    QVERIFY(view->control(IDC_ENTRY_LIST)->height() > 0);

    // With no project window the main window may be as small as its bars allow.
    trigger(u"ID_FILE_CLOSE"_s);
    // The height in visible was measured while the project was open. Once it is closed the minimum
    // has to fall below that area plus the status bar, and it may do so only after some events,
    // hence the retry.
    QTRY_VERIFY(frame().minimumHeight() < visible.height() + frame().statusBar()->height());
}

void TestShellWindows::creditBarGivesWayBeforeTheToolBar_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("creditCut");
    QTest::newRow("wide") << 1200 << false;
    QTest::newRow("420 pixels") << 420 << true;
    // One pixel is held at the main window's minimum width, so this row tests the narrowest window
    // there can be.
    QTest::newRow("the smallest") << 1 << true;
}

void TestShellWindows::creditBarGivesWayBeforeTheToolBar()
{
    QFETCH(int, width);
    QFETCH(bool, creditCut);
    // The bars are tested with a project open, at a height that leaves them plenty of room, so
    // only the width matters.
    QVERIFY(newProject());
    frame().showNormal();
    frame().resize(width, 500);
    idle();

    auto* toolBar = frame().findChild<QToolBar*>(u"AFX_IDW_TOOLBAR"_s);
    auto* creditBar = frame().findChild<QToolBar*>(u"AFX_IDW_DIALOGBAR"_s);
    auto* credit = frame().findChild<ElidedLabel*>(u"IDD_CREDIT_BAR"_s);
    QVERIFY(toolBar && creditBar && credit);
    // Every command keeps its button in sight: none went behind the extension button.
    for (QAction* place : toolBar->actions()) {
        // Separators have no button that must stay in sight.
        if (place->isSeparator())
            continue;
        QWidget* button = toolBar->widgetForAction(place);
        QVERIFY2(button && button->isVisible(), qPrintable(place->objectName()));
        // A button can count as visible and still reach past the end of the bar, so its place is
        // checked as well.
        QVERIFY2(rectIn(toolBar, &frame()).contains(rectIn(button, &frame())), qPrintable(place->objectName()));
    }
    // This is the name Qt itself gives to the button that opens the folded part of a tool bar.
    for (QToolButton* button : toolBar->findChildren<QToolButton*>(u"qt_toolbar_ext_button"_s))
        QVERIFY2(!button->isVisible(), "the tool bar does not fold");
    QVERIFY(credit->isVisible());
    // A cut credit says so with "…" and shows itself whole as its tool tip.
    QCOMPARE(credit->width() < credit->sizeHint().width(), creditCut);
    // When the credit fits, the tool tip has to be empty, not a repetition of the text.
    QCOMPARE(credit->toolTip(), creditCut ? credit->text() : QString());
    QVERIFY(rectIn(creditBar, &frame()).right() <= frame().width());
}

void TestShellWindows::cascadeGivesUsefulSizesAndShowsEveryCaption_data()
{
    QTest::addColumn<int>("windows");
    // True when one window is minimized before the cascade; it then has to stay out of the stack.
    QTest::addColumn<bool>("minimizedOne");
    QTest::newRow("3 windows") << 3 << false;
    QTest::newRow("4 windows") << 4 << false;
    QTest::newRow("5 windows") << 5 << false;
    QTest::newRow("5 windows, one minimized") << 5 << true;
}

void TestShellWindows::cascadeGivesUsefulSizesAndShowsEveryCaption()
{
    QFETCH(int, windows);
    QFETCH(bool, minimizedOne);
    frame().showNormal();
    // Large enough that even five steps of the cascade leave each window three quarters of the
    // area.
    frame().resize(1280, 900);
    idle();
    for (int i = 0; i < windows; ++i)
        QVERIFY(newProject());
    MdiChildWindow* minimized = nullptr;
    if (minimizedOne) {
        // Minimized among restored windows (among maximized ones the area restores it on the next activation).
        trigger(u"ID_WINDOW_CASCADE"_s);
        // The minimized window is the first of the list and the active one chosen below the
        // second, so they are never the same.
        minimized = frame().GetChildFrames().first();
        minimized->showMinimized();
        idle();
    }
    // The person works in the second window when cascading.
    MdiChildWindow* active = frame().GetChildFrames().at(1);
    frame().GetMdiArea()->setActiveSubWindow(active);
    idle();
    // Activating another window can restore a minimized one; this makes sure the starting position
    // is the intended one.
    QVERIFY(!minimized || minimized->isMinimized());
    // Kept to show that the cascade does not move it.
    const QRect minimizedPlace = minimized ? minimized->geometry() : QRect();

    trigger(u"ID_WINDOW_CASCADE"_s);

    QMdiArea* area = frame().GetMdiArea();
    const QRect room = area->viewport()->rect();
    QList<QMdiSubWindow*> stack;
    // Stacking order runs from the back to the front, so the last window of the stack is the one
    // on top.
    for (QMdiSubWindow* window : area->subWindowList(QMdiArea::StackingOrder)) {
        if (window != minimized)
            stack.append(window);
    }
    QCOMPARE(stack.size(), windows - (minimizedOne ? 1 : 0));
    QCOMPARE(area->currentSubWindow(), active);
    // The window the person works in ends up in front, whatever its place in the order of
    // creation.
    QCOMPARE(stack.last(), active);
    if (minimized) {
        QVERIFY(minimized->isMinimized());
        QCOMPARE(minimized->geometry(), minimizedPlace);
    }
    // Taken from the two rearmost windows, so the stack needs at least two; each row leaves three
    // or more. A wrong order would give a negative step, which the next check refuses.
    const int step = stack.at(1)->y() - stack.at(0)->y();
    QVERIFY2(
        step >= active->contentsMargins().top() && step <= 2 * active->contentsMargins().top(), "one caption apart");
    for (int i = 0; i < stack.size(); ++i) {
        QMdiSubWindow* window = stack.at(i);
        QVERIFY(!window->isMaximized());
        // The windows go down the diagonal from the corner of the area: with a step of 30 the
        // third one stands at 60,60.
        QCOMPARE(window->pos(), room.topLeft() + QPoint(i * step, i * step));
        QCOMPARE(window->size(), stack.first()->size());
        QVERIFY2(room.contains(window->geometry()), "inside the area");
        // Most of the area, not the windows' minimum.
        QVERIFY(window->width() >= room.width() * 3 / 4);
        QVERIFY(window->height() >= room.height() * 3 / 4);
        // No window in front covers this one's caption.
        const QRect caption(window->pos(), QSize(window->width(), window->contentsMargins().top()));
        // Only later entries of the stack lie in front, so each window is compared with those
        // after it and not with those behind.
        for (int j = i + 1; j < stack.size(); ++j)
            QVERIFY2(!stack.at(j)->geometry().intersects(caption), qPrintable(u"caption %1 under %2"_s.arg(i).arg(j)));
    }
}

void TestShellWindows::problemPanelLeavesRoomAt800x600()
{
    // The new project's default replies hold words the spelling check reports: without it, nothing is to list.
    SpellService::instance().setEnabled(false);
    // The spelling service is shared by the whole process, and a failed check returns early, so a
    // guard switches it on again on every way out.
    const auto spellingBack = qScopeGuard([] { SpellService::instance().setEnabled(true); });
    frame().showNormal();
    frame().resize(800, 600);
    idle();
    COrvelProjectEditorView* view = newProject();
    QVERIFY(view);
    auto* panel = frame().findChild<ProblemsPanel*>(u"IDW_PROBLEMS"_s);
    // The panel exists from the start and is merely hidden; the command below shows it.
    QVERIFY(panel && panel->isHidden());
    trigger(u"ID_VIEW_PROBLEMS"_s);
    QVERIFY(panel->isVisible());
    auto* summary = panel->findChild<QLabel*>(u"IDC_PROBLEM_SUMMARY"_s);
    QCOMPARE(summary->text(), u"Проблем нет"_s);

    // Nothing to list: the panel is its caption and the one line that says so.
    QVERIFY(summary->isVisible());
    QVERIFY(!panel->list().isVisible());
    // At a height of 600 an eighth is 75 pixels.
    QVERIFY2(panel->height() <= frame().height() / 8, qPrintable(QString::number(panel->height())));
    QVERIFY2(rectIn(summary, panel).bottom() < panel->height(), "the line is shown whole");

    // A problem typed: the list comes back, in a small share of the window that still shows a few lines.
    auto* keys = static_cast<QLineEdit*>(view->control(IDC_FIELD_EDIT0));
    // Selecting everything first makes the typed word replace the field's old text.
    keys->setFocus();
    keys->selectAll();
    // The letters go out one by one with their own text, because keyClicks() reduces characters to
    // Latin-1 and would lose Cyrillic. The key code is that of the capital letter, as Qt's key
    // codes are.
    for (const QChar c : u"как"_s)
        QTest::sendKeyEvent(QTest::Click, keys, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c), {});
    idle();
    QVERIFY(panel->list().isVisible());
    // A third of 600 is 200 pixels, the most the panel may take while it lists a problem.
    QVERIFY2(panel->height() <= frame().height() / 3, qPrintable(QString::number(panel->height())));
    // Three row heights have to fit in the viewport, so the header and scroll bars do not count
    // towards them.
    QVERIFY(panel->list().viewport()->height() >= 3 * panel->list().verticalHeader()->defaultSectionSize());
    QVERIFY(panel->fixAllButton().isVisible());

    // And goes again with the problem.
    keys->selectAll();
    // The same word with a bar in front is no problem to the check, so the panel has to go back to
    // its single line.
    for (const QChar c : u"|как"_s)
        QTest::sendKeyEvent(QTest::Click, keys, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c), {});
    idle();
    QCOMPARE(summary->text(), u"Проблем нет"_s);
    QVERIFY(!panel->list().isVisible());
    // The same limit as before the problem: the panel must give back the height it took, not just
    // hide the list.
    QVERIFY2(panel->height() <= frame().height() / 8, qPrintable(QString::number(panel->height())));
}

void TestShellWindows::arrangedWindowsKeepTheirRowsAt800x600_data()
{
    QTest::addColumn<QString>("arrangement");
    QTest::addColumn<int>("windows");
    // When true, the problem panel is open and takes part of the 600 pixels.
    QTest::addColumn<bool>("problems");
    QTest::newRow("tile 2") << u"ID_WINDOW_TILE_HORZ"_s << 2 << false;
    QTest::newRow("tile 3") << u"ID_WINDOW_TILE_HORZ"_s << 3 << false;
    QTest::newRow("tile 2, problem panel shown") << u"ID_WINDOW_TILE_HORZ"_s << 2 << true;
    QTest::newRow("tile 5, problem panel shown") << u"ID_WINDOW_TILE_HORZ"_s << 5 << true;
    QTest::newRow("cascade 3") << u"ID_WINDOW_CASCADE"_s << 3 << false;
    QTest::newRow("cascade 8") << u"ID_WINDOW_CASCADE"_s << 8 << false;
    QTest::newRow("cascade 4, problem panel shown") << u"ID_WINDOW_CASCADE"_s << 4 << true;
}

void TestShellWindows::arrangedWindowsKeepTheirRowsAt800x600()
{
    QFETCH(QString, arrangement);
    QFETCH(int, windows);
    QFETCH(bool, problems);
    frame().showNormal();
    frame().resize(800, 600);
    idle();
    for (int i = 0; i < windows; ++i)
        QVERIFY(newProject());
    // Shown before the arranging, so the windows have to fit into the area the panel leaves over.
    if (problems)
        trigger(u"ID_VIEW_PROBLEMS"_s);
    trigger(arrangement);
    // Minimum sizes of the project windows could push the main window larger; then the rows would
    // fit only because the screen they were tested on had grown.
    QCOMPARE(frame().size(), QSize(800, 600));

    // Each window lies in the area, and shows its five rows within itself: the list gives way first.
    QWidget* viewport = frame().GetMdiArea()->viewport();
    for (MdiChildWindow* child : frame().GetChildFrames()) {
        auto* view = qobject_cast<COrvelProjectEditorView*>(child->widget());
        QVERIFY(view);
        const QString name = child->windowTitle();
        // Checked in the area's own coordinates: a window reaching past the viewport could be used
        // only by scrolling or moving it.
        QVERIFY2(viewport->rect().contains(rectIn(child, viewport)), qPrintable(name + u" leaves the area"_s));
        // The contents leave out the caption and the frame, so a form larger than they are would
        // be cut off.
        QVERIFY2(child->contentsRect().contains(rectIn(view, child)), qPrintable(name + u": the form is cut"_s));
        for (int k = 0; k < 5; ++k) {
            QWidget* edit = view->control(IDC_FIELD_EDIT0 + k);
            // Asks whether the edit would show with its window, which does not depend on other
            // windows lying over it.
            QVERIFY(edit->isVisibleTo(child));
            QVERIFY2(view->rect().contains(rectIn(edit, view)),
                qPrintable(u"%1: row %2 at %3 of %4"_s.arg(name).arg(k).arg(edit->y()).arg(view->height())));
        }
        // The list may shrink to make room for the rows but must not vanish.
        QVERIFY(view->control(IDC_ENTRY_LIST)->height() > 0);
    }
}

void TestShellWindows::windowListAndRecentFilesNameTheirPaths()
{
    // Two projects of one name, in two folders.
    QVERIFY(QDir(m_dir.path()).mkpath(u"a"_s) && QDir(m_dir.path()).mkpath(u"b"_s));
    // The file names are equal on purpose: only the folders tell the two projects apart, so a list
    // that gave names alone would fail.
    const QString first = m_dir.filePath(u"a/same.op"_s);
    const QString second = m_dir.filePath(u"b/same.op"_s);
    for (const QString& path : { first, second }) {
        QVERIFY(newProject());
        // The answer has to be ready before the command, since saving a project that has no file
        // yet asks for a name.
        m_prompts->setNextFileName(path);
        trigger(u"ID_FILE_SAVE"_s);
        QVERIFY(QFileInfo::exists(path));
    }

    QMenu* windowMenu = menu(kProjectWindowMenuIndex);
    emit windowMenu->aboutToShow();
    struct Item {
        QString name;
        QString path;
        QString prompt;
    };
    // The two lists run in opposite directions. The window list follows the order of opening,
    // while the recent files start with the latest, so the project saved second is number 1 there.
    const QList<Item> items {
        { u"AFX_IDM_FIRST_MDICHILD+0"_s, first, u"Activate this window: "_s + first },
        { u"AFX_IDM_FIRST_MDICHILD+1"_s, second, u"Activate this window: "_s + second },
        { u"ID_FILE_MRU_FILE1"_s, second, u"Open this document: "_s + second },
        { u"ID_FILE_MRU_FILE2"_s, first, u"Open this document: "_s + first },
    };
    QMenu* fileMenu = menu(0);
    emit fileMenu->aboutToShow();
    for (const Item& item : items) {
        QAction* listed = nullptr;
        // The prefix of the name tells which menu holds the item. Hidden actions are passed over,
        // so an entry that exists but is not shown counts as missing.
        for (QAction* candidate : (item.name.startsWith(u"AFX") ? windowMenu : fileMenu)->actions()) {
            if (candidate->objectName() == item.name && candidate->isVisible())
                listed = candidate;
        }
        QVERIFY2(listed, qPrintable(item.name));
        QCOMPARE(listed->toolTip(), item.path);
        QCOMPARE(listed->statusTip(), item.prompt);

        // Resting on the item in the open menu shows the path as its tool tip.
        QMenu* owner = item.name.startsWith(u"AFX") ? windowMenu : fileMenu;
        // popup() returns at once, where exec() would block the test until the menu closed. The
        // menu has to be on screen before the place of an item can be asked for.
        owner->popup(frame().mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(owner));
        const QPoint where = owner->actionGeometry(listed).center();
        // The event is built by hand, so the test need not wait for the delay before a tool tip.
        QHelpEvent help(QEvent::ToolTip, where, owner->mapToGlobal(where));
        QCoreApplication::sendEvent(owner, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), item.path);
        owner->hide();
        // Hidden before the next item, or its tip could be taken for the next one's.
        QToolTip::hideText();
    }

    // Other items show no tool tip in the menu.
    fileMenu->popup(frame().mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(fileMenu));
    const QPoint where = fileMenu->actionGeometry(action(u"ID_FILE_NEW"_s)).center();
    QHelpEvent help(QEvent::ToolTip, where, fileMenu->mapToGlobal(where));
    QCoreApplication::sendEvent(fileMenu, &help);
    // There is nothing to wait for when a tip must not appear, so the pending events are handled
    // once before the check.
    idle();
    QVERIFY(!QToolTip::isVisible());
    fileMenu->hide();
}

void TestShellWindows::everyWindowCarriesTheProgramIcon()
{
    // The reference for the comparisons below, reduced to 16 x 16 like the others.
    const QImage program = iconImage(Artwork::icon(IDR_MAINFRAME));
    QCOMPARE(iconImage(QApplication::windowIcon()), program);
    QCOMPARE(iconImage(frame().windowIcon()), program);

    QVERIFY(newProject());
    // The project windows keep the project icon.
    QCOMPARE(iconImage(frame().MDIGetActive()->windowIcon()), iconImage(Artwork::icon(IDR_PROJECTTYPE)));

    // Collects the titles from inside the dialogs, so a dialog that never opened, and whose icon
    // was therefore never compared, shows up as a gap.
    QStringList checked;
    for (const char* command : { "ID_PROJECT_PROPERTIES", "ID_APP_ABOUT" }) {
        m_prompts->setNextDialogAction([&](QDialog& dialog) {
            checked.append(dialog.windowTitle());
            // QCOMPARE leaves its function with a plain return on failure, which does not compile
            // in a lambda that returns int. The inner lambda returns nothing and takes that return
            // instead.
            [&] { QCOMPARE(iconImage(dialog.windowIcon()), program); }();
            // Ends the dialog as if cancelled, so that the project's description stays as it was
            // for the next command.
            return int(QDialog::Rejected);
        });
        trigger(QString::fromLatin1(command));
    }
    QCOMPARE(checked, (QStringList { u"Описание проекта"_s, u"О программе..."_s }));
    // Message boxes have no parent when the main window is hidden: the program's icon still.
    QMessageBox box(QMessageBox::Information, u"OrvelProjectEditor"_s, u"text"_s);
    // The box is never shown; without a parent it can only take its icon from the application.
    QCOMPARE(iconImage(box.windowIcon()), program);
}

void TestShellWindows::entryCommandsHaveKeys()
{
    struct Row {
        const char* name;
        const char* keys;
    };
    const Row rows[] = { { "ID_ENTRY_ADD", "Ins" }, { "ID_ENTRY_DELETE", "Del" }, { "IDC_SEARCH", "F3" },
        { "ID_ADD_FROM_FILE", "Ctrl+I" } };
    for (const Row& row : rows) {
        QAction* command = action(QString::fromLatin1(row.name));
        QVERIFY2(command, row.name);
        // Both sides are key sequences, so the spelling of the key name makes no difference.
        QCOMPARE(command->shortcut(), QKeySequence(QString::fromLatin1(row.keys)));
    }

    COrvelProjectEditorView* view = newProject();
    QVERIFY(view);
    // All counts below are read through this reference, after each command has run.
    const CKnowledgeBase& kb = view->GetDocument()->GetKnowledgeBase();
    auto* keys = qobject_cast<QLineEdit*>(view->control(IDC_FIELD_EDIT0));
    auto* list = qobject_cast<QListView*>(view->control(IDC_ENTRY_LIST));
    auto* radio = view->control(IDC_FIELD_RADIO2);
    keys->setFocus();
    QTRY_VERIFY(keys->hasFocus());

    // Insert adds an entry, wherever the keyboard is in the form.
    QTest::keyClick(keys, Qt::Key_Insert);
    // A new project starts with one entry, so the first Insert makes two, and the new one, index
    // 1, becomes current.
    QCOMPARE(kb.GetCount(), 2);
    QCOMPARE(view->currentEntry(), 1);
    QTest::keyClick(keys, Qt::Key_Insert);
    QCOMPARE(kb.GetCount(), 3);

    // Delete in an edit deletes a character, not an entry.
    keys->setCursorPosition(0);
    // The cursor was put at the start because Delete at the end of the text would remove nothing.
    // The edit is left with no text, so the key took a single character from the third entry's
    // keys.
    QTest::keyClick(keys, Qt::Key_Delete);
    QCOMPARE(kb.GetCount(), 3);
    QCOMPARE(keys->text(), QString());
    // Nor on a radio button.
    radio->setFocus();
    // The radio button has no use for the key, so this shows that the entry command is not taken
    // either.
    QTest::keyClick(radio, Qt::Key_Delete);
    QCOMPARE(kb.GetCount(), 3);

    // Delete in the list deletes the selected entry.
    list->setFocus();
    // Home moves to the first entry, so the deletion below is known to hit index 0 and not the
    // entry edited above.
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(view->currentEntry(), 0);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(kb.GetCount(), 2);
    // The three entries held "|", "|" and the keys cleared above. With the first deleted, the
    // second moves up to index 0 and the cleared one to index 1, which shows that the right entry
    // went.
    QCOMPARE(kb.GetEntry(0).m_strKeys, std::string("|"));
    QCOMPARE(kb.GetEntry(1).m_strKeys, std::string());

    // F3 searches, then searches again with the same text, below the entry found.
    QTest::keyClick(list, Qt::Key_Insert);
    // The added entry stands at index 2 and brings a "|" of its own, so entries 0 and 2 match the
    // search below and entry 1 does not.
    QCOMPARE(kb.GetCount(), 3);
    auto* search = qobject_cast<QLineEdit*>(view->control(IDC_SEARCH_TEXT));
    search->setText(u"|"_s);
    search->setFocus();
    QTest::keyClick(search, Qt::Key_F3);
    QCOMPARE(view->currentEntry(), 0);
    QCOMPARE(view->lastSearch(), std::string("|"));
    QTest::keyClick(search, Qt::Key_F3);
    // The second search starts below entry 0 and passes over entry 1. Had it started at the top
    // again, it would have stopped at 0.
    QCOMPARE(view->currentEntry(), 2);

    // Ctrl+I asks for the file to add from.
    m_prompts->setNextFileName(QString());
    QTest::keyClick(search, Qt::Key_I, Qt::ControlModifier);
    // Earlier steps asked for no file, so the one request is the one made by Ctrl+I.
    QCOMPARE(m_prompts->fileRequests().size(), 1);
    QCOMPARE(m_prompts->fileRequests().last().fileName, u"update.op"_s);

    // The keys show beside the commands in the menus that list them.
    QMenu* editMenu = menu(1);
    // Makes sure index 1 is the intended menu before its actions are checked.
    QCOMPARE(editMenu->title(), u"&Правка"_s);
    for (const Row& row : rows) {
        QAction* command = action(QString::fromLatin1(row.name));
        QVERIFY2(editMenu->actions().contains(command), row.name);
        // Qt shows whatever follows a tab in an action's text in the place of the shortcut, so
        // such a text could show a key that does not work.
        QVERIFY2(!command->text().contains(u'\t'), "the key comes from the shortcut, not the text");
    }
    // This command is listed in two menus, and both hold the same action, so its key and enabled
    // state agree.
    QVERIFY(menu(0)->actions().contains(action(u"ID_ADD_FROM_FILE"_s)));
}

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// generated meta-object code, needed here because the class with Q_OBJECT is defined in a source
// file.
QTEST_MAIN(TestShellWindows)
#include "tst_shell_windows.moc"
