// The main window as a person meets it: menus 128 and 129, the tool bar and the credit bar, the status panes,
// the accelerators and the project windows, all on real widgets.
#include "ChildFrame.h"
#include "Document.h"
#include "MainFrame.h"
#include "OrvelProjectEditorApp.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "Resource.h"
#include "ScriptedPrompts.h"
#include "TextCodec.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What the message area shows while no command prompt is displayed; the hover tests start from it
// and return to it.
const QString kIdle = u"Готов"_s;

// A menu as the person sees it: "text|objectName" per visible item, "-" per visible separator.
QStringList visibleItems(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions()) {
        // Hidden items are skipped, so an expected list names just what the person can see and a
        // command hidden by mistake shows up as a missing line.
        if (!action->isVisible())
            continue;
        // The text keeps its '&' and the key after the tab, so the line for New reads
        // "&Новый\tCtrl+N|ID_FILE_NEW".
        items.append(action->isSeparator() ? u"-"_s : action->text() + u'|' + action->objectName());
    }
    return items;
}

QStringList menuBarTitles(const QMenuBar* bar)
{
    QStringList titles;
    for (const QAction* action : bar->actions())
        titles.append(action->text());
    return titles;
}

// The menu of the menu bar titled title, or null.
QMenu* menuTitled(const QMenuBar* bar, const QString& title)
{
    // The title is compared with its '&' included. Null also comes back when the title is there
    // but carries no menu.
    for (const QAction* action : bar->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

} // namespace

// Each test starts from a fresh main window without a project and calls newProject() when it needs
// one. Commands are found by object name through action() and button(), and dialogs are answered
// by m_prompts, so a test queues an answer before it issues the command that will ask for it.
class TestShell : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuBarFollowsTheActiveProject_data();
    void menuBarFollowsTheActiveProject();
    void shortcutTextShowsAsTheShortcut();
    void toolBarHasTenPlaces();
    void toolBarEnabling_data();
    void toolBarEnabling();
    void toolButtonStartsNewProject();
    void barTogglesAndCheckMarks_data();
    void barTogglesAndCheckMarks();
    void toolTipAndPromptOfButtons_data();
    void toolTipAndPromptOfButtons();
    void menuItemPrompts_data();
    void menuItemPrompts();
    void systemMenuPromptsOfProjectWindow();
    void statusPanes();
    void frameTitleAndIcons();
    void captionsShowUnsavedChanges();
    void projectWindowsComeUpMaximized_data();
    void projectWindowsComeUpMaximized();
    void acceleratorsIssueCommands();
    void editingKeysReachTheFocusedEdit_data();
    void editingKeysReachTheFocusedEdit();
    void editMenuNamesTheChange();
    void everyDeclaredCommandIsOffered();

private:
    // Dereferences the main frame without a check; init() verifies it first, and after cleanup()
    // has reset m_app the reference must not be used.
    CMainFrame& frame() const { return *m_app->mainFrame(); }
    QAction* action(const QString& name, const QMenu* menu = nullptr) const;
    QToolButton* button(const QString& name) const;
    void newProject();
    void idle();

    // Declared before m_app, so it is destroyed after it; cleanup() keeps the same order when it
    // resets the two by hand.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<COrvelProjectEditorApp> m_app;
    // Lives as long as the test object, not one test, so a file saved by one data row is still
    // there when the next row saves under the same name.
    QTemporaryDir m_dir;
};

void TestShell::init()
{
    QVERIFY(m_dir.isValid());
    // The recent files are stored as they change: each test starts without those of the one before.
    QSettings(QString::fromLatin1(COrvelProjectEditorApp::kRegistryKey), u"OrvelProjectEditor"_s).clear();
    m_prompts = std::make_unique<ScriptedPrompts>();
    // Started as the desktop starts it for a file: no project until one is made.
    m_app = std::make_unique<COrvelProjectEditorApp>(
        QStringList { u"-dde"_s }, u"tst_shell_%1"_s.arg(QCoreApplication::applicationPid()));
    QVERIFY(m_app->InitInstance());
    // Checked before the next line, because frame() dereferences this pointer.
    QVERIFY(m_app->mainFrame());
    // The tests look at visibility, focus, widths and hovering, which mean little before the
    // window is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    idle();
}

void TestShell::cleanup()
{
    // The tool tip belongs to the whole process rather than to the main window, so one left
    // showing could be taken for the next test's.
    QToolTip::hideText();
    m_app.reset();
    m_prompts.reset();
}

// With a menu it looks through that menu's own items, not its submenus; without one it looks
// through everything below the main frame and returns the first match. A command can have more
// than one item, so a test that cares which item it gets passes the menu. Null if there is none.
QAction* TestShell::action(const QString& name, const QMenu* menu) const
{
    const QList<QAction*> actions = menu ? menu->actions() : frame().findChildren<QAction*>(name);
    for (QAction* candidate : actions) {
        // findChildren() has filtered by name already; the items of a menu have not been filtered,
        // and this comparison is for them.
        if (candidate->objectName() == name)
            return candidate;
    }
    return nullptr;
}

// Goes from the command to the widget that the tool bar made for it. Null both for a command that
// is not on the bar and for a place that is not a tool button.
QToolButton* TestShell::button(const QString& name) const
{
    auto* toolBar = frame().findChild<QToolBar*>(u"AFX_IDW_TOOLBAR"_s);
    for (QAction* candidate : toolBar->actions()) {
        if (candidate->objectName() == name)
            return qobject_cast<QToolButton*>(toolBar->widgetForAction(candidate));
    }
    return nullptr;
}

// The checks in here return from this helper alone: after a failure the test is marked as failed,
// but its body runs on.
void TestShell::newProject()
{
    const auto before = frame().GetChildFrames().size();
    QAction* fileNew = action(u"ID_FILE_NEW"_s);
    QVERIFY(fileNew && fileNew->isEnabled());
    fileNew->trigger();
    // Compared without waiting, so the project window must exist by the time trigger() returns.
    // idle() comes after it to let the enabled states catch up.
    QCOMPARE(frame().GetChildFrames().size(), before + 1);
    idle();
}

