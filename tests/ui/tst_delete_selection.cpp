// Deleting the lines of a selection: runs of lines anywhere in the list, apart or together, with and without a
// filter, each delete undone and redone, against a plain list of the entries' numbers and a fresh open of the same
// content (its list lines, problems and findings).
#include "EditorFixture.h"
#include "FilterBar.h"
#include "MatchControls.h"
#include "ProjectFindings.h"
#include "ProjectProblems.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

#include <numeric>
#include <utility>

using namespace fixture;

namespace {

// More than the document tells one by one, so that long runs are told at once and short ones singly.
constexpr int kEntries = 150;

QString keyOf(int i)
{
    return QStringLiteral("|e%1").arg(i);
}

// Entry i of the test project: every fifth one's author holds a zero byte, which the file gives back (a problem),
// every seventh one's second list an empty item (a finding).
KbEntry numbered(int i)
{
    KbEntry e = entry(keyOf(i).toUtf8().constData());
    e.m_strReplies = "|reply";
    if (i % 5 == 0)
        e.m_strAuthor = std::string("a\0b", 3);
    if (i % 7 == 0)
        e.m_strList2 = "|a||b";
    return e;
}

QList<int> orderOf(const CKnowledgeBase& kb)
{
    QList<int> order;
    for (int i = 0; i < kb.GetCount(); ++i)
        order << TextCodec::toQString(kb.GetEntry(i).m_strKeys).mid(2).toInt();
    return order;
}

QList<int> orderOfLines(COrvelProjectEditorView* view)
{
    QList<int> order;
    for (const QString& line : lines(view))
        order << line.mid(2).toInt();
    return order;
}

// What the filter below shows: the entries whose number ends in an even digit.
bool shown(int number)
{
    return number % 2 == 0;
}

void clickRow(COrvelProjectEditorView* view, int row, Qt::KeyboardModifiers modifiers)
{
    QListView& l = list(view);
    const QModelIndex index = l.model()->index(row, 0);
    l.scrollTo(index);
    QTest::mouseClick(l.viewport(), Qt::LeftButton, modifiers, l.visualRect(index).center());
}

// The marks of a document once its checks are through, entry by entry.
struct Marks {
    QList<bool> problems;
    QList<bool> findings;
    friend bool operator==(const Marks&, const Marks&) = default;
};

Marks marksOf(COrvelProjectEditorDoc* doc)
{
    Marks marks;
    const int count = doc->GetKnowledgeBase().GetCount();
    for (int i = 0; i < count; ++i) {
        marks.problems << doc->GetProblems().entryHasProblem(i);
        marks.findings << doc->GetFindings().entryHasFinding(i);
    }
    return marks;
}

using Runs = QList<std::pair<int, int>>; // first line and number of lines

} // namespace

class TestDeleteSelection : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deleteRuns_data();
    void deleteRuns();

private:
    // The content of kb as a fresh open shows it: its list lines and marks.
    std::pair<QList<int>, Marks> freshOpen(const CKnowledgeBase& kb, const QString& name);
    void filterEven(COrvelProjectEditorView* view);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Editor> m_editor;
};

void TestDeleteSelection::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("state"))));
    m_editor = std::make_unique<Editor>();
}

void TestDeleteSelection::cleanup()
{
    m_editor.reset();
    m_dir.reset();
}

std::pair<QList<int>, Marks> TestDeleteSelection::freshOpen(const CKnowledgeBase& kb, const QString& name)
{
    std::vector<KbEntry> entries;
    for (int i = 0; i < kb.GetCount(); ++i)
        entries.push_back(kb.GetEntry(i));
    const QString path = m_dir->filePath(name);
    if (!writeProject(path, entries))
        return {};
    // A document of its own on the file, as an open makes it; its list lines are its keys in order.
    COrvelProjectEditorDoc doc;
    if (!doc.OnOpenDocument(path))
        return {};
    if (!QTest::qWaitFor([&] { return !doc.GetFindings().isChecking(); }))
        return {};
    return { orderOf(doc.GetKnowledgeBase()), marksOf(&doc) };
}

void TestDeleteSelection::filterEven(COrvelProjectEditorView* view)
{
    FilterBar& bar = view->filterBar();
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &edit(view, 0);
    QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar.isVisible());
    QComboBox& field = bar.controls().fieldBox();
    field.setCurrentIndex(field.findData(MatchControls::kShownField));
    if (!bar.controls().regexButton().isChecked())
        QTest::mouseClick(&bar.controls().regexButton(), Qt::LeftButton);
    typeText(&bar.edit(), QStringLiteral("[02468]$"));
    QTRY_VERIFY(!view->isFiltering());
}

