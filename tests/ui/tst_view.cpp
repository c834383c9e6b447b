// The entry editor view on real widgets in a real main frame: the list and its selection, the write-through of
// the edits, adding and deleting, the radio buttons, what marks the project modified, the layout, Enter, the
// edits' text rules, and several windows on one project.
#include "EntryListModel.h"
#include "FourEntriesFixture.h"
#include "ProjectPropertiesDlg.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>

using namespace fixture;

// The tests act as a user would, by clicks, keys and menu commands, and then compare four things
// that must agree: the list's lines, the edits, the status pane and the knowledge base behind the
// view. Tables run a test once per row, and init and cleanup give each row its own folder and
// editor. In the tests with two windows, a is the one opened first and b the second view of the
// same document.
class TestView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newProjectShowsTheDefaultEntry();
    void deleteIsRefusedWithOneEntry();
    void deleteSelectsTheLineThatTookItsPlace_data();
    void deleteSelectsTheLineThatTookItsPlace();
    void clickedLineBecomesCurrent();
    void longListScrollsByLines_data();
    void longListScrollsByLines();
    void typingChangesOnlyTheShownFieldsLine_data();
    void typingChangesOnlyTheShownFieldsLine();
    void everyKindOfEditIsWrittenBack_data();
    void everyKindOfEditIsWrittenBack();
    void addedEntryAndItsLine_data();
    void addedEntryAndItsLine();
    void radioAlreadyOnRefillsAndSelectsTheFirstLine();
    void radiosFormOneGroup();
    void everyWayOfChoosingAFieldShowsIt_data();
    void everyWayOfChoosingAFieldShowsIt();
    void emptyLinesShowAPlaceholderThatIsNoText();
    void whatMarksTheProjectModified_data();
    void whatMarksTheProjectModified();
    void layout_data();
    void layout();
    void layoutFollowsTheWindow();
    void enterIssuesTheSearch_data();
    void enterIssuesTheSearch();
    void accessibleNames();
    void megabyteReplyListSurvivesEditing();
    void characterOutsideTheCodePageIsRefused();
    void commandsFollowTheActiveWindow();
    void propertiesEditTheHeader_data();
    void propertiesEditTheHeader();

    void typingInOneWindowShowsInTheOther();
    void deletingInOneWindowMovesTheOther_data();
    void deletingInOneWindowMovesTheOther();
    void addingInOneWindowShowsInTheOther();
    void otherWindowNeverWritesBackAStaleText();
    void otherWindowKeepsItsFieldAndSearchText();

private:
    // The qualification is needed: inside the class the plain name finds this member and not the
    // fixture's function, so the call would not compile.
    COrvelProjectEditorView* openFour() { return fixture::openFour(*m_editor, *m_dir); }

    // Declared before the editor, so that it is destroyed after it, also when cleanup does not
    // run.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Editor> m_editor;
};

// Runs before each test function and again before each row of a table. If the folder is not valid,
// QVERIFY returns here and Qt Test does not run the test function, so m_editor is not used unset.
void TestView::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_editor = std::make_unique<Editor>();
}

void TestView::cleanup()
{
    // The editor goes first, so that its windows on projects in the folder are gone when
    // QTemporaryDir deletes the files.
    m_editor.reset();
    m_dir.reset();
}

void TestView::newProjectShowsTheDefaultEntry()
{
    COrvelProjectEditorView* view = m_editor->newProject();
    QVERIFY(view);
    // The expected texts come from a second knowledge base filled with the same defaults, so this
    // test keeps holding when the default texts change.
    CKnowledgeBase defaults;
    defaults.InitDefaults();
    const KbEntry& first = defaults.GetEntry(0);

    QCOMPARE(lines(view), QStringList { TextCodec::toQString(first.m_strKeys) });
    QCOMPARE(selectedLine(view), 0);
    QCOMPARE(view->currentEntry(), 0);
    QCOMPARE(view->shownField(), 0);
    QCOMPARE(m_editor->paneText(), QStringLiteral("0"));
    QCOMPARE(editTexts(view), fieldTexts(first));
    // The bracketed word is real text of the search edit. It does not count as a search made, so
    // lastSearch is still empty below.
    QCOMPARE(searchEdit(view).text(), QStringLiteral("[поиск]"));
    QVERIFY(radio(view, 0).isChecked());
    QVERIFY(!view->GetDocument()->IsModified());
    QVERIFY(view->lastSearch().empty());
}

// With one entry left the command may be issued but must do nothing: the entry, its line and its
// texts stay, the project is not marked modified and no message appears.
void TestView::deleteIsRefusedWithOneEntry()
{
    COrvelProjectEditorView* view = m_editor->newProject();
    const QStringList before = editTexts(view);
    QVERIFY(m_editor->trigger("ID_ENTRY_DELETE"));
    QCOMPARE(kbOf(view).GetCount(), 1);
    QCOMPARE(lines(view).size(), 1);
    QCOMPARE(editTexts(view), before);
    QVERIFY(!view->GetDocument()->IsModified());
    QVERIFY(m_editor->prompts.messages().isEmpty());
}

void TestView::deleteSelectsTheLineThatTookItsPlace_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("expectedLine");
    QTest::addColumn<QString>("expectedKeys");
    QTest::newRow("the last line: the new last line") << 3 << 2 << QStringLiteral("|как дела");
    QTest::newRow("a middle line: the next entry in its place") << 1 << 1 << QStringLiteral("|как дела");
    QTest::newRow("the first line: the second entry in its place") << 0 << 0 << QStringLiteral("|пока");
}

void TestView::deleteSelectsTheLineThatTookItsPlace()
{
    QFETCH(int, line);
    QFETCH(int, expectedLine);
    QFETCH(QString, expectedKeys);
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    clickLine(view, line);
    QCOMPARE(view->currentEntry(), line);

    QVERIFY(m_editor->trigger("ID_ENTRY_DELETE"));
    QCOMPARE(kbOf(view).GetCount(), 3);
    QCOMPARE(lines(view).size(), 3);
    QCOMPARE(selectedLine(view), expectedLine);
    QCOMPARE(view->currentEntry(), expectedLine);
    QCOMPARE(edit(view, 0).text(), expectedKeys);
    QCOMPARE(editTexts(view), fieldTexts(kbOf(view).GetEntry(expectedLine)));
    QCOMPARE(m_editor->paneText(), QString::number(expectedLine));
    // Compares all the remaining lines with the entries, as a list that dropped the wrong line
    // could still show the right selection.
    for (int row = 0; row < 3; ++row)
        QCOMPARE(lines(view).at(row), TextCodec::toQString(kbOf(view).GetEntry(row).m_strKeys));
    // A deletion is a change of the project: closing it now asks.
    QVERIFY(view->GetDocument()->IsModified());
}