void TestShell::idle()
{
    // The framework updates enabled states when the event loop goes idle.
    QCoreApplication::processEvents();
    // processEvents() leaves objects given to deleteLater() waiting when it is called outside a
    // running event loop, so they are deleted here explicitly. Without this a closed window could
    // linger into the checks that follow.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestShell::menuBarFollowsTheActiveProject_data()
{
    // Each row gives the titles in the order of the bar and, in the same order, one list per menu
    // in the format of visibleItems(). The two must have equal length, since the test pairs them
    // by position.
    QTest::addColumn<bool>("withProject");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<QStringList>>("menus");

    QTest::newRow("menu 128 without a project")
        << false << QStringList { u"&Файл"_s, u"&Вид"_s, u"&Справка"_s }
        << QList<QStringList> {
               { u"&Новый\tCtrl+N|ID_FILE_NEW"_s, u"&Открыть...\tCtrl+O|ID_FILE_OPEN"_s, u"-"_s,
                   u"Recent File|ID_FILE_MRU_FILE1"_s, u"-"_s, u"&Выход\tCtrl+Q|ID_APP_EXIT"_s },
               { u"&Панель инструментов|ID_VIEW_TOOLBAR"_s, u"&Строка состояния|ID_VIEW_STATUS_BAR"_s,
                   u"Про&блемы|ID_VIEW_PROBLEMS"_s, u"-"_s, u"Проверять &орфографию|ID_VIEW_SPELLING"_s,
                   u"Проверять орфографию в &ключах|ID_VIEW_SPELLING_KEYS"_s },
               { u"&О программе...|ID_APP_ABOUT"_s },
           };
    QTest::newRow("menu 129 with a project, its window listed")
        << true << QStringList { u"&Файл"_s, u"&Правка"_s, u"&Вид"_s, u"&Окно"_s, u"&Справка"_s }
        << QList<QStringList> {
               { u"&Новый\tCtrl+N|ID_FILE_NEW"_s, u"&Открыть...\tCtrl+O|ID_FILE_OPEN"_s,
                   u"&Закрыть\tCtrl+W|ID_FILE_CLOSE"_s, u"&Сохранить\tCtrl+S|ID_FILE_SAVE"_s,
                   u"Сохранить &как...|ID_FILE_SAVE_AS"_s, u"-"_s, u"&Свойства проекта|ID_PROJECT_PROPERTIES"_s,
                   u"&Добавить из файла...|ID_ADD_FROM_FILE"_s, u"&Импорт...|ID_FILE_IMPORT"_s,
                   u"&Экспорт...|ID_FILE_EXPORT"_s, u"-"_s, u"Сравнить с &файлом...|ID_FILE_COMPARE"_s,
                   u"Сравнить с со&хранённым|ID_FILE_COMPARE_SAVED"_s, u"Следующее различие\tF8|ID_DIFF_NEXT"_s,
                   u"Предыдущее\tShift+F8|ID_DIFF_PREV"_s, u"-"_s, u"Recent File|ID_FILE_MRU_FILE1"_s, u"-"_s,
                   u"&Выход\tCtrl+Q|ID_APP_EXIT"_s },
               { u"&Отменить|ID_EDIT_UNDO"_s, u"&Повторить|ID_EDIT_REDO"_s, u"-"_s, u"Добавить &запись|ID_ENTRY_ADD"_s,
                   u"&Удалить запись|ID_ENTRY_DELETE"_s, u"-"_s, u"Переместить вв&ерх\tAlt+Up|ID_ENTRY_MOVE_UP"_s,
                   u"Переместить вн&из\tAlt+Down|ID_ENTRY_MOVE_DOWN"_s,
                   u"Переместить в на&чало\tAlt+Home|ID_ENTRY_MOVE_TOP"_s,
                   u"Переместить в &конец\tAlt+End|ID_ENTRY_MOVE_END"_s, u"-"_s,
                   u"Вы&резать записи\tCtrl+X|ID_ENTRY_CUT"_s, u"Копиро&вать записи\tCtrl+C|ID_ENTRY_COPY"_s,
                   u"Вст&авить записи\tCtrl+V|ID_ENTRY_PASTE"_s, u"Ду&блировать записи\tCtrl+D|ID_ENTRY_DUPLICATE"_s,
                   u"Новая запись по&сле текущей\tCtrl+Enter|ID_ENTRY_INSERT_AFTER"_s, u"-"_s, u"&Найти|IDC_SEARCH"_s,
                   u"-"_s, u"&Добавить из файла...|ID_ADD_FROM_FILE"_s, u"-"_s, u"&Фильтр...\tCtrl+F|ID_EDIT_FILTER"_s,
                   u"За&менить...\tCtrl+H|ID_EDIT_REPLACE"_s, u"Пере&йти к записи...\tCtrl+G|ID_EDIT_GOTO"_s },
               { u"&Панель инструментов|ID_VIEW_TOOLBAR"_s, u"&Строка состония|ID_VIEW_STATUS_BAR"_s,
                   u"&Элементы|ID_VIEW_ITEMS"_s, u"Про&блемы|ID_VIEW_PROBLEMS"_s, u"-"_s,
                   u"Проверять &орфографию|ID_VIEW_SPELLING"_s,
                   u"Проверять орфографию в &ключах|ID_VIEW_SPELLING_KEYS"_s, u"-"_s,
                   u"С&татистика...|ID_VIEW_STATISTICS"_s },
               { u"&Новое окно|ID_WINDOW_NEW"_s, u"&Каскадом|ID_WINDOW_CASCADE"_s, u"&Рядом|ID_WINDOW_TILE_HORZ"_s,
                   u"-"_s, u"&1 Project1|AFX_IDM_FIRST_MDICHILD+0"_s },
               { u"&О программе...|ID_APP_ABOUT"_s },
           };
}

void TestShell::menuBarFollowsTheActiveProject()
{
    QFETCH(bool, withProject);
    QFETCH(QStringList, titles);
    QFETCH(QList<QStringList>, menus);

    if (withProject)
        newProject();
    QMenuBar* bar = frame().menuBar();
    QCOMPARE(menuBarTitles(bar), titles);
    // The titles have just been compared, so the bar has as many menus as the row expects and the
    // index below stays in range.
    const QList<QAction*> menuActions = bar->actions();
    for (int i = 0; i < menus.size(); ++i) {
        QMenu* menu = menuActions[i]->menu();
        QVERIFY(menu);
        // Opening the menu is what fills the recent files and the window list.
        emit menu->aboutToShow();
        QCOMPARE(visibleItems(menu), menus[i]);
    }
    // init() cleared the stored recent files, so the place holds its own text "Recent File"
    // instead of a path and must be greyed in both menu bars.
    QAction* placeholder = action(u"ID_FILE_MRU_FILE1"_s, menuActions[0]->menu());
    QVERIFY(placeholder);
    QVERIFY2(!placeholder->isEnabled(), "the recent-file place is greyed while the list is empty");
    if (withProject) {
        // The window list marks the active project window, and with one project that is its first
        // line.
        QAction* listed = action(u"AFX_IDM_FIRST_MDICHILD+0"_s, menuTitled(bar, u"&Окно"_s));
        QVERIFY(listed->isChecked());
    }
}

void TestShell::shortcutTextShowsAsTheShortcut()
{
    newProject();
    struct Row {
        const char* name;
        const char* keys;
    };
    const Row rows[] = { { "ID_FILE_NEW", "Ctrl+N" }, { "ID_FILE_OPEN", "Ctrl+O" }, { "ID_FILE_SAVE", "Ctrl+S" },
        { "ID_EDIT_FILTER", "Ctrl+F" }, { "ID_EDIT_REPLACE", "Ctrl+H" }, { "ID_EDIT_GOTO", "Ctrl+G" },
        { "ID_FILE_CLOSE", "Ctrl+W" }, { "ID_APP_EXIT", "Ctrl+Q" } };
    for (const Row& row : rows) {
        QAction* item = action(QString::fromLatin1(row.name));
        QVERIFY2(item, row.name);
        // The part after the tab is what the menu displays: "&Новый\tCtrl+N" gives "Ctrl+N".
        QCOMPARE(item->text().section(u'\t', 1), QString::fromLatin1(row.keys));
        // The displayed key is mere text; this makes sure that the action really has the same key
        // as its shortcut.
        QCOMPARE(item->shortcut(), QKeySequence(QString::fromLatin1(row.keys)));
    }
}

void TestShell::toolBarHasTenPlaces()
{
    auto* toolBar = frame().findChild<QToolBar*>(u"AFX_IDW_TOOLBAR"_s);
    QVERIFY(toolBar);
    QStringList places;
    for (QAction* place : toolBar->actions()) {
        places.append(place->isSeparator() ? u"-"_s : place->objectName());
        if (!place->isSeparator()) {
            QVERIFY2(!place->icon().isNull(), qPrintable(place->objectName()));
            // value(0) yields an invalid size when an icon has none, so such an icon fails the
            // comparison instead of an index going out of range.
            QCOMPARE(place->icon().availableSizes().value(0), QSize(16, 15));
        }
    }
    // Ten places are seven buttons and three separators. The comparison fixes their order as well,
    // so a new button has to be entered here at its exact position.
    QCOMPARE(places,
        QStringList({ u"ID_FILE_NEW"_s, u"ID_FILE_OPEN"_s, u"ID_FILE_SAVE"_s, u"-"_s, u"ID_ENTRY_ADD"_s,
            u"ID_ENTRY_DELETE"_s, u"-"_s, u"IDC_SEARCH"_s, u"-"_s, u"ID_ADD_FROM_FILE"_s }));
    QCOMPARE(toolBar->iconSize(), QSize(16, 15));
    QVERIFY(toolBar->isMovable());

    // The credit bar is a tool bar of its own beside the one with the buttons, which is why
    // barTogglesAndCheckMarks() can expect it to stay when the other hides.
    auto* creditBar = frame().findChild<QToolBar*>(u"AFX_IDW_DIALOGBAR"_s);
    QVERIFY(creditBar);
    QVERIFY(creditBar->isMovable());
    QCOMPARE(frame().toolBarArea(creditBar), Qt::TopToolBarArea);
    QCOMPARE(frame().toolBarArea(toolBar), Qt::TopToolBarArea);
    auto* credit = creditBar->findChild<QLabel*>(u"IDD_CREDIT_BAR"_s);
    QVERIFY(credit);
    QVERIFY(!credit->text().isEmpty());
    QVERIFY2(!credit->text().contains(u'\n'), "the credit is one line");
    QVERIFY(credit->isVisible());
}

void TestShell::toolBarEnabling_data()
{
    // The two lists together name all seven buttons in both rows, so no button's state goes
    // unchecked.
    QTest::addColumn<bool>("withProject");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");

    QTest::newRow("no project: only New and Open")
        << false << QStringList { u"ID_FILE_NEW"_s, u"ID_FILE_OPEN"_s }
        << QStringList { u"ID_FILE_SAVE"_s, u"ID_ENTRY_ADD"_s, u"ID_ENTRY_DELETE"_s, u"IDC_SEARCH"_s,
               u"ID_ADD_FROM_FILE"_s };
    QTest::newRow("a project: every button")
        << true
        << QStringList { u"ID_FILE_NEW"_s, u"ID_FILE_OPEN"_s, u"ID_FILE_SAVE"_s, u"ID_ENTRY_ADD"_s,
               u"ID_ENTRY_DELETE"_s, u"IDC_SEARCH"_s, u"ID_ADD_FROM_FILE"_s }
        << QStringList {};
}

void TestShell::toolBarEnabling()
{
    QFETCH(bool, withProject);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);

    if (withProject)
        newProject();
    for (const QString& name : enabled) {
        QToolButton* place = button(name);
        QVERIFY2(place, qPrintable(name));
        // The enabled state is refreshed when the event loop goes idle, so the check polls for it
        // instead of reading it once.
        QTRY_VERIFY2(place->isEnabled(), qPrintable(name));
    }
    for (const QString& name : disabled) {
        QToolButton* place = button(name);
        QVERIFY2(place, qPrintable(name));
        QTRY_VERIFY2(!place->isEnabled(), qPrintable(name));
    }
}

