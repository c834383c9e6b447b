// The project's history on real widgets: runs of typing as single changes, undo and redo of adding, deleting,
// merging and the header from the menu and the keys, in every window of a project, what the active window shows
// afterwards, and the modified state that follows the saved point.
#include "FourEntriesFixture.h"
#include "ProjectPropertiesDlg.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QUndoStack>

#include <chrono>
#include <memory>

using namespace fixture;

namespace {

// Drives the editor through clicks, keystrokes and menu commands, then compares the knowledge
// base, the widgets and the project's undo stack with what each step should have left. The tests
// with a matching data method run once per row, and the row carries the action to make and the
// expected outcome. A change made in a window goes to the document's stack, and undo or redo
// brings back the text, the current entry and the modified state. Snapshots of the entries are
// taken before and after a change, so that a round of undo and redo can be checked against both.
std::vector<KbEntry> entriesOf(const CKnowledgeBase& kb)
{
    std::vector<KbEntry> entries;
    for (int i = 0; i < kb.GetCount(); ++i)
        entries.push_back(kb.GetEntry(i));
    return entries;
}

// Gives the texts the list should show while it is switched to field 0, decoded from the stored
// bytes as the widgets' text is.
QStringList keysOf(const std::vector<KbEntry>& entries)
{
    QStringList keys;
    for (const KbEntry& e : entries)
        keys << TextCodec::toQString(e.m_strKeys);
    return keys;
}

} // namespace

// Each test starts from a new directory and a new editor, so history, saved files and recorded
// questions do not carry over from one test or data row to the next.
class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typingRunsUndoInOrder();
    void undoShowsWhereTheTextChanged();
    void whatEndsARunOfTyping_data();
    void whatEndsARunOfTyping();
    void aRunOfTypingIsOneFieldOfOneEntry_data();
    void aRunOfTypingIsOneFieldOfOneEntry();
    void entryChangesUndoAndRedo_data();
    void entryChangesUndoAndRedo();
    void mergeUndoGivesBackEveryBlank();
    void headerUndoAndRedo_data();
    void headerUndoAndRedo();
    void savedPointDecidesModified_data();
    void savedPointDecidesModified();
    void deleteThenCloseAsks();
    void historyKeysInAnEditBox_data();
    void historyKeysInAnEditBox();
    void editContextMenuUndoesTheProject();
    void eachProjectHasItsOwnHistory();
    void selectingAnEntrySetsOnlyTheEditsThatChange();
    void aChangeSetsOnlyTheEditsThatShowIt();

private:
    // The qualified name is needed: inside the class a plain openFour would find this member again
    // instead of the fixture's function.
    COrvelProjectEditorView* openFour() { return fixture::openFour(*m_editor, *m_dir); }
    // The stack is reached through the view's document, so two windows of one project give the
    // same stack and two projects give different ones.
    QUndoStack& history(COrvelProjectEditorView* view) { return view->GetDocument()->GetUndoStack(); }

    // Declared before the editor, so that by the reverse order of destruction the editor goes
    // first here too, while the directory with its project files still exists.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Editor> m_editor;
};

// QtTest calls this before every test function and again before every data row.
void TestHistory::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_editor = std::make_unique<Editor>();
}

void TestHistory::cleanup()
{
    // The editor goes before the directory, because its documents were opened from files in there.
    m_editor.reset();
    m_dir.reset();
}