void TestView::clickedLineBecomesCurrent()
{
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    clickLine(view, 2);
    QCOMPARE(view->currentEntry(), 2);
    QCOMPARE(editTexts(view), fieldTexts(fourEntries()[2]));
    QCOMPARE(m_editor->paneText(), QStringLiteral("2"));

    // The keyboard moves the selection as a click does; Ctrl+click cannot leave the list without a line.
    list(view).setFocus();
    QTest::keyClick(&list(view), Qt::Key_Down);
    QCOMPARE(view->currentEntry(), 3);
    QCOMPARE(m_editor->paneText(), QStringLiteral("3"));
    const QModelIndex line3 = list(view).model()->index(3, 0);
    QTest::mouseClick(
        list(view).viewport(), Qt::LeftButton, Qt::ControlModifier, list(view).visualRect(line3).center());
    QCOMPARE(selectedLine(view), 3);
    QCOMPARE(view->currentEntry(), 3);
    // Moving the selection fills the five edits by code, and that must not be taken for typing.
    QVERIFY(!view->GetDocument()->IsModified());
}

void TestView::longListScrollsByLines_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("expected");
    // From line 0 of 300 lines; -1 stands for the page: the rows that fit whole into the list.
    QTest::newRow("Down") << QList<int> { Qt::Key_Down } << 1;
    QTest::newRow("Down at the end stays") << QList<int> { Qt::Key_End, Qt::Key_Down } << 299;
    QTest::newRow("Up at the top stays") << QList<int> { Qt::Key_Up } << 0;
    QTest::newRow("End") << QList<int> { Qt::Key_End } << 299;
    QTest::newRow("End then Home") << QList<int> { Qt::Key_End, Qt::Key_Home } << 0;
    QTest::newRow("PageDown") << QList<int> { Qt::Key_PageDown } << -1;
    // The marker -2 stands for one page above the last line, which is 299 - page.
    QTest::newRow("End then PageUp") << QList<int> { Qt::Key_End, Qt::Key_PageUp } << -2;
}

void TestView::longListScrollsByLines()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, expected);
    std::vector<KbEntry> entries;
    // Each entry has its own number in the keys, so the keys edit tells below which entry is
    // shown.
    for (int i = 0; i < 300; ++i)
        entries.push_back(entry(("|ключ" + std::to_string(i)).c_str()));
    const QString path = m_dir->filePath("long.op");
    QVERIFY(writeProject(path, entries));
    COrvelProjectEditorView* view = m_editor->open(path);
    QVERIFY(view);
    // The cast gives access to rowHeight, which QListView does not have. It relies on the view's
    // list being an EntryListView.
    auto& l = static_cast<EntryListView&>(list(view));
    // The division drops a row that is cut off at the bottom: a height of 205 with rows of 20
    // would give a page of 10.
    const int page = l.viewport()->height() / l.rowHeight();
    // With a smaller page a PageDown could not be told from a single step down.
    QVERIFY(page > 2);
    QCOMPARE(l.verticalScrollBar()->maximum(), 300 - page);
    // The table is filled without a list at hand, so its markers become line numbers only here,
    // where the page is known.
    if (expected == -1)
        expected = page;
    if (expected == -2)
        expected = 299 - page;

    l.setFocus();
    for (int key : keys)
        QTest::keyClick(&l, Qt::Key(key));
    QCOMPARE(view->currentEntry(), expected);
    QCOMPARE(selectedLine(view), expected);
    QCOMPARE(edit(view, 0).text(), QStringLiteral("|ключ%1").arg(expected));
    // The selected line is in sight, whole, and a click on the line above it selects that line.
    const QModelIndex shown = l.model()->index(expected, 0);
    QVERIFY(l.viewport()->rect().contains(l.visualRect(shown)));
    QCOMPARE(l.indexAt(l.visualRect(shown).center()), shown);
    // The line above can be clicked only if there is one and it is in sight. After End then PageUp
    // the selected line may be the topmost one shown.
    if (expected > 0 && l.visualRect(l.model()->index(expected - 1, 0)).top() >= 0) {
        clickLine(view, expected - 1);
        QCOMPARE(view->currentEntry(), expected - 1);
    }

    // An added entry's line comes into sight at once, also at the end of a long list.
    QVERIFY(m_editor->trigger("ID_ENTRY_ADD"));
    QCOMPARE(selectedLine(view), 300);
    QVERIFY(l.viewport()->rect().contains(l.visualRect(l.model()->index(300, 0))));
    // The check is repeated after the pending events have run, as a layout or scroll put off until
    // then could push the new line out of sight again.
    QCoreApplication::processEvents();
    QVERIFY(l.viewport()->rect().contains(l.visualRect(l.model()->index(300, 0))));
    QCOMPARE(l.indexAt(l.visualRect(l.model()->index(300, 0)).center()).row(), 300);
}

void TestView::typingChangesOnlyTheShownFieldsLine_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("typed");
    // All 25 pairs are covered: the 5 where the typed field is the shown one must change the line,
    // the other 20 must leave the list's text alone.
    for (int shown = 0; shown < 5; ++shown) {
        for (int typed = 0; typed < 5; ++typed) {
            QTest::addRow("shown %d, typed into %d", shown, typed) << shown << typed;
        }
    }
}

