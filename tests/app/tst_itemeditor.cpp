// The item editor panel on real widgets: what it shows, typing in it and in the form, undo, following the active
// window; and the names of the form's rows.
#include "ChildFrame.h"
#include "EntryBlockMove.h"
#include "KbEntry.h"
#include "ItemEditorPanel.h"
#include "MainFrame.h"
#include "OrvelProjectEditorApp.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "Resource.h"
#include "ScriptedPrompts.h"
#include "TextCodec.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QListView>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Unwraps the codec's result without a check, so the text passed in must fit the code page; the
// expected strings of the tests below do.
std::string cp1251(const QString& text)
{
    return TextCodec::fromQString(text).value();
}

// Types text key by key, one key event per character (QTest::keyClicks knows Latin-1 only).
void typeText(QWidget* widget, const QString& text)
{
    // Going through UCS-4 makes a character beyond the basic plane one key event; walking the
    // QString would send its two surrogates separately.
    for (const char32_t c : text.toUcs4()) {
        // Qt's key codes for ASCII are those of the upper-case characters, so "y" (0x79) is sent
        // as Key_Y (0x59). Other characters have no such code here and reach the widget through
        // the event's text alone.
        const auto key = c < 0x80 ? static_cast<Qt::Key>(QChar::toUpper(c)) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, key, QString::fromUcs4(&c, 1), Qt::NoModifier);
    }
}

// Reads the rows from the model and not from the editor widget, whose document holds just the
// cursor's row.
QStringList panelLines(ItemEditorPanel& panel)
{
    QStringList lines;
    const ItemListModel& items = panel.items();
    for (int row = 0; row < items.rowCount(); ++row)
        lines.append(items.data(items.index(row), Qt::DisplayRole).toString());
    return lines;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so every
// case starts with a new application and empty settings. Tests share nothing but the helpers,
// which drive the real menu actions and controls.
class TestItemEditor : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuItemShowsThePanelAndIsRemembered();
    void panelShowsTheItems_data();
    void panelShowsTheItems();
    void typingInThePanelWritesTheField();
    void enterStartsAnItemAndABarSplitsOne();
    void pastedBarsAndLinesSplitItems_data();
    void pastedBarsAndLinesSplitItems();
    void typingInTheEditShowsInThePanel();
    void panelChangeIsOneUndo();
    void panelFollowsSelectionFieldAndWindows();
    void panelFollowsOutsideChanges_data();
    void panelFollowsOutsideChanges();
    void rowsAreNamed_data();
    void rowsAreNamed();

private:
    // These three look the object up on every call, because start() replaces the whole application
    // and the active window can change in the middle of a test. A reference kept across start()
    // would dangle.
    CMainFrame& frame() const { return *m_app->mainFrame(); }
    ItemEditorPanel& panel() const { return *frame().findChild<ItemEditorPanel*>(); }
    // Needs an active project window, so newProject() has to come first. After a switch of windows
    // it yields the other view, which is why tests that compare windows keep their own reference.
    COrvelProjectEditorView& view() const { return *qobject_cast<COrvelProjectEditorView*>(frame().GetActiveView()); }
    QAction* action(const QString& name) const;
    void start();
    void newProject();
    void showPanel();
    void showField(int k);

    // Declared before the application so that it is destroyed after it, the same order cleanup()
    // follows.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<COrvelProjectEditorApp> m_app;
};

// The settings are cleared here and not in start(), so a test can call start() again and find what
// the previous run stored.
void TestItemEditor::init()
{
    QSettings().clear();
    start();
}

void TestItemEditor::start()
{
    // The old application must be gone before the prompts are replaced. Assigning to m_app below
    // would not be enough, as the new object is built before the old one is released.
    m_app.reset();
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_app = std::make_unique<COrvelProjectEditorApp>(
        QStringList { u"-dde"_s }, u"tst_itemeditor_%1"_s.arg(QCoreApplication::applicationPid()));
    // QVERIFY returns from this helper only. A caller that runs start() in mid-test goes on after
    // a failure here, although the test is already marked as failed.
    QVERIFY(m_app->InitInstance());
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
}

// The application goes first, so the prompts outlive it.
void TestItemEditor::cleanup()
{
    m_app.reset();
    m_prompts.reset();
}