void TestShell::toolButtonStartsNewProject()
{
    // The button belongs to the tool bar and not to a project window, so the same pointer serves
    // for both clicks.
    QToolButton* newButton = button(u"ID_FILE_NEW"_s);
    QVERIFY(newButton);
    QTest::mouseClick(newButton, Qt::LeftButton);
    QCOMPARE(frame().GetChildFrames().size(), 1);
    // The number in the title counts up within one run of the application. Each test has an
    // application of its own, so the first project here is Project1 whatever ran before.
    QCOMPARE(frame().GetActiveDocument()->GetTitle(), u"Project1"_s);
    QTest::mouseClick(newButton, Qt::LeftButton);
    QCOMPARE(frame().GetActiveDocument()->GetTitle(), u"Project2"_s);

    // The add button reaches the view of the active project.
    auto* view = qobject_cast<COrvelProjectEditorView*>(frame().GetActiveView());
    QVERIFY(view);
    idle();
    QToolButton* addButton = button(u"ID_ENTRY_ADD"_s);
    QTRY_VERIFY(addButton->isEnabled());
    // The count before the click is also the zero-based index that the appended entry will get:
    // with 1 entry before, the count becomes 2 and the current entry 1.
    const int before = view->GetDocument()->GetKnowledgeBase().GetCount();
    QTest::mouseClick(addButton, Qt::LeftButton);
    QCOMPARE(view->GetDocument()->GetKnowledgeBase().GetCount(), before + 1);
    QCOMPARE(view->currentEntry(), before);
}

void TestShell::barTogglesAndCheckMarks_data()
{
    QTest::addColumn<bool>("withProject");
    QTest::newRow("menu 128") << false;
    QTest::newRow("menu 129") << true;
}