void TestView::typingChangesOnlyTheShownFieldsLine()
{
    QFETCH(int, shown);
    QFETCH(int, typed);
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    clickRadio(view, shown);
    clickLine(view, 1);
    const QStringList before = lines(view);
    const QString original = TextCodec::toQString(fourEntries()[1].GetField(typed));

    QLineEdit& e = edit(view, typed);
    e.setFocus();
    // Moves the cursor to the end without selecting anything, so that each character is appended
    // and the expected text can grow in the same way.
    e.end(false);
    QStringList expected = before;
    QString now = original;
    // The spies start after the clicks above, so they record only what the typing causes.
    QSignalSpy changed(list(view).model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(list(view).model(), &QAbstractItemModel::modelReset);
    // Character by character: the line follows every keystroke, and only that one line is told to the list.
    for (QChar c : QStringLiteral("|ёж")) {
        typeText(&e, QString(c));
        now += c;
        // The knowledge base is compared after each keystroke: the text is written through at
        // once, not when the edit loses the focus.
        QCOMPARE(TextCodec::toQString(kbOf(view).GetEntry(1).GetField(typed)), now);
        if (typed == shown)
            expected[1] = now;
        QCOMPARE(lines(view), expected);
        // A "|" typed into the author also changes the line's problem mark: told for that line alone.
        QList<QList<QVariant>> texts;
        for (const QList<QVariant>& signal : std::as_const(changed)) {
            QCOMPARE(signal.at(0).toModelIndex().row(), 1);
            QCOMPARE(signal.at(1).toModelIndex().row(), 1);
            // By Qt's rule an empty list of roles means that all of them may have changed, so such
            // a signal counts as a change of the text as well.
            const auto roles = signal.at(2).value<QList<int>>();
            if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                texts.append(signal);
        }
        // Exactly one text signal per keystroke is allowed if the typed field is shown, and none
        // otherwise. Clearing the spy afterwards keeps the count to a single keystroke.
        QCOMPARE(texts.size(), typed == shown ? 1 : 0);
        changed.clear();
    }
    // A reset would make the list drop its selection and scroll position, so no keystroke may
    // cause one.
    QCOMPARE(reset.size(), 0);
    QCOMPARE(selectedLine(view), 1);
    QCOMPARE(view->currentEntry(), 1);
    // Typing never reloads the edits: the cursor stays where the typing left it.
    QCOMPARE(e.cursorPosition(), now.size());
    QVERIFY(view->GetDocument()->IsModified());
}

void TestView::everyKindOfEditIsWrittenBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("modified");
    // Entry 1's author is "Петя". Undo and redo are the project's: undoing the only change leaves it unmodified.
    QTest::newRow("keystroke") << "type" << QStringLiteral("Петяz") << true;
    QTest::newRow("backspace") << "backspace" << QStringLiteral("Пет") << true;
    QTest::newRow("paste") << "paste" << QStringLiteral("ПетяВставка") << true;
    QTest::newRow("cut") << "cut" << QString() << true;
    QTest::newRow("undo after a keystroke") << "undo" << QStringLiteral("Петя") << false;
    QTest::newRow("redo after an undo") << "redo" << QStringLiteral("Петяz") << true;
}

void TestView::everyKindOfEditIsWrittenBack()
{
    QFETCH(QString, how);
    QFETCH(QString, expected);
    QFETCH(bool, modified);
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    // The list is switched to the authors so that the same text can be checked in the edit, in the
    // entry and in the line.
    clickRadio(view, 3);
    clickLine(view, 1);
    QLineEdit& e = edit(view, 3);
    e.setFocus();
    e.end(false);

    if (how == "type") {
        QTest::keyClick(&e, Qt::Key_Z);
    } else if (how == "backspace") {
        QTest::keyClick(&e, Qt::Key_Backspace);
    } else if (how == "paste") {
        QApplication::clipboard()->setText(QStringLiteral("Вставка"));
        QTest::keySequence(&e, QKeySequence::Paste);
    } else if (how == "cut") {
        // Everything is selected before the cut, so the author becomes empty. That shows that an
        // empty text is written back too.
        QTest::keySequence(&e, QKeySequence::SelectAll);
        QTest::keySequence(&e, QKeySequence::Cut);
    } else if (how == "undo") {
        QTest::keyClick(&e, Qt::Key_Z);
        QTest::keySequence(&e, QKeySequence::Undo);
    } else if (how == "redo") {
        QTest::keyClick(&e, Qt::Key_Z);
        QTest::keySequence(&e, QKeySequence::Undo);
        QTest::keySequence(&e, QKeySequence::Redo);
    }
    QCOMPARE(e.text(), expected);
    QCOMPARE(TextCodec::toQString(kbOf(view).GetEntry(1).m_strAuthor), expected);
    QCOMPARE(lines(view).at(1), expected);
    QCOMPARE(view->GetDocument()->IsModified(), modified);
}

void TestView::addedEntryAndItsLine_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("line");
    const QString author = QStringLiteral("Тормил Фаско");
    // A new entry starts with "|" as its keys and replies, with empty second and third lists and
    // with a default author. The line added to the list is whichever of these the shown field
    // picks.
    QTest::newRow("keys shown") << 0 << QStringLiteral("|");
    QTest::newRow("second list shown") << 1 << QString();
    QTest::newRow("third list shown") << 2 << QString();
    QTest::newRow("author shown") << 3 << author;
    QTest::newRow("replies shown") << 4 << QStringLiteral("|");
}

void TestView::addedEntryAndItsLine()
{
    QFETCH(int, shown);
    QFETCH(QString, line);
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    clickRadio(view, shown);
    const QStringList before = lines(view);

    QVERIFY(m_editor->trigger("ID_ENTRY_ADD"));
    QCOMPARE(kbOf(view).GetCount(), 5);
    // The new line comes last, and the lines before it must be the same as they were.
    QCOMPARE(lines(view), before + QStringList { line });
    QCOMPARE(selectedLine(view), 4);
    QCOMPARE(view->currentEntry(), 4);
    QCOMPARE(editTexts(view),
        (QStringList {
            QStringLiteral("|"), QString(), QString(), QStringLiteral("Тормил Фаско"), QStringLiteral("|") }));
    QCOMPARE(m_editor->paneText(), QStringLiteral("4"));
    // Adding is a change of the project: closing it now asks.
    QVERIFY(view->GetDocument()->IsModified());

    // Typing goes into the new entry.
    typeInto(view, 1, QStringLiteral("|новое"));
    QCOMPARE(TextCodec::toQString(kbOf(view).GetEntry(4).m_strList2), QStringLiteral("|новое"));
    // The entry that was last before the adding is compared as well: it would change if the typing
    // still went to the old index.
    QCOMPARE(TextCodec::toQString(kbOf(view).GetEntry(3).m_strList2), QStringLiteral("|на|улице"));
}