// Gives the first action with that object name, or null if there is none. Several callers trigger
// the result directly, so the id must exist.
QAction* TestItemEditor::action(const QString& name) const
{
    for (QAction* candidate : frame().findChildren<QAction*>(name)) {
        if (candidate->objectName() == name)
            return candidate;
    }
    return nullptr;
}

// Events are processed so that work queued by the new window is done before the caller asks for
// view().
void TestItemEditor::newProject()
{
    action(u"ID_FILE_NEW"_s)->trigger();
    QCoreApplication::processEvents();
}

// The command state is refreshed first, because triggering a disabled action does nothing. The
// action is a toggle: triggering it while checked would hide the panel, hence the test on
// isChecked(). A project window must be open, as the panel stays hidden without one.
void TestItemEditor::showPanel()
{
    QAction* toggle = action(u"ID_VIEW_ITEMS"_s);
    QVERIFY(toggle);
    frame().UpdateCommandUI();
    QVERIFY(toggle->isEnabled());
    if (!toggle->isChecked())
        toggle->trigger();
    QTRY_VERIFY(panel().isVisible());
}

// The radio buttons have consecutive ids, so k runs from 0 to 4. Field 0 is m_strKeys, 1 is
// m_strList2, 3 is m_strAuthor and 4 is m_strReplies. Changing the field also takes the window
// back to entry 0, so a test that needs another entry must select it afterwards.
void TestItemEditor::showField(int k)
{
    QTest::mouseClick(view().control(IDC_FIELD_RADIO0 + k), Qt::LeftButton);
    QCOMPARE(view().shownField(), k);
}

void TestItemEditor::menuItemShowsThePanelAndIsRemembered()
{
    QVERIFY2(!panel().isVisible(), "off at the first start");
    newProject();
    QAction* toggle = action(u"ID_VIEW_ITEMS"_s);
    QVERIFY(toggle && toggle->isCheckable());
    QVERIFY(!toggle->isChecked());
    QMenu* viewMenu = nullptr;
    // The menu is found by its caption, where the ampersand marks the mnemonic and is part of the
    // text.
    for (QAction* title : frame().menuBar()->actions()) {
        if (title->text() == u"&Вид"_s)
            viewMenu = title->menu();
    }
    QVERIFY(viewMenu && viewMenu->actions().contains(toggle));

    showPanel();
    QVERIFY(toggle->isChecked());
    // Entry 0 of a new project has 11 items in its first field, the one shown at the start.
    QCOMPARE(panel().windowTitle(), u"Элементы: 11"_s);

    // The next start shows it again with the first project window.
    start();
    QVERIFY2(!panel().isVisible(), "nothing to show without a project window");
    newProject();
    QTRY_VERIFY(panel().isVisible());
    QVERIFY(action(u"ID_VIEW_ITEMS"_s)->isChecked());
    action(u"ID_VIEW_ITEMS"_s)->trigger();
    QVERIFY(!panel().isVisible());
    // Third start: hiding the panel has to be remembered just as showing it was.
    start();
    newProject();
    QVERIFY(!panel().isVisible());
}

void TestItemEditor::panelShowsTheItems_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    // The rows and the count are separate columns because they can differ: a panel without items
    // still has one blank row to type in.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("marked");

    // An empty field and a lone bar both show one blank row. Only the count in the title, 0
    // against 1, tells them apart.
    QTest::newRow("empty list") << 4 << u""_s << QStringList { u""_s } << 0 << false;
    QTest::newRow("one empty item") << 4 << u"|"_s << QStringList { u""_s } << 1 << false;
    QTest::newRow("one item") << 0 << u"|привет"_s << QStringList { u"привет"_s } << 1 << false;
    QTest::newRow("two items") << 1 << u"|a|b"_s << QStringList { u"a"_s, u"b"_s } << 2 << false;
    // Text before the first bar is shown as a row like the others, but it is marked, since a
    // regular item has a bar in front of it.
    QTest::newRow("leading part is marked") << 2 << u"a|b"_s << QStringList { u"a"_s, u"b"_s } << 2 << true;
    // In the author field a bar is plain text and separates nothing.
    QTest::newRow("author is one line") << 3 << u"Иван|Петров"_s << QStringList { u"Иван|Петров"_s } << 1 << false;
}

