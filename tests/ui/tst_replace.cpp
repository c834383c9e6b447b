// The replace dialog on real widgets: replace-all in each field and under each toggle, within a filter, as one
// change that one undo takes back; replacing entry by entry; what the dialog refuses; and which window it works on.
#include "EditorFixture.h"
#include "MatchFixture.h"

#include "FilterBar.h"
#include "ItemEditorPanel.h"
#include "MatchControls.h"
#include "ReplaceDlg.h"

#include <QComboBox>
#include <QTextBlock>
#include <QToolButton>
#include <QUndoStack>

using namespace fixture;

namespace {

// One changed text: entry, field, and the text after the replacement.
struct Changed {
    // Counted from 0 in the order of matchEntries, whatever lines a filter shows.
    int entry;
    // The number GetField takes: 0 is m_strKeys, 1 m_strList2, 3 the author, 4 m_strReplies.
    int field;
    // UTF-8 as typed here; it goes through cp1251 before it is put into the expected project.
    const char* text;
};

} // namespace

// Lets addColumn and QFETCH carry the vector in a QVariant. It has to stand at global scope and
// before the first use of the type as a column.
Q_DECLARE_METATYPE(std::vector<Changed>)

class TestReplace : public QObject {
    Q_OBJECT
private slots:
    // Runs before each row of replaceAll as well, so history, dialog texts and toggles do not pass
    // from one row to the next.
    void init();
    void cleanup();

    void replaceAll_data();
    void replaceAll();
    void replaceEntryByEntry();
    void skipMovesOnWithoutReplacing();
    void aReopenedDialogShowsNoOldResult();
    void refusesWhatCannotBeReplaced();
    void worksOnTheActiveWindow();
    void itemPanelFollowsAReplace();

private:
    COrvelProjectEditorView* openProject(const QString& name = QStringLiteral("replace.op"));
    // Ctrl+H in the view's first edit; the dialog it shows.
    ReplaceDlg* openDialog(COrvelProjectEditorView* view);
    // Needed after work in the dialog and before keys meant for the editor; see the history keys
    // in the tests.
    void activateEditor(COrvelProjectEditorView* view);
    // Brings the dialog to the given state from whatever state it is in, so a test may call it
    // more than once.
    static void setUp(ReplaceDlg* dlg, const QString& find, const QString& replacement, int fieldChoice, bool matchCase,
        bool wholeWord, bool regex);

    // Declared before m_editor, so that even without cleanup the editor is destroyed first and its
    // folder after it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Editor> m_editor;
};

void TestReplace::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_editor = std::make_unique<Editor>();
}

void TestReplace::cleanup()
{
    // The editor goes first: it has files of this folder open, and deleting them under it would
    // look like a change from outside.
    m_editor.reset();
    m_dir.reset();
}

// Every project gets the same entries, so worksOnTheActiveWindow can tell two windows apart just
// by which one changed. Null if the file cannot be written.
COrvelProjectEditorView* TestReplace::openProject(const QString& name)
{
    const QString path = m_dir->filePath(name);
    if (!writeProject(path, matchEntries()))
        return nullptr;
    return m_editor->open(path);
}

ReplaceDlg* TestReplace::openDialog(COrvelProjectEditorView* view)
{
    edit(view, 0).setFocus();
    // Sent to the edit, as a user would press it, so the shortcut is tested on the way from a
    // focused field to the dialog.
    QTest::keyClick(&edit(view, 0), Qt::Key_H, Qt::ControlModifier);
    // A closed dialog is merely hidden and is found again under its name, which is why reopening
    // gives the same pointer. One that is missing or still hidden counts as not opened.
    auto* dlg = m_editor->frame.findChild<ReplaceDlg*>(QStringLiteral("IDD_REPLACE"));
    if (!dlg || !dlg->isVisible())
        return nullptr;
    // The dialog is a window of its own: it takes the keyboard once the window system has made it active.
    return QTest::qWaitFor([dlg] { return QApplication::activeWindow() == dlg; }, 2000) ? dlg : nullptr;
}

void TestReplace::activateEditor(COrvelProjectEditorView* view)
{
    // The history keys belong to the editor's window: it must be the active one again.
    m_editor->frame.activateWindow();
    // A failed check returns from this helper alone; the calling test is marked as failed but runs
    // on.
    QVERIFY(QTest::qWaitForWindowActive(&m_editor->frame));
    m_editor->activate(view);
}