void TestView::radioAlreadyOnRefillsAndSelectsTheFirstLine()
{
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    clickLine(view, 2);
    QCOMPARE(m_editor->paneText(), QStringLiteral("2"));
    QVERIFY(radio(view, 0).isChecked());

    clickRadio(view, 0);
    QVERIFY(radio(view, 0).isChecked());
    QCOMPARE(selectedLine(view), 0);
    QCOMPARE(view->currentEntry(), 0);
    QCOMPARE(editTexts(view), fieldTexts(fourEntries()[0]));
    QCOMPARE(m_editor->paneText(), QStringLiteral("0"));
    QVERIFY(!view->GetDocument()->IsModified());
}

void TestView::everyWayOfChoosingAFieldShowsIt_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("field");
    QTest::newRow("mouse click") << "mouse" << 2;
    QTest::newRow("space bar on the focused radio") << "space" << 3;
    QTest::newRow("arrow key from the radio that is on") << "arrow" << 1;
    QTest::newRow("accessibility Toggle") << "toggle" << 2;
    QTest::newRow("accessibility Press") << "press" << 4;
    QTest::newRow("setChecked from code") << "code" << 3;
}

void TestView::everyWayOfChoosingAFieldShowsIt()
{
    QFETCH(QString, way);
    QFETCH(int, field);
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    clickLine(view, 2);
    QRadioButton& chosen = radio(view, field);
    // The keys go to the focused radio of the active window.
    m_editor->frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_editor->frame));
    if (way == "mouse") {
        clickRadio(view, field);
    } else if (way == "space") {
        chosen.setFocus();
        QTest::keyClick(&chosen, Qt::Key_Space);
    } else if (way == "arrow") {
        radio(view, 0).setFocus();
        // The arrow key has to reach radio 0, so the test waits until the focus has arrived. Down
        // then moves to the next radio of the group and turns it on, which is field 1.
        QTRY_VERIFY(radio(view, 0).hasFocus());
        QTest::keyClick(&radio(view, 0), Qt::Key_Down);
    } else if (way == "toggle" || way == "press") {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&chosen);
        QVERIFY(accessible && accessible->actionInterface());
        accessible->actionInterface()->doAction(
            way == "toggle" ? QAccessibleActionInterface::toggleAction() : QAccessibleActionInterface::pressAction());
    } else {
        chosen.setChecked(true);
    }
    // Some of these ways, such as an accessibility action, may take effect only once the event
    // loop has run, so both checks wait instead of comparing at once.
    QTRY_VERIFY(chosen.isChecked());
    QTRY_COMPARE(view->shownField(), field);
    QStringList expected;
    for (const KbEntry& e : fourEntries())
        expected.append(TextCodec::toQString(e.GetField(field)));
    QCOMPARE(lines(view), expected);
    QCOMPARE(selectedLine(view), 0);
    QCOMPARE(view->currentEntry(), 0);
    QCOMPARE(m_editor->paneText(), QStringLiteral("0"));
    QVERIFY(!view->GetDocument()->IsModified());
}

void TestView::emptyLinesShowAPlaceholderThatIsNoText()
{
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    // The third lists: the first is empty.
    clickRadio(view, 2);
    clickLine(view, 1);
    QCOMPARE(lines(view).value(0), QString());

    // The line is painted with a faint word; below the last line there is nothing.
    QListView& entries = list(view);
    const QRect emptyLine = entries.visualRect(entries.model()->index(0, 0));
    // The four entries end at row 3, so its rectangle moved down by one row height is the place
    // where a fifth line would be.
    const QRect missing = entries.visualRect(entries.model()->index(3, 0)).translated(0, emptyLine.height());
    const QImage picture = entries.viewport()->grab().toImage();
    // Takes a pixel near the right edge as the background and counts the pixels in the left half
    // that differ from it. This finds the word without depending on its font, colour or wording.
    const auto inkIn = [&](const QRect& rect) {
        const QRgb background = picture.pixel(rect.right() - 1, rect.center().y());
        int ink = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x < rect.left() + rect.width() / 2; ++x)
                ink += picture.pixel(x, y) != background;
        }
        return ink;
    };
    // The bound of 20 pixels asks for more than a stray dot, while the place without a line must
    // have none at all.
    QVERIFY2(inkIn(emptyLine) > 20, "an empty line shows something");
    QCOMPARE(inkIn(missing), 0);

    // It is no text: not in the model, not in the edit, and a screen reader reads the line as empty.
    QCOMPARE(entries.model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), QString());
    clickLine(view, 0);
    QCOMPARE(edit(view, 2).text(), QString());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&entries);
    QVERIFY(accessible);
    QAccessibleInterface* cell = nullptr;
    // The children of the accessible list need not all be lines, so the search takes the one that
    // is a list item, has an empty name and says it is in row 0. The loop ends at the first match.
    for (int i = 0; i < accessible->childCount() && !cell; ++i) {
        QAccessibleInterface* child = accessible->child(i);
        if (child && child->role() == QAccessible::ListItem && child->text(QAccessible::Name).isEmpty()
            && child->tableCellInterface() && child->tableCellInterface()->rowIndex() == 0)
            cell = child;
    }
    QVERIFY2(cell, "the empty line's accessible name is empty");
    QCOMPARE(kbOf(view).GetEntry(0).m_strList3, std::string());
}

void TestView::radiosFormOneGroup()
{
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    // The order makes each click change the field, also the first, as field 0 is on after opening.
    // Ending with 0 shows that the starting field can be chosen again.
    for (int k : { 3, 1, 4, 2, 0 }) {
        clickRadio(view, k);
        for (int other = 0; other < 5; ++other)
            QCOMPARE(radio(view, other).isChecked(), other == k);
        QCOMPARE(view->shownField(), k);
        QStringList expected;
        for (const KbEntry& e : fourEntries())
            expected << TextCodec::toQString(e.GetField(k));
        QCOMPARE(lines(view), expected);
        QCOMPARE(selectedLine(view), 0);
    }
}