// Two runs in two entries give a stack of two changes. The test walks it down to the opened state
// and up again, and checks at both ends that the command is refused.
void TestHistory::typingRunsUndoInOrder()
{
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    clickLine(view, 1);
    typeInto(view, 4, QStringLiteral("abc"));
    clickLine(view, 2);
    typeInto(view, 4, QStringLiteral("de"));
    // Leaves both changed entries, so the undo below has to move the selection itself to show what
    // it did.
    clickLine(view, 0);
    QCOMPARE(history(view).count(), 2);
    QCOMPARE(TextCodec::toQString(kbOf(view).GetEntry(1).m_strReplies), QStringLiteral("|Пока!abc"));
    QCOMPARE(TextCodec::toQString(kbOf(view).GetEntry(2).m_strReplies), QStringLiteral("|Хорошоde"));

    // Each undo gives back one run, the last first, and shows its entry with the field that changed.
    QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
    QCOMPARE(kbOf(view).GetEntry(2), fourEntries()[2]);
    QCOMPARE(TextCodec::toQString(kbOf(view).GetEntry(1).m_strReplies), QStringLiteral("|Пока!abc"));
    QCOMPARE(view->currentEntry(), 2);
    QCOMPARE(selectedLine(view), 2);
    QCOMPARE(edit(view, 4).text(), QStringLiteral("|Хорошо"));
    // The focus must follow the change into the replies edit, field 4, after the click in the list
    // had taken it elsewhere.
    QVERIFY(edit(view, 4).hasFocus());
    QCOMPARE(m_editor->paneText(), QStringLiteral("2"));

    QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
    QCOMPARE(entriesOf(kbOf(view)), fourEntries());
    QCOMPARE(view->currentEntry(), 1);
    QCOMPARE(edit(view, 4).text(), QStringLiteral("|Пока!"));
    QCOMPARE(m_editor->paneText(), QStringLiteral("1"));
    // Both runs are undone, so the stack is back at the opened state and the project counts as
    // unmodified.
    QVERIFY(!view->GetDocument()->IsModified());
    // trigger returns false when the command can't be carried out, here because no change is left
    // to undo.
    QVERIFY(!m_editor->trigger("ID_EDIT_UNDO"));

    // Redo brings them back in the order typed.
    QVERIFY(m_editor->trigger("ID_EDIT_REDO"));
    QCOMPARE(edit(view, 4).text(), QStringLiteral("|Пока!abc"));
    QCOMPARE(view->currentEntry(), 1);
    QVERIFY(m_editor->trigger("ID_EDIT_REDO"));
    QCOMPARE(edit(view, 4).text(), QStringLiteral("|Хорошоde"));
    QCOMPARE(view->currentEntry(), 2);
    QCOMPARE(lines(view).at(2), QStringLiteral("|как дела"));
    QVERIFY(view->GetDocument()->IsModified());
    QVERIFY(!m_editor->trigger("ID_EDIT_REDO"));
}

// Checks the cursor as well as the text. Typing in the middle is what makes this telling, since at
// the end of the text a cursor simply put last would pass too.
void TestHistory::undoShowsWhereTheTextChanged()
{
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    // Typed into the middle of entry 2's author, then away to another entry and field.
    clickLine(view, 2);
    QLineEdit& author = edit(view, 3);
    author.setFocus();
    // The author is "  Оля" with two leading blanks, so position 2 lies just before the name.
    author.setCursorPosition(2);
    typeText(&author, QStringLiteral("xyz"));
    QCOMPARE(author.text(), QStringLiteral("  xyzОля"));
    clickLine(view, 0);
    edit(view, 1).setFocus();

    // Undo: the cursor where the typing was; redo: after the typed text.
    QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
    QCOMPARE(view->currentEntry(), 2);
    QVERIFY(author.hasFocus());
    QCOMPARE(author.text(), QStringLiteral("  Оля"));
    QCOMPARE(author.cursorPosition(), 2);
    QVERIFY(m_editor->trigger("ID_EDIT_REDO"));
    QCOMPARE(author.text(), QStringLiteral("  xyzОля"));
    // The typing began at 2 and was three characters long, so redo leaves the cursor at 2 + 3 = 5.
    QCOMPARE(author.cursorPosition(), 5);
}

// Every row types "ab", does something in between and types "cd" in the same edit. The second
// column is the number of changes the stack holds after that.
void TestHistory::whatEndsARunOfTyping_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<int>("changes");
    QTest::newRow("nothing: one run") << "nothing" << 1;
    QTest::newRow("another entry selected and this one again") << "select" << 2;
    // Three, because the "x" typed into the other field is a change of its own between "ab" and
    // "cd".
    QTest::newRow("another field typed into and this one again") << "field" << 3;
    QTest::newRow("the focus in another edit and back") << "focus" << 2;
    QTest::newRow("the list switched to another field") << "radio" << 2;
    QTest::newRow("a search that lands on the same entry") << "search" << 2;
    // The run must end here so that the saved text stays a step of its own: undoing "cd" has to
    // give back exactly what was saved, with "ab" in it.
    QTest::newRow("a save") << "save" << 2;
    // The limit itself still belongs to the run. This row lets exactly kTypingPause pass and the
    // next one a millisecond more, so together they pin down the comparison.
    QTest::newRow("a pause of two seconds: one run") << "two seconds" << 1;
    QTest::newRow("a pause of more than two seconds") << "pause" << 2;
    // The redo brings "ab" back as the last change, but typing after it must start a new change
    // and not grow the one just redone.
    QTest::newRow("an undo and a redo") << "undo redo" << 2;
}

