// Several entries at once: lines selected with Shift and Ctrl, moved as a block and deleted, each change undone
// and redone, followed by a second window of the project, a filter and the recovery record.
#include "EditorFixture.h"
#include "JournalReplay.h"
#include "KbJson.h"

#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>

#include <numeric>

using namespace fixture;

namespace {

constexpr int kEntries = 8;

// The keys of entry i of the test project.
QString keyOf(int i)
{
    return QStringLiteral("|e%1").arg(i);
}

// The entries of the project as numbers of the entries first written, read from its keys.
QList<int> orderOf(const CKnowledgeBase& kb)
{
    QList<int> order;
    for (int i = 0; i < kb.GetCount(); ++i) {
        bool number = false;
        const int n = TextCodec::toQString(kb.GetEntry(i).m_strKeys).mid(2).toInt(&number);
        order << (number ? n : -1);
    }
    return order;
}

QList<int> orderOfLines(COrvelProjectEditorView* view)
{
    QList<int> order;
    for (const QString& line : lines(view)) {
        bool number = false;
        const int n = line.mid(2).toInt(&number);
        order << (number ? n : -1);
    }
    return order;
}

// A click on line row with modifiers, as a person makes it.
void clickLine(COrvelProjectEditorView* view, int row, Qt::KeyboardModifiers modifiers)
{
    QListView& l = list(view);
    const QModelIndex index = l.model()->index(row, 0);
    l.scrollTo(index);
    QTest::mouseClick(l.viewport(), Qt::LeftButton, modifiers, l.visualRect(index).center());
}

// A point of the list's viewport nearest to the place before line row (row == count: after the last line).
QPoint dropPoint(COrvelProjectEditorView* view, int row)
{
    QListView& l = list(view);
    const int count = l.model()->rowCount();
    const QRect line = l.visualRect(l.model()->index(std::min(row, count - 1), 0));
    return row < count ? QPoint(line.center().x(), line.top() + 1) : QPoint(line.center().x(), line.bottom() - 1);
}

// Delivers a drag's data to target's list as the platform does: enter, move and drop at the place before line
// row, with modifiers held. The action the drop took.
Qt::DropAction deliverDrop(
    const QMimeData* data, COrvelProjectEditorView* target, int row, Qt::KeyboardModifiers modifiers)
{
    QWidget* viewport = list(target).viewport();
    const QPoint at = dropPoint(target, row);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// Presses on line row of view and moves the pointer away with the button held, as a drag begins.
void dragLine(COrvelProjectEditorView* view, int row)
{
    QListView& l = list(view);
    const QPoint from = l.visualRect(l.model()->index(row, 0)).center();
    QTest::mousePress(l.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(l.viewport(), from + QPoint(0, 3 * QApplication::startDragDistance()));
    QTest::mouseRelease(l.viewport(), Qt::LeftButton, {}, from + QPoint(0, 3 * QApplication::startDragDistance()));
}

int selectedCount(COrvelProjectEditorView* view)
{
    return static_cast<int>(list(view).selectionModel()->selectedRows().size());
}

} // namespace

class TestEntryBlocks : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandOnSelection_data();
    void commandOnSelection();
    void selectAllIsOneRange();
    void moveUnderFilter();
    void moveIsRecovered();
    void pastedIntoAnotherProject();
    void pasteRefusesWhatIsNoEntry_data();
    void pasteRefusesWhatIsNoEntry();
    void dragAndDrop_data();
    void dragAndDrop();
    void dropRefusedOnFieldsAndForOtherData();

private:
    COrvelProjectEditorView* openProject(int count = kEntries);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Editor> m_editor;
};

void TestEntryBlocks::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("state"))));
    m_editor = std::make_unique<Editor>();
}

void TestEntryBlocks::cleanup()
{
    m_editor.reset();
    m_dir.reset();
}

COrvelProjectEditorView* TestEntryBlocks::openProject(int count)
{
    std::vector<KbEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(entry(keyOf(i).toUtf8().constData()));
    const QString path = m_dir->filePath(QStringLiteral("blocks.op"));
    if (!writeProject(path, entries))
        return nullptr;
    return m_editor->open(path);
}