void TestView::whatMarksTheProjectModified_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("modified");
    QTest::newRow("selecting another line") << "select" << false;
    QTest::newRow("switching the shown field") << "radio" << false;
    QTest::newRow("adding an entry") << "add" << true;
    QTest::newRow("deleting an entry") << "delete" << true;
    QTest::newRow("a refused delete of the last entry") << "delete the last" << false;
    // Typing "ab" and erasing it brings the old text back, and the project then counts as
    // unmodified, just as after an undo.
    QTest::newRow("typing, then deleting it by hand") << "type and erase" << false;
    QTest::newRow("a search that finds") << "search" << false;
    QTest::newRow("typing into the search edit") << "type search" << false;
    QTest::newRow("one typed character") << "type" << true;
    QTest::newRow("one typed character in a field not shown") << "type hidden" << true;
}

void TestView::whatMarksTheProjectModified()
{
    QFETCH(QString, action);
    QFETCH(bool, modified);
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    if (action == "select") {
        clickLine(view, 3);
    } else if (action == "radio") {
        clickRadio(view, 4);
    } else if (action == "add") {
        QVERIFY(m_editor->trigger("ID_ENTRY_ADD"));
    } else if (action == "delete") {
        clickLine(view, 1);
        QVERIFY(m_editor->trigger("ID_ENTRY_DELETE"));
    } else if (action == "delete the last") {
        // From here on view is the new project with its single entry, so the last line of the test
        // asks that document and not the one opened first.
        view = m_editor->newProject();
        QVERIFY(m_editor->trigger("ID_ENTRY_DELETE"));
    } else if (action == "type and erase") {
        typeInto(view, 0, QStringLiteral("ab"));
        QTest::keyClick(&edit(view, 0), Qt::Key_Backspace);
        QTest::keyClick(&edit(view, 0), Qt::Key_Backspace);
        QCOMPARE(kbOf(view).GetEntry(0), fourEntries()[0]);
    } else if (action == "search") {
        searchEdit(view).setText(QStringLiteral("пока"));
        QVERIFY(m_editor->trigger("IDC_SEARCH"));
        // Makes sure that the search did find something and moved to entry 1. Otherwise an
        // unmodified project would prove nothing.
        QCOMPARE(view->currentEntry(), 1);
    } else if (action == "type search") {
        searchEdit(view).setFocus();
        typeText(&searchEdit(view), QStringLiteral("abc"));
    } else if (action == "type") {
        typeInto(view, 0, QStringLiteral("a"));
    } else if (action == "type hidden") {
        // The list shows the keys here, so this text changes no line, and the project must be
        // marked modified all the same.
        typeInto(view, 2, QStringLiteral("a"));
    }
    QCOMPARE(view->GetDocument()->IsModified(), modified);
}

void TestView::layout_data()
{
    QTest::addColumn<int>("cx");
    QTest::addColumn<int>("cy");
    QTest::newRow("a roomy window") << 640 << 480;
    QTest::newRow("the smallest window") << 300 << 250;
    // The rows and margins take 118 pixels: 23 above the list and 95 from its end to the bottom
    // edge. At a height of 250 the list gets 132, here 0, and in the next row -18, which is cut to
    // 0.
    QTest::newRow("just the rows: the list has no height") << 300 << 118;
    QTest::newRow("lower than the rows need: the list stays at zero") << 200 << 100;
}

void TestView::layout()
{
    QFETCH(int, cx);
    QFETCH(int, cy);
    COrvelProjectEditorView* view = m_editor->newProject();
    // The handler is called directly, since two of the table's heights are below the view's
    // minimum and a real window would not take them.
    view->OnSize(0, cx, cy);

    QCOMPARE(view->control(IDC_SEARCH_TEXT)->geometry(), QRect(4, 4, cx - 7, 15));
    QCOMPARE(view->control(IDC_ENTRY_LIST)->geometry(), QRect(4, 23, cx - 7, std::max(0, cy - 118)));
    for (int k = 0; k < 5; ++k) {
        // The rows are 18 apart and hang from the bottom edge: at a height of 480 they start at
        // 390, 408, 426, 444 and 462. The last one, 15 high, ends 3 pixels above the edge.
        const int y = cy - 90 + 18 * k;
        QCOMPARE(view->control(IDC_FIELD_RADIO0 + k)->geometry(), QRect(4, y, 13, 15));
        QCOMPARE(view->control(IDC_FIELD_EDIT0 + k)->geometry(), QRect(20, y, cx - 23, 15));
    }
    // The search control has no place in the layout. It stays hidden, and the search is started by
    // Enter or by its command.
    QVERIFY(!view->control(IDC_SEARCH)->isVisible());
}

void TestView::layoutFollowsTheWindow()
{
    COrvelProjectEditorView* view = m_editor->newProject();
    QCOMPARE(view->minimumSize(), QSize(300, 250));
    QVERIFY(view->width() >= 300);
    const int cx = view->width();
    const int cy = view->height();
    // Rows anchored to the bottom edge, the list between the search edit and the first row.
    QCOMPARE(view->control(IDC_FIELD_EDIT4)->geometry(), QRect(20, cy - 18, cx - 23, 15));
    QCOMPARE(view->control(IDC_ENTRY_LIST)->geometry(), QRect(4, 23, cx - 7, cy - 118));

    MdiChildWindow* frame = view->GetParentFrame();
    QVERIFY(frame);
    // A maximized child window follows its area, so it is made a normal one before it gets its own
    // size.
    frame->showNormal();
    frame->resize(420, 330);
    // The new size may reach the view only with later events, so the test waits for a height other
    // than the old one before it compares positions.
    QTRY_VERIFY(view->height() != cy);
    QCOMPARE(view->control(IDC_FIELD_EDIT4)->geometry(), QRect(20, view->height() - 18, view->width() - 23, 15));
    QCOMPARE(view->control(IDC_ENTRY_LIST)->geometry(), QRect(4, 23, view->width() - 7, view->height() - 118));
}

void TestView::enterIssuesTheSearch_data()
{
    QTest::addColumn<int>("controlId");
    QTest::newRow("the list") << int(IDC_ENTRY_LIST);
    QTest::newRow("the keys edit") << int(IDC_FIELD_EDIT0);
    QTest::newRow("the second list edit") << int(IDC_FIELD_EDIT1);
    QTest::newRow("the third list edit") << int(IDC_FIELD_EDIT2);
    QTest::newRow("the author edit") << int(IDC_FIELD_EDIT3);
    QTest::newRow("the replies edit") << int(IDC_FIELD_EDIT4);
    QTest::newRow("the search edit") << int(IDC_SEARCH_TEXT);
    QTest::newRow("a radio button") << int(IDC_FIELD_RADIO2);
}