void TestHistory::whatEndsARunOfTyping()
{
    QFETCH(QString, between);
    QFETCH(int, changes);
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    // The keystrokes' clock stands still unless a row lets time pass.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    // The lambda holds its own share of the time point, because the document keeps the clock until
    // cleanup, when this function's locals are gone. With time standing still, a slow machine
    // can't split a run by accident.
    view->GetDocument()->SetTypingClock([now] { return *now; });
    // No line is clicked first: the opened project shows entry 0, and the typing goes to the end
    // of its keys.
    typeInto(view, 0, QStringLiteral("ab"));
    if (between == "select") {
        clickLine(view, 1);
        // Coming back to the same entry and field must not rejoin the earlier run.
        clickLine(view, 0);
    } else if (between == "field") {
        typeInto(view, 1, QStringLiteral("x"));
    } else if (between == "focus") {
        edit(view, 3).setFocus();
    } else if (between == "radio") {
        clickRadio(view, 2);
    } else if (between == "search") {
        searchEdit(view).setText(QStringLiteral("привет"));
        QVERIFY(m_editor->trigger("IDC_SEARCH"));
        // Makes sure that the search stayed on entry 0, so it is the search and not a change of
        // entry that ends the run.
        QCOMPARE(view->currentEntry(), 0);
    } else if (between == "save") {
        QVERIFY(m_editor->trigger("ID_FILE_SAVE"));
    } else if (between == "two seconds") {
        *now += COrvelProjectEditorDoc::kTypingPause;
    } else if (between == "pause") {
        *now += COrvelProjectEditorDoc::kTypingPause + std::chrono::milliseconds(1);
    } else if (between == "undo redo") {
        QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
        QVERIFY(m_editor->trigger("ID_EDIT_REDO"));
    }
    // Entry 0's keys end as "|привет|hiabcd" in every row. Only the way the text is divided into
    // changes differs, which the count and the undo below tell apart.
    typeInto(view, 0, QStringLiteral("cd"));
    QCOMPARE(TextCodec::toQString(kbOf(view).GetEntry(0).m_strKeys), QStringLiteral("|привет|hiabcd"));
    QCOMPARE(history(view).count(), changes);

    // The last run alone comes back first.
    QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
    // As one run, "ab" and "cd" go together and leave "|привет|hi". Otherwise only "cd" goes and
    // "ab" stays, however many changes lie before it.
    const QString expected = changes == 1 ? QStringLiteral("|привет|hi") : QStringLiteral("|привет|hiab");
    QCOMPARE(TextCodec::toQString(kbOf(view).GetEntry(0).m_strKeys), expected);
    QCOMPARE(edit(view, 0).text(), expected);
}

void TestHistory::aRunOfTypingIsOneFieldOfOneEntry_data()
{
    // The view ends a run whenever another entry or field is chosen; the document keeps runs apart on its own.
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("changes");
    // The first keystroke goes to field 0 of entry 0 in every row. The entry and field given here
    // say where the second one goes.
    QTest::newRow("the same field of the same entry: one change") << 0 << 0 << 1;
    QTest::newRow("the same field of another entry") << 1 << 0 << 2;
    QTest::newRow("another field of the same entry") << 0 << 4 << 2;
}

// Works on a document without any view, so nothing but the document's own comparison of entry and
// field can keep the two keystrokes apart.
void TestHistory::aRunOfTypingIsOneFieldOfOneEntry()
{
    QFETCH(int, entry);
    QFETCH(int, field);
    QFETCH(int, changes);
    COrvelProjectEditorDoc doc;
    // The clock always gives the same moment, so a pause can't be what separates the changes.
    doc.SetTypingClock([] { return std::chrono::steady_clock::time_point {}; });
    // The row that types into entry 1 needs a second entry. The counts below are taken from start,
    // so whatever adding it left on the stack does not matter.
    doc.AddEntry();
    // A copy by value, since the document's own base changes with the edits below and this one is
    // the measure for the undone state.
    const CKnowledgeBase before = doc.GetKnowledgeBase();
    QUndoStack& stack = doc.GetUndoStack();
    const int start = stack.count();
    // No EndTyping between the two keystrokes, as when something other than the view types.
    doc.SetEntryField(0, 0, before.GetEntry(0).m_strKeys + "a");
    // Reads the field's present text and appends to it. In the first row that text already ends in
    // "a", so the field becomes the old text with "ab".
    doc.SetEntryField(entry, field, doc.GetKnowledgeBase().GetEntry(entry).GetField(field) + "b");
    QCOMPARE(stack.count() - start, changes);

    // One undo takes back the last change: both keystrokes, or the second alone; then the texts are as before.
    stack.undo();
    const std::string& keys = doc.GetKnowledgeBase().GetEntry(0).m_strKeys;
    QCOMPARE(keys, changes == 1 ? before.GetEntry(0).m_strKeys : before.GetEntry(0).m_strKeys + "a");
    if (changes == 2) {
        QCOMPARE(doc.GetKnowledgeBase().GetEntry(entry).GetField(field), before.GetEntry(entry).GetField(field));
        stack.undo();
    }
    for (int i = 0; i < before.GetCount(); ++i)
        QVERIFY(doc.GetKnowledgeBase().GetEntry(i) == before.GetEntry(i));
    // QUndoStack counts undone changes as well until a new one replaces them, so undoing must
    // leave this number as it was.
    QCOMPARE(stack.count() - start, changes);
}

