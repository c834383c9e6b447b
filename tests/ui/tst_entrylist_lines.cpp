// The entry list's lines: a short text shows whole, a text of megabytes only as far as a line can show it, so
// that a project with one huge text opens and scrolls without converting all of it.
#include "EditorFixture.h"
#include "EntryListModel.h"
#include "KnowledgeBase.h"
#include "TextCodec.h"

#include <QTest>

#include <string>

using fixture::entry;

class EntryListLinesTest : public QObject {
    Q_OBJECT
private slots:
    void aLineShowsTheStartOfItsText_data();
    void aLineShowsTheStartOfItsText();
};

void EntryListLinesTest::aLineShowsTheStartOfItsText_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("field");
    QTest::newRow("a short key list, whole") << 12 << 0;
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
    for (int i = 1; static_cast<int>(text.size()) < length; ++i)
        text += static_cast<char>(0x20 + i % 0xE0);
    KbEntry& big = kb.GetEntry(1);
    field == 3 ? big.m_strAuthor = text : field == 0 ? big.m_strKeys = text : big.m_strReplies = text;
    EntryListModel model(kb);
    model.showField(field);
    QCOMPARE(model.rowCount(), 2);
    const std::size_t shown = std::min(text.size(), EntryListModel::kShownBytes);
    for (int role : { int(Qt::DisplayRole), int(Qt::AccessibleTextRole) }) {
        const QString line = model.data(model.index(1), role).toString();
        QCOMPARE(line.size(), qsizetype(shown));
        QCOMPARE(line, TextCodec::toQString(std::string_view(text).substr(0, shown)));
    }
    QCOMPARE(
        model.data(model.index(0), Qt::DisplayRole).toString(), TextCodec::toQString(kb.GetEntry(0).GetField(field)));
}

QTEST_MAIN(EntryListLinesTest)
#include "tst_entrylist_lines.moc"
