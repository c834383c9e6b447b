// The entry list's lines: a short text shows whole, a text of megabytes only as far as a line can show it, so
// that a project with one huge text opens and scrolls without converting all of it.
#include "EditorFixture.h"
#include "EntryListModel.h"
#include "KnowledgeBase.h"
#include "TextCodec.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <string>

using fixture::entry;

// Both tests compare a list line with the first EntryListModel::kShownBytes bytes of an entry's
// field. One sets up a model directly over a knowledge base and tries lengths around that limit
// and far above it. The other opens a written project in the editor, types one key at a chosen
// place and checks the stored entry, the line and the change notices, then undoes the key. Each
// test gets its rows from the _data slot of its own name.
class EntryListLinesTest : public QObject {
    Q_OBJECT
private slots:
    void aLineShowsTheStartOfItsText_data();
    void aLineShowsTheStartOfItsText();
    void typingChangesTheLineOnlyWithinItsStart_data();
    void typingChangesTheLineOnlyWithinItsStart();
};

void EntryListLinesTest::aLineShowsTheStartOfItsText_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("field");
    QTest::newRow("a short key list, whole") << 12 << 0;
    // The cast is needed because a value streamed into a row must have exactly the type of its
    // column, here int.
    QTest::newRow("as much as a line shows, whole") << int(EntryListModel::kShownBytes) << 4;
    QTest::newRow("one byte more, cut") << int(EntryListModel::kShownBytes) + 1 << 4;
    QTest::newRow("5 MB of replies, cut") << (5 << 20) << 4;
    QTest::newRow("5 MB author, cut") << (5 << 20) << 3;
}

void EntryListLinesTest::aLineShowsTheStartOfItsText()
{
    QFETCH(int, length);
    QFETCH(int, field);
    CKnowledgeBase kb;
    kb.InitDefaults();
    kb.AddEntry(entry("|short"));
    // Bytes of the whole code page, so that a cut in the wrong place shows.
    std::string text = "|";
    // The bytes run from 0x20 to 0xFF and start over: i = 1 gives 0x21, i = 223 gives 0xFF, i =
    // 224 gives 0x20. No control byte or zero gets in.
    for (int i = 1; static_cast<int>(text.size()) < length; ++i)
        text += static_cast<char>(0x20 + i % 0xE0);
    KbEntry& big = kb.GetEntry(1);
    // The numbers match those given to showField below: 3 fills the author, 0 the keys, any other
    // the replies (the rows use 4). The text is set before the model is built, so no change has to
    // be announced.
    field == 3 ? big.m_strAuthor = text : field == 0 ? big.m_strKeys = text : big.m_strReplies = text;
    EntryListModel model(kb);
    model.showField(field);
    QCOMPARE(model.rowCount(), 2);
    const std::size_t shown = std::min(text.size(), EntryListModel::kShownBytes);
    for (int role : { int(Qt::DisplayRole), int(Qt::AccessibleTextRole) }) {
        const QString line = model.data(model.index(1), role).toString();
        // One character per byte is expected, so the length in characters equals the count of
        // bytes shown.
        QCOMPARE(line.size(), qsizetype(shown));
        QCOMPARE(line, TextCodec::toQString(std::string_view(text).substr(0, shown)));
    }
    QCOMPARE(
        model.data(model.index(0), Qt::DisplayRole).toString(), TextCodec::toQString(kb.GetEntry(0).GetField(field)));
}

void EntryListLinesTest::typingChangesTheLineOnlyWithinItsStart_data()
{
    QTest::addColumn<int>("position");
    QTest::newRow("at the start") << 0;
    QTest::newRow("the last byte a line shows") << int(EntryListModel::kShownBytes) - 1;
    QTest::newRow("the first byte it does not show") << int(EntryListModel::kShownBytes);
    // -1 stands for the end of the text, which the test resolves to keys.size().
    QTest::newRow("at the end") << -1;
}

// A keystroke in a long text announces its line only when the line's text changes, and the line always shows the
// start of the text as it now is, also after undo.
void EntryListLinesTest::typingChangesTheLineOnlyWithinItsStart()
{
    QFETCH(int, position);
    const int length = int(EntryListModel::kShownBytes) + 100;
    std::string keys = "|";
    // Each pass adds two characters, giving "|k1k3k5k7k9k1" and so on, and may overshoot by one,
    // which the resize cuts. No "x" occurs, so a typed one alters the line wherever it lands
    // within the shown part.
    while (static_cast<int>(keys.size()) < length)
        keys += "k" + std::to_string(keys.size() % 10);
    keys.resize(static_cast<std::size_t>(length));
    QTemporaryDir dir;
    fixture::Editor editor;
    const QString path = dir.filePath("long.op");
    KbEntry longKeys = entry("|");
    longKeys.m_strKeys = keys;
    QVERIFY(fixture::writeProject(path, { entry("|а"), longKeys }));
    COrvelProjectEditorView* view = editor.open(path);
    QVERIFY(view);
    fixture::clickLine(view, 1);
    QLineEdit& e = fixture::edit(view, 0);
    e.setFocus();
    if (position == 0) {
        QTest::keyClick(&e, Qt::Key_Home);
    } else {
        QTest::keyClick(&e, Qt::Key_End);
        // Counted back from the end: the last byte shown takes 101 presses, the first one not
        // shown takes 100, and -1 takes none.
        for (int i = position < 0 ? 0 : length - position; i > 0; --i)
            QTest::keyClick(&e, Qt::Key_Left);
    }
    const std::size_t at = position < 0 ? keys.size() : static_cast<std::size_t>(position);
    QAbstractItemModel* model = fixture::list(view).model();
    // Created only after the click and the cursor moves, so that it records nothing but what the
    // key causes.
    QSignalSpy announced(model, &QAbstractItemModel::dataChanged);
    QTest::keyClick(&e, Qt::Key_X, {}, -1);
    std::string typed = keys;
    typed.insert(at, "x");
    QVERIFY(fixture::kbOf(view).GetEntry(1).m_strKeys == typed);
    const auto startOf = [](const std::string& text) {
        return TextCodec::toQString(std::string_view(text).substr(0, EntryListModel::kShownBytes));
    };
    QCOMPARE(model->index(1, 0).data().toString(), startOf(typed));
    bool lineAnnounced = false;
    // A notice covers a range of rows; it counts only if row 1 lies within it.
    for (const QList<QVariant>& notice : announced)
        lineAnnounced = lineAnnounced || (notice.at(0).toModelIndex().row() <= 1 && notice.at(1).toModelIndex().row() >= 1);
    QCOMPARE(lineAnnounced, at < EntryListModel::kShownBytes);
    QTest::keyClick(&e, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(fixture::kbOf(view).GetEntry(1).m_strKeys == keys);
    QCOMPARE(model->index(1, 0).data().toString(), startOf(keys));
}

QTEST_MAIN(EntryListLinesTest)
#include "tst_entrylist_lines.moc"