// Three kinds of change, each undone once in the window that made it and once in the other, give
// six rows.
void TestHistory::entryChangesUndoAndRedo_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("inTheOtherWindow");
    for (const char* change : { "add", "delete", "merge" }) {
        QTest::addRow("%s, undone where made", change) << QString::fromLatin1(change) << false;
        QTest::addRow("%s, undone in a second window", change) << QString::fromLatin1(change) << true;
    }
}

void TestHistory::entryChangesUndoAndRedo()
{
    QFETCH(QString, change);
    QFETCH(bool, inTheOtherWindow);
    COrvelProjectEditorView* a = openFour();
    QVERIFY(a);
    COrvelProjectEditorView* b = m_editor->newWindow();
    QVERIFY(b && b != a);
    // The second window is put on another field and another entry, so that it is visible whether
    // undo moves its entry and leaves its field alone.
    clickRadio(b, 3);
    clickLine(b, 3);
    // Menu commands go to the active window, so the first one must be active again before the
    // change is made.
    m_editor->activate(a);
    clickLine(a, 1);

    const std::vector<KbEntry> before = entriesOf(kbOf(a));
    if (change == "add") {
        QVERIFY(m_editor->trigger("ID_ENTRY_ADD"));
    } else if (change == "delete") {
        QVERIFY(m_editor->trigger("ID_ENTRY_DELETE"));
    } else {
        const QString source = m_dir->filePath("update.op");
        // The first entry has the keys of entry 1 in the project, so the merge meets an entry that
        // is already there.
        QVERIFY(writeProject(source, { entry("|пока", "", "", "x"), entry("|новое", "", "", " Новый") }));
        // The answer to the file dialog has to be waiting before the command runs, because the
        // command asks for the file itself.
        m_editor->prompts.setNextFileName(source);
        QVERIFY(m_editor->trigger("ID_ADD_FROM_FILE"));
    }
    const std::vector<KbEntry> after = entriesOf(kbOf(a));
    QVERIFY(after != before);
    // A merge that touches several entries must still be a single change, or one undo could not
    // take it back.
    QCOMPARE(history(a).count(), 1);

    COrvelProjectEditorView* active = inTheOtherWindow ? b : a;
    COrvelProjectEditorView* other = inTheOtherWindow ? a : b;
    m_editor->activate(active);
    // Where the active window lands: the entry that came back, the line in place of the one that went, or the
    // first line as after the merge itself.
    const int landsUndone = change == "add" ? 3 : change == "delete" ? 1 : 0;
    // Adding makes a fifth entry at index 4, and undoing it leaves index 3 as the last one.
    // Deleting entry 1 puts the former entry 2 at index 1, and undoing brings the deleted one back
    // to the same index.
    const int landsRedone = change == "add" ? 4 : change == "delete" ? 1 : 0;
    // The second round starts from a redone state instead of a freshly made change, so it shows
    // that redo leaves everything the next undo needs.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
        QCOMPARE(entriesOf(kbOf(a)), before);
        // The change was the first since opening, so undoing it reaches the unmodified state
        // again.
        QVERIFY(!a->GetDocument()->IsModified());
        QCOMPARE(active->currentEntry(), landsUndone);
        QCOMPARE(selectedLine(active), landsUndone);
        QCOMPARE(editTexts(active), fieldTexts(before[landsUndone]));
        QCOMPARE(m_editor->paneText(), QString::number(landsUndone));

        QVERIFY(m_editor->trigger("ID_EDIT_REDO"));
        QCOMPARE(entriesOf(kbOf(a)), after);
        QVERIFY(a->GetDocument()->IsModified());
        QCOMPARE(active->currentEntry(), landsRedone);
        QCOMPARE(editTexts(active), fieldTexts(after[landsRedone]));
    }
    // Both windows list every entry; each keeps its own field, and the other one shows a valid entry.
    QCOMPARE(lines(a).size(), int(after.size()));
    QCOMPARE(lines(b).size(), int(after.size()));
    QCOMPARE(a->shownField(), 0);
    QCOMPARE(lines(a), keysOf(after));
    QCOMPARE(b->shownField(), 3);
    QVERIFY(other->currentEntry() >= 0 && other->currentEntry() < int(after.size()));
    // The inactive window's entry number is not fixed here, but its list line and its edits must
    // agree with the entry it claims to show.
    QCOMPARE(selectedLine(other), other->currentEntry());
    QCOMPARE(editTexts(other), fieldTexts(after[other->currentEntry()]));
}

