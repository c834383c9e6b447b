// The marks of the entry list on a long list: a change announced for a range of rows repaints the rows on screen
// (the one cut by the foot of the list included) and nothing else, and the problems tell the marks of the entries
// whose marks changed, never every mark, when an entry is added or removed or many change at once.
#include "EditorFixture.h"
#include "EntryListView.h"
#include "KnowledgeBase.h"
#include "ProjectProblems.h"

#include <QAbstractListModel>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>

#include <algorithm>

namespace {

using fixture::entry;

// Rows of numbers that can say any range changed.
class NumberRows : public QAbstractListModel {
public:
    explicit NumberRows(int rows)
        : m_nRows(rows)
    {
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_nRows; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QString::number(index.row())) : QVariant();
    }
    void touch(int first, int last) { emit dataChanged(index(first), index(last), { Qt::DecorationRole }); }

private:
    int m_nRows;
};

// Counts the rows painted.
class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painted.insert(index.row());
        QStyledItemDelegate::paint(painter, option, index);
    }
    mutable QSet<int> painted;
};

CKnowledgeBase entries(int count)
{
    CKnowledgeBase kb;
    kb.InitDefaults();
    kb.RemoveEntry(0);
    for (int i = 0; i < count; ++i)
        kb.AddEntry(entry(("|k" + std::to_string(i)).c_str()));
    return kb;
}

QList<int> marksOf(const QSignalSpy& spy)
{
    QList<int> all;
    for (const QList<QVariant>& call : spy)
        all += call.at(0).value<QList<int>>();
    std::sort(all.begin(), all.end());
    return all;
}

} // namespace

class EntryListMarksTest : public QObject {
    Q_OBJECT
private slots:
    void aRangeRepaintsTheRowsOnScreen_data();
    void aRangeRepaintsTheRowsOnScreen();
    void problemsTellOnlyTheMarksThatChanged();
};

void EntryListMarksTest::aRangeRepaintsTheRowsOnScreen_data()
{
    QTest::addColumn<int>("first"); // of the range, counted from the first row shown
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("painted");
    QTest::newRow("the whole list") << -1000 << 100000 << true;
    QTest::newRow("rows above the screen") << -1000 << -1 << false;
    QTest::newRow("rows below the screen") << 200 << 100000 << false;
    QTest::newRow("from the last row partly shown") << -2 << 100000 << true;
    QTest::newRow("ending at the first row shown") << -1000 << 0 << true;
}

void EntryListMarksTest::aRangeRepaintsTheRowsOnScreen()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, painted);
    NumberRows rows(200000);
    EntryListView view;
    CountingDelegate delegate;
    view.setItemDelegate(&delegate);
    view.setModel(&rows);
    // A height that cuts the last row shown in two.
    view.resize(300, view.rowHeight() * 10 + view.rowHeight() / 2 + 2 * view.frameWidth());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.scrollTo(rows.index(5000), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    const int top = view.indexAt(QPoint(1, 1)).row();
    const int foot = view.indexAt(QPoint(1, view.viewport()->height() - 1)).row();
    QVERIFY(top >= 4000 && foot > top);

    delegate.painted.clear();
    const int from = first == -2 ? foot : top + first;
    rows.touch(std::max(0, from), std::min(rows.rowCount() - 1, top + last));
    QTRY_VERIFY(!painted || !delegate.painted.isEmpty());
    QCoreApplication::processEvents();
    if (!painted) {
        QVERIFY(delegate.painted.isEmpty());
        return;
    }
    // The rows of the range on screen, none off it.
    for (int row : delegate.painted)
        QVERIFY2(row >= top && row <= foot, qPrintable(QString::number(row)));
    QVERIFY(delegate.painted.contains(std::max(top, std::min(foot, from))));
}

void EntryListMarksTest::problemsTellOnlyTheMarksThatChanged()
{
    CKnowledgeBase kb = entries(500);
    // Entry 300's replies lack their "|": it has a problem, and keeps it wherever it moves.
    kb.GetEntry(300).m_strReplies = "reply";
    ProjectProblems problems(kb);
    QVERIFY(problems.entryHasProblem(300));
    QSignalSpy resets(&problems, &ProjectProblems::marksReset);
    QSignalSpy changes(&problems, &ProjectProblems::marksChanged);

    kb.InsertEntry(10, entry("|new"));
    problems.onEntryInserted(10);
    QCOMPARE(resets.count(), 0);
    QVERIFY(problems.entryHasProblem(301));
    QVERIFY(!problems.entryHasProblem(300));
    QVERIFY(marksOf(changes).isEmpty());

    // A new entry with a problem is the one mark told.
    kb.InsertEntry(20, entry(""));
    problems.onEntryInserted(20);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(marksOf(changes), QList<int>({ 20 }));
    changes.clear();

    kb.RemoveEntry(20);
    problems.onEntryRemoved(20);
    kb.RemoveEntry(0);
    problems.onEntryRemoved(0);
    QCOMPARE(resets.count(), 0);
    QVERIFY(problems.entryHasProblem(300));
    QVERIFY(marksOf(changes).isEmpty());

    // Two hundred entries changed at once: only the two whose marks changed are told, and the check is that of
    // the project afresh.
    std::vector<int> changed;
    for (int i = 100; i < 500; i += 2) {
        kb.GetEntry(i).m_strList2 = "|other";
        changed.push_back(i);
    }
    kb.GetEntry(300).m_strReplies = "|reply";
    kb.GetEntry(400).m_strKeys = "key";
    problems.onEntriesChanged(changed);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(marksOf(changes), QList<int>({ 300, 400 }));
    ProjectProblems fresh(kb);
    QCOMPARE(problems.tally().EntriesWithProblems(), fresh.tally().EntriesWithProblems());
    QCOMPARE(problems.tally().ProblemCount(), fresh.tally().ProblemCount());
}

QTEST_MAIN(EntryListMarksTest)
#include "tst_entrylist_marks.moc"