void TestItemEditor::panelShowsTheItems()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(int, count);
    QFETCH(bool, marked);

    newProject();
    showPanel();
    view().GetDocument()->SetEntryField(0, field, cp1251(text));
    showField(field);
    QCOMPARE(panelLines(panel()), lines);
    QCOMPARE(panel().windowTitle(), u"Элементы: %1"_s.arg(count));
    // The mark exists twice, as a highlight in the editor and as an accessible description, and
    // the two must come and go together.
    QCOMPARE(!panel().editor().extraSelections().isEmpty(), marked);
    QCOMPARE(!panel().editor().accessibleDescription().isEmpty(), marked);
    QVERIFY2(view().GetDocument()->GetKnowledgeBase().GetEntry(0).GetField(field) == cp1251(text),
        "showing changes nothing");
}

void TestItemEditor::typingInThePanelWritesTheField()
{
    newProject();
    showPanel();
    showField(1);
    COrvelProjectEditorDoc& doc = *view().GetDocument();
    doc.SetEntryField(0, 1, cp1251(u"|я|сказал"_s));
    ItemTextEdit& editor = panel().editor();
    editor.setFocus();
    // The cursor is placed at the end of the last item, so the letter typed next completes
    // "сказал" to "сказало".
    panel().moveCursorToEnd();
    typeText(&editor, u"о"_s);
    QCOMPARE(doc.GetKnowledgeBase().GetEntry(0).m_strList2, cp1251(u"|я|сказало"_s));
    auto* edit = qobject_cast<QLineEdit*>(view().control(IDC_FIELD_EDIT1));
    QCOMPARE(edit->text(), u"|я|сказало"_s);
    QVERIFY(doc.IsModified());

    // A leading part keeps its place until the author types: then it becomes the first item.
    doc.SetEntryField(0, 1, cp1251(u"голый|x"_s));
    QCOMPARE(panelLines(panel()), (QStringList { u"голый"_s, u"x"_s }));
    panel().moveCursorToEnd();
    typeText(&editor, u"y"_s);
    // One typed letter rewrites the whole field in its regular form: "голый|x" becomes
    // "|голый|xy", so the mark disappears too.
    QCOMPARE(doc.GetKnowledgeBase().GetEntry(0).m_strList2, cp1251(u"|голый|xy"_s));
    QVERIFY(editor.extraSelections().isEmpty());

    // Emptying the panel empties the field; a character outside the code page is refused.
    panel().selectAllItems();
    QTest::keyClick(&editor, Qt::Key_Delete);
    // The emptied field is an empty string and not a lone bar, which would mean one empty item.
    QCOMPARE(doc.GetKnowledgeBase().GetEntry(0).m_strList2, std::string());
    typeText(&editor, u"€✓"_s);
    // The euro sign exists in the code page and the tick does not, so one of the two characters
    // arrives. The first character typed into the empty panel also brings back the leading bar.
    QCOMPARE(doc.GetKnowledgeBase().GetEntry(0).m_strList2, cp1251(u"|€"_s));

    // The author: no line breaks.
    showField(3);
    panel().moveCursorToEnd();
    // Enter must have no effect in the author field; the exclamation mark typed next proves it by
    // landing on the same line, right after the name.
    QTest::keyClick(&editor, Qt::Key_Return);
    typeText(&editor, u"!"_s);
    QCOMPARE(panelLines(panel()).size(), 1);
    QCOMPARE(doc.GetKnowledgeBase().GetEntry(0).m_strAuthor, cp1251(u"Тормил Фаско!"_s));
}

