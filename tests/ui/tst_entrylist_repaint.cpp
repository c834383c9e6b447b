// What the entry list shows on screen after lines are deleted and the delete undone: the list paints only the
// lines that come into view and moves the others as they were painted, and its scroll bar repaints only when its
// slider moved. The pixels on screen must be those of a fresh paint of the list: a line or a slider left stale
// shows here.
#include "EditorFixture.h"
#include "EntryListView.h"
#include "ProjectFindings.h"
#include "ProjectSpelling.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>

using namespace fixture;

namespace {

constexpr int kEntries = 80;

// Entry i: every fifth one's author holds a zero byte (a problem's mark), every seventh one's second list an empty
// item (a finding's mark), so that marks move with their lines.
KbEntry numbered(int i)
{
    KbEntry e = entry(QStringLiteral("|e%1").arg(i).toUtf8().constData());
    e.m_strReplies = "|reply";
    if (i % 5 == 0)
        e.m_strAuthor = std::string("a\0b", 3);
    if (i % 7 == 0)
        e.m_strList2 = "|a||b";
    return e;
}

// The list as the window shows it on screen, and as the list paints itself afresh.
QImage onScreen(QWidget& widget)
{
    const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0));
    return widget.screen()
        ->grabWindow(widget.window()->winId(), at.x(), at.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage painted(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The rows whose pixels differ between two images of the list, for the message.
QString differingRows(const QImage& a, const QImage& b, int rowHeight)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    QStringList rows;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                rows << QStringLiteral("y %1 (line %2) x %3").arg(y).arg(y / rowHeight).arg(x);
                break;
            }
        }
        if (rows.size() >= 5)
            break;
    }
    return rows.join(QStringLiteral("; "));
}

} // namespace

class EntryListRepaintTest : public QObject {
    Q_OBJECT
private slots:
    void theScreenShowsTheListAfterADelete_data();
    void theScreenShowsTheListAfterADelete();
    void aDeleteWithAnInsertInOneRound_data();
    void aDeleteWithAnInsertInOneRound();
};

void EntryListRepaintTest::theScreenShowsTheListAfterADelete_data()
{
    QTest::addColumn<int>("top"); // the first line shown before the delete; -1: the list scrolled to its end
    QTest::addColumn<int>("first"); // the lines selected and deleted, counted from the first line shown
    QTest::addColumn<int>("count");
    QTest::newRow("the first line") << 0 << 0 << 1;
    QTest::newRow("a line in the middle of the screen") << 0 << 6 << 1;
    QTest::newRow("three lines from the second") << 0 << 1 << 3;
    QTest::newRow("the first line shown, scrolled down") << 30 << 0 << 1;
    QTest::newRow("the last line partly shown") << 0 << -1 << 1;
    QTest::newRow("a line above the screen") << 30 << -5 << 1;
    QTest::newRow("the last line of the list") << -1 << -1 << 1;
    QTest::newRow("a line of a list scrolled to its end") << -1 << 2 << 1;
    QTest::newRow("more lines than the screen shows") << 0 << 1 << 40;
}

