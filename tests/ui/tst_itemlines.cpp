// How the item editor turns a field into lines and back.
#include "ItemLines.h"

#include <QTest>

#include <string>

// Checks the conversion of a stored field into the lines of the item editor and back, one table
// row per case. A list puts a bar before each item and is shown with one item per line, while a
// field that is no list stays a single text in which bars mean nothing. The test feeds the lines
// it was given straight back, so each row also tells which fields return unchanged and which come
// back in another form.
class TestItemLines : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
};

void TestItemLines::lines_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("isList");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("leadingPart");
    QTest::addColumn<QByteArray>("writtenBack");

    QTest::newRow("empty list") << QByteArray("") << true << QByteArray("") << 0 << false << QByteArray("");
    // Shows the same empty text as the empty list but counts one item, so the single bar is lost
    // on the way back.
    QTest::newRow("one empty item: no lines, and no lines write nothing")
        << QByteArray("|") << true << QByteArray("") << 1 << false << QByteArray("");
    QTest::newRow("one item") << QByteArray("|a") << true << QByteArray("a") << 1 << false << QByteArray("|a");
    QTest::newRow("two items") << QByteArray("|a|b") << true << QByteArray("a\nb") << 2 << false << QByteArray("|a|b");
    // Four items, "a", empty, "b" and empty, need three line breaks, and the last one ends the
    // text.
    QTest::newRow("empty items between") << QByteArray("|a||b|") << true << QByteArray("a\n\nb\n") << 4 << false
                                         << QByteArray("|a||b|");
    QTest::newRow("leading part is the first line, and gets its bar back")
        << QByteArray("a|b") << true << QByteArray("a\nb") << 2 << true << QByteArray("|a|b");
    QTest::newRow("leading part alone") << QByteArray("привет") << true << QByteArray("привет") << 1 << true
                                        << QByteArray("|привет");
    QTest::newRow("author is one line, bars and all")
        << QByteArray("Иван|Петров") << false << QByteArray("Иван|Петров") << 1 << false << QByteArray("Иван|Петров");
    QTest::newRow("empty author") << QByteArray("") << false << QByteArray("") << 0 << false << QByteArray("");
}

void TestItemLines::lines()
{
    QFETCH(QByteArray, field);
    QFETCH(bool, isList);
    QFETCH(QByteArray, lines);
    QFETCH(int, count);
    QFETCH(bool, leadingPart);
    QFETCH(QByteArray, writtenBack);
    const std::string text = field.toStdString();
    const std::string shown = ItemLines::ToLines(text, isList);
    QCOMPARE(QByteArray::fromStdString(shown), lines);
    QCOMPARE(ItemLines::Count(text, isList), count);
    // The question of a leading part only arises for a list, so an author that starts without a
    // bar must give false.
    QCOMPARE(isList && ItemLines::HasLeadingPart(text), leadingPart);
    QCOMPARE(QByteArray::fromStdString(ItemLines::FromLines(shown, isList)), writtenBack);
    // With no lines shown there is no length to compare. For "|a|b" the shown text is "a", a line
    // break and "b", three bytes.
    if (ItemLines::IsCanonical(text, isList) && !shown.empty())
        QCOMPARE(ItemLines::LinesLength(text, isList), shown.size());
}

QTEST_GUILESS_MAIN(TestItemLines)
#include "tst_itemlines.moc"