void TestShell::barTogglesAndCheckMarks()
{
    QFETCH(bool, withProject);
    if (withProject)
        newProject();
    // Fetched after newProject(), because a project brings in another menu bar with its own View
    // menu; items of the earlier one would not be those that the person sees.
    QMenu* viewMenu = menuTitled(frame().menuBar(), u"&Вид"_s);
    QAction* toolBarItem = action(u"ID_VIEW_TOOLBAR"_s, viewMenu);
    QAction* statusBarItem = action(u"ID_VIEW_STATUS_BAR"_s, viewMenu);
    QVERIFY(toolBarItem && statusBarItem);
    auto* toolBar = frame().findChild<QToolBar*>(u"AFX_IDW_TOOLBAR"_s);
    auto* creditBar = frame().findChild<QToolBar*>(u"AFX_IDW_DIALOGBAR"_s);
    QStatusBar* statusBar = frame().statusBar();
    QLabel* entryPane = frame().GetPane(ID_INDICATOR_ENTRY);

    // The check marks are brought up to date as the menu opens, so the signal is sent before each
    // group of checks on them. Reading a mark straight after trigger() could show the old state.
    emit viewMenu->aboutToShow();
    QVERIFY(toolBarItem->isCheckable() && toolBarItem->isChecked());
    QVERIFY(statusBarItem->isCheckable() && statusBarItem->isChecked());

    toolBarItem->trigger();
    emit viewMenu->aboutToShow();
    QVERIFY(!toolBar->isVisible());
    QVERIFY2(creditBar->isVisible(), "the credit bar stays when the tool bar hides");
    QVERIFY(!toolBarItem->isChecked());
    // Each bar has its own mark; hiding the tool bar must leave that of the status bar alone.
    QVERIFY(statusBarItem->isChecked());

    statusBarItem->trigger();
    emit viewMenu->aboutToShow();
    QVERIFY(!statusBar->isVisible());
    QVERIFY2(!entryPane->isVisible(), "the entry index hides with the status bar");
    QVERIFY(!statusBarItem->isChecked());
    // The view keeps writing its pane while the bar is hidden.
    QVERIFY(frame().SetPaneText(ID_INDICATOR_ENTRY, u"7"_s));
    QCOMPARE(entryPane->text(), u"7"_s);

    // The second trigger of each item has to undo the first, leaving the window as the test found
    // it, with the marks back too.
    toolBarItem->trigger();
    statusBarItem->trigger();
    emit viewMenu->aboutToShow();
    QVERIFY(toolBar->isVisible() && creditBar->isVisible() && statusBar->isVisible() && entryPane->isVisible());
    QVERIFY(toolBarItem->isChecked() && statusBarItem->isChecked());
}

void TestShell::toolTipAndPromptOfButtons_data()
{
    // An empty text in a row means that the button must show no tool tip, or must blank the
    // message area, not that the check is skipped.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("prompt");

    QTest::newRow("New") << u"ID_FILE_NEW"_s << u"New"_s << u"Create a new document"_s;
    QTest::newRow("Open") << u"ID_FILE_OPEN"_s << u"Open"_s << u"Open an existing document"_s;
    QTest::newRow("Save") << u"ID_FILE_SAVE"_s << u"Save"_s << u"Save the active document"_s;
    QTest::newRow("add entry: none") << u"ID_ENTRY_ADD"_s << QString() << QString();
    QTest::newRow("delete entry: none") << u"ID_ENTRY_DELETE"_s << QString() << QString();
    QTest::newRow("search: none") << u"IDC_SEARCH"_s << QString() << QString();
    QTest::newRow("add from file: none, though its menu item has a text")
        << u"ID_ADD_FROM_FILE"_s << QString() << QString();
}

void TestShell::toolTipAndPromptOfButtons()
{
    QFETCH(QString, name);
    QFETCH(QString, toolTip);
    QFETCH(QString, prompt);

    newProject();
    QToolButton* place = button(name);
    QVERIFY(place);
    QTRY_VERIFY(place->isEnabled());
    // The starting point: without it, a prompt left from something earlier could pass for the
    // result of the hover.
    QCOMPARE(frame().GetMessageText(), kIdle);

    // The pointer comes to rest on the button: the prompt at once, then the tool tip.
    QTest::mouseMove(place);
    // For a button without a prompt this waits for the idle text to give way to an empty one: with
    // ID_ENTRY_ADD the message goes from "Готов" to nothing.
    QTRY_COMPARE(frame().GetMessageText(), prompt);
    // Resting the pointer may have brought up a tool tip by itself, so it is hidden first; what
    // shows afterwards comes from the event sent below.
    QToolTip::hideText();
    // Sent directly to the button, so the test need not wait out the tool tip delay. The event
    // wants the same point twice, within the button and on the screen.
    QHelpEvent help(QEvent::ToolTip, place->rect().center(), place->mapToGlobal(place->rect().center()));
    QApplication::sendEvent(place, &help);
    if (toolTip.isEmpty()) {
        QVERIFY2(!QToolTip::isVisible(), qPrintable(QToolTip::text()));
    } else {
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), toolTip);
    }

    // Away from the buttons the idle text comes back.
    auto* credit = frame().findChild<QLabel*>(u"IDD_CREDIT_BAR"_s);
    // The credit label stands on another bar, so moving there leaves the button without reaching
    // another command.
    QTest::mouseMove(credit);
    QTRY_COMPARE(frame().GetMessageText(), kIdle);
}

void TestShell::menuItemPrompts_data()
{
    // An empty prompt means that the item must have none. Every name has to occur in the menu bar
    // shown for a project, as the test fails for one that it does not find.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prompt");

    QTest::newRow("New") << u"ID_FILE_NEW"_s << u"Create a new document"_s;
    QTest::newRow("Close") << u"ID_FILE_CLOSE"_s << u"Close the active document"_s;
    QTest::newRow("Save As") << u"ID_FILE_SAVE_AS"_s << u"Save the active document with a new name"_s;
    QTest::newRow("recent file place") << u"ID_FILE_MRU_FILE1"_s << u"Open this document"_s;
    QTest::newRow("Exit") << u"ID_APP_EXIT"_s << u"Quit the application; prompts to save documents"_s;
    QTest::newRow("About") << u"ID_APP_ABOUT"_s << u"Display program information, version number and copyright"_s;
    QTest::newRow("tool bar toggle") << u"ID_VIEW_TOOLBAR"_s << u"Show or hide the toolbar"_s;
    QTest::newRow("status bar toggle") << u"ID_VIEW_STATUS_BAR"_s << u"Show or hide the status bar"_s;
    QTest::newRow("new window") << u"ID_WINDOW_NEW"_s << u"Open another window for the active document"_s;
    QTest::newRow("cascade") << u"ID_WINDOW_CASCADE"_s << u"Arrange windows so they overlap"_s;
    QTest::newRow("tile") << u"ID_WINDOW_TILE_HORZ"_s << u"Arrange windows as non-overlapping tiles"_s;
    QTest::newRow("properties: no string") << u"ID_PROJECT_PROPERTIES"_s << QString();
    QTest::newRow("undo") << u"ID_EDIT_UNDO"_s << u"Undo the last action"_s;
    QTest::newRow("redo") << u"ID_EDIT_REDO"_s << u"Redo the previously undone action"_s;
    QTest::newRow("add entry in the edit menu: no string") << u"ID_ENTRY_ADD"_s << QString();
    QTest::newRow("search in the edit menu: no string") << u"IDC_SEARCH"_s << QString();
}