void TestEntryBlocks::commandOnSelection_data()
{
    // A selection as steps: a line number clicked ("3"), Shift+click ("s5"), Ctrl+click ("c6"), Shift+Down ("v"),
    // Ctrl+A ("a"). A command as its key in the list ("Alt+Up", "Del") or its menu item ("ID_...").
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<int>("selectedAfter");

    QTest::newRow("one line up by key") << QStringList { "3" } << "Alt+Up" << QList<int> { 0, 1, 3, 2, 4, 5, 6, 7 }
                                        << 1;
    QTest::newRow("one line down by menu")
        << QStringList { "3" } << "ID_ENTRY_MOVE_DOWN" << QList<int> { 0, 1, 2, 4, 3, 5, 6, 7 } << 1;
    QTest::newRow("a Shift range to the top")
        << QStringList { "2", "s4" } << "Alt+Home" << QList<int> { 2, 3, 4, 0, 1, 5, 6, 7 } << 3;
    QTest::newRow("a range by Shift+Down to the end")
        << QStringList { "2", "v", "v" } << "ID_ENTRY_MOVE_END" << QList<int> { 0, 1, 5, 6, 7, 2, 3, 4 } << 3;
    QTest::newRow("Ctrl lines apart up, as one block")
        << QStringList { "1", "c4", "c6" } << "Alt+Up" << QList<int> { 1, 4, 6, 0, 2, 3, 5, 7 } << 3;
    QTest::newRow("Ctrl lines apart down, as one block")
        << QStringList { "1", "c4" } << "Alt+Down" << QList<int> { 0, 2, 3, 5, 1, 4, 6, 7 } << 2;
    QTest::newRow("Ctrl lines apart to the end")
        << QStringList { "0", "c7", "c3" } << "Alt+End" << QList<int> { 1, 2, 4, 5, 6, 0, 3, 7 } << 3;
    QTest::newRow("the last line down does nothing")
        << QStringList { "7" } << "Alt+Down" << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7 } << 1;
    QTest::newRow("lines apart deleted by Delete")
        << QStringList { "1", "c4", "c6" } << "Del" << QList<int> { 0, 2, 3, 5, 7 } << 1;
    QTest::newRow("a range deleted by the menu")
        << QStringList { "5", "s7" } << "ID_ENTRY_DELETE" << QList<int> { 0, 1, 2, 3, 4 } << 1;
    QTest::newRow("every line deleted is ignored")
        << QStringList { "2", "a" } << "Del" << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7 } << 8;
    QTest::newRow("copied and pasted after the current entry")
        << QStringList { "1", "c4" } << "Ctrl+C Ctrl+V" << QList<int> { 0, 1, 2, 3, 4, 1, 4, 5, 6, 7 } << 2;
    QTest::newRow("cut and pasted elsewhere by the menu")
        << QStringList { "1", "s2" } << "ID_ENTRY_CUT ID_ENTRY_PASTE" << QList<int> { 0, 3, 1, 2, 4, 5, 6, 7 } << 2;
    QTest::newRow("duplicated after the last selected")
        << QStringList { "2", "s3" } << "Ctrl+D" << QList<int> { 0, 1, 2, 3, 2, 3, 4, 5, 6, 7 } << 2;
    QTest::newRow("a new entry after the current one")
        << QStringList { "3" } << "Ctrl+Return" << QList<int> { 0, 1, 2, 3, -1, 4, 5, 6, 7 } << 1;
    QTest::newRow("every line but the current one (Ctrl+click) deleted")
        << QStringList { "2", "a", "c2" } << "Del" << QList<int> { 2 } << 1;
    QTest::newRow("every line to the top does nothing")
        << QStringList { "2", "a" } << "Alt+Home" << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7 } << 8;
}

