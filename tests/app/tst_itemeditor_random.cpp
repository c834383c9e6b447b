// The item panel against a plain list of items: random real keys (typing, Enter, Backspace, Delete, the arrows,
// Ctrl+Home and Ctrl+End, a paste of "a|b", whole items selected and deleted, undo and redo) go to the panel and
// to the list, and after every key the document's field, the rows shown and the cursor must be what the list says.
#include "EntryBlockMove.h"
#include "ItemEditorPanel.h"
#include "KbEntry.h"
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
#include <QListView>
#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The plain model: the items, and the cursor's row and column.
struct Plain {
    // Never empty: a panel without items is one empty string, so current() and length() have a row
    // to work on as long as the row is in range.
    std::vector<std::string> items { std::string() };
    int row = 0;
    // Counted in bytes. The code page uses one byte per character, so it can be compared directly
    // with a position in the editor.
    int column = 0;

    std::string& current() { return items[static_cast<std::size_t>(row)]; }
    int length(int r) const { return static_cast<int>(items[static_cast<std::size_t>(r)].size()); }
    int last() const { return static_cast<int>(items.size()) - 1; }
    // The field's text: an empty panel is an empty text.
    std::string field() const
    {
        // A single empty item is the empty panel. Otherwise every item gets a bar in front, so
        // "ab" and an empty item give "|ab|", and a lone bar is never produced.
        if (items.size() == 1 && items[0].empty())
            return {};
        std::string text;
        for (const std::string& item : items)
            text += '|' + item;
        return text;
    }
    void clamp()
    {
        // The row is limited first, because the limit for the column is the length of the row that
        // results.
        row = std::min(row, last());
        column = std::min(column, length(row));
    }
    void insert(const std::string& bytes)
    {
        current().insert(static_cast<std::size_t>(column), bytes);
        column += static_cast<int>(bytes.size());
    }
    void split()
    {
        // The tail is copied out before the item is shortened. Splitting "cde" at column 1 leaves
        // "c" and "de", with the cursor at the start of "de".
        std::string rest = current().substr(static_cast<std::size_t>(column));
        current().resize(static_cast<std::size_t>(column));
        items.insert(items.begin() + row + 1, rest);
        ++row;
        column = 0;
    }
    void joinWithNext(int r)
    {
        // Row r must have a successor. The cursor is left alone, so a caller that joins backwards
        // has to set it itself.
        items[static_cast<std::size_t>(r)] += items[static_cast<std::size_t>(r) + 1];
        items.erase(items.begin() + r + 1);
    }
    // Items first to last go, with the cursor where they were.
    void drop(int first, int lastRow)
    {
        // Rows remain below, so the next item takes the place of the first dropped one and the
        // cursor goes to its start: dropping row 0 of "a", "b", "c" leaves it before "b".
        if (lastRow < last()) {
            items.erase(items.begin() + first, items.begin() + lastRow + 1);
            row = first;
            column = 0;
        } else if (first > 0) {
            // The dropped rows were the last ones, so the cursor moves to the end of the item
            // above: dropping row 2 of "a", "b", "c" leaves it after "b".
            items.erase(items.begin() + first, items.end());
            row = first - 1;
            column = length(row);
        } else {
            items = { std::string() };
            row = column = 0;
        }
    }
};

// For text the code page can hold; the result is unwrapped without a check.
std::string cp1251(const QString& text)
{
    return TextCodec::fromQString(text).value();
}

} // namespace

// Both tests send fixed pseudo-random steps to a real window. The first keeps its own model of
// what should happen, while the second compares the panel with the document itself.
class TestItemEditorRandom : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void randomKeysMatchAPlainList_data();
    void randomKeysMatchAPlainList();
    void randomOutsideChangesMatchTheDocument_data();
    void randomOutsideChangesMatchTheDocument();