void TestReplace::setUp(ReplaceDlg* dlg, const QString& find, const QString& replacement, int fieldChoice,
    bool matchCase, bool wholeWord, bool regex)
{
    QComboBox& field = dlg->m_controls.fieldBox();
    // Looked up by the item's data, not its row: fieldChoice is a field number, kAll or kShown,
    // and need not equal a position in the box.
    field.setCurrentIndex(field.findData(fieldChoice));
    for (auto [button, on] : { std::pair { &dlg->m_controls.caseButton(), matchCase },
             std::pair { &dlg->m_controls.wordButton(), wholeWord },
             std::pair { &dlg->m_controls.regexButton(), regex } }) {
        // A click flips the button, so one that already stands right is left alone; otherwise a
        // second setUp would switch it off.
        if (button->isChecked() != on)
            QTest::mouseClick(button, Qt::LeftButton);
    }
    for (auto [lineEdit, text] :
        { std::pair { &dlg->m_editFind, find }, std::pair { &dlg->m_editReplace, replacement } }) {
        lineEdit->setFocus();
        lineEdit->selectAll();
        // Clears what an earlier setUp or the filter put there. The new text is then typed rather
        // than set, so it passes the checks the edit makes on input; an empty text leaves the edit
        // empty.
        QTest::keyClick(lineEdit, Qt::Key_Delete);
        typeText(lineEdit, text);
    }
}

void TestReplace::replaceAll_data()
{
    QTest::addColumn<QString>("filterText");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<int>("fieldChoice");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("regex");
    // Counts matches, not texts, so it can exceed the size of changed.
    QTest::addColumn<int>("replacements");
    QTest::addColumn<std::vector<Changed>>("changed");

    // Takes matches in several fields. Just the matched letters are exchanged: "|ПРИВЕТСТВИЕ"
    // becomes "|покаСТВИЕ".
    QTest::newRow("all fields, any case")
        << ""
        << "привет"
        << "пока" << kAll << false << false << false << 4
        << std::vector<Changed> { { 0, 0, "|пока|hi" }, { 1, 0, "|покаСТВИЕ" }, { 2, 1, "|пока" }, { 3, 4, "|пока!" } };
    // Of the 4 matches above, the capitals in entry 1 and the small letters in entry 2 drop out,
    // which leaves 2.
    QTest::newRow("letter case matters") << ""
                                         << "Привет"
                                         << "X" << kAll << true << false << false << 2
                                         << std::vector<Changed> { { 0, 0, "|X|hi" }, { 3, 4, "|X!" } };
    // Entry 1 drops out because the word goes on after the match; a bar or an exclamation mark
    // does end a word, so 3 remain.
    QTest::newRow("whole words") << ""
                                 << "привет"
                                 << "Ё" << kAll << false << true << false << 3
                                 << std::vector<Changed> { { 0, 0, "|Ё|hi" }, { 2, 1, "|Ё" }, { 3, 4, "|Ё!" } };
    // In Windows-1251 the two cases of this letter lie 16 apart, not 32 like the rest of the
    // Russian alphabet, so folding by one fixed shift would miss it.
    QTest::newRow("Ё and ё alike") << ""
                                   << "ЁЖИК"
                                   << "ёж" << 3 << false << false << false << 2
                                   << std::vector<Changed> { { 2, 3, "ёж" }, { 3, 3, "ёж" } };
    // The pattern takes a text of one bar and one word. Entry 0, "|Привет|hi", has a second bar
    // and stays; in the others \1 brings the word back, so "|key3" becomes "|<key3>".
    QTest::newRow("regular expression with a reference")
        << ""
        << "^\\|(\\w+)$"
        << "|<\\1>" << kShown << false << false << true << 5
        << std::vector<Changed> { { 1, 0, "|<ПРИВЕТСТВИЕ>" }, { 2, 0, "|<пока>" }, { 3, 0, "|<ёлка>" },
               { 4, 0, "|<key12>" }, { 5, 0, "|<key3>" } };
    // "|как|дела" has two bars and "|дела" one: 3 replacements in 2 texts.
    QTest::newRow("several matches in one text") << ""
                                                 << "|"
                                                 << "/" << 2 << false << false << false << 3
                                                 << std::vector<Changed> { { 1, 2, "/как/дела" }, { 3, 2, "/дела" } };
    QTest::newRow("the shown field only") << ""
                                          << "key"
                                          << "ключ" << kShown << false << false << false << 2
                                          << std::vector<Changed> { { 4, 0, "|ключ12" }, { 5, 0, "|ключ3" } };
    // Entry 5, "|key3", also contains the searched text, but the filter "key1" hides its line, so
    // it must stay as it is.
    QTest::newRow("only within the filter's lines")
        << "key1"
        << "key"
        << "K" << kAll << false << false << false << 1 << std::vector<Changed> { { 4, 0, "|K12" } };
    // The round-trip check shows such a text as a problem; the replacement makes it as typed.
    QTest::newRow("a bar in an author is made as typed")
        << ""
        << "Иван"
        << "|Иван" << 3 << false << false << false << 1 << std::vector<Changed> { { 0, 3, "|Иван" } };
    // The match is cut out and nothing closes the gap: the comma, the space and the exclamation
    // mark stay.
    QTest::newRow("an empty replacement removes")
        << ""
        << "_NAME_"
        << "" << 4 << true << true << false << 1 << std::vector<Changed> { { 0, 4, "|Здравствуй, !" } };
    // An empty list of changes sends replaceAll to its early end, where no history step may exist.
    QTest::newRow("nothing found changes nothing")
        << ""
        << "нигде"
        << "x" << kAll << false << false << false << 0 << std::vector<Changed> {};
}