void TestHistory::mergeUndoGivesBackEveryBlank()
{
    const QString path = m_dir->filePath("project.op");
    QVERIFY(writeProject(path,
        { entry("|a", "", "", " Один"), entry("|b", "", "", "  Два"), entry("|c", "", "", "Три"),
            entry("|d", "", "", " ") }));
    COrvelProjectEditorView* view = m_editor->open(path);
    QVERIFY(view);
    const std::vector<KbEntry> before = entriesOf(kbOf(view));
    // Blanks go from an entry here twice, from one to empty, and from an entry that the merge itself appended.
    const QString source = m_dir->filePath("update.op");
    QVERIFY(writeProject(source,
        { entry("|b"), entry("|a"), entry("|new", "|2", "|3", "  Новый", "|ответ"), entry("|b"), entry("|new"),
            entry("|d"), entry("|c") }));
    m_editor->prompts.setNextFileName(source);
    QVERIFY(m_editor->trigger("ID_ADD_FROM_FILE"));
    const std::vector<KbEntry> after = entriesOf(kbOf(view));
    QCOMPARE(after.size(), std::size_t(5));
    // Each matching entry in the source takes one leading blank. "|a" comes once, so " Один" loses
    // its only blank, while "|b" comes twice and "  Два" loses both.
    QCOMPARE(after[0].m_strAuthor, cp1251("Один"));
    QCOMPARE(after[1].m_strAuthor, cp1251("Два"));
    // The author here was a single blank, so taking it leaves an empty string. Undo must tell that
    // apart from an author that was empty before.
    QCOMPARE(after[3].m_strAuthor, std::string());
    // Appended with two blanks by the first "|new" and met again by the second, which takes one of
    // them.
    QCOMPARE(after[4].m_strAuthor, cp1251(" Новый"));

    // Blanks restored or taken once too often would add up from round to round, so the whole state
    // is compared each time.
    for (int round = 0; round < 3; ++round) {
        QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
        QCOMPARE(entriesOf(kbOf(view)), before);
        QCOMPARE(lines(view).size(), 4);
        QVERIFY(m_editor->trigger("ID_EDIT_REDO"));
        QCOMPARE(entriesOf(kbOf(view)), after);
        QCOMPARE(lines(view).size(), 5);
    }
}

void TestHistory::headerUndoAndRedo_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("a new name") << QStringLiteral("Умник");
    QTest::newRow("Сохранить with nothing changed") << QString();
}

void TestHistory::headerUndoAndRedo()
{
    QFETCH(QString, typed);
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    const KbHeader before = kbOf(view).GetHeader();
    // The action is left for the dialog that the command opens and runs while trigger is still at
    // work, so capturing the locals by reference holds.
    m_editor->prompts.setNextDialogAction([&](QDialog& dialog) {
        // Should another dialog come up, nothing is typed and the comparison of the name below
        // fails in the row with a new name.
        auto* dlg = qobject_cast<CProjectPropertiesDlg*>(&dialog);
        if (dlg && !typed.isEmpty())
            typeText(&dlg->m_editHeader, typed);
        return int(QDialog::Accepted);
    });
    QVERIFY(m_editor->trigger("ID_PROJECT_PROPERTIES"));
    // An empty typed text stands for accepting the dialog untouched, where the name must stay the
    // old one.
    const std::string name = typed.isEmpty() ? before.m_strName : cp1251(typed);
    QCOMPARE(kbOf(view).GetHeader().m_strName, name);
    // "Сохранить" is a change even when it changed no text: the project is modified, and the change undoes.
    QVERIFY(view->GetDocument()->IsModified());
    QCOMPARE(history(view).undoText(), QStringLiteral("изменение свойств проекта"));

    QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
    QCOMPARE(kbOf(view).GetHeader().m_strName, before.m_strName);
    QVERIFY(!view->GetDocument()->IsModified());
    QVERIFY(m_editor->trigger("ID_EDIT_REDO"));
    QCOMPARE(kbOf(view).GetHeader().m_strName, name);
    // The name was compared above. The dialog hands back the whole header, so fields 1 to 4 must
    // come through the change, the undo and the redo as they were.
    for (int k = 1; k < 5; ++k)
        QCOMPARE(kbOf(view).GetHeader().GetField(k), before.GetField(k));
    QVERIFY(view->GetDocument()->IsModified());
}