void TestEntryBlocks::commandOnSelection()
{
    QFETCH(QStringList, selection);
    QFETCH(QString, command);
    QFETCH(QList<int>, expected);
    QFETCH(int, selectedAfter);

    COrvelProjectEditorView* other = openProject();
    QVERIFY(other);
    COrvelProjectEditorView* view = m_editor->newWindow();
    QVERIFY(view && view != other);
    COrvelProjectEditorDoc* doc = view->GetDocument();
    QCOMPARE(other->GetDocument(), doc);
    QList<int> original(kEntries);
    std::iota(original.begin(), original.end(), 0);
    // The other window's current entry, which it keeps wherever it goes.
    clickLine(other, 6);
    m_editor->activate(view);

    QListView& l = list(view);
    l.setFocus();
    int current = -1;
    for (const QString& step : selection) {
        if (step == QLatin1String("v")) {
            QTest::keyClick(&l, Qt::Key_Down, Qt::ShiftModifier);
            ++current;
        } else if (step == QLatin1String("a")) {
            QTest::keyClick(&l, Qt::Key_A, Qt::ControlModifier);
        } else if (step.startsWith(u's') || step.startsWith(u'c')) {
            current = step.mid(1).toInt();
            clickLine(view, current, step.startsWith(u's') ? Qt::ShiftModifier : Qt::ControlModifier);
        } else {
            current = step.toInt();
            clickLine(view, current, {});
        }
    }
    const int selected = selectedCount(view);
    QCOMPARE(view->currentEntry(), current);
    QCOMPARE(m_editor->paneText(),
        selected > 1 ? QStringLiteral("%1 (выбрано %2)").arg(current).arg(selected) : QString::number(current));

    const int steps = doc->GetUndoStack().count();
    // A cut and a paste are two changes; undo below takes the last back.
    const QStringList parts = command.split(u' ');
    for (const QString& part : parts) {
        if (part.startsWith(QLatin1String("ID_"))) {
            QVERIFY(m_editor->trigger(part.toLatin1().constData()));
        } else {
            // The enabled states as the event loop leaves them when it waits for the key.
            m_editor->frame.UpdateCommandUI();
            const QKeySequence key(part);
            QTest::keyClick(&l, key[0].key(), key[0].keyboardModifiers());
        }
        l.setFocus();
    }
    QCoreApplication::processEvents();
    QCOMPARE(orderOf(doc->GetKnowledgeBase()), expected);
    QCOMPARE(orderOfLines(view), expected);
    QCOMPARE(orderOfLines(other), expected);
    QCOMPARE(selectedCount(view), selectedAfter);
    const bool cut = command.contains(QLatin1String("CUT"));
    QCOMPARE(doc->GetUndoStack().count(), steps + (expected == original ? 0 : cut ? 2 : 1));
    // The windows keep showing the entries they showed, wherever these are now.
    const QList<int> now = orderOf(doc->GetKnowledgeBase());
    if (now.contains(6))
        QCOMPARE(other->currentEntry(), now.indexOf(6));
    QCOMPARE(edit(view, 0).text(), lines(view).value(view->currentEntry()));
    if (expected == original && command == QLatin1String("Del"))
        QCOMPARE(m_editor->frame.statusBar()->currentMessage(), QString::fromUtf8(IDS_LAST_ENTRY_KEPT));
    if (expected == original)
        return;
    const bool move = command.startsWith(QLatin1String("Alt+")) || command.startsWith(QLatin1String("ID_ENTRY_MOVE"));
    if (move)
        QCOMPARE(doc->GetUndoStack().undoText(), QString::fromUtf8(IDS_UNDO_MOVE_ENTRIES));

    QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
    if (cut)
        QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
    QCOMPARE(orderOf(doc->GetKnowledgeBase()), original);
    QCOMPARE(orderOfLines(view), original);
    QCOMPARE(orderOfLines(other), original);
    if (expected.contains(6))
        QCOMPARE(other->currentEntry(), 6);
    if (move)
        QCOMPARE(selectedCount(view), selectedAfter);
    QVERIFY(m_editor->trigger("ID_EDIT_REDO"));
    if (cut)
        QVERIFY(m_editor->trigger("ID_EDIT_REDO"));
    QCOMPARE(orderOf(doc->GetKnowledgeBase()), expected);
    QCOMPARE(orderOfLines(other), expected);
    QCOMPARE(orderOfLines(view), expected);
}