void TestItemEditor::enterStartsAnItemAndABarSplitsOne()
{
    newProject();
    showPanel();
    showField(4);
    COrvelProjectEditorDoc& doc = *view().GetDocument();
    doc.SetEntryField(0, 4, cp1251(u"|Привет!"_s));
    ItemTextEdit& editor = panel().editor();
    editor.setFocus();
    panel().moveCursorToEnd();
    // Enter at the end of the last item opens an empty one below, and the text typed next fills
    // it. In the field the two are joined by a bar.
    QTest::keyClick(&editor, Qt::Key_Return);
    typeText(&editor, u"Здравствуй!"_s);
    QCOMPARE(doc.GetKnowledgeBase().GetEntry(0).m_strReplies, cp1251(u"|Привет!|Здравствуй!"_s));
    QCOMPARE(panel().windowTitle(), u"Элементы: 2"_s);

    panel().moveCursorToEnd();
    // One step left puts the cursor before the exclamation mark, so the bar cuts "Здравствуй!"
    // into "Здравствуй" and "!". The cursor must then stand at the start of the new third row, row
    // 2 counted from zero.
    editor.moveCursor(QTextCursor::Left);
    typeText(&editor, u"|"_s);
    QCOMPARE(doc.GetKnowledgeBase().GetEntry(0).m_strReplies, cp1251(u"|Привет!|Здравствуй|!"_s));
    QCOMPARE(panelLines(panel()), (QStringList { u"Привет!"_s, u"Здравствуй"_s, u"!"_s }));
    QCOMPARE(panel().cursorRow(), 2);
    QCOMPARE(editor.textCursor().positionInBlock(), 0);
}

void TestItemEditor::pastedBarsAndLinesSplitItems_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("a bar") << u"а|б"_s << QStringList { u"Привет!а"_s, u"б"_s };
    // A bar at the end of the paste leaves an empty last item, and the cursor ends up in it.
    QTest::newRow("two bars") << u"а|б|"_s << QStringList { u"Привет!а"_s, u"б"_s, u""_s };
    QTest::newRow("a line break") << u"а\nб"_s << QStringList { u"Привет!а"_s, u"б"_s };
    QTest::newRow("a bar and a line break") << u"а|б\nв"_s << QStringList { u"Привет!а"_s, u"б"_s, u"в"_s };
}

void TestItemEditor::pastedBarsAndLinesSplitItems()
{
    QFETCH(QString, pasted);
    QFETCH(QStringList, lines);
    newProject();
    showPanel();
    showField(4);
    COrvelProjectEditorDoc& doc = *view().GetDocument();
    doc.SetEntryField(0, 4, cp1251(u"|Привет!"_s));
    ItemTextEdit& editor = panel().editor();
    editor.setFocus();
    panel().moveCursorToEnd();
    // The text goes through the real clipboard and the platform's paste shortcut, so the editor's
    // own paste handling is what runs.
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keySequence(&editor, QKeySequence::Paste);

    // Bars and line breaks end up alike in the field: "а|б\nв" pasted after "Привет!" gives
    // "|Привет!а|б|в", with the cursor on row 2, column 1.
    QCOMPARE(doc.GetKnowledgeBase().GetEntry(0).m_strReplies, cp1251(u"|"_s + lines.join(u'|')));
    QCOMPARE(panelLines(panel()), lines);
    QCOMPARE(panel().windowTitle(), u"Элементы: %1"_s.arg(lines.size()));
    // The cursor stays after the pasted text, at the end of the last line.
    QCOMPARE(panel().cursorRow(), lines.size() - 1);
    QCOMPARE(editor.textCursor().positionInBlock(), lines.last().size());
}

void TestItemEditor::typingInTheEditShowsInThePanel()
{
    newProject();
    showPanel();
    showField(4);
    ItemTextEdit& editor = panel().editor();
    // The cursor on the second line, third column.
    panel().setCursorPosition(1, 2);

    auto* edit = qobject_cast<QLineEdit*>(view().control(IDC_FIELD_EDIT4));
    edit->setFocus();
    // Without selecting, so that the typed text is appended and replaces nothing.
    edit->end(false);
    typeText(edit, u"|Ещё"_s);
    QCOMPARE(panelLines(panel()).last(), u"Ещё"_s);
    // A new project's entry has seven replies, and the typed bar starts the eighth. The panel's
    // cursor must not be dragged along by an edit made in the line edit.
    QCOMPARE(panel().windowTitle(), u"Элементы: 8"_s);
    QCOMPARE(panel().cursorRow(), 1);
    QCOMPARE(editor.textCursor().positionInBlock(), 2);
}