void TestHistory::savedPointDecidesModified_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("modified");
    QTest::newRow("typing undone to the opened state") << QStringList { "type", "undo" } << false;
    // The text is again that of the opened project, but the file now holds the saved one, so the
    // project counts as modified.
    QTest::newRow("undo after a save") << QStringList { "type", "save", "undo" } << true;
    QTest::newRow("undo after a save, then redo to it") << QStringList { "type", "save", "undo", "redo" } << false;
    // The save is at position 2 of the history and the two undos lead to 0. In the next row two
    // redos lead back to 2 and the project is unmodified.
    QTest::newRow("a save in the middle of the history")
        << QStringList { "type", "add", "save", "undo", "undo" } << true;
    QTest::newRow("back to the save in the middle")
        << QStringList { "type", "add", "save", "undo", "undo", "redo", "redo" } << false;
    // The undo goes from position 1 to 0, and the new entry then makes position 1 again. It
    // replaced the saved change, so the same position must not pass for the saved state.
    QTest::newRow("a new change after undoing past the save") << QStringList { "type", "save", "undo", "add" } << true;
}

void TestHistory::savedPointDecidesModified()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, modified);
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    for (const QString& step : steps) {
        if (step == "type") {
            clickLine(view, 2);
            // Appends to the author of entry 2. The click before it picks the entry anew, wherever
            // the previous step left the selection.
            typeInto(view, 3, QStringLiteral("!"));
        } else if (step == "add") {
            QVERIFY(m_editor->trigger("ID_ENTRY_ADD"));
        } else if (step == "save") {
            QVERIFY(m_editor->trigger("ID_FILE_SAVE"));
            // Checked at the save itself, so that a wrong result at the end can be put down to the
            // steps after it.
            QVERIFY(!view->GetDocument()->IsModified());
        } else if (step == "undo") {
            QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
        } else if (step == "redo") {
            QVERIFY(m_editor->trigger("ID_EDIT_REDO"));
        }
    }
    QCOMPARE(view->GetDocument()->IsModified(), modified);

    // Closing asks exactly when the project is modified.
    if (modified)
        m_editor->prompts.setNextAnswer(Prompts::Answer::No);
    QVERIFY(m_editor->trigger("ID_FILE_CLOSE"));
    QCOMPARE(m_editor->prompts.questions().size(), modified ? 1 : 0);
    // The window is gone in both cases: without a question when unmodified, and after the answer
    // No when modified.
    QVERIFY(m_editor->frame.GetChildFrames().isEmpty());
}

void TestHistory::deleteThenCloseAsks()
{
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    clickLine(view, 2);
    QVERIFY(m_editor->trigger("ID_ENTRY_DELETE"));
    // Cancel keeps the project open, which the second half of the test relies on: it goes on using
    // the same view.
    m_editor->prompts.setNextAnswer(Prompts::Answer::Cancel);
    QVERIFY(m_editor->trigger("ID_FILE_CLOSE"));
    QCOMPARE(m_editor->prompts.questions(), QStringList { QStringLiteral("Save changes to four.op?") });
    QCOMPARE(m_editor->frame.GetChildFrames().size(), 1);

    // Undone, the project is as opened: it closes without a question.
    m_editor->prompts.clearRecords();
    QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
    QCOMPARE(kbOf(view).GetCount(), 4);
    QVERIFY(m_editor->trigger("ID_FILE_CLOSE"));
    QVERIFY(m_editor->prompts.questions().isEmpty());
    QVERIFY(m_editor->frame.GetChildFrames().isEmpty());
}