void TestView::enterIssuesTheSearch()
{
    QFETCH(int, controlId);
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    // The searched text is read from the search edit wherever the focus is, so it is set first and
    // the key then goes to the control of the table's row.
    searchEdit(view).setText(QStringLiteral("погода"));
    QWidget* target = view->control(controlId);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(view->currentEntry(), 3);
    QCOMPARE(selectedLine(view), 3);
    QCOMPARE(m_editor->paneText(), QStringLiteral("3"));
    QCOMPARE(view->lastSearch(), cp1251("погода"));
    // The keypad's Enter too; nothing further below matches.
    searchEdit(view).setText(QStringLiteral("пока"));
    QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
    // The second search starts from entry 3, the last one, and arrives at entry 1, so it goes on
    // from the top after the end of the list.
    QCOMPARE(view->currentEntry(), 1);
    QVERIFY(!view->GetDocument()->IsModified());
}

void TestView::accessibleNames()
{
    COrvelProjectEditorView* view = m_editor->newProject();
    // The names stand in the order of the field numbers. A radio and the edit in its row share a
    // name, and their ids count up from IDC_FIELD_RADIO0 and IDC_FIELD_EDIT0.
    const char* const names[5] = { "Ключевые слова", "Второй список", "Третий список", "Автор", "Ответы" };
    for (int k = 0; k < 5; ++k) {
        QCOMPARE(view->control(IDC_FIELD_RADIO0 + k)->accessibleName(), QString::fromUtf8(names[k]));
        QCOMPARE(view->control(IDC_FIELD_EDIT0 + k)->accessibleName(), QString::fromUtf8(names[k]));
        QCOMPARE(view->control(IDC_FIELD_EDIT0 + k)->objectName(), QStringLiteral("IDC_FIELD_EDIT%1").arg(k));
        QCOMPARE(view->control(IDC_FIELD_EDIT0 + k)->property("controlId").toInt(), IDC_FIELD_EDIT0 + k);
    }
    QCOMPARE(view->control(IDC_SEARCH_TEXT)->accessibleName(), QStringLiteral("Поиск"));
}

void TestView::megabyteReplyListSurvivesEditing()
{
    // A reply list of a megabyte, every byte value of the code page but the file format's control bytes.
    std::string replies;
    // Each pass adds 225 bytes, the "|" and the values 0x20 to 0xFF, so the loop stops after 4661
    // passes with 1048725 bytes. The counter is an int because a char could not reach the end
    // value 0x100.
    while (replies.size() < (1u << 20)) {
        replies += '|';
        for (int b = 0x20; b < 0x100; ++b)
            replies += static_cast<char>(b);
    }
    const QString path = m_dir->filePath("big.op");
    std::vector<KbEntry> entries = fourEntries();
    entries[2].m_strReplies = replies;
    QVERIFY(writeProject(path, entries));
    COrvelProjectEditorView* view = m_editor->open(path);
    QVERIFY(view);
    CKnowledgeBase loaded;
    QVERIFY(loaded.Load(QFile::encodeName(path).toStdString()));
    // The expected text is what a second knowledge base loads from the file, not the string built
    // above, so anything that loading does to it counts on both sides.
    const std::string original = loaded.GetEntry(2).m_strReplies;
    QVERIFY(original.size() >= (1u << 20));

    clickRadio(view, 4);
    clickLine(view, 2);
    // An edit of a long text does not copy it into QLineEdit's own text.
    auto& repliesEdit = static_cast<FieldEdit&>(edit(view, 4));
    QVERIFY(repliesEdit.isLong());
    // In this code page a byte is one character, so the edit's length in characters can be
    // compared with the size in bytes.
    QCOMPARE(repliesEdit.length(), qsizetype(original.size()));
    // The text is taken from wholeText, as the edit keeps a long one outside QLineEdit's own text.
    QCOMPARE(cp1251(repliesEdit.wholeText()), original);
    // Its line shows the start of it, as far as a line can show.
    QCOMPARE(
        lines(view).at(2), TextCodec::toQString(std::string_view(original).substr(0, EntryListModel::kShownBytes)));

    typeInto(view, 4, QStringLiteral("Ы"));
    QCOMPARE(kbOf(view).GetEntry(2).m_strReplies, original + cp1251("Ы"));
    QVERIFY(m_editor->trigger("ID_FILE_SAVE"));
    QVERIFY(!view->GetDocument()->IsModified());
    // Reading the file again shows that the save wrote the whole text with the one added byte, and
    // not just the start that the line shows.
    QVERIFY(loaded.Load(QFile::encodeName(path).toStdString()));
    QCOMPARE(loaded.GetEntry(2).m_strReplies, original + cp1251("Ы"));
}

void TestView::characterOutsideTheCodePageIsRefused()
{
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    const std::string before = kbOf(view).GetEntry(0).m_strKeys;
    // The entry's edit and the search edit are both tried, as the rule about characters applies to
    // either.
    for (int id : { IDC_FIELD_EDIT0, IDC_SEARCH_TEXT }) {
        auto* e = static_cast<QLineEdit*>(view->control(id));
        const QString text = e->text();
        e->setFocus();
        e->end(false);
        typeText(e, QStringLiteral("中"));
        // The pasted text mixes allowed letters with a refused one. The paste is refused as a
        // whole: neither "a" nor "b" may appear in the edit.
        QApplication::clipboard()->setText(QStringLiteral("a中b"));
        e->paste();
        QCOMPARE(e->text(), text);
    }
    QCOMPARE(kbOf(view).GetEntry(0).m_strKeys, before);
    QVERIFY(!view->GetDocument()->IsModified());
    // A character of the code page outside Latin-1 and Cyrillic goes in.
    typeInto(view, 0, QStringLiteral("€"));
    QCOMPARE(kbOf(view).GetEntry(0).m_strKeys, before + "\x88");
}