void TestShell::menuItemPrompts()
{
    QFETCH(QString, name);
    QFETCH(QString, prompt);

    newProject();
    // Every item of menu 129 that carries this command prompts alike.
    int seen = 0;
    for (QAction* title : frame().menuBar()->actions()) {
        // Looks at the direct items of each menu and does not stop at the first match, so two
        // items of one command could not differ in their prompts unnoticed.
        for (QAction* item : title->menu()->actions()) {
            if (item->objectName() != name)
                continue;
            QCOMPARE(item->statusTip(), prompt);
            ++seen;
        }
    }
    // Without this count a misspelt or removed command would compare nothing and pass.
    QVERIFY2(seen > 0, qPrintable(name));
}

void TestShell::systemMenuPromptsOfProjectWindow()
{
    newProject();
    MdiChildWindow* child = frame().MDIGetActive();
    QVERIFY(child);
    QMenu* menu = child->systemMenu();
    QVERIFY(menu);
    // The keys are Qt's own English item texts in lower case without the '&', so "&Restore" is
    // looked up as "restore". A translated system menu would find no match and fail at the final
    // count.
    const QHash<QString, QString> expected {
        { u"restore"_s, u"Restore the window to normal size"_s },
        { u"move"_s, u"Change the window position"_s },
        { u"size"_s, u"Change the window size"_s },
        { u"minimize"_s, u"Reduce the window to an icon"_s },
        { u"maximize"_s, u"Enlarge the window to full size"_s },
        { u"close"_s, u"Close the active window and prompts to save the documents"_s },
    };
    int seen = 0;
    for (QAction* item : menu->actions()) {
        const QString key = item->text().remove(u'&').toLower();
        // The system menu also holds items without an expected prompt, such as its separators;
        // they are passed over.
        if (!expected.contains(key))
            continue;
        ++seen;
        // hover() emits the same signal as the pointer coming to the item, so the menu need not be
        // opened for it.
        item->hover();
        QCOMPARE(frame().GetMessageText(), expected.value(key));
    }
    // All six commands must have been met; an item missing from the menu would otherwise go
    // unnoticed, since the loop checks what it finds.
    QCOMPARE(seen, static_cast<int>(expected.size()));
}

void TestShell::statusPanes()
{
    QStatusBar* statusBar = frame().statusBar();
    QCOMPARE(statusBar->objectName(), u"AFX_IDW_STATUS_BAR"_s);
    QCOMPARE(frame().GetMessageText(), kIdle);

    QLabel* entryPane = frame().GetPane(ID_INDICATOR_ENTRY);
    QLabel* capsPane = frame().GetPane(ID_INDICATOR_CAPS);
    QVERIFY(entryPane && capsPane);
    // A single space, not an empty text, is what the pane holds before a view has written to it.
    QCOMPARE(entryPane->text(), u" "_s);
    QCOMPARE(entryPane->width(), 28);
    QVERIFY2(capsPane->x() > entryPane->x(), "the Caps Lock pane is the last");
    // The Caps Lock pane keeps room for "CAP" even while it is empty, so its width does not depend
    // on the key.
    QVERIFY(capsPane->width() >= capsPane->fontMetrics().horizontalAdvance(u"CAP"_s));
    // Without an X server there is no indicator state: the pane stays empty.
    QVERIFY(capsPane->text().isEmpty());

    // The view writes the index of its entry; the pane is 28 pixels wide unless the number needs more, and
    // never cuts a digit off.
    newProject();
    // The new project stands at its first entry, and the index is zero-based.
    QCOMPARE(entryPane->text(), u"0"_s);
    struct Row {
        const char* text;
        bool wider;
    };
    // The long numbers come first and the short ones after them, so the rows also show that the
    // pane shrinks back to 28 pixels. The other way round, a pane that just grows would pass.
    const Row rows[] = { { "12345", true }, { "119990", true }, { "12345678", true }, { "", false }, { "3", false },
        { "99", false } };
    for (const Row& row : rows) {
        const QString text = QString::fromLatin1(row.text);
        frame().SetPaneText(ID_INDICATOR_ENTRY, text);
        // The layout is redone when events are processed; the widths and positions read below
        // would be the old ones without it.
        QCoreApplication::processEvents();
        // Measured on the contents rectangle, the area left for the text inside the label's frame,
        // so a pane that is wide enough only with its border counted fails.
        QVERIFY2(entryPane->contentsRect().width() >= entryPane->fontMetrics().horizontalAdvance(text), row.text);
        if (row.wider)
            QVERIFY2(entryPane->width() > 28, row.text);
        else
            QCOMPARE(entryPane->width(), 28);
        // right() is the last column inside the pane, x + width - 1: a pane 28 wide at x = 0 has
        // right() 27, and its neighbour may begin from there on.
        QVERIFY2(capsPane->x() >= entryPane->geometry().right(), "the panes do not overlap");
    }
}

void TestShell::frameTitleAndIcons()
{
    QCOMPARE(MdiChildWindow::ShownCaption(frame()), u"Редактор проектов orvel"_s);
    QVERIFY(frame().isMaximized());
    QVERIFY(!frame().windowIcon().isNull());
    // Both sizes must be in the icon itself; one scaled up or down for the other would not be
    // listed here.
    QVERIFY(frame().windowIcon().availableSizes().contains(QSize(16, 16)));
    QVERIFY(frame().windowIcon().availableSizes().contains(QSize(32, 32)));

    newProject();
    // A maximized project window stands beside the frame title in brackets, a restored one after " - ".
    QTRY_COMPARE(MdiChildWindow::ShownCaption(frame()), u"Редактор проектов orvel - [Project1]"_s);
    MdiChildWindow* child = frame().MDIGetActive();
    child->showNormal();
    // The caption of the frame is put together anew after the state of the window changes, so this
    // waits for it.
    QTRY_COMPARE(MdiChildWindow::ShownCaption(frame()), u"Редактор проектов orvel - Project1"_s);
    QCOMPARE(MdiChildWindow::ShownCaption(*child), u"Project1"_s);
    QVERIFY(!child->windowIcon().isNull());
    // Two icons with different cache keys do not share one image, so this tells the project
    // window's icon from the frame's without comparing pixels.
    QVERIFY2(child->windowIcon().cacheKey() != frame().windowIcon().cacheKey(), "project windows show icon 129");
    const Qt::WindowFlags flags = child->windowFlags();
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
}

void TestShell::projectWindowsComeUpMaximized_data()
{
    // Both ways of arranging the windows have to take them out of the maximized state; the rest of
    // the test is the same for either.
    QTest::addColumn<QString>("arrangement");
    QTest::newRow("cascade") << u"ID_WINDOW_CASCADE"_s;
    QTest::newRow("tile") << u"ID_WINDOW_TILE_HORZ"_s;
}