void TestReplace::replaceAll()
{
    QFETCH(QString, filterText);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(int, fieldChoice);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(bool, regex);
    QFETCH(int, replacements);
    QFETCH(std::vector<Changed>, changed);

    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    if (!filterText.isEmpty()) {
        QTest::keyClick(&edit(view, 0), Qt::Key_F, Qt::ControlModifier);
        typeText(&view->filterBar().edit(), filterText);
        // Waits for the filter to finish; until then the lines do not yet show what the
        // replacement is limited to.
        QTRY_VERIFY(!view->isFiltering());
    }
    // A full copy with two uses: the expected project is built from it, and the undo must lead
    // back to it.
    const CKnowledgeBase before = kbOf(view);
    ReplaceDlg* dlg = openDialog(view);
    QVERIFY(dlg);
    QVERIFY(dlg->m_editFind.hasFocus());
    // The dialog opens with the filter's text as the text to find; setUp then types over it.
    if (!filterText.isEmpty())
        QCOMPARE(dlg->findText(), filterText);
    setUp(dlg, find, replacement, fieldChoice, matchCase, wholeWord, regex);
    QVERIFY(dlg->m_btnReplaceAll.isEnabled());
    QTest::mouseClick(&dlg->m_btnReplaceAll, Qt::LeftButton);

    QCOMPARE(dlg->m_labelResult.text(), QStringLiteral("Заменено: %1").arg(replacements));
    // Starts from the old project and alters just the texts the row names, so a replacement in any
    // other entry or field fails the comparison.
    CKnowledgeBase expected = before;
    for (const Changed& c : changed)
        expected.GetEntry(c.entry).GetField(c.field) = cp1251(c.text);
    for (int i = 0; i < expected.GetCount(); ++i)
        QCOMPARE(fieldTexts(kbOf(view).GetEntry(i)), fieldTexts(expected.GetEntry(i)));
    // The lines and the current entry's edits show the new texts.
    QCOMPARE(editTexts(view), fieldTexts(kbOf(view).GetEntry(view->currentEntry())));
    QStringList expectedLines;
    // Rows go through entryAt because under a filter they are not entry numbers: with "key1", row
    // 0 can be entry 4. Reading the model also keeps the check valid whether or not "|K12", which
    // no longer fits the filter, keeps its line.
    for (int row = 0; row < list(view).model()->rowCount(); ++row)
        expectedLines << TextCodec::toQString(
            kbOf(view)
                .GetEntry(static_cast<EntryListModel*>(list(view).model())->entryAt(row))
                .GetField(view->shownField()));
    QCOMPARE(lines(view), expectedLines);

    QUndoStack& history = view->GetDocument()->GetUndoStack();
    // With nothing replaced there must be no empty step in the history and no modified mark; the
    // undo checks below would have nothing to take back.
    if (changed.empty()) {
        QCOMPARE(history.count(), 0);
        QVERIFY(!view->GetDocument()->IsModified());
        return;
    }
    QVERIFY(view->GetDocument()->IsModified());
    // One step however many texts changed, as in the first row with its 4.
    QCOMPARE(history.count(), 1);
    QCOMPARE(history.undoText(), QStringLiteral("замену"));

    // One undo, from the window's key, takes every replacement back; redo makes them again.
    activateEditor(view);
    QTest::keyClick(&list(view), Qt::Key_Z, Qt::ControlModifier);
    for (int i = 0; i < before.GetCount(); ++i)
        QCOMPARE(fieldTexts(kbOf(view).GetEntry(i)), fieldTexts(before.GetEntry(i)));
    QCOMPARE(editTexts(view), fieldTexts(kbOf(view).GetEntry(view->currentEntry())));
    // The undo leads back to the state of the file, so the modified mark goes too.
    QVERIFY(!view->GetDocument()->IsModified());
    QTest::keyClick(&list(view), Qt::Key_Y, Qt::ControlModifier);
    for (int i = 0; i < expected.GetCount(); ++i)
        QCOMPARE(fieldTexts(kbOf(view).GetEntry(i)), fieldTexts(expected.GetEntry(i)));
}