void TestView::commandsFollowTheActiveWindow()
{
    COrvelProjectEditorView* first = openFour();
    QVERIFY(first);
    COrvelProjectEditorView* second = m_editor->newProject();
    QVERIFY(second && second != first);
    // The window opened last is the active one, so the command adds to the new project. Its count
    // goes from 1 to 2 and the first project keeps its four entries.
    QVERIFY(m_editor->trigger("ID_ENTRY_ADD"));
    QCOMPARE(kbOf(second).GetCount(), 2);
    QCOMPARE(kbOf(first).GetCount(), 4);
    m_editor->activate(first);
    QVERIFY(m_editor->trigger("ID_ENTRY_ADD"));
    QCOMPARE(kbOf(first).GetCount(), 5);
    QCOMPARE(m_editor->paneText(), QStringLiteral("4"));

    // The entry pane follows the active window.
    m_editor->activate(second);
    // Both projects have just gained an entry and stand on it: number 1 in the new project, number
    // 4 in the first. The differing numbers show whose entry the pane gives.
    QCOMPARE(m_editor->paneText(), QStringLiteral("1"));
    m_editor->activate(first);
    QCOMPARE(m_editor->paneText(), QStringLiteral("4"));
}

void TestView::propertiesEditTheHeader_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("typed");
    QTest::newRow("Сохранить after typing a name") << true << QStringLiteral("Умник");
    QTest::newRow("Сохранить without a change still marks modified") << true << QString();
    QTest::newRow("Отмена after typing keeps the header") << false << QStringLiteral("Умник");
}

void TestView::propertiesEditTheHeader()
{
    QFETCH(bool, save);
    QFETCH(QString, typed);
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    // A copy, not a reference, because the command may change the header in place and the old
    // texts are still needed for comparing.
    const KbHeader before = kbOf(view).GetHeader();
    QStringList shownLines;
    // The dialog holds up the command until it is closed, so what to do in it has to be set before
    // the command is issued. The returned value is the dialog's result.
    m_editor->prompts.setNextDialogAction([&](QDialog& dialog) {
        // If another dialog came up, it is rejected without reading anything, and shownLines stays
        // empty. The check for five lines below then fails.
        auto* dlg = qobject_cast<CProjectPropertiesDlg*>(&dialog);
        if (!dlg)
            return int(QDialog::Rejected);
        for (int row = 0; row < dlg->m_listHeader.count(); ++row)
            shownLines << dlg->m_listHeader.item(row)->text();
        // Typing before any line is chosen replaces the name.
        if (!typed.isEmpty())
            typeText(&dlg->m_editHeader, typed);
        return int(save ? QDialog::Accepted : QDialog::Rejected);
    });
    QVERIFY(m_editor->trigger("ID_PROJECT_PROPERTIES"));
    // Shows that the prepared action was used, so the dialog really did open.
    QVERIFY(m_editor->prompts.allAnswersUsed());
    QCOMPARE(m_editor->prompts.dialogTitles(), QStringList { QStringLiteral("Описание проекта") });
    // The dialog showed the project's own header texts.
    QCOMPARE(shownLines.size(), 5);
    QCOMPARE(shownLines.at(0), QStringLiteral("Название: ") + TextCodec::toQString(before.m_strName));
    QCOMPARE(shownLines.at(4), QStringLiteral("Мыло автора: ") + TextCodec::toQString(before.m_strAuthorMail));

    const KbHeader& after = kbOf(view).GetHeader();
    // Only a saved dialog with something typed gives a new name. In the other two rows the old one
    // must remain.
    const std::string expectedName = save && !typed.isEmpty() ? cp1251(typed) : before.m_strName;
    QCOMPARE(after.m_strName, expectedName);
    // Field 0 is the name checked above. The other four must come through the dialog unchanged,
    // whichever button closed it.
    for (int k = 1; k < 5; ++k)
        QCOMPARE(after.GetField(k), before.GetField(k));
    QCOMPARE(view->GetDocument()->IsModified(), save);
    // The view shows no header text: its list and edits stay as they were.
    QCOMPARE(editTexts(view), fieldTexts(fourEntries()[0]));
}

void TestView::typingInOneWindowShowsInTheOther()
{
    COrvelProjectEditorView* a = openFour();
    QVERIFY(a);
    COrvelProjectEditorView* b = m_editor->newWindow();
    QVERIFY(b && b != a);
    QCOMPARE(b->GetDocument(), a->GetDocument());
    m_editor->activate(a);
    clickLine(a, 2);

    // The spy watches the list of b while all the typing is done in a, so what it records came
    // through the shared document.
    QSignalSpy changedInB(list(b).model(), &QAbstractItemModel::dataChanged);
    typeInto(a, 0, QStringLiteral("|ещё"));
    QCOMPARE(lines(b).at(2), QStringLiteral("|как дела|ещё"));
    // b's list is told of each keystroke, for line 2 alone (and of its mark, as the "|" typed alone makes an
    // empty item for a moment).
    QVERIFY(changedInB.size() >= 4);
    for (const QList<QVariant>& signal : std::as_const(changedInB))
        QCOMPARE(signal.at(0).toModelIndex().row(), 2);
    // b shows entry 0: its edits are not touched, its selection stays.
    QCOMPARE(b->currentEntry(), 0);
    QCOMPARE(selectedLine(b), 0);
    QCOMPARE(editTexts(b), fieldTexts(fourEntries()[0]));

    // Both on entry 2: b's edit follows every keystroke in a.
    m_editor->activate(b);
    clickLine(b, 2);
    m_editor->activate(a);
    typeInto(a, 3, QStringLiteral("!"));
    // The author keeps its two leading spaces: the text is taken over as it is, without trimming.
    QCOMPARE(edit(b, 3).text(), QStringLiteral("  Оля!"));
    QCOMPARE(lines(b).at(2), QStringLiteral("|как дела|ещё"));
}

void TestView::deletingInOneWindowMovesTheOther_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("shownInOther");
    QTest::addColumn<int>("expectedCurrent");
    QTest::addColumn<QString>("expectedKeys");
    // The table follows one rule: a deletion above lowers the current number by one, from 2 to 1,
    // and one below leaves it alone. If the shown entry itself goes, the number stays but is held
    // to the new last line, so 3 becomes 2.
    QTest::newRow("an entry above: the other keeps its entry") << 0 << 2 << 1 << QStringLiteral("|как дела");
    QTest::newRow("the same entry: the one that took its place") << 2 << 2 << 2 << QStringLiteral("|погода");
    QTest::newRow("the same, last entry: the new last one") << 3 << 3 << 2 << QStringLiteral("|как дела");
    QTest::newRow("an entry below: nothing moves") << 3 << 1 << 1 << QStringLiteral("|пока");
}