private:
    CMainFrame& frame() const { return *m_app->mainFrame(); }
    ItemEditorPanel& panel() const { return *frame().findChild<ItemEditorPanel*>(); }
    COrvelProjectEditorView& view() const { return *qobject_cast<COrvelProjectEditorView*>(frame().GetActiveView()); }
    QAction* action(const QString& name) const;
    // Compares the document, the rows and the cursor with the plain model; the log names the keys so far.
    bool matches(const Plain& plain, const std::string& log);

    // Destroyed after the application, being declared before it.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<COrvelProjectEditorApp> m_app;
};

void TestItemEditorRandom::init()
{
    QSettings().clear();
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_app = std::make_unique<COrvelProjectEditorApp>(
        QStringList { u"-dde"_s }, u"tst_itemeditor_random_%1"_s.arg(QCoreApplication::applicationPid()));
    QVERIFY(m_app->InitInstance());
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
}

void TestItemEditorRandom::cleanup()
{
    m_app.reset();
    m_prompts.reset();
}

QAction* TestItemEditorRandom::action(const QString& name) const
{
    for (QAction* candidate : frame().findChildren<QAction*>(name)) {
        if (candidate->objectName() == name)
            return candidate;
    }
    return nullptr;
}

// Returns a result instead of using QVERIFY, which contains a plain return and so cannot stand in
// a function with a value. The caller turns false into a failure at its own step.
bool TestItemEditorRandom::matches(const Plain& plain, const std::string& log)
{
    // Entry 0 and the replies are fixed here, so the test must keep that entry and field 4 shown.
    const std::string field = view().GetDocument()->GetKnowledgeBase().GetEntry(0).m_strReplies;
    const ItemListModel& items = panel().items();
    std::vector<std::string> rows;
    for (int row = 0; row < items.rowCount(); ++row)
        rows.push_back(cp1251(items.data(items.index(row), Qt::DisplayRole).toString()));
    // The editor holds one row at a time, so its cursor position is the column.
    const int column = panel().editor().textCursor().position();
    const std::string shownRow = cp1251(panel().editor().toPlainText());
    // The row in the editor is compared as well as the model's rows, since the editor has its own
    // copy of the text that could fall behind.
    if (field == plain.field() && rows == plain.items && panel().cursorRow() == plain.row && column == plain.column
        && shownRow == plain.items[static_cast<std::size_t>(plain.row)])
        return true;
    qWarning("keys: %s", qPrintable(TextCodec::toQString(log)));
    qWarning("field \"%s\", expected \"%s\"; cursor %d:%d, expected %d:%d; editor \"%s\"",
        qPrintable(TextCodec::toQString(field)), qPrintable(TextCodec::toQString(plain.field())), panel().cursorRow(),
        column, plain.row, plain.column, qPrintable(TextCodec::toQString(shownRow)));
    return false;
}

void TestItemEditorRandom::randomKeysMatchAPlainList_data()
{
    QTest::addColumn<unsigned>("seed");
    // Fixed seeds repeat the same run everywhere: the standard defines the output of mt19937, and
    // the test takes remainders of it, not library distributions whose results may differ.
    for (unsigned seed : { 1u, 2u, 3u, 4u })
        QTest::addRow("seed %u", seed) << seed;
}