void TestShell::projectWindowsComeUpMaximized()
{
    QFETCH(QString, arrangement);

    // A saved project, so that it can be opened a second time.
    const QString path = m_dir.filePath(u"first.op"_s);
    newProject();
    QVERIFY(frame().MDIGetActive()->isMaximized());
    // A project that has never been saved asks for a name, so the name is queued before the
    // command is triggered.
    m_prompts->setNextFileName(path);
    action(u"ID_FILE_SAVE"_s)->trigger();
    QVERIFY(QFileInfo::exists(path));
    // Kept to recognize this window later, both in the window list and when its file is opened
    // again.
    MdiChildWindow* first = frame().MDIGetActive();

    newProject();
    MdiChildWindow* second = frame().MDIGetActive();
    QVERIFY(second != first);
    QVERIFY(second->isMaximized());

    QAction* arrange = action(arrangement);
    QVERIFY(arrange);
    // The command depends on there being project windows, and its state follows at idle time, so
    // the trigger waits until it is enabled.
    QTRY_VERIFY(arrange->isEnabled());
    arrange->trigger();
    QVERIFY(!first->isMaximized());
    QVERIFY(!second->isMaximized());

    // Choosing a window from the window list only activates it: the arrangement stays.
    QMenu* windowMenu = menuTitled(frame().menuBar(), u"&Окно"_s);
    // Opening the menu fills the list, so the item has to be looked up after this signal and not
    // before.
    emit windowMenu->aboutToShow();
    QAction* firstListed = action(u"AFX_IDM_FIRST_MDICHILD+0"_s, windowMenu);
    QVERIFY(firstListed);
    firstListed->trigger();
    QCOMPARE(frame().MDIGetActive(), first);
    QVERIFY(!first->isMaximized());

    // A new project comes up maximized even among arranged windows.
    newProject();
    // The other two windows keep their arranged state in the background; the third is the one that
    // matters here.
    MdiChildWindow* third = frame().MDIGetActive();
    QVERIFY(third->isMaximized());

    // Arranging once more takes the third window out of its maximized state, so that the maximized
    // first window below can only be the work of opening its file.
    arrange->trigger();
    QVERIFY(!third->isMaximized());
    // Opening the first project again activates its window and shows it maximized.
    QVERIFY(m_app->OpenDocumentFile(path));
    QCOMPARE(frame().MDIGetActive(), first);
    QVERIFY(first->isMaximized());
    // Three and not four: opening a file that is already open makes no second window for it.
    QCOMPARE(frame().GetChildFrames().size(), 3);
}

