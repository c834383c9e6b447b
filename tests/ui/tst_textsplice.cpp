// The splice that the typing history keeps of a text: made between two texts, applied both ways, and a run of
// keystrokes taken into one splice, which must turn the last text back into the first and the first into the last.
#include "TextSplice.h"

#include <QTest>

#include <random>
#include <string>

// Qt Test runs each slot here as a test, but one ending in _data only fills the table for the slot
// it is named after. The tests share one property: applying a splice swaps the text between its
// two states.
class TestTextSplice : public QObject {
    Q_OBJECT
private slots:
    void betweenAndBack_data();
    void betweenAndBack();
    void runOfEditsIsOneSplice_data();
    void runOfEditsIsOneSplice();
    void randomRunsOfEdits();
};

void TestTextSplice::betweenAndBack_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("heldBytes");
    // All four bytes of "|abc" also start the new text, so the splice begins at 4 and holds no old
    // bytes.
    QTest::newRow("a character typed at the end") << QByteArray("|abc") << QByteArray("|abcd") << 4 << 0;
    QTest::newRow("a character typed at the start") << QByteArray("abc") << QByteArray("xabc") << 0 << 0;
    QTest::newRow("backspace in the middle") << QByteArray("abcd") << QByteArray("abd") << 2 << 1;
    QTest::newRow("a repeated letter: the first place that differs")
        << QByteArray("aaa") << QByteArray("aaaa") << 3 << 0;
    QTest::newRow("everything replaced") << QByteArray("abc") << QByteArray("xyz") << 0 << 3;
    QTest::newRow("cleared") << QByteArray("abc") << QByteArray() << 0 << 3;
    QTest::newRow("from empty") << QByteArray() << QByteArray("abc") << 0 << 0;
    QTest::newRow("no change") << QByteArray("abc") << QByteArray("abc") << 3 << 0;
    // The length 4 is passed because the text starts with a zero byte, where a plain C string
    // would end. Only byte 1 differs, so one byte is held.
    QTest::newRow("bytes of every value") << QByteArray("\x00\xff\x98|", 4) << QByteArray("\x00\xfe\x98|", 4) << 1 << 1;
}

void TestTextSplice::betweenAndBack()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(int, position);
    QFETCH(int, heldBytes);
    const std::string b = before.toStdString();
    const std::string a = after.toStdString();

    TextSplice splice = TextSplice::between(b, a);
    QCOMPARE(splice.position(), std::size_t(position));
    QCOMPARE(splice.bytes().size(), std::size_t(heldBytes));
    QCOMPARE(splice.isEmpty(), b == a);

    // One splice object is applied twice: the first call restores the old text, and must leave the
    // splice ready to redo the change.
    std::string text = a;
    splice.applyTo(text);
    QCOMPARE(text, b);
    splice.applyTo(text);
    QCOMPARE(text, a);
}

void TestTextSplice::runOfEditsIsOneSplice_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("heldBytes");
    QTest::newRow("three keystrokes at the end") << QStringList { "|a", "|ab", "|abc", "|abcd" } << 0;
    QTest::newRow("typing then backspace") << QStringList { "ab", "abc", "abcd", "abc" } << 0;
    QTest::newRow("typed and erased again: nothing left") << QStringList { "ab", "abx", "ab" } << 0;
    // The run now covers "yabx" in place of "ab": the untouched "ab" between the two insertions
    // has to be held, hence 2 bytes.
    QTest::newRow("a keystroke before the earlier ones") << QStringList { "abc", "abxc", "yabxc" } << 2;
    QTest::newRow("backspaces over the original text") << QStringList { "abcd", "abc", "ab", "a" } << 3;
    QTest::newRow("paste over a selection, then typing")
        << QStringList { "hello world", "hello you", "hello you!" } << 5;
    // One splice cannot describe two separate places, so it spans from X to Y and holds all six
    // bytes of "abcdef".
    QTest::newRow("apart: a change at each end") << QStringList { "abcdef", "Xabcdef", "XabcdefY" } << 6;
}

void TestTextSplice::runOfEditsIsOneSplice()
{
    QFETCH(QStringList, texts);
    QFETCH(int, heldBytes);
    const std::string first = texts.first().toStdString();
    const std::string last = texts.last().toStdString();

    // The run starts as the first step, so the loop absorbs from the third text on. absorb takes
    // the step and the text as it is after that step.
    TextSplice run = TextSplice::between(first, texts.at(1).toStdString());
    for (int i = 2; i < texts.size(); ++i) {
        const std::string current = texts.at(i).toStdString();
        run.absorb(TextSplice::between(texts.at(i - 1).toStdString(), current), current);
    }
    QCOMPARE(run.isEmpty(), first == last);
    QCOMPARE(run.bytes().size(), std::size_t(heldBytes));
    std::string text = last;
    run.applyTo(text);
    QCOMPARE(text, first);
    run.applyTo(text);
    QCOMPARE(text, last);
}

// The generator has a fixed seed, so a failing round can be repeated.
void TestTextSplice::randomRunsOfEdits()
{
    // Insertions, deletions and replacements anywhere, in runs of up to 30, over a small alphabet so that
    // repeated bytes blur where an edit was; every tenth text is long enough to be compared in blocks.
    std::mt19937 random(20261218);
    // Gives 0 to n - 1, and 0 for n == 0, where the modulo would divide by zero.
    auto below = [&](std::size_t n) { return n == 0 ? std::size_t(0) : std::size_t(random() % n); };
    auto bytes = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += static_cast<char>('a' + random() % 3);
        return s;
    };
    for (int round = 0; round < 2000; ++round) {
        const std::string first = bytes(round % 10 == 0 ? 600 + below(600) : below(40));
        std::string previous = first;
        std::string current = first;
        TextSplice run;
        const int edits = 1 + static_cast<int>(below(30));
        for (int e = 0; e < edits; ++e) {
            // The size itself is a valid position, which allows appending. There the removed count
            // is below(1), which is 0, so replace stays within the text.
            const std::size_t at = below(current.size() + 1);
            const std::size_t removed = below(std::min<std::size_t>(current.size() - at, 4) + 1);
            current.replace(at, removed, bytes(below(4)));
            const TextSplice step = TextSplice::between(previous, current);
            // The first step is copied into the run, as absorb joins a later step to an existing
            // one.
            if (e == 0)
                run = step;
            else
                run.absorb(step, current);
            previous = current;
        }
        std::string text = current;
        run.applyTo(text);
        QVERIFY2(text == first, qPrintable(QStringLiteral("round %1 back").arg(round)));
        run.applyTo(text);
        QVERIFY2(text == current, qPrintable(QStringLiteral("round %1 again").arg(round)));
        QCOMPARE(run.isEmpty(), first == current);
    }
}

// No application object is created, as the tests need neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestTextSplice)
#include "tst_textsplice.moc"