void TestItemEditorRandom::randomKeysMatchAPlainList()
{
    QFETCH(unsigned, seed);
    std::mt19937 random(seed);
    action(u"ID_FILE_NEW"_s)->trigger();
    QCoreApplication::processEvents();
    QAction* toggle = action(u"ID_VIEW_ITEMS"_s);
    frame().UpdateCommandUI();
    if (!toggle->isChecked())
        toggle->trigger();
    QTRY_VERIFY(panel().isVisible());
    QTest::mouseClick(view().control(IDC_FIELD_RADIO0 + 4), Qt::LeftButton);
    QCOMPARE(panel().shownField(), 4);

    COrvelProjectEditorDoc& doc = *view().GetDocument();
    QUndoStack& history = doc.GetUndoStack();
    Plain plain;
    // Empty items in the middle, single-byte Cyrillic and spaces are there from the start, so
    // joins and moves across them come up early.
    plain.items = { "ab", "", "cde", cp1251(u"привет"_s), cp1251(u"мир"_s), "x y z", "", cp1251(u"конец списка"_s) };
    doc.SetEntryField(0, 4, plain.field());
    doc.EndTyping();
    // The floor for undo: the steps before it belong to the setup and have no recorded state.
    const int start = history.index();
    ItemTextEdit& editor = panel().editor();
    editor.setFocus();
    panel().setCursorPosition(0, 0);
    QGuiApplication::clipboard()->setText(u"a|b"_s);
    // The state after the last key at each place in the history: an undo goes back to the one below.
    std::map<int, Plain> states { { start, plain } };
    std::string log;
    // Checks the setup itself, so that a mismatch in the loop is due to a key.
    QVERIFY(matches(plain, log));

    const QString letters = u"xyжё -"_s;
    for (int step = 0; step < 400; ++step) {
        // The limits below are cumulative, so the shares are the differences: 30 in 100 for
        // letters, 8 each for Enter, Backspace and Delete, 20 for arrows, and 1 for clearing
        // everything, which would otherwise keep the list too short.
        const int pick = static_cast<int>(random() % 100);
        // Stays true for keys that can edit, even when one has nothing to do, such as Backspace at
        // the very start. Recording the unchanged state again does no harm.
        bool changes = true;
        if (pick < 30) {
            const QString letter = letters.mid(static_cast<qsizetype>(random() % letters.size()), 1);
            log += cp1251(letter);
            // The character travels in the event's text, as in typing with a layout that has no Qt
            // key code for it.
            QTest::sendKeyEvent(QTest::Click, &editor, Qt::Key_unknown, letter, Qt::NoModifier);
            plain.insert(cp1251(letter));
        } else if (pick < 38) {
            log += " Enter ";
            QTest::keyClick(&editor, Qt::Key_Return);
            plain.split();
        } else if (pick < 46) {
            log += " Backspace ";
            QTest::keyClick(&editor, Qt::Key_Backspace);
            if (plain.column > 0) {
                plain.current().erase(static_cast<std::size_t>(--plain.column), 1);
            } else if (plain.row > 0) {
                --plain.row;
                // The column is taken before the join, while the row above still has its old
                // length: joining "de" to "abc" leaves the cursor at 3, between the two.
                plain.column = plain.length(plain.row);
                plain.joinWithNext(plain.row);
            }
        } else if (pick < 54) {
            log += " Delete ";
            QTest::keyClick(&editor, Qt::Key_Delete);
            // Deleting at the end of a row pulls up the next one and the cursor does not move; at
            // the end of the last row nothing happens.
            if (plain.column < plain.length(plain.row))
                plain.current().erase(static_cast<std::size_t>(plain.column), 1);
            else if (plain.row < plain.last())
                plain.joinWithNext(plain.row);
        } else if (pick < 74) {
            changes = false;
            const Qt::Key keys[4] = { Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down };
            const Qt::Key key = keys[random() % 4];
            log += key == Qt::Key_Left ? " Left "
                : key == Qt::Key_Right ? " Right "
                : key == Qt::Key_Up    ? " Up "
                                       : " Down ";
            QTest::keyClick(&editor, key);
            // Left and Right cross row borders: from column 0 to the end of the row above, and
            // from a row's end to column 0 of the next.
            if (key == Qt::Key_Left) {
                if (plain.column > 0)
                    --plain.column;
                else if (plain.row > 0)
                    plain.column = plain.length(--plain.row);
            } else if (key == Qt::Key_Right) {
                if (plain.column < plain.length(plain.row))
                    ++plain.column;
                else if (plain.row < plain.last())
                    plain.column = (++plain.row, 0);
            } else if (key == Qt::Key_Up) {
                // The column is cut to the new row's length and the old one is forgotten: from
                // column 3 of "cde" up to an empty row gives 0, and a further Up to "ab" stays at
                // 0. On the first row Up goes to the line's start.
                if (plain.row > 0)
                    plain.column = std::min(plain.column, plain.length(--plain.row));
                else
                    plain.column = 0;
            } else if (plain.row < plain.last()) {
                plain.column = std::min(plain.column, plain.length(++plain.row));
            } else {
                // Down on the last row goes to its end, the counterpart of Up on the first.
                plain.column = plain.length(plain.row);
            }
        } else if (pick < 80) {
            log += " Paste(a|b) ";
            QTest::keySequence(&editor, QKeySequence::Paste);
            // The clipboard's "a|b" acts like typing a, splitting, and typing b: at column 1 of
            // "cde" it gives "ca" and "bde", with the cursor after the b.
            plain.insert("a");
            plain.split();
            plain.insert("b");
        } else if (pick < 83) {
            log += " Shift+Down Delete ";
            QTest::keyClick(&editor, Qt::Key_Down, Qt::ShiftModifier);
            QTest::keyClick(&editor, Qt::Key_Delete);
            const int first = plain.row;
            // The selection covers whole items, the cursor's and the next, whatever the column. On
            // the last row there is no next one, so only that item goes: row 7 of 8 calls drop(7,
            // 7).
            plain.drop(first, std::min(first + 1, plain.last()));
        } else if (pick < 84) {
            log += " Ctrl+A Delete ";
            QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(&editor, Qt::Key_Delete);
            plain.drop(0, plain.last());
        } else if (pick < 88) {
            changes = false;
            const bool end = random() % 2;
            log += end ? " Ctrl+End " : " Ctrl+Home ";
            QTest::keyClick(&editor, end ? Qt::Key_End : Qt::Key_Home, Qt::ControlModifier);
            plain.row = end ? plain.last() : 0;
            plain.column = end ? plain.length(plain.row) : 0;
        } else if (pick < 94) {
            changes = false;
            // At the floor the step presses nothing, and the comparison after it still runs.
            if (history.index() > start) {
                log += " Undo ";
                // Row and column are saved because the recorded state replaces the whole model,
                // including the cursor it had back then.
                const int row = plain.row;
                const int column = plain.column;
                QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
                // The panel keeps the cursor's row and column as far as they still exist.
                plain = states.at(history.index());
                plain.row = row;
                plain.column = column;
                plain.clamp();
            }
        } else {
            changes = false;
            // An index below the count means there are undone commands left to redo.
            if (history.index() < history.count()) {
                log += " Redo ";
                const int row = plain.row;
                const int column = plain.column;
                QTest::keyClick(&editor, Qt::Key_Y, Qt::ControlModifier);
                plain = states.at(history.index());
                plain.row = row;
                plain.column = column;
                plain.clamp();
            }
        }
        if (changes) {
            // A new change drops the changes that could be redone; a key that changed nothing keeps them.
            states.erase(states.upper_bound(history.count()), states.end());
            // Keys merged into one undo step leave the index as it was, so the state is
            // overwritten and always holds the result of the last of them.
            states[history.index()] = plain;
        }
        QVERIFY2(matches(plain, log), qPrintable(u"step %1"_s.arg(step)));
    }
}