void TestShell::captionsShowUnsavedChanges()
{
    newProject();
    MdiChildWindow* child = frame().MDIGetActive();
    QMenu* windows = menuTitled(frame().menuBar(), u"&Окно"_s);
    // Returns the caption of the frame, that of the project window and the first line of the
    // window list, after refreshing the list. A missing line gives an empty text, so the
    // comparison reports all three together.
    const auto shown = [&] {
        emit windows->aboutToShow();
        QAction* listed = action(u"AFX_IDM_FIRST_MDICHILD+0"_s, windows);
        return QStringList { MdiChildWindow::ShownCaption(frame()), MdiChildWindow::ShownCaption(*child),
            listed ? listed->text() : QString() };
    };
    QCOMPARE(shown(), (QStringList { u"Редактор проектов orvel - [Project1]"_s, u"Project1"_s, u"&1 Project1"_s }));

    // Typed into, the project is modified: its captions and its line of the window list say so.
    auto* edit = frame().GetActiveView()->findChild<QLineEdit*>(u"IDC_FIELD_EDIT1"_s);
    QTest::keyClicks(edit, u"x"_s);
    // The mark follows the title directly and stays inside the brackets: "[Project1*]".
    QCOMPARE(shown(), (QStringList { u"Редактор проектов orvel - [Project1*]"_s, u"Project1*"_s, u"&1 Project1*"_s }));
    QVERIFY(frame().isWindowModified());
    // Once restored, the window's title follows " - " instead of standing in brackets, and the
    // mark must survive that change of form.
    child->showNormal();
    QTRY_COMPARE(MdiChildWindow::ShownCaption(frame()), u"Редактор проектов orvel - Project1*"_s);

    // A second window of it says so too; undone to the saved point, nothing says it any more.
    QTest::keyClick(frame().GetActiveView(), Qt::Key_Z, Qt::ControlModifier);
    // Being modified is judged against the saved point of the history, so undoing the one change
    // clears the mark without a save.
    QCOMPARE(shown(), (QStringList { u"Редактор проектов orvel - Project1"_s, u"Project1"_s, u"&1 Project1"_s }));
    QVERIFY(!frame().isWindowModified());
    // Maximized again so that the bracketed form is in use for the captions checked at the end.
    child->showMaximized();
    QTest::keyClicks(edit, u"y"_s);
    action(u"ID_WINDOW_NEW"_s)->trigger();
    QCoreApplication::processEvents();
    // With two windows on one project each gets a number, and the mark belongs to the title before
    // it: "Project1*:2", not "Project1:2*".
    QCOMPARE(MdiChildWindow::ShownCaption(*frame().MDIGetActive()), u"Project1*:2"_s);
    QCOMPARE(MdiChildWindow::ShownCaption(*child), u"Project1*:1"_s);

    // Saved, it is clean again; a title holding "[*]" itself shows it as it is.
    const QString path = m_dir.filePath(u"star[*].op"_s);
    // In a window title Qt takes "[*]" as the place for its modified mark and does not show it as
    // text. This file name holds those very characters, so the captions below come out right only
    // if they are escaped on the way to the window.
    m_prompts->setNextFileName(path);
    QTest::keyClick(frame().GetActiveView(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!frame().GetActiveDocument()->IsModified());
    QCOMPARE(MdiChildWindow::ShownCaption(*child), u"star[*].op:1"_s);
    // The new window is the active one, so the frame shows number 2 while the first window keeps
    // number 1.
    QCOMPARE(MdiChildWindow::ShownCaption(frame()), u"Редактор проектов orvel - [star[*].op:2]"_s);
    QTest::keyClicks(frame().GetActiveView()->findChild<QLineEdit*>(u"IDC_FIELD_EDIT1"_s), u"z"_s);
    // The brackets of the name stay and the real mark comes after the whole title, before the
    // window number.
    QCOMPARE(MdiChildWindow::ShownCaption(frame()), u"Редактор проектов orvel - [star[*].op*:2]"_s);
}

void TestShell::acceleratorsIssueCommands()
{
    QWidget* target = &frame();
    // Without a project Ctrl+S reaches no handler: no dialog, nothing saved.
    QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
    // A save that reached a handler would have asked for a file name, so an empty list of requests
    // shows that none ran.
    QVERIFY(m_prompts->fileRequests().isEmpty());

    QTest::keyClick(target, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(frame().GetChildFrames().size(), 1);

    // Ctrl+S saves the active project: a never-saved one asks for a name.
    const QString path = m_dir.filePath(u"keys.op"_s);
    // Queued before the key is pressed, since the dialog asks while the key is being handled.
    m_prompts->setNextFileName(path);
    QTest::keyClick(frame().GetActiveView(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(!frame().GetActiveDocument()->IsModified());

    // Ctrl+O asks for a file to open; cancelling opens nothing.
    m_prompts->setNextFileName(QString());
    QTest::keyClick(frame().GetActiveView(), Qt::Key_O, Qt::ControlModifier);
    // Two requests so far, one from the save and one from this key; the Ctrl+S without a project
    // made none.
    QCOMPARE(m_prompts->fileRequests().size(), 2);
    QCOMPARE(m_prompts->fileRequests().first().title, u"Save As"_s);
    QCOMPARE(m_prompts->fileRequests().last().title, u"Open"_s);
    QCOMPARE(frame().GetChildFrames().size(), 1);

    // Ctrl+Q asks about the changed project before the program ends; cancelled, everything stays.
    QTest::keyClicks(frame().GetActiveView()->findChild<QLineEdit*>(u"IDC_FIELD_EDIT1"_s), u"x"_s);
    // The project was saved above, so the letter just typed is what makes the program ask before
    // closing.
    QVERIFY(frame().GetActiveDocument()->IsModified());
    m_prompts->setNextAnswer(Prompts::Answer::Cancel);
    QTest::keyClick(frame().GetActiveView(), Qt::Key_Q, Qt::ControlModifier);
    // The one question shows that the program asked before leaving, and the window still standing
    // shows that Cancel stopped it.
    QCOMPARE(m_prompts->questions().size(), 1);
    QCOMPARE(frame().GetChildFrames().size(), 1);
    QVERIFY(frame().isVisible());

    // Ctrl+W closes the project, asking about its changes first.
    m_prompts->setNextAnswer(Prompts::Answer::No);
    QTest::keyClick(frame().GetActiveView(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(m_prompts->questions().size(), 2);
    // The window goes away through the event loop after the key has been handled, so the count is
    // polled.
    QTRY_COMPARE(frame().GetChildFrames().size(), 0);
    // Both queued answers must have been asked for; a command that closed without its question
    // would leave one over.
    QVERIFY(m_prompts->allAnswersUsed());
}

void TestShell::editingKeysReachTheFocusedEdit_data()
{
    // undoFirst and selectAll set the scene before the key: the first takes the typing back so
    // that there is something to redo, the second selects the text for cutting, copying or
    // pasting. The last two texts are what the field and the clipboard must hold afterwards.
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<bool>("undoFirst");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("clipboardBefore");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<QString>("clipboardAfter");

    // The person has replaced the entry's keys by typing "abc"; the clipboard holds clipboardBefore. The history
    // keys work on the project's history, "original" standing for the keys before the typing.
    const QString original = u"original"_s;
    QTest::newRow("Ctrl+Z undoes the typing")
        << QKeyCombination(Qt::ControlModifier, Qt::Key_Z) << false << false << u"xyz"_s << original << u"xyz"_s;
    QTest::newRow("Alt+Backspace undoes the typing")
        << QKeyCombination(Qt::AltModifier, Qt::Key_Backspace) << false << false << u"xyz"_s << original << u"xyz"_s;
    QTest::newRow("Ctrl+Y redoes it") << QKeyCombination(Qt::ControlModifier, Qt::Key_Y) << true << false << u"xyz"_s
                                      << u"abc"_s << u"xyz"_s;
    QTest::newRow("Ctrl+Shift+Z redoes it") << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)
                                            << true << false << u"xyz"_s << u"abc"_s << u"xyz"_s;
    // Here the typing has not been taken back, so there is nothing to redo and the field must keep
    // "abc".
    QTest::newRow("Ctrl+Y with nothing to redo does nothing")
        << QKeyCombination(Qt::ControlModifier, Qt::Key_Y) << false << false << u"xyz"_s << u"abc"_s << u"xyz"_s;
    // The cut takes the selected "abc": the field ends empty and the clipboard changes from "xyz"
    // to "abc".
    QTest::newRow("Ctrl+X cuts") << QKeyCombination(Qt::ControlModifier, Qt::Key_X) << false << true << u"xyz"_s
                                 << u""_s << u"abc"_s;
    QTest::newRow("Shift+Delete cuts") << QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete) << false << true
                                       << u"xyz"_s << u""_s << u"abc"_s;
    QTest::newRow("Ctrl+C copies") << QKeyCombination(Qt::ControlModifier, Qt::Key_C) << false << true << u"xyz"_s
                                   << u"abc"_s << u"abc"_s;
    QTest::newRow("Ctrl+Insert copies") << QKeyCombination(Qt::ControlModifier, Qt::Key_Insert) << false << true
                                        << u"xyz"_s << u"abc"_s << u"abc"_s;
    // The whole text is selected, so the pasted "xyz" replaces "abc" instead of being joined to
    // it.
    QTest::newRow("Ctrl+V pastes") << QKeyCombination(Qt::ControlModifier, Qt::Key_V) << false << true << u"xyz"_s
                                   << u"xyz"_s << u"xyz"_s;
    QTest::newRow("Shift+Insert pastes") << QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert) << false << true
                                         << u"xyz"_s << u"xyz"_s << u"xyz"_s;
    QTest::newRow("F6 does nothing") << QKeyCombination(Qt::NoModifier, Qt::Key_F6) << false << false << u"xyz"_s
                                     << u"abc"_s << u"xyz"_s;
    QTest::newRow("Shift+F6 does nothing")
        << QKeyCombination(Qt::ShiftModifier, Qt::Key_F6) << false << false << u"xyz"_s << u"abc"_s << u"xyz"_s;
}

void TestShell::editingKeysReachTheFocusedEdit()
{
    QFETCH(QKeyCombination, keys);
    QFETCH(bool, undoFirst);
    QFETCH(bool, selectAll);
    QFETCH(QString, clipboardBefore);
    QFETCH(QString, textAfter);
    QFETCH(QString, clipboardAfter);

    newProject();
    auto* view = qobject_cast<COrvelProjectEditorView*>(frame().GetActiveView());
    QVERIFY(view);
    auto* edit = qobject_cast<QLineEdit*>(view->control(IDC_FIELD_EDIT0));
    QVERIFY(edit);
    // Keys and shortcuts go to the active window and its focused widget, so both are settled
    // before the first key, and the next check waits for the focus to arrive.
    frame().activateWindow();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());

    const QString original = edit->text();
    QVERIFY(!original.isEmpty());
    // The data rows are built before there is a project, so they name the old keys by the word
    // "original"; the real text, read before the typing, takes its place here.
    if (textAfter == u"original"_s)
        textAfter = original;
    edit->selectAll();
    QTest::keyClicks(edit, u"abc"_s);
    QCOMPARE(edit->text(), u"abc"_s);
    if (undoFirst) {
        // A single Ctrl+Z takes back all three letters, so the typing must have been recorded as
        // one change.
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->text(), original);
    }
    // Set after the typing and the undo and just before the key. The clipboard outlives each test,
    // so a text left by an earlier row would otherwise blur the result.
    QGuiApplication::clipboard()->setText(clipboardBefore);
    if (selectAll)
        edit->selectAll();

    // Compared at the end, so a key that opened or closed a project window by accident is caught.
    const int projectsBefore = static_cast<int>(frame().GetChildFrames().size());
    QTest::keyClick(edit, keys.key(), keys.keyboardModifiers());

    QCOMPARE(edit->text(), textAfter);
    // The field alone could look right while the project behind it was not updated, so the stored
    // keys are compared too. The project keeps them as encoded bytes, hence the conversion.
    QCOMPARE(TextCodec::toQString(view->GetDocument()->GetKnowledgeBase().GetEntry(0).m_strKeys), textAfter);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
    QVERIFY2(edit->hasFocus(), "no key moves the focus to another pane");
    QCOMPARE(static_cast<int>(frame().GetChildFrames().size()), projectsBefore);
}

void TestShell::editMenuNamesTheChange()
{
    newProject();
    QMenu* editMenu = menuTitled(frame().menuBar(), u"&Правка"_s);
    QVERIFY(editMenu);
    QAction* undo = action(u"ID_EDIT_UNDO"_s, editMenu);
    QAction* redo = action(u"ID_EDIT_REDO"_s, editMenu);
    QVERIFY(undo && redo);
    // The menu shows each item's first key.
    QCOMPARE(undo->shortcuts(), (QList<QKeySequence> { QKeySequence(u"Ctrl+Z"_s), QKeySequence(u"Alt+Backspace"_s) }));
    // Both lists are compared in order, because the first key is the one shown beside the item.
    QCOMPARE(redo->shortcuts(), (QList<QKeySequence> { QKeySequence(u"Ctrl+Y"_s), QKeySequence(u"Ctrl+Shift+Z"_s) }));

    struct Step {
        const char* what;
        const char* undoText;
        const char* redoText;
    };
    // The rows build on one another and on one history. After typing, adding and deleting, the
    // first undo takes back the deletion, so Undo names the addition and Redo the deletion; the
    // second moves both one step further back, and the redo returns to the state before it.
    const Step steps[] = {
        { "nothing done yet", "&Отменить", "&Повторить" },
        { "type", "&Отменить ввод", "&Повторить" },
        { "add", "&Отменить добавление записи", "&Повторить" },
        { "delete", "&Отменить удаление записи", "&Повторить" },
        { "undo", "&Отменить добавление записи", "&Повторить удаление записи" },
        { "undo", "&Отменить ввод", "&Повторить добавление записи" },
        { "redo", "&Отменить добавление записи", "&Повторить удаление записи" },
    };
    auto* view = qobject_cast<COrvelProjectEditorView*>(frame().GetActiveView());
    QVERIFY(view);
    for (const Step& step : steps) {
        const QString what = QString::fromLatin1(step.what);
        if (what == u"type"_s) {
            auto* edit = qobject_cast<QLineEdit*>(view->control(IDC_FIELD_EDIT1));
            edit->setFocus();
            // Two letters make one change, named once as typing; the second undo below could not
            // arrive at "ввод" with the addition next to redo otherwise.
            QTest::keyClicks(edit, u"xy"_s);
        } else if (what != u"nothing done yet"_s) {
            // Each word of the table stands for a command; whatever is not add, delete or undo
            // falls through to redo, so a new kind of step needs a branch of its own.
            const QString name = what == u"add"_s ? u"ID_ENTRY_ADD"_s
                : what == u"delete"_s             ? u"ID_ENTRY_DELETE"_s
                : what == u"undo"_s               ? u"ID_EDIT_UNDO"_s
                                                  : u"ID_EDIT_REDO"_s;
            QAction* item = action(name, editMenu);
            QVERIFY2(item, qPrintable(name));
            // Opening the menu refreshes its items, so their enabled state is read, and the item
            // triggered, after this signal.
            emit editMenu->aboutToShow();
            QVERIFY2(item->isEnabled(), qPrintable(name));
            item->trigger();
        }
        emit editMenu->aboutToShow();
        QCOMPARE(undo->text(), QString::fromUtf8(step.undoText));
        QCOMPARE(redo->text(), QString::fromUtf8(step.redoText));
        // The bare texts "&Отменить" and "&Повторить" hold no space, while a named change adds
        // one, as in "&Отменить ввод". A space thus means that there is something to undo or redo,
        // and the item must be enabled just then.
        QCOMPARE(undo->isEnabled(), undo->text().contains(u' '));
        QCOMPARE(redo->isEnabled(), redo->text().contains(u' '));
    }
    QVERIFY(view->GetDocument()->IsModified());

    // Another project has its own history; the first one's comes back with its window.
    MdiChildWindow* first = frame().MDIGetActive();
    newProject();
    // The items are the same objects for both projects; their texts and states are rewritten for
    // the active one, here without a refresh by aboutToShow.
    QCOMPARE(undo->text(), u"&Отменить"_s);
    QVERIFY(!undo->isEnabled());
    frame().GetMdiArea()->setActiveSubWindow(first);
    // The table ended with the addition as the last change of this project, and that is what its
    // history must name again.
    QCOMPARE(undo->text(), u"&Отменить добавление записи"_s);
    QVERIFY(undo->isEnabled());

    // No project, no history.
    QVERIFY(action(u"ID_FILE_CLOSE"_s)->isEnabled());
    m_prompts->setNextAnswer(Prompts::Answer::No);
    action(u"ID_FILE_CLOSE"_s)->trigger();
    m_prompts->setNextAnswer(Prompts::Answer::No);
    // Lets the first closed window go and the commands follow the remaining project before the
    // close command is used again.
    idle();
    action(u"ID_FILE_CLOSE"_s)->trigger();
    idle();
    QVERIFY(frame().GetChildFrames().isEmpty());
    // The items outlive the project windows, so they have to be disabled rather than keep the
    // state of the last project.
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
}

void TestShell::everyDeclaredCommandIsOffered()
{
    // Each command of the table is on a menu or the tool bar, under its name, with its string's prompt.
    newProject();
    for (const CommandResource& command : kCommands) {
        const QString name = QString::fromLatin1(command.name);
        // A command's text may hold more than the prompt; the part before the first line break is
        // the prompt. A command without a text must have an empty status tip.
        const QString prompt = command.prompt ? QString::fromUtf8(command.prompt).section(u'\n', 0, 0) : QString();
        int offered = 0;
        for (QAction* candidate : frame().findChildren<QAction*>(name)) {
            QCOMPARE(candidate->statusTip(), prompt);
            // Counts the places an action has been put, such as a menu or a tool bar. An action
            // that exists but was added to nothing contributes 0, so finding it by name is not
            // enough to pass.
            offered += static_cast<int>(candidate->associatedObjects().size());
        }
        QVERIFY2(offered > 0, command.name);
    }
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