void TestEntryBlocks::selectAllIsOneRange()
{
    COrvelProjectEditorView* view = openProject(20000);
    QVERIFY(view);
    QListView& l = list(view);
    l.setFocus();
    clickLine(view, 3, {});
    QTest::keyClick(&l, Qt::Key_A, Qt::ControlModifier);
    // Every line, held as one range however many lines there are.
    QCOMPARE(l.selectionModel()->selection().size(), 1);
    QCOMPARE(m_editor->paneText(), QStringLiteral("3 (выбрано 20000)"));
    QVERIFY(m_editor->trigger("ID_ENTRY_MOVE_END") == false);
    // Ctrl+click takes the current line out: the rest moves to the top, the current line stays its own.
    clickLine(view, 3, Qt::ControlModifier);
    QCOMPARE(m_editor->paneText(), QStringLiteral("3 (выбрано 19999)"));
    QVERIFY(m_editor->trigger("ID_ENTRY_MOVE_END"));
    const QList<int> order = orderOf(kbOf(view));
    QCOMPARE(order.first(), 3);
    QCOMPARE(order.value(1), 0);
    QCOMPARE(order.last(), 19999);
}

void TestEntryBlocks::moveUnderFilter()
{
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    // The filter shows the entries with an even number: 0, 2, 4, 6.
    FilterBar& bar = view->filterBar();
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &edit(view, 0);
    QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar.isVisible());
    QComboBox& field = bar.controls().fieldBox();
    field.setCurrentIndex(field.findData(MatchControls::kShownField));
    if (!bar.controls().regexButton().isChecked())
        QTest::mouseClick(&bar.controls().regexButton(), Qt::LeftButton);
    typeText(&bar.edit(), QStringLiteral("e[0246]"));
    QTRY_VERIFY(!view->isFiltering());
    QCOMPARE(orderOfLines(view), (QList<int> { 0, 2, 4, 6 }));

    // Lines 2 and 3 (entries 4 and 6) go above the shown line before them (entry 2), past no hidden entry's place.
    QListView& l = list(view);
    l.setFocus();
    clickLine(view, 2, {});
    clickLine(view, 3, Qt::ShiftModifier);
    QCOMPARE(m_editor->paneText(), QStringLiteral("6 (выбрано 2)"));
    m_editor->frame.UpdateCommandUI();
    QTest::keyClick(&l, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(orderOf(kbOf(view)), (QList<int> { 0, 1, 4, 6, 2, 3, 5, 7 }));
    QCOMPARE(orderOfLines(view), (QList<int> { 0, 4, 6, 2 }));
    QCOMPARE(selectedCount(view), 2);
    QCOMPARE(view->currentEntry(), 3);
    // Ctrl+A under a filter takes the shown lines only: deleting them keeps the hidden ones.
    QTest::keyClick(&l, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(m_editor->paneText(), QStringLiteral("3 (выбрано 4)"));
    QTest::keyClick(&l, Qt::Key_Delete);
    QCOMPARE(orderOf(kbOf(view)), (QList<int> { 1, 3, 5, 7 }));
    QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
    QCOMPARE(orderOf(kbOf(view)), (QList<int> { 0, 1, 4, 6, 2, 3, 5, 7 }));
    QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
    QCOMPARE(orderOf(kbOf(view)), (QList<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    QCOMPARE(orderOfLines(view), (QList<int> { 0, 2, 4, 6 }));
}

void TestEntryBlocks::moveIsRecovered()
{
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    COrvelProjectEditorDoc* doc = view->GetDocument();
    QListView& l = list(view);
    // The first change records the whole small project; the move after it is a record of its own.
    clickLine(view, 1, {});
    typeInto(view, 1, QStringLiteral("x"));
    l.setFocus();
    clickLine(view, 5, Qt::ControlModifier);
    m_editor->frame.UpdateCommandUI();
    QTest::keyClick(&l, Qt::Key_End, Qt::AltModifier);
    typeInto(view, 1, QStringLiteral("y"));
    const QList<int> moved { 0, 2, 3, 4, 6, 7, 1, 5 };
    QCOMPARE(orderOf(doc->GetKnowledgeBase()), moved);
    QVERIFY(doc->FlushRecovery());
    // What the next start replays on the project's file, as a crash leaves the record.
    QFile journal(doc->GetRecoveryRecorder().journalPath());
    QVERIFY(journal.open(QIODevice::ReadOnly));
    const QByteArray bytes = journal.readAll();
    CKnowledgeBase restored;
    QVERIFY(restored.Load(QFile::encodeName(doc->GetPathName()).toStdString()));
    const JournalReplay::Result result
        = JournalReplay::Replay(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), restored);
    QCOMPARE(result.lost, 0);
    QCOMPARE(orderOf(restored), moved);
    QCOMPARE(restored.GetEntry(6).m_strList2, cp1251("x"));
    QCOMPARE(restored.GetEntry(7).m_strList2, cp1251("y"));
}

void TestEntryBlocks::pastedIntoAnotherProject()
{
    COrvelProjectEditorView* source = openProject();
    QVERIFY(source);
    QListView& from = list(source);
    from.setFocus();
    clickLine(source, 5, {});
    clickLine(source, 6, Qt::ShiftModifier);
    QTest::keyClick(&from, Qt::Key_C, Qt::ControlModifier);
    // The clipboard holds the JSON of the tool, as text too, which its reader reads back.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QVERIFY(data->hasFormat(QStringLiteral("application/x-orvel-entries")));
    QCOMPARE(data->data(QStringLiteral("application/x-orvel-entries")), data->text().toUtf8());
    QVERIFY(data->text().startsWith(QLatin1String("{\n  \"entries\": [")));
    const QByteArray json = data->text().toUtf8();
    const CKnowledgeBase read = KbJson::readEntries(std::string_view(json.constData(), std::size_t(json.size())));
    QCOMPARE(orderOf(read), (QList<int> { 5, 6 }));
    QCOMPARE(read.GetEntry(0).m_strReplies, cp1251("|ответ"));

    COrvelProjectEditorView* target = m_editor->newProject();
    QVERIFY(target && target->GetDocument() != source->GetDocument());
    QListView& to = list(target);
    to.setFocus();
    QTest::keyClick(&to, Qt::Key_V, Qt::ControlModifier);
    const CKnowledgeBase& kb = kbOf(target);
    QCOMPARE(kb.GetCount(), 3);
    QCOMPARE(kb.GetEntry(1).m_strKeys, cp1251("|e5"));
    QCOMPARE(kb.GetEntry(2).m_strKeys, cp1251("|e6"));
    QCOMPARE(target->currentEntry(), 1);
    QCOMPARE(m_editor->paneText(), QStringLiteral("1 (выбрано 2)"));
    QCOMPARE(target->GetDocument()->GetUndoStack().undoText(), QString::fromUtf8(IDS_UNDO_PASTE_ENTRIES));
    // Ctrl+V in an edit box pastes text there, not entries.
    edit(target, 2).setFocus();
    edit(target, 2).clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("|слово"));
    QTest::keyClick(&edit(target, 2), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(kbOf(target).GetCount(), 3);
    QCOMPARE(edit(target, 2).text(), QStringLiteral("|слово"));
}

void TestEntryBlocks::pasteRefusesWhatIsNoEntry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("plain text") << QStringLiteral("привет") << QStringLiteral("В буфере обмена нет записей");
    QTest::newRow("JSON of another shape")
        << QStringLiteral("{\"entries\": [{\"keys\": 1}]}") << QStringLiteral("В буфере обмена нет записей");
    QTest::newRow("a character outside the code page") << QStringLiteral(
        "{\"entries\": [{\"keys\": \"|a\", \"list2\": \"\", \"list3\": \"\", \"author\": \"\", "
        "\"replies\": \"|ok\"}, {\"keys\": \"|b\", \"list2\": \"\", \"list3\": \"\", "
        "\"author\": \"中\", \"replies\": \"|ok\"}]}") << QStringLiteral("запись 1");
}

void TestEntryBlocks::pasteRefusesWhatIsNoEntry()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    QGuiApplication::clipboard()->setText(text);
    QListView& l = list(view);
    l.setFocus();
    QTest::keyClick(&l, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(kbOf(view).GetCount(), kEntries);
    QCOMPARE(view->GetDocument()->GetUndoStack().count(), 0);
    const QString shown = m_editor->frame.statusBar()->currentMessage();
    QVERIFY2(shown.contains(message, Qt::CaseInsensitive), qPrintable(shown));
}

void TestEntryBlocks::dragAndDrop_data()
{
    // Lines selected as in commandOnSelection, dragged from one of them and dropped before line dropRow of the
    // window target: "same" (the source's), "window" (another window of the project), "project" (another one).
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<int>("dragRow");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("dropRow");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QList<int>>("expected"); // the target project's order afterwards
    QTest::addColumn<QString>("undo");

    const QString move = QString::fromUtf8(IDS_UNDO_MOVE_ENTRIES);
    const QString copy = QString::fromUtf8(IDS_UNDO_COPY_ENTRIES);
    QTest::newRow("a range down inside the list")
        << QStringList { "1", "s2" } << 1 << "same" << 6 << false << QList<int> { 0, 3, 4, 5, 1, 2, 6, 7 } << move;
    QTest::newRow("a range up, dragged by its last line")
        << QStringList { "5", "s6" } << 6 << "same" << 0 << false << QList<int> { 5, 6, 0, 1, 2, 3, 4, 7 } << move;
    QTest::newRow("after the last line") << QStringList { "2" } << 2 << "same" << 8 << false
                                         << QList<int> { 0, 1, 3, 4, 5, 6, 7, 2 } << move;
    QTest::newRow("Ctrl lines apart as one block")
        << QStringList { "1", "c5" } << 5 << "same" << 4 << false << QList<int> { 0, 2, 3, 1, 5, 4, 6, 7 } << move;
    QTest::newRow("with Ctrl copies inside the project")
        << QStringList { "4" } << 4 << "same" << 1 << true << QList<int> { 0, 4, 1, 2, 3, 4, 5, 6, 7 } << copy;
    QTest::newRow("onto another window of the project moves")
        << QStringList { "6", "s7" } << 7 << "window" << 2 << false << QList<int> { 0, 1, 6, 7, 2, 3, 4, 5 } << move;
    QTest::newRow("onto another project copies at the drop line")
        << QStringList { "2", "c4" } << 2 << "project" << 1 << false << QList<int> { 0, 2, 4, 1 } << copy;
    QTest::newRow("onto another project with Ctrl copies too")
        << QStringList { "3" } << 3 << "project" << 2 << true << QList<int> { 0, 1, 3 } << copy;
    QTest::newRow("dropped where it is changes nothing")
        << QStringList { "3", "s4" } << 3 << "same" << 4 << false << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7 } << QString();
}