// Covers both pairs of keys and the three kinds of place the focus can be in: a field's edit, the
// search edit and the list.
void TestHistory::historyKeysInAnEditBox_data()
{
    QTest::addColumn<int>("focus");
    QTest::addColumn<QKeyCombination>("undoKey");
    QTest::addColumn<QKeyCombination>("redoKey");
    const QKeyCombination ctrlZ(Qt::ControlModifier, Qt::Key_Z);
    const QKeyCombination altBackspace(Qt::AltModifier, Qt::Key_Backspace);
    const QKeyCombination ctrlY(Qt::ControlModifier, Qt::Key_Y);
    const QKeyCombination ctrlShiftZ(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
    QTest::newRow("Ctrl+Z and Ctrl+Y in a field edit") << int(IDC_FIELD_EDIT2) << ctrlZ << ctrlY;
    QTest::newRow("Alt+Backspace and Ctrl+Shift+Z in a field edit") << int(IDC_FIELD_EDIT0) << altBackspace << ctrlShiftZ;
    QTest::newRow("Ctrl+Z and Ctrl+Y in the search edit") << int(IDC_SEARCH_TEXT) << ctrlZ << ctrlY;
    QTest::newRow("Ctrl+Z and Ctrl+Y in the list") << int(IDC_ENTRY_LIST) << ctrlZ << ctrlY;
}

// A QLineEdit has an undo of its own for these keys. The test proves that the project's history
// answers instead, also where the edit's text is not part of the project.
void TestHistory::historyKeysInAnEditBox()
{
    QFETCH(int, focus);
    QFETCH(QKeyCombination, undoKey);
    QFETCH(QKeyCombination, redoKey);
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    // The last change of the project is the deletion of entry 1; the edit with the focus has typing of its own.
    clickLine(view, 1);
    QVERIFY(m_editor->trigger("ID_ENTRY_DELETE"));
    QWidget* target = view->control(focus);
    target->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(target)) {
        // Moves the cursor to the end without selecting, so that "zz" is appended and does not
        // replace selected text.
        e->end(false);
        QTest::keyClicks(e, QStringLiteral("zz"));
        if (focus != IDC_SEARCH_TEXT)
            QCOMPARE(history(view).count(), 2);
        // The search text is no change of the project; here the deletion stays the last change.
        if (focus == IDC_SEARCH_TEXT)
            QCOMPARE(history(view).count(), 1);
    }
    const bool typedIntoTheProject = focus != IDC_SEARCH_TEXT && focus != IDC_ENTRY_LIST;
    if (typedIntoTheProject) {
        // In a field edit the typing is the last change, so the first key press takes that back,
        // from position 2 to 1, and the deletion is left for the next press.
        QTest::keyClick(target, undoKey.key(), undoKey.keyboardModifiers());
        QCOMPARE(history(view).index(), 1);
    }
    // Sent to whatever has the focus now, since the undo before may have moved it away from the
    // target.
    QTest::keyClick(view->focusWidget(), undoKey.key(), undoKey.keyboardModifiers());
    QCOMPARE(entriesOf(kbOf(view)), fourEntries());
    QCOMPARE(view->currentEntry(), 1);
    QCOMPARE(edit(view, 0).text(), QStringLiteral("|пока"));
    // The search text still ends in "zz", so the key reached the project's history and not the
    // edit's own.
    if (auto* e = qobject_cast<QLineEdit*>(target); e && !typedIntoTheProject)
        QCOMPARE(e->text().right(2), QStringLiteral("zz"));

    QTest::keyClick(view->focusWidget(), redoKey.key(), redoKey.keyboardModifiers());
    QCOMPARE(kbOf(view).GetCount(), 3);
    // The redo deletes entry 1 again, so the former entry 2 is back in its place.
    QCOMPARE(kbOf(view).GetEntry(1), fourEntries()[2]);
}

void TestHistory::editContextMenuUndoesTheProject()
{
    COrvelProjectEditorView* view = openFour();
    QVERIFY(view);
    QVERIFY(m_editor->trigger("ID_ENTRY_ADD"));
    QLineEdit& e = edit(view, 1);
    e.setFocus();
    typeText(&e, QStringLiteral("ab"));
    QCOMPARE(history(view).count(), 2);

    // The edit's own menu, whose undo item is the project's.
    bool undoEnabled = false;
    // Both flags start at the value that fails the checks below, so a menu that never came up
    // can't pass.
    bool redoEnabled = true;
    // Queued before the event is sent, because the menu is handled while sendEvent is still
    // running and the checks right after it already need the result.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // The edit's menu begins with its undo and redo items.
        const QList<QAction*> items = menu->actions();
        if (items.size() < 2 || !items[0]->text().contains(QStringLiteral("Undo")))
            return;
        // Both states are read before the undo item is triggered, since the undo itself makes a
        // redo available.
        redoEnabled = items[1]->isEnabled();
        undoEnabled = items[0]->isEnabled();
        items[0]->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, e.rect().center(), e.mapToGlobal(e.rect().center()));
    QApplication::sendEvent(&e, &event);
    QVERIFY(undoEnabled);
    QVERIFY(!redoEnabled);
    // The history holds the added entry and the typing. Position 1 means that only the typing was
    // undone and entry 4 is still there.
    QCOMPARE(history(view).index(), 1);
    QCOMPARE(kbOf(view).GetEntry(4).m_strList2, std::string());
    QCOMPARE(e.text(), QString());
}

