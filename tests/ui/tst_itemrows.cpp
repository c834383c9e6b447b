// The item panel's rows are painted as the list's own delegate paints them: the same background, selection,
// text and ellipsis, whether the row shows its text whole or cut short.
#include "ItemRowDelegate.h"

#include <QListView>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>

class TestItemRows : public QObject {
    Q_OBJECT
private slots:
    void rowsLookAsTheBaseDelegatePaintsThem_data();
    void rowsLookAsTheBaseDelegatePaintsThem();
};

namespace {

// A list of the rows, painted by delegate; when select, row 1 is current and the last row selected too.
QImage picture(QAbstractItemDelegate& delegate, const QStringList& rows, bool select)
{
    QStandardItemModel model;
    for (const QString& text : rows) {
        auto* row = new QStandardItem(text);
        // Rows as wide as the list, as the panel's are: a longer text is cut short.
        row->setSizeHint(QSize(1, 20));
        model.appendRow(row);
    }
    // The leading part's mark is a background of the row's own.
    model.item(0)->setBackground(QColor(255, 220, 220));
    QListView list;
    list.setUniformItemSizes(true);
    list.setItemDelegate(&delegate);
    list.setModel(&model);
    list.resize(240, 100);
    if (select) {
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        list.setCurrentIndex(model.index(1, 0));
        list.selectionModel()->select(model.index(model.rowCount() - 1, 0), QItemSelectionModel::Select);
    }
    list.show();
    if (!QTest::qWaitForWindowExposed(&list))
        return {};
    return list.viewport()->grab().toImage();
}

} // namespace

void TestItemRows::rowsLookAsTheBaseDelegatePaintsThem_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("select");
    const QStringList fit { QStringLiteral("привет тебе"), QStringLiteral("день добрый"), QString(),
        QStringLiteral("ещё один") };
    const QString longer = QStringLiteral("ответ номер 6794 из длинного списка ответов, который не помещается");
    QTest::newRow("rows that fit") << fit << false;
    QTest::newRow("rows that fit, one selected") << fit << true;
    QTest::newRow("rows cut short") << QStringList { longer, longer, longer } << false;
    QTest::newRow("rows cut short, one selected") << QStringList { longer, longer, longer } << true;
}

void TestItemRows::rowsLookAsTheBaseDelegatePaintsThem()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, select);
    QStyledItemDelegate base;
    ItemRowDelegate own;
    const QImage expected = picture(base, rows, select);
    const QImage painted = picture(own, rows, select);
    QVERIFY(!expected.isNull());
    for (int row = 0; row < rows.size(); ++row) {
        const QRect rect(0, row * 20, expected.width(), 20);
        QVERIFY2(painted.copy(rect) == expected.copy(rect), qPrintable(QStringLiteral("row %1").arg(row)));
    }
}

QTEST_MAIN(TestItemRows)
#include "tst_itemrows.moc"