void TestItemEditor::panelChangeIsOneUndo()
{
    newProject();
    showPanel();
    showField(0);
    COrvelProjectEditorDoc& doc = *view().GetDocument();
    // A copy, since the field changes under the test and is later compared with this text.
    const std::string before = doc.GetKnowledgeBase().GetEntry(0).m_strKeys;
    ItemTextEdit& editor = panel().editor();
    editor.setFocus();
    panel().moveCursorToEnd();
    QTest::keyClick(&editor, Qt::Key_Return);
    typeText(&editor, u"хай"_s);
    QCOMPARE(doc.GetKnowledgeBase().GetEntry(0).m_strKeys, before + cp1251(u"|хай"_s));
    // Enter and the three letters were four key events, yet a single undo has to take back all of
    // them.
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(doc.GetKnowledgeBase().GetEntry(0).m_strKeys, before);
    QCOMPARE(panelLines(panel()).last(), u"приветы"_s);
    // Undoing the only change brings the document back to its unmodified state, not merely to the
    // same text.
    QVERIFY(!doc.IsModified());
    QTest::keyClick(&editor, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(doc.GetKnowledgeBase().GetEntry(0).m_strKeys, before + cp1251(u"|хай"_s));
    QCOMPARE(panelLines(panel()).last(), u"хай"_s);
}

void TestItemEditor::panelFollowsSelectionFieldAndWindows()
{
    newProject();
    showPanel();
    COrvelProjectEditorDoc& doc = *view().GetDocument();
    action(u"ID_ENTRY_ADD"_s)->trigger();
    // The added entry becomes the current one, and the panel must have moved to it already,
    // without events being processed.
    QCOMPARE(view().currentEntry(), 1);
    QCOMPARE(panel().shownEntry(), 1);
    doc.SetEntryField(1, 0, cp1251(u"|второй"_s));
    QCOMPARE(panelLines(panel()), QStringList { u"второй"_s });

    // Another field shows from the first line, as the list does.
    showField(4);
    QCOMPARE(panel().shownField(), 4);
    QCOMPARE(panel().shownEntry(), 0);
    QCOMPARE(panelLines(panel()).size(), 7);

    // A second window on the project shows its own entry and field; the panel follows the active one.
    COrvelProjectEditorView& first = view();
    // The new window starts at entry 0 and field 0, whose 11 items are checked below, while the
    // first window remains on field 4.
    action(u"ID_WINDOW_NEW"_s)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(&view() != &first);
    QCOMPARE(panel().shownEntry(), view().currentEntry());
    QCOMPARE(panel().shownField(), view().shownField());
    QCOMPARE(panelLines(panel()).size(), 11);
    QCOMPARE(panel().shownField(), 0);
    frame().GetMdiArea()->activatePreviousSubWindow();
    QCoreApplication::processEvents();
    QCOMPARE(&view(), &first);
    QCOMPARE(panel().shownField(), 4);

    // Deleting the shown entry moves the panel to the entry that took its place.
    action(u"ID_ENTRY_DELETE"_s)->trigger();
    QCOMPARE(panel().shownEntry(), view().currentEntry());
    // Of the two entries one is left, the former entry 1, which now stands at index 0.
    QCOMPARE(doc.GetKnowledgeBase().GetCount(), 1);
}

// Changes made elsewhere that change which entry stands where. Where the shown entry stays (at another index)
// its rows, cursor and model stay as they were; where it goes, the panel shows the entry the window shows.
enum class Outside {
    MoveDown,
    MoveUp,
    MoveOtherAcross,
    MoveInOtherWindow,
    UndoMove,
    InsertBefore,
    InsertAfter,
    RemoveBefore,
    RemoveShown,
    UndoRemoveShown,
    UndoInsertBefore,
    ReplaceField,
};
// Lets the enum be stored in a QVariant, which the data table and QFETCH need. It has to stand at
// global scope, after the enum.
Q_DECLARE_METATYPE(Outside)

void TestItemEditor::panelFollowsOutsideChanges_data()
{
    QTest::addColumn<Outside>("change");
    // True where the shown entry survives, even at another index: then its text, the cursor and
    // the model must be untouched. False where the panel has to load different content.
    QTest::addColumn<bool>("keeps");
    QTest::newRow("shown entry one place down") << Outside::MoveDown << true;
    QTest::newRow("shown entry one place up") << Outside::MoveUp << true;
    QTest::newRow("another entry moved across it") << Outside::MoveOtherAcross << true;
    QTest::newRow("shown entry moved by another window") << Outside::MoveInOtherWindow << true;
    QTest::newRow("move undone") << Outside::UndoMove << true;
    QTest::newRow("entry inserted before") << Outside::InsertBefore << true;
    QTest::newRow("entry inserted after") << Outside::InsertAfter << true;
    QTest::newRow("entry removed before") << Outside::RemoveBefore << true;
    QTest::newRow("shown entry removed") << Outside::RemoveShown << false;
    QTest::newRow("removal of the shown entry undone") << Outside::UndoRemoveShown << false;
    // The window that undoes an insert shows the entry at the place of the one that went.
    QTest::newRow("insert before undone") << Outside::UndoInsertBefore << false;
    QTest::newRow("shown field rewritten") << Outside::ReplaceField << false;
}

void TestItemEditor::panelFollowsOutsideChanges()
{
    QFETCH(Outside, change);
    QFETCH(bool, keeps);
    newProject();
    showPanel();
    COrvelProjectEditorDoc& doc = *view().GetDocument();
    // The new project already has one entry, so four more make five, with two on either side of
    // the shown entry 2.
    for (int i = 1; i < 5; ++i)
        action(u"ID_ENTRY_ADD"_s)->trigger();
    // Entries that differ in every item, so that a panel showing the wrong one shows other rows.
    for (int i = 0; i < 5; ++i)
        doc.SetEntryField(i, 4, cp1251(u"|е%1 один|е%1 два|е%1 три"_s.arg(i)));
    doc.EndTyping();
    // The field is chosen before the entry is clicked, because a change of field goes back to
    // entry 0.
    showField(4);
    auto* list = qobject_cast<QListView*>(view().control(IDC_ENTRY_LIST));
    // Item views take mouse events on their viewport, and visualRect() is in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
    QCOMPARE(view().currentEntry(), 2);
    QCOMPARE(panel().shownEntry(), 2);
    // In "е2 один|е2 два|е2 три" this is the second item, right after "е2". A panel that was
    // rebuilt would be unlikely to come back to such a place by chance.
    panel().setCursorPosition(1, 2);
    const std::string shown = doc.GetKnowledgeBase().GetEntry(2).m_strReplies;
    auto entryWith = [](const QString& replies) {
        KbEntry entry;
        entry.m_strKeys = cp1251(u"|новый"_s);
        entry.m_strReplies = cp1251(replies);
        return entry;
    };
    // The changes under test call the document directly, so the undo action's enabled state is
    // refreshed before it is triggered.
    auto undo = [this] {
        frame().UpdateCommandUI();
        action(u"ID_EDIT_UNDO"_s)->trigger();
        QCoreApplication::processEvents();
    };
    // Created after the setup, so that it counts only the resets caused by the change under test.
    QSignalSpy resets(&panel().items(), &QAbstractItemModel::modelReset);

    switch (change) {
    case Outside::MoveDown:
        // A block is given as first entry and length, and the target is the index at which it ends
        // up: entry 2 goes to index 3.
        doc.MoveEntries(EntryBlockMove({ { 2, 1 } }, 3));
        break;
    case Outside::MoveUp:
        doc.MoveEntries(EntryBlockMove({ { 2, 1 } }, 1));
        break;
    case Outside::MoveOtherAcross:
        // Entry 0 goes to the end of the five, so the shown entry slides from index 2 to 1 without
        // being moved itself.
        doc.MoveEntries(EntryBlockMove({ { 0, 1 } }, 4));
        break;
    case Outside::MoveInOtherWindow: {
        // A second window on the project moves the entry (Alt+Down) while the first one stays active.
        COrvelProjectEditorView& first = view();
        action(u"ID_WINDOW_NEW"_s)->trigger();
        QCoreApplication::processEvents();
        COrvelProjectEditorView& second = view();
        QVERIFY(&second != &first);
        auto* secondList = qobject_cast<QListView*>(second.control(IDC_ENTRY_LIST));
        secondList->selectionModel()->setCurrentIndex(
            secondList->model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
        frame().GetMdiArea()->activatePreviousSubWindow();
        QCoreApplication::processEvents();
        QCOMPARE(&view(), &first);
        QCOMPARE(panel().shownEntry(), 2);
        // Opening the second window and returning made the panel show other content, so the cursor
        // is set again and the resets counted so far are dropped before the move.
        panel().setCursorPosition(1, 2);
        resets.clear();
        second.OnEntryMove(COrvelProjectEditorView::MoveKind::Down);
        break;
    }
    case Outside::UndoMove:
        // Two changes in a row, from index 2 to 0 and back; the cursor has to survive both.
        doc.MoveEntries(EntryBlockMove({ { 2, 1 } }, 0));
        QCOMPARE(panel().shownEntry(), 0);
        undo();
        break;
    case Outside::InsertBefore:
        doc.InsertEntries(0, { entryWith(u"|вставлен"_s) }, "вставку");
        break;
    case Outside::InsertAfter:
        // Both entries land behind the shown one, so its index stays 2.
        doc.InsertEntries(3, { entryWith(u"|вставлен"_s), entryWith(u"|ещё"_s) }, "вставку");
        break;
    case Outside::RemoveBefore:
        // With the two entries before it gone, the shown entry is at index 0.
        doc.RemoveEntries({ 0, 1 });
        break;
    case Outside::RemoveShown:
        doc.RemoveEntry(2);
        break;
    case Outside::UndoRemoveShown:
        doc.RemoveEntry(2);
        undo();
        break;
    case Outside::UndoInsertBefore:
        doc.InsertEntries(1, { entryWith(u"|вставлен"_s) }, "вставку");
        undo();
        break;
    case Outside::ReplaceField:
        doc.SetEntryField(2, 4, cp1251(u"|другой|текст|здесь"_s));
        break;
    }
    QCoreApplication::processEvents();

    // The panel shows what the window shows, as the document has it now.
    QCOMPARE(panel().shownEntry(), view().currentEntry());
    QCOMPARE(panel().shownField(), 4);
    const std::string now = doc.GetKnowledgeBase().GetEntry(panel().shownEntry()).m_strReplies;
    // The field starts with a bar, which the joined rows lack, so the first character is dropped
    // before comparing.
    QCOMPARE(panelLines(panel()).join(u'|'), TextCodec::toQString(now).mid(1));
    QCOMPARE(panel().editor().toPlainText(), panelLines(panel()).value(panel().cursorRow()));
    if (keeps) {
        QCOMPARE(now, shown);
        QCOMPARE(panel().cursorRow(), 1);
        // The editor's document is the single row, so a position in it is the column in that row.
        QCOMPARE(panel().editor().textCursor().position(), 2);
        // Equal rows are not enough: the model must not have been reset even once on the way.
        QCOMPARE(resets.count(), 0);
    }
}

void TestItemEditor::rowsAreNamed_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<QString>("name");
    // In the order of the field numbers, so that k picks both the control ids and the name.
    const char* const names[5] = { "Ключевые слова", "Второй список", "Третий список", "Автор", "Ответы" };
    for (int k = 0; k < 5; ++k) {
        QTest::addRow("radio %d", k) << IDC_FIELD_RADIO0 + k << QString::fromUtf8(names[k]);
        QTest::addRow("edit %d", k) << IDC_FIELD_EDIT0 + k << QString::fromUtf8(names[k]);
    }
    // A value must have exactly the type of its column, hence the cast; the sums in the loop above
    // are already int.
    QTest::newRow("search edit") << int(IDC_SEARCH_TEXT) << u"Поиск"_s;
}

void TestItemEditor::rowsAreNamed()
{
    QFETCH(int, control);
    QFETCH(QString, name);
    newProject();
    QWidget* widget = view().control(control);
    QVERIFY(widget);
    QCOMPARE(widget->toolTip(), name);
    QCOMPARE(widget->accessibleName(), name);
    QCOMPARE(widget->statusTip(), name);
    // The prompt reaches the status bar as the pointer comes over the row.
    QStatusTipEvent tip(widget->statusTip());
    // The event climbs from the widget to the main window, which puts the text in its status bar.
    // Sending it directly avoids depending on the real pointer.
    QCoreApplication::sendEvent(widget, &tip);
    QCOMPARE(frame().statusBar()->currentMessage(), name);
}

// Defines main() with the QApplication that the widgets need. The moc output is included below it
// because the class is declared in a source file.
QTEST_MAIN(TestItemEditor)
#include "tst_itemeditor.moc"