void TestReplace::replaceEntryByEntry()
{
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    clickLine(view, 1);
    ReplaceDlg* dlg = openDialog(view);
    QVERIFY(dlg);
    setUp(dlg, QStringLiteral("привет"), QStringLiteral("ау"), kAll, false, true, false);

    // Entry 1 holds no whole word "привет": the first press only moves to entry 2; each later press replaces the
    // current entry's matches and moves on, until no match is left below.
    struct Press {
        int current;
        const char* result;
    };
    // The count is that of a single press, not a running total: the third press replaces in entry
    // 3 and again reports 1, then stays there as nothing is left below.
    const Press presses[] = {
        { 2, "Заменено: 0" },
        { 3, "Заменено: 1" },
        { 3, "Заменено: 1. Больше совпадений нет" },
    };
    for (const Press& press : presses) {
        QTest::mouseClick(&dlg->m_btnReplace, Qt::LeftButton);
        QCOMPARE(view->currentEntry(), press.current);
        QCOMPARE(m_editor->paneText(), QString::number(press.current));
        QCOMPARE(editTexts(view), fieldTexts(kbOf(view).GetEntry(press.current)));
        QCOMPARE(dlg->m_labelResult.text(), QString::fromUtf8(press.result));
    }
    QCOMPARE(kbOf(view).GetEntry(2).m_strList2, cp1251("|ау"));
    QCOMPARE(kbOf(view).GetEntry(3).m_strReplies, cp1251("|ау!"));
    // The search does not wrap round: the match in entry 0, above the starting point, is left
    // alone.
    QCOMPARE(kbOf(view).GetEntry(0).m_strKeys, cp1251("|Привет|hi"));
    // Once nothing is left, a press changes nothing.
    QTest::mouseClick(&dlg->m_btnReplace, Qt::LeftButton);
    QCOMPARE(dlg->m_labelResult.text(), QStringLiteral("Больше совпадений нет"));
    QCOMPARE(view->currentEntry(), 3);

    // Each replaced entry is one change: one undo takes back the last only, and shows that entry.
    QUndoStack& history = view->GetDocument()->GetUndoStack();
    // Two steps from four presses: the first just moved on, and the last found nothing.
    QCOMPARE(history.count(), 2);
    activateEditor(view);
    QTest::keyClick(&list(view), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(kbOf(view).GetEntry(3).m_strReplies, cp1251("|Привет!"));
    QCOMPARE(kbOf(view).GetEntry(2).m_strList2, cp1251("|ау"));
    QCOMPARE(view->currentEntry(), 3);
    QCOMPARE(editTexts(view), fieldTexts(kbOf(view).GetEntry(3)));
    // The second undo reaches the earlier replacement, and the view moves from entry 3 back to
    // entry 2 with it.
    QTest::keyClick(&list(view), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(kbOf(view).GetEntry(2).m_strList2, cp1251("|привет"));
    QCOMPARE(view->currentEntry(), 2);
}

void TestReplace::skipMovesOnWithoutReplacing()
{
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    ReplaceDlg* dlg = openDialog(view);
    QVERIFY(dlg);
    setUp(dlg, QStringLiteral("привет"), QStringLiteral("ау"), kAll, false, true, false);
    QCOMPARE(dlg->m_btnSkip.text(), QStringLiteral("&Пропустить"));
    QVERIFY(dlg->m_btnSkip.isEnabled());

    // From entry 0: entry 2 holds the next whole word, then entry 3; nothing is replaced on the way.
    const std::vector<KbEntry> before = matchEntries();
    // Entry 1 is passed over because "ПРИВЕТСТВИЕ" is no whole-word match.
    for (const int expected : { 2, 3 }) {
        QTest::mouseClick(&dlg->m_btnSkip, Qt::LeftButton);
        QCOMPARE(view->currentEntry(), expected);
        QCOMPARE(m_editor->paneText(), QString::number(expected));
        // A skip that finds a match leaves the result empty; a text appears when no match is left.
        QCOMPARE(dlg->m_labelResult.text(), QString());
    }
    QTest::mouseClick(&dlg->m_btnSkip, Qt::LeftButton);
    QCOMPARE(view->currentEntry(), 3);
    QCOMPARE(dlg->m_labelResult.text(), QStringLiteral("Больше совпадений нет"));
    for (int i = 0; i < kbOf(view).GetCount(); ++i)
        QCOMPARE(kbOf(view).GetEntry(i), before[static_cast<std::size_t>(i)]);
    QVERIFY(!view->GetDocument()->IsModified());

    // Skipping one and replacing the next: only the second changes.
    clickLine(view, 0);
    QTest::mouseClick(&dlg->m_btnSkip, Qt::LeftButton);
    QCOMPARE(view->currentEntry(), 2);
    // The first skip went to entry 2, this one leaves it for entry 3, and the replacement then
    // works on entry 3.
    QTest::mouseClick(&dlg->m_btnSkip, Qt::LeftButton);
    QTest::mouseClick(&dlg->m_btnReplace, Qt::LeftButton);
    QCOMPARE(kbOf(view).GetEntry(2).m_strList2, cp1251("|привет"));
    QCOMPARE(kbOf(view).GetEntry(3).m_strReplies, cp1251("|ау!"));
}

void TestReplace::aReopenedDialogShowsNoOldResult()
{
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    ReplaceDlg* dlg = openDialog(view);
    QVERIFY(dlg);
    setUp(dlg, QStringLiteral("ответ"), QStringLiteral("да"), kAll, false, false, false);
    QTest::mouseClick(&dlg->m_btnReplaceAll, Qt::LeftButton);
    QCOMPARE(dlg->m_labelResult.text(), QStringLiteral("Заменено: 4"));
    // Escape hides the dialog without destroying it, so its label would still hold the count of
    // this run if opening did not clear it.
    QTest::keyClick(dlg, Qt::Key_Escape);
    QVERIFY(!dlg->isVisible());
    activateEditor(view);
    QCOMPARE(openDialog(view), dlg);
    QCOMPARE(dlg->m_labelResult.text(), QString());
    // The texts stay for the next run.
    QCOMPARE(dlg->m_editFind.text(), QStringLiteral("ответ"));
}

void TestReplace::refusesWhatCannotBeReplaced()
{
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    ReplaceDlg* dlg = openDialog(view);
    QVERIFY(dlg);

    // Nothing to find: nothing to press.
    QVERIFY(dlg->findText().isEmpty());
    QVERIFY(!dlg->m_btnReplace.isEnabled());
    QVERIFY(!dlg->m_btnReplaceAll.isEnabled());

    // A character outside the code page is refused in both texts, as the entry edits refuse it.
    setUp(dlg, QStringLiteral("ок"), QStringLiteral("да"), kAll, false, false, false);
    for (QLineEdit* lineEdit : { &dlg->m_editFind, &dlg->m_editReplace }) {
        const QString before = lineEdit->text();
        lineEdit->setFocus();
        // Typed behind a text that is already there, which must come through unchanged: the
        // character is dropped and the rest kept.
        typeText(lineEdit, QStringLiteral("中"));
        QCOMPARE(lineEdit->text(), before);
    }

    // An invalid regular expression: red, its error as tool tip, the buttons off until it is valid again.
    setUp(dlg, QStringLiteral("[ок"), QStringLiteral("да"), kAll, false, false, true);
    QCOMPARE(dlg->m_editFind.palette().color(QPalette::Text), QColor(Qt::red));
    QVERIFY(dlg->m_editFind.toolTip().contains(QStringLiteral("позиция")));
    QVERIFY(!dlg->m_btnReplace.isEnabled());
    QVERIFY(!dlg->m_btnReplaceAll.isEnabled());
    // setUp ends with the focus in the replacement edit. Back here the cursor is still at the end,
    // so the typed bracket completes "[ок]".
    dlg->m_editFind.setFocus();
    typeText(&dlg->m_editFind, QStringLiteral("]"));
    QVERIFY(dlg->m_btnReplaceAll.isEnabled());
    QVERIFY(dlg->m_editFind.toolTip().isEmpty());
    QVERIFY(!view->GetDocument()->IsModified());

    // "Закрыть" hides the dialog; Ctrl+H shows it again with its texts.
    QTest::mouseClick(&dlg->m_btnClose, Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    activateEditor(view);
    QCOMPARE(openDialog(view), dlg);
    // The text as completed above, not the one setUp typed: the hidden dialog keeps its latest
    // state.
    QCOMPARE(dlg->findText(), QStringLiteral("[ок]"));
}

void TestReplace::worksOnTheActiveWindow()
{
    COrvelProjectEditorView* first = openProject(QStringLiteral("first.op"));
    QVERIFY(first);
    ReplaceDlg* dlg = openDialog(first);
    QVERIFY(dlg);
    setUp(dlg, QStringLiteral("ответ"), QStringLiteral("реплика"), 4, false, false, false);
    // Opened after the dialog was filled in. The new window becomes active, and the dialog must
    // turn to it with its texts kept.
    COrvelProjectEditorView* second = openProject(QStringLiteral("second.op"));
    QVERIFY(second && second != first);
    QCOMPARE(dlg->view(), second);

    QTest::mouseClick(&dlg->m_btnReplaceAll, Qt::LeftButton);
    QCOMPARE(dlg->m_labelResult.text(), QStringLiteral("Заменено: 4"));
    QCOMPARE(kbOf(second).GetEntry(1).m_strReplies, cp1251("|реплика"));
    // Both projects began with the same entries, so this shows that the replacement reached one
    // document alone.
    QCOMPARE(kbOf(first).GetEntry(1).m_strReplies, cp1251("|ответ"));
    QVERIFY(!first->GetDocument()->IsModified());

    m_editor->activate(first);
    QCOMPARE(dlg->view(), first);
    QTest::mouseClick(&dlg->m_btnReplaceAll, Qt::LeftButton);
    QCOMPARE(kbOf(first).GetEntry(1).m_strReplies, cp1251("|реплика"));

    // Closing a window hands the dialog to the one that becomes active; with none left its buttons are off.
    m_editor->prompts.setNextAnswer(Prompts::Answer::No);
    QVERIFY(m_editor->trigger("ID_FILE_CLOSE"));
    QCOMPARE(dlg->view(), second);
    QVERIFY(dlg->m_btnReplaceAll.isEnabled());
    m_editor->prompts.setNextAnswer(Prompts::Answer::No);
    QVERIFY(m_editor->trigger("ID_FILE_CLOSE"));
    // Waited for, unlike the change of view above: the dialog need not lose its last view before
    // the close command returns.
    QTRY_VERIFY(!dlg->view());
    QVERIFY(!dlg->m_btnReplace.isEnabled());
    QVERIFY(!dlg->m_btnReplaceAll.isEnabled());
}

void TestReplace::itemPanelFollowsAReplace()
{
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    // Stands by itself, outside the editor's window; it is tied to the project through the
    // document given to ShowField.
    ItemEditorPanel panel;
    panel.ShowField(view->GetDocument(), 0, 0);
    // Reads the panel's model afresh at each call, so each comparison sees the items of that
    // moment.
    auto panelLines = [&] {
        QStringList texts;
        const ItemListModel& items = panel.items();
        for (int row = 0; row < items.rowCount(); ++row)
            texts << items.data(items.index(row), Qt::DisplayRole).toString();
        return texts;
    };
    // One item for each part between bars: "|Привет|hi" gives two.
    QCOMPARE(panelLines(), (QStringList { QStringLiteral("Привет"), QStringLiteral("hi") }));

    ReplaceDlg* dlg = openDialog(view);
    QVERIFY(dlg);
    setUp(dlg, QStringLiteral("hi"), QStringLiteral("yo"), 0, true, true, false);
    QTest::mouseClick(&dlg->m_btnReplaceAll, Qt::LeftButton);
    // Nothing has been called on the panel since ShowField: it must pick up the new text from the
    // document itself, and the old one after the undo below.
    QCOMPARE(panelLines(), (QStringList { QStringLiteral("Привет"), QStringLiteral("yo") }));
    activateEditor(view);
    QTest::keyClick(&list(view), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(panelLines(), (QStringList { QStringLiteral("Привет"), QStringLiteral("hi") }));
}

// The tests use real widgets, so they need the QApplication that QTEST_MAIN sets up, along with a
// display or an offscreen platform.
QTEST_MAIN(TestReplace)
#include "tst_replace.moc"