void TestDeleteSelection::deleteRuns_data()
{
    QTest::addColumn<Runs>("runs"); // empty: Ctrl+A, then Ctrl+click on line 40
    QTest::addColumn<bool>("filtered");

    QTest::newRow("a run at the front") << Runs { { 0, 12 } } << false;
    QTest::newRow("a long run at the front") << Runs { { 0, 100 } } << false;
    QTest::newRow("a run in the middle") << Runs { { 60, 9 } } << false;
    QTest::newRow("a run to the end") << Runs { { 120, 30 } } << false;
    QTest::newRow("several runs") << Runs { { 3, 4 }, { 20, 1 }, { 70, 70 }, { 149, 1 } } << false;
    QTest::newRow("single lines apart") << Runs { { 1, 1 }, { 5, 1 }, { 77, 1 } } << false;
    QTest::newRow("all but one") << Runs {} << false;
    QTest::newRow("runs under a filter") << Runs { { 0, 3 }, { 30, 40 }, { 74, 1 } } << true;
    QTest::newRow("all but one under a filter") << Runs {} << true;
}

void TestDeleteSelection::deleteRuns()
{
    QFETCH(Runs, runs);
    QFETCH(bool, filtered);

    std::vector<KbEntry> entries;
    for (int i = 0; i < kEntries; ++i)
        entries.push_back(numbered(i));
    const QString path = m_dir->filePath(QStringLiteral("delete.op"));
    QVERIFY(writeProject(path, entries));
    COrvelProjectEditorView* view = m_editor->open(path);
    QVERIFY(view);
    COrvelProjectEditorDoc* doc = view->GetDocument();
    QTRY_VERIFY(!doc->GetFindings().isChecking());
    if (filtered)
        filterEven(view);

    QList<int> original(kEntries);
    std::iota(original.begin(), original.end(), 0);
    const auto linesOf = [&](const QList<int>& order) {
        QList<int> shownLines;
        for (int n : order) {
            if (!filtered || shown(n))
                shownLines << n;
        }
        return shownLines;
    };
    const QList<int> originalLines = linesOf(original);
    QCOMPARE(orderOfLines(view), originalLines);
    const Marks originalMarks = marksOf(doc);
    QVERIFY(originalMarks.problems.contains(true));
    QVERIFY(originalMarks.findings.contains(true));

    // The selection, made as a person makes it, and the plain model of what the delete leaves.
    QListView& l = list(view);
    l.setFocus();
    QList<bool> gone(originalLines.size(), false);
    if (runs.isEmpty()) {
        clickRow(view, 40, {});
        QTest::keyClick(&l, Qt::Key_A, Qt::ControlModifier);
        clickRow(view, 40, Qt::ControlModifier);
        gone.fill(true);
        gone[40] = false;
    } else {
        bool first = true;
        for (const auto& [top, count] : runs) {
            for (int row = top; row < top + count; ++row) {
                clickRow(view, row, first ? Qt::KeyboardModifiers() : Qt::ControlModifier);
                first = false;
                gone[row] = true;
            }
        }
    }
    QCOMPARE(static_cast<int>(l.selectionModel()->selectedRows().size()), static_cast<int>(gone.count(true)));
    QList<int> expected = original;
    for (int row = 0; row < gone.size(); ++row) {
        if (gone[row])
            expected.removeOne(originalLines[row]);
    }
    const QList<int> expectedLines = linesOf(expected);
    // The line shown after the delete: the one that took the place of the first line deleted, or the new last one.
    const int firstGone = static_cast<int>(gone.indexOf(true));
    const int lineAfter = std::min(firstGone, static_cast<int>(expectedLines.size()) - 1);
    const int steps = doc->GetUndoStack().count();

    m_editor->frame.UpdateCommandUI();
    QTest::keyClick(&l, Qt::Key_Delete);
    QCoreApplication::processEvents();
    QCOMPARE(doc->GetUndoStack().count(), steps + 1);
    QCOMPARE(doc->GetUndoStack().undoText(), QString::fromUtf8(IDS_UNDO_REMOVE_ENTRIES));

    const std::pair<QList<int>, Marks> after = freshOpen(doc->GetKnowledgeBase(), QStringLiteral("after.op"));
    const auto checkDeleted = [&](const char* when) {
        QVERIFY2(orderOf(doc->GetKnowledgeBase()) == expected, when);
        QVERIFY2(orderOfLines(view) == expectedLines, when);
        QVERIFY2(linesOf(after.first) == expectedLines, when);
        QTRY_VERIFY2(!doc->GetFindings().isChecking(), when);
        QVERIFY2(marksOf(doc) == after.second, when);
    };
    checkDeleted("after the delete");
    QCOMPARE(selectedLine(view), lineAfter);
    QCOMPARE(view->currentEntry(), static_cast<int>(expected.indexOf(expectedLines[lineAfter])));
    QCOMPARE(edit(view, 0).text(), keyOf(expectedLines[lineAfter]));

    QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
    QCOMPARE(orderOf(doc->GetKnowledgeBase()), original);
    QCOMPARE(orderOfLines(view), originalLines);
    QTRY_VERIFY(!doc->GetFindings().isChecking());
    QCOMPARE(marksOf(doc), originalMarks);
    const int current = view->currentEntry();
    QVERIFY(current >= 0 && current < kEntries);
    QCOMPARE(edit(view, 0).text(), keyOf(current));

    QVERIFY(m_editor->trigger("ID_EDIT_REDO"));
    checkDeleted("after the redo");
}

QTEST_MAIN(TestDeleteSelection)
#include "tst_delete_selection.moc"