void TestHistory::eachProjectHasItsOwnHistory()
{
    COrvelProjectEditorView* first = openFour();
    QVERIFY(first);
    QVERIFY(m_editor->trigger("ID_ENTRY_ADD"));
    COrvelProjectEditorView* second = m_editor->newProject();
    QVERIFY(second && second->GetDocument() != first->GetDocument());
    // The new project is active and has no change yet, so undo is refused although the first
    // project has one waiting.
    QVERIFY(!m_editor->trigger("ID_EDIT_UNDO"));
    typeInto(second, 0, QStringLiteral("x"));

    // Undo acts on the active window's project alone.
    m_editor->activate(first);
    QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
    QCOMPARE(kbOf(first).GetCount(), 4);
    // The second project's typing is still in place after the undo in the first.
    QCOMPARE(history(second).index(), 1);
    QVERIFY(second->GetDocument()->IsModified());
    QVERIFY(!first->GetDocument()->IsModified());
}

void TestHistory::selectingAnEntrySetsOnlyTheEditsThatChange()
{
    // Two entries alike but for their keys; the third differs in every field.
    const QString path = m_dir->filePath("alike.op");
    QVERIFY(writeProject(path,
        { entry("|один", "|x", "|y", "Я", "|ответ"), entry("|два", "|x", "|y", "Я", "|ответ"),
            entry("|три", "", "|z", "Ты", "|другой") }));
    COrvelProjectEditorView* view = m_editor->open(path);
    QVERIFY(view);
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // Created after the project is open, so filling the edits for entry 0 is not counted.
    for (int k = 0; k < 5; ++k)
        spies.push_back(std::make_unique<QSignalSpy>(&edit(view, k), &QLineEdit::textChanged));

    clickLine(view, 1);
    QCOMPARE(editTexts(view), fieldTexts(kbOf(view).GetEntry(1)));
    // Going from entry 0 to entry 1 changes the keys alone, because the other four fields hold
    // equal texts.
    const int setOnSelect[5] = { 1, 0, 0, 0, 0 };
    for (int k = 0; k < 5; ++k)
        QCOMPARE(int(spies[k]->size()), setOnSelect[k]);

    // The spies are not cleared, so each count goes up by one and the keys reach 2 while the
    // others reach 1.
    clickLine(view, 2);
    QCOMPARE(editTexts(view), fieldTexts(kbOf(view).GetEntry(2)));
    for (int k = 0; k < 5; ++k)
        QCOMPARE(int(spies[k]->size()), setOnSelect[k] + 1);
    // Filling the edits for a selected entry is not typing and must not reach the document as a
    // change.
    QVERIFY(!view->GetDocument()->IsModified());
}

// Watches all five edits of both windows, so a refresh that gives an edit a text it should not
// have shows up in either window.
void TestHistory::aChangeSetsOnlyTheEditsThatShowIt()
{
    COrvelProjectEditorView* a = openFour();
    QVERIFY(a);
    COrvelProjectEditorView* b = m_editor->newWindow();
    QVERIFY(b);
    std::vector<std::unique_ptr<QSignalSpy>> inA;
    std::vector<std::unique_ptr<QSignalSpy>> inB;
    for (int k = 0; k < 5; ++k) {
        inA.push_back(std::make_unique<QSignalSpy>(&edit(a, k), &QLineEdit::textChanged));
        inB.push_back(std::make_unique<QSignalSpy>(&edit(b, k), &QLineEdit::textChanged));
    }
    // Both windows show entry 0; three keystrokes in a's replies edit.
    m_editor->activate(a);
    // All three keystrokes form one run, yet the other window has to follow each of them and not
    // wait for the run to end.
    typeInto(a, 4, QStringLiteral("xyz"));
    for (int k = 0; k < 5; ++k) {
        // a's edit changes once per keystroke, by the keystroke; b's replies edit follows each; no other edit is set.
        QCOMPARE(int(inA[k]->size()), k == 4 ? 3 : 0);
        QCOMPARE(int(inB[k]->size()), k == 4 ? 3 : 0);
    }
    QCOMPARE(edit(b, 4).text(), edit(a, 4).text());
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