void TestView::deletingInOneWindowMovesTheOther()
{
    QFETCH(int, deleted);
    QFETCH(int, shownInOther);
    QFETCH(int, expectedCurrent);
    QFETCH(QString, expectedKeys);
    COrvelProjectEditorView* a = openFour();
    QVERIFY(a);
    COrvelProjectEditorView* b = m_editor->newWindow();
    QVERIFY(b);
    // The line is chosen in b before a becomes active again, so that b is in the background with
    // its own selection when the entry is deleted.
    clickLine(b, shownInOther);
    m_editor->activate(a);
    clickLine(a, deleted);
    QVERIFY(m_editor->trigger("ID_ENTRY_DELETE"));

    QCOMPARE(lines(b).size(), 3);
    QCOMPARE(b->currentEntry(), expectedCurrent);
    QCOMPARE(selectedLine(b), expectedCurrent);
    QCOMPARE(edit(b, 0).text(), expectedKeys);
    QCOMPARE(editTexts(b), fieldTexts(kbOf(b).GetEntry(expectedCurrent)));
    // The pane belongs to the active window.
    QCOMPARE(m_editor->paneText(), QString::number(a->currentEntry()));

    // Typing in b goes into the entry b shows.
    m_editor->activate(b);
    typeInto(b, 1, QStringLiteral("Б"));
    // The keys tell whether the typing reached the right entry: a stale index in b would have
    // written to a neighbour.
    QCOMPARE(kbOf(b).GetEntry(expectedCurrent).m_strKeys, cp1251(expectedKeys));
    QCOMPARE(TextCodec::toQString(kbOf(b).GetEntry(expectedCurrent).m_strList2), edit(b, 1).text());
    QVERIFY(edit(b, 1).text().endsWith(QStringLiteral("Б")));
}

void TestView::addingInOneWindowShowsInTheOther()
{
    COrvelProjectEditorView* a = openFour();
    QVERIFY(a);
    COrvelProjectEditorView* b = m_editor->newWindow();
    QVERIFY(b);
    // The shown field and the line of b are set to differ from those of a, so that any state
    // carried over from a would be noticed.
    clickRadio(b, 4);
    clickLine(b, 1);
    m_editor->activate(a);
    QVERIFY(m_editor->trigger("ID_ENTRY_ADD"));

    QCOMPARE(lines(b).size(), 5);
    QCOMPARE(lines(b).at(4), QStringLiteral("|"));
    // The new entry goes to the end and moves no earlier one, so b stays at 1 while a, where the
    // command was issued, goes to 4.
    QCOMPARE(b->currentEntry(), 1);
    QCOMPARE(selectedLine(b), 1);
    QCOMPARE(b->shownField(), 4);
    QCOMPARE(a->currentEntry(), 4);
}

void TestView::otherWindowNeverWritesBackAStaleText()
{
    COrvelProjectEditorView* a = openFour();
    QVERIFY(a);
    COrvelProjectEditorView* b = m_editor->newWindow();
    QVERIFY(b);
    // Both windows show entry 0; a types first, then b.
    m_editor->activate(a);
    typeInto(a, 4, QStringLiteral("А"));
    m_editor->activate(b);
    // The edit of b must have taken over the first letter by now. If it still held the old text,
    // this keystroke would write that back and the letter typed in a would be lost.
    typeInto(b, 4, QStringLiteral("Б"));
    QCOMPARE(TextCodec::toQString(kbOf(a).GetEntry(0).m_strReplies), QStringLiteral("|Здравствуй!|Привет, _NAME_!АБ"));
    QCOMPARE(edit(a, 4).text(), QStringLiteral("|Здравствуй!|Привет, _NAME_!АБ"));

    // A merge in a changes the author b shows: b's next keystroke keeps it.
    const QString source = m_dir->filePath("update.op");
    // The file's only entry updates entry 0, the one both windows show, so the merge changes a
    // text that b has in its edits.
    QVERIFY(writeProject(source, { entry("|привет|hi") }));
    m_editor->activate(a);
    // The file name is set beforehand, because the command asks for it while it runs.
    m_editor->prompts.setNextFileName(source);
    QVERIFY(m_editor->trigger("ID_ADD_FROM_FILE"));
    QCOMPARE(TextCodec::toQString(kbOf(a).GetEntry(0).m_strAuthor), QStringLiteral("Маша"));
    QCOMPARE(edit(b, 3).text(), QStringLiteral("Маша"));
    m_editor->activate(b);
    typeInto(b, 3, QStringLiteral("!"));
    QCOMPARE(TextCodec::toQString(kbOf(a).GetEntry(0).m_strAuthor), QStringLiteral("Маша!"));
}

void TestView::otherWindowKeepsItsFieldAndSearchText()
{
    COrvelProjectEditorView* a = openFour();
    QVERIFY(a);
    COrvelProjectEditorView* b = m_editor->newWindow();
    QVERIFY(b);
    clickRadio(b, 2);
    clickLine(b, 3);
    searchEdit(b).setText(QStringLiteral("дождь"));
    const QString source = m_dir->filePath("update.op");
    // Each of the texts goes to another field. Window b shows the third lists, so its new line
    // must read "|третий" and not the keys.
    QVERIFY(writeProject(source, { entry("|новое", "", "|третий") }));

    m_editor->activate(a);
    m_editor->prompts.setNextFileName(source);
    QVERIFY(m_editor->trigger("ID_ADD_FROM_FILE"));
    QCOMPARE(lines(a).size(), 5);
    QCOMPARE(lines(b).size(), 5);
    QCOMPARE(lines(b).at(4), QStringLiteral("|третий"));
    QCOMPARE(b->shownField(), 2);
    QCOMPARE(b->currentEntry(), 3);
    QCOMPARE(selectedLine(b), 3);
    QCOMPARE(searchEdit(b).text(), QStringLiteral("дождь"));
    // The search text belongs to its window and not to the project, so a still has the word it
    // started with.
    QCOMPARE(searchEdit(a).text(), QStringLiteral("[поиск]"));
}

// Creates a QApplication before the tests run, which the widgets, the clipboard and the events
// used here need.
QTEST_MAIN(TestView)
#include "tst_view.moc"