void TestItemEditorRandom::randomOutsideChangesMatchTheDocument_data()
{
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed : { 11u, 12u, 13u })
        QTest::addRow("seed %u", seed) << seed;
}

// Entries moved, inserted and removed around the shown one (and it among them), typing in the panel, another
// entry clicked, undo and redo: after each, the panel shows the window's current entry as the document has it.
void TestItemEditorRandom::randomOutsideChangesMatchTheDocument()
{
    QFETCH(unsigned, seed);
    std::mt19937 random(seed);
    action(u"ID_FILE_NEW"_s)->trigger();
    QCoreApplication::processEvents();
    QAction* toggle = action(u"ID_VIEW_ITEMS"_s);
    frame().UpdateCommandUI();
    if (!toggle->isChecked())
        toggle->trigger();
    QTRY_VERIFY(panel().isVisible());
    COrvelProjectEditorDoc& doc = *view().GetDocument();
    for (int i = 1; i < 8; ++i)
        action(u"ID_ENTRY_ADD"_s)->trigger();
    int made = 0;
    // Every call numbers its three items anew, so no two entries made here look alike and a panel
    // showing the wrong one cannot pass.
    auto replies = [&made] {
        ++made;
        return cp1251(u"|р%1 первый|р%1 второй|р%1 третий"_s.arg(made));
    };
    for (int i = 0; i < 8; ++i)
        doc.SetEntryField(i, 4, replies());
    doc.EndTyping();
    QTest::mouseClick(view().control(IDC_FIELD_RADIO0 + 4), Qt::LeftButton);
    QCOMPARE(panel().shownField(), 4);
    QUndoStack& history = doc.GetUndoStack();
    auto* list = qobject_cast<QListView*>(view().control(IDC_ENTRY_LIST));
    ItemTextEdit& editor = panel().editor();
    std::string log;

    for (int step = 0; step < 200; ++step) {
        // Read again at each step, since inserting, removing, undo and redo change it.
        const int count = doc.GetKnowledgeBase().GetCount();
        // Gives 0 to n - 1, so n must be positive.
        const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const int pick = below(100);
        if (pick < 25) {
            const int first = below(count);
            // The block has one to three entries and never runs past the end: with 8 entries and
            // first 6, the length is 1 or 2. The target is an index among the entries outside the
            // block, so for length 2 it is at most 6.
            const int length = 1 + below(std::min(3, count - first));
            const int target = below(count - length + 1);
            log += " move " + std::to_string(first) + "+" + std::to_string(length) + ">" + std::to_string(target);
            doc.MoveEntries(EntryBlockMove({ { first, length } }, target));
        } else if (pick < 37) {
            // One more than the count, so that inserting behind the last entry is tried too.
            const int at = below(count + 1);
            log += " insert " + std::to_string(at);
            KbEntry entry;
            entry.m_strKeys = "|k";
            entry.m_strReplies = replies();
            doc.InsertEntries(at, { entry }, "вставку");
        } else if (pick < 49) {
            // A removal leaves at least two entries, so there is one for the panel to show.
            if (count > 2) {
                const int at = below(count);
                log += " remove " + std::to_string(at);
                doc.RemoveEntry(at);
            }
        } else if (pick < 64) {
            log += " type";
            editor.setFocus();
            // Rows 0 to 2 and columns 0 to 3 lie within the three items that replies() writes.
            panel().setCursorPosition(below(3), below(4));
            QTest::sendKeyEvent(QTest::Click, &editor, Qt::Key_unknown, u"ж"_s, Qt::NoModifier);
            doc.EndTyping();
        } else if (pick < 76) {
            const int row = below(count);
            log += " click " + std::to_string(row);
            const QModelIndex index = list->model()->index(row, 0);
            // A row scrolled out of view has its rectangle outside the viewport, and the click
            // would miss it.
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        } else if (pick < 90) {
            // No floor as in the other test, so undo may run back into the setup's own changes.
            // That works because the checks below use the document's present state and no recorded
            // one.
            if (history.canUndo()) {
                log += " undo";
                history.undo();
            }
        } else if (history.canRedo()) {
            log += " redo";
            history.redo();
        }
        // The panel and the window may catch up through queued events, so they are compared only
        // after these have run.
        QCoreApplication::processEvents();

        const int shown = panel().shownEntry();
        QVERIFY2(shown == view().currentEntry(), log.c_str());
        QVERIFY2(shown >= 0 && shown < doc.GetKnowledgeBase().GetCount(), log.c_str());
        const ItemListModel& items = panel().items();
        // Each row is put back behind a bar, which rebuilds the field text, so rows and separators
        // are checked in one comparison.
        QString rows;
        for (int row = 0; row < items.rowCount(); ++row)
            rows += u'|' + items.data(items.index(row), Qt::DisplayRole).toString();
        QVERIFY2(rows == TextCodec::toQString(doc.GetKnowledgeBase().GetEntry(shown).m_strReplies), log.c_str());
        // The editor's own text has to match the row the cursor is on, even if the model's rows
        // are right.
        QVERIFY2(editor.toPlainText() == items.data(items.index(panel().cursorRow()), Qt::DisplayRole).toString(),
            log.c_str());
    }
}

QTEST_MAIN(TestItemEditorRandom)
#include "tst_itemeditor_random.moc"