void EntryListRepaintTest::theScreenShowsTheListAfterADelete()
{
    QFETCH(int, top);
    QFETCH(int, first);
    QFETCH(int, count);
    QTemporaryDir dir;
    const QString path = dir.filePath("repaint.op");
    std::vector<KbEntry> entries;
    for (int i = 0; i < kEntries; ++i)
        entries.push_back(numbered(i));
    QVERIFY(writeProject(path, entries));
    Editor editor;
    COrvelProjectEditorView* view = editor.open(path);
    QVERIFY(view);
    auto& l = static_cast<EntryListView&>(list(view));
    // A height that cuts the last line shown in two.
    const int h = l.rowHeight();
    const int frame = l.height() - l.viewport()->height();
    view->GetParentFrame()->resize(
        view->GetParentFrame()->width(), view->GetParentFrame()->height() - l.height() + 20 * h + h / 2 + frame);
    QTRY_VERIFY(l.viewport()->height() % h != 0);
    const int shown = l.viewport()->height() / h;
    QVERIFY(shown >= 12);
    QCoreApplication::processEvents();

    QScrollBar& bar = *l.verticalScrollBar();
    const int firstShown = top < 0 ? bar.maximum() : top;
    const int row = first == -1 ? (top < 0 ? kEntries - 1 : firstShown + shown) : firstShown + first;
    // The lines to delete: a click on the first, a Shift click on the last; then the list scrolled to where the
    // delete starts from.
    clickLine(view, row);
    if (count > 1) {
        const QModelIndex last = l.model()->index(row + count - 1, 0);
        l.scrollTo(last);
        QTest::mouseClick(l.viewport(), Qt::LeftButton, Qt::ShiftModifier, l.visualRect(last).center());
    }
    bar.setValue(firstShown);
    l.setFocus();
    QCoreApplication::processEvents();
    QCOMPARE(bar.value(), firstShown);
    QCOMPARE(l.selectionModel()->selectedRows().size(), count);
    const QStringList before = lines(view);
    // Whatever is on screen now was painted afresh.
    l.viewport()->repaint();
    bar.repaint();
    QCoreApplication::processEvents();
    QCOMPARE(onScreen(l), painted(l));

    QTest::keyClick(&l, Qt::Key_Delete);
    QCoreApplication::processEvents();
    QStringList after = before;
    after.remove(row, count);
    QCOMPARE(lines(view), after);
    // The line that took the place of the first one deleted is the one selected.
    QCOMPARE(selectedLine(view), std::min(row, int(after.size()) - 1));
    QImage screen = onScreen(l);
    QImage fresh = painted(l);
    QVERIFY2(screen == fresh, qPrintable(differingRows(screen, fresh, h)));

    QVERIFY(editor.trigger("ID_EDIT_UNDO"));
    QCoreApplication::processEvents();
    QCOMPARE(lines(view), before);
    screen = onScreen(l);
    fresh = painted(l);
    QVERIFY2(screen == fresh, qPrintable(differingRows(screen, fresh, h)));

    // And the delete again, after the undo: what the undo painted moves as well.
    QVERIFY(editor.trigger("ID_EDIT_REDO"));
    QCoreApplication::processEvents();
    QCOMPARE(lines(view), after);
    screen = onScreen(l);
    fresh = painted(l);
    QVERIFY2(screen == fresh, qPrintable(differingRows(screen, fresh, h)));
}

void EntryListRepaintTest::aDeleteWithAnInsertInOneRound_data()
{
    QTest::addColumn<bool>("insertFirst");
    QTest::newRow("an insert, then a delete below it") << true;
    QTest::newRow("a delete, then an insert above it") << false;
}

// Changes that come together, as a merge's or another window's do: the insert's lines are painted whole, the
// delete does not leave them stale.
void EntryListRepaintTest::aDeleteWithAnInsertInOneRound()
{
    QFETCH(bool, insertFirst);
    QTemporaryDir dir;
    const QString path = dir.filePath("together.op");
    std::vector<KbEntry> entries;
    for (int i = 0; i < kEntries; ++i)
        entries.push_back(numbered(i));
    QVERIFY(writeProject(path, entries));
    Editor editor;
    COrvelProjectEditorView* view = editor.open(path);
    QVERIFY(view);
    QListView& l = list(view);
    QCoreApplication::processEvents();
    COrvelProjectEditorDoc& doc = *view->GetDocument();
    if (insertFirst) {
        doc.InsertNewEntry(3);
        doc.RemoveEntry(10);
    } else {
        doc.RemoveEntry(10);
        doc.InsertNewEntry(3);
    }
    // The new entry's marks come once the checks are through; then the screen has them too.
    QTRY_VERIFY(!doc.GetFindings().isChecking() && !doc.GetSpelling().isChecking());
    QCoreApplication::processEvents();
    const QStringList shown = lines(view);
    QCOMPARE(shown.size(), kEntries);
    QCOMPARE(shown.at(4), QStringLiteral("|e3"));
    QCOMPARE(shown.at(10), insertFirst ? QStringLiteral("|e10") : QStringLiteral("|e9"));
    const QImage screen = onScreen(l);
    const QImage fresh = painted(l);
    QVERIFY2(screen == fresh, qPrintable(differingRows(screen, fresh, static_cast<EntryListView&>(l).rowHeight())));
}

QTEST_MAIN(EntryListRepaintTest)
#include "tst_entrylist_repaint.moc"