void TestEntryBlocks::dragAndDrop()
{
    QFETCH(QStringList, selection);
    QFETCH(int, dragRow);
    QFETCH(QString, target);
    QFETCH(int, dropRow);
    QFETCH(bool, ctrl);
    QFETCH(QList<int>, expected);
    QFETCH(QString, undo);

    COrvelProjectEditorView* source = openProject();
    QVERIFY(source);
    COrvelProjectEditorView* to = source;
    if (target == QLatin1String("window")) {
        to = m_editor->newWindow();
    } else if (target == QLatin1String("project")) {
        // Another project of entries 0 and 1 (its own, numbered as this project's).
        const QString path = m_dir->filePath(QStringLiteral("other.op"));
        QVERIFY(writeProject(path, { entry(keyOf(0).toUtf8().constData()), entry(keyOf(1).toUtf8().constData()) }));
        to = m_editor->open(path);
    }
    QVERIFY(to);
    m_editor->activate(source);
    for (const QString& step : selection) {
        if (step.startsWith(u's') || step.startsWith(u'c'))
            clickLine(source, step.mid(1).toInt(), step.startsWith(u's') ? Qt::ShiftModifier : Qt::ControlModifier);
        else
            clickLine(source, step.toInt(), {});
    }
    const int selected = selectedCount(source);
    const QList<int> sourceBefore = orderOf(kbOf(source));
    const QList<int> targetBefore = orderOf(kbOf(to));
    const int steps = to->GetDocument()->GetUndoStack().count();

    Qt::DropAction taken = Qt::IgnoreAction;
    m_editor->prompts.setNextDragAction([&](QDrag& drag) {
        // The data is the clipboard's JSON of the selected entries, both as entries and as text.
        const QByteArray json = drag.mimeData()->data(QStringLiteral("application/x-orvel-entries"));
        const CKnowledgeBase read = KbJson::readEntries(std::string_view(json.constData(), std::size_t(json.size())));
        if (read.GetCount() != selected || drag.mimeData()->text().toUtf8() != json)
            return Qt::IgnoreAction;
        taken = deliverDrop(drag.mimeData(), to, dropRow, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        return taken;
    });
    dragLine(source, dragRow);
    QVERIFY(m_editor->prompts.allAnswersUsed());
    QCOMPARE(taken, undo == QString::fromUtf8(IDS_UNDO_COPY_ENTRIES) ? Qt::CopyAction : Qt::MoveAction);
    QCOMPARE(orderOf(kbOf(to)), expected);
    QCOMPARE(orderOfLines(to), expected);
    if (to->GetDocument() != source->GetDocument())
        QCOMPARE(orderOf(kbOf(source)), sourceBefore);
    if (undo.isEmpty()) {
        QCOMPARE(to->GetDocument()->GetUndoStack().count(), steps);
        return;
    }
    // One change, in the window that took the drop, which is now the active one and shows what came.
    QCOMPARE(to->GetDocument()->GetUndoStack().count(), steps + 1);
    QCOMPARE(to->GetDocument()->GetUndoStack().undoText(), undo);
    QCOMPARE(m_editor->activeView(), to);
    QCOMPARE(selectedCount(to), selected);
    QCOMPARE(edit(to, 0).text(), lines(to).value(to->currentEntry()));
    QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
    QCOMPARE(orderOf(kbOf(to)), targetBefore);
    QCOMPARE(orderOfLines(to), targetBefore);
    if (to != source)
        QCOMPARE(orderOfLines(source), sourceBefore);
    QVERIFY(m_editor->trigger("ID_EDIT_REDO"));
    QCOMPARE(orderOf(kbOf(to)), expected);
}

void TestEntryBlocks::dropRefusedOnFieldsAndForOtherData()
{
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    clickLine(view, 2, {});
    // Dragged entries dropped on a field edit: nothing goes into the field, nothing into the list.
    m_editor->prompts.setNextDragAction([&](QDrag& drag) {
        QLineEdit& field = edit(view, 4);
        const QPoint at = field.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(&field, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(&field, &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    });
    const QString replies = edit(view, 4).text();
    dragLine(view, 2);
    QCOMPARE(edit(view, 4).text(), replies);
    QCOMPARE(view->GetDocument()->GetUndoStack().count(), 0);

    // Plain text and files dragged onto the list are no entries: the list does not take them.
    QMimeData text;
    text.setText(QStringLiteral("{\"entries\": []}"));
    QDragEnterEvent enter(dropPoint(view, 1), Qt::CopyAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(list(view).viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    // A drag that says it holds entries but does not is refused at the drop, with a message.
    QMimeData broken;
    broken.setData(QStringLiteral("application/x-orvel-entries"), "{\"entries\": 3}");
    QCOMPARE(deliverDrop(&broken, view, 1, {}), Qt::IgnoreAction);
    QCOMPARE(kbOf(view).GetCount(), kEntries);
    QCOMPARE(view->GetDocument()->GetUndoStack().count(), 0);
    QCOMPARE(m_editor->frame.statusBar()->currentMessage(), QString::fromUtf8(IDS_NO_ENTRIES_DROPPED));
}

QTEST_MAIN(TestEntryBlocks)
#include "tst_entryblocks.moc"
