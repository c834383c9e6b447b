// The filter bar and the go-to dialog on real widgets: which lines a filter shows and the count it gives, for
// plain, case-folded, whole-word and regular-expression texts in each field; editing with a filter on (typing,
// adding, deleting, undo, the search) on real entry indexes; a filter on a large project that runs in slices; and
// going to an entry by its index.
#include "EditorFixture.h"
#include "MatchFixture.h"

#include "FilterBar.h"
#include "GoToEntryDlg.h"
#include "MatchControls.h"

#include <QComboBox>
#include <QToolButton>

#include <chrono>

using namespace fixture;

namespace {

QString count(int shown, int total)
{
    return QStringLiteral("%1 из %2").arg(shown).arg(total);
}

} // namespace

class TestFilter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void filterCases_data();
    void filterCases();
    void invalidPatternLeavesTheList();
    void ctrlFOpensAndEscapeClearsAndHides();
    void typingKeepsALineThatStopsMatching();
    void addDeleteAndUndoWithTheFilterOn();
    void searchLooksAtShownLinesOnly();
    void shownFieldChoiceFollowsTheRadio();
    void noMatchShowsNoEntry();
    void largeProjectFiltersInSlices();
    void goTo_data();
    void goTo();
    void goToAnEntryTheFilterHides();

private:
    COrvelProjectEditorView* openProject(const std::vector<KbEntry>& entries = matchEntries());
    // Opens the bar with Ctrl+F in the view's first edit, sets the choices and types the text.
    void filter(COrvelProjectEditorView* view, const QString& text, int fieldChoice = kShown, bool matchCase = false,
        bool wholeWord = false, bool regex = false);
    static QList<int> shownEntries(COrvelProjectEditorView* view);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Editor> m_editor;
};

void TestFilter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_editor = std::make_unique<Editor>();
}

void TestFilter::cleanup()
{
    m_editor.reset();
    m_dir.reset();
}

COrvelProjectEditorView* TestFilter::openProject(const std::vector<KbEntry>& entries)
{
    const QString path = m_dir->filePath("filter.op");
    if (!writeProject(path, entries))
        return nullptr;
    return m_editor->open(path);
}

void TestFilter::filter(
    COrvelProjectEditorView* view, const QString& text, int fieldChoice, bool matchCase, bool wholeWord, bool regex)
{
    FilterBar& bar = view->filterBar();
    // Ctrl+F wherever the keyboard is: it opens the bar, or takes the keyboard back into it.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &edit(view, 0);
    QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar.isVisible());
    QVERIFY(bar.edit().hasFocus());
    QComboBox& field = bar.controls().fieldBox();
    field.setCurrentIndex(field.findData(fieldChoice));
    for (auto [button, on] :
        { std::pair { &bar.controls().caseButton(), matchCase }, std::pair { &bar.controls().wordButton(), wholeWord },
            std::pair { &bar.controls().regexButton(), regex } }) {
        if (button->isChecked() != on)
            QTest::mouseClick(button, Qt::LeftButton);
    }
    bar.edit().setFocus();
    bar.edit().selectAll();
    if (text.isEmpty())
        QTest::keyClick(&bar.edit(), Qt::Key_Delete);
    else
        typeText(&bar.edit(), text);
    QTRY_VERIFY(!view->isFiltering());
}

QList<int> TestFilter::shownEntries(COrvelProjectEditorView* view)
{
    // The entries of the lines, read from the lines' texts and the knowledge base would be ambiguous; the
    // model knows them.
    QList<int> entries;
    auto* model = static_cast<EntryListModel*>(list(view).model());
    for (int row = 0; row < model->rowCount(); ++row)
        entries << model->entryAt(row);
    return entries;
}

void TestFilter::filterCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fieldChoice");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QList<int>>("entries");

    QTest::newRow("plain part of a word, other case too")
        << "ивет" << kShown << false << false << false << QList<int> { 0, 1 };
    QTest::newRow("plain with letter case") << "Привет" << kShown << true << false << false << QList<int> { 0 };
    QTest::newRow("case-insensitive Cyrillic") << "ПРИВЕТ" << kShown << false << false << false << QList<int> { 0, 1 };
    QTest::newRow("Ё finds ё") << "ЁЛКА" << kShown << false << false << false << QList<int> { 3 };
    QTest::newRow("ё and Ё alike in the author") << "ёжик" << 3 << false << false << false << QList<int> { 2, 3 };
    QTest::newRow("Ё with letter case") << "Ёжик" << 3 << true << false << false << QList<int> { 2 };
    QTest::newRow("whole word") << "привет" << kShown << false << true << false << QList<int> { 0 };
    QTest::newRow("whole word in every field") << "дела" << kAll << false << true << false << QList<int> { 1, 3 };
    QTest::newRow("regular expression") << "^\\|key\\d+$" << kShown << false << false << true << QList<int> { 4, 5 };
    QTest::newRow("regular expression folds case")
        << "^\\|ПРИ" << kShown << false << false << true << QList<int> { 0, 1 };
    QTest::newRow("regular expression with letter case")
        << "^\\|ПРИ" << kShown << true << false << true << QList<int> { 1 };
    QTest::newRow("regular expression, whole word") << "key\\d" << kShown << false << true << true << QList<int> { 5 };
    QTest::newRow("field 0, the keys") << "hi" << 0 << false << false << false << QList<int> { 0 };
    QTest::newRow("field 1, the second list") << "привет" << 1 << false << false << false << QList<int> { 2 };
    QTest::newRow("field 2, the third list") << "дела" << 2 << false << false << false << QList<int> { 1, 3 };
    QTest::newRow("field 3, the author") << "ван" << 3 << false << false << false << QList<int> { 0 };
    QTest::newRow("field 4, the replies") << "привет" << 4 << false << false << false << QList<int> { 3 };
    QTest::newRow("all fields") << "привет" << kAll << false << false << false << QList<int> { 0, 1, 2, 3 };
    QTest::newRow("nothing matches") << "нигде" << kAll << false << false << false << QList<int> {};
}

void TestFilter::filterCases()
{
    QFETCH(QString, text);
    QFETCH(int, fieldChoice);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(bool, regex);
    QFETCH(QList<int>, entries);

    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    filter(view, text, fieldChoice, matchCase, wholeWord, regex);

    QCOMPARE(shownEntries(view), entries);
    // The lines show the shown field (the keys) of those entries, in their order.
    QStringList expectedLines;
    for (int i : entries)
        expectedLines << TextCodec::toQString(kbOf(view).GetEntry(i).m_strKeys);
    QCOMPARE(lines(view), expectedLines);
    QCOMPARE(view->filterBar().countLabel().text(), count(int(entries.size()), 6));
    QVERIFY(!view->filterBar().hasError());
    if (!entries.isEmpty()) {
        // The first shown entry is current, under its real index.
        QCOMPARE(selectedLine(view), 0);
        QCOMPARE(view->currentEntry(), entries.first());
        QCOMPARE(m_editor->paneText(), QString::number(entries.first()));
        QCOMPARE(editTexts(view), fieldTexts(kbOf(view).GetEntry(entries.first())));
    }
    QVERIFY(!view->GetDocument()->IsModified());
}

void TestFilter::invalidPatternLeavesTheList()
{
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    filter(view, QStringLiteral("(при"), kShown, false, false, false);
    QCOMPARE(shownEntries(view), QList<int> {});
    filter(view, QStringLiteral("при"), kShown, false, false, true);
    QCOMPARE(shownEntries(view), (QList<int> { 0, 1 }));

    // An open group: red, the error as tool tip (in Russian, Qt's reason too, whatever the system's language),
    // the lines as they were.
    filter(view, QStringLiteral("(при"), kShown, false, false, true);
    FilterBar& bar = view->filterBar();
    QVERIFY(bar.hasError());
    QCOMPARE(bar.edit().palette().color(QPalette::Text), QColor(Qt::red));
    QCOMPARE(bar.edit().toolTip(),
        QStringLiteral("Неверное регулярное выражение: отсутствует закрывающая скобка (позиция 4)"));
    QCOMPARE(shownEntries(view), (QList<int> { 0, 1 }));
    QCOMPARE(bar.countLabel().text(), count(2, 6));

    // Closing the group matches again and the error goes.
    typeText(&bar.edit(), QStringLiteral(")"));
    QTRY_VERIFY(!view->isFiltering());
    QVERIFY(!bar.hasError());
    QVERIFY(bar.edit().toolTip().isEmpty());
    QCOMPARE(shownEntries(view), (QList<int> { 0, 1 }));
}

void TestFilter::ctrlFOpensAndEscapeClearsAndHides()
{
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    FilterBar& bar = view->filterBar();
    QVERIFY(!bar.isVisible());
    const QRect listBefore = list(view).geometry();

    // The edit menu's item opens it as Ctrl+F does; the list makes room below it.
    QVERIFY(m_editor->trigger("ID_EDIT_FILTER"));
    QVERIFY(bar.isVisible());
    QVERIFY(bar.edit().hasFocus());
    QVERIFY(list(view).geometry().top() >= bar.geometry().bottom());
    QCOMPARE(list(view).geometry().bottom(), listBefore.bottom());
    QVERIFY(bar.countLabel().text().isEmpty());

    filter(view, QStringLiteral("ёж"), kAll);
    QCOMPARE(shownEntries(view), (QList<int> { 2, 3 }));
    clickLine(view, 1);
    QCOMPARE(view->currentEntry(), 3);

    bar.edit().setFocus();
    QTest::keyClick(&bar.edit(), Qt::Key_Escape);
    QVERIFY(!bar.isVisible());
    QVERIFY(bar.text().isEmpty());
    QCOMPARE(lines(view).size(), 6);
    QCOMPARE(list(view).geometry(), listBefore);
    // The current entry stays current and selected, at its line in the whole list.
    QCOMPARE(view->currentEntry(), 3);
    QCOMPARE(selectedLine(view), 3);
    QVERIFY(list(view).hasFocus());

    // Ctrl+F again from the list: the bar comes back empty.
    QTest::keyClick(&list(view), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar.isVisible());
    QVERIFY(bar.text().isEmpty());
}

void TestFilter::typingKeepsALineThatStopsMatching()
{
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    filter(view, QStringLiteral("при"));
    QCOMPARE(shownEntries(view), (QList<int> { 0, 1 }));
    clickLine(view, 1);
    QCOMPARE(view->currentEntry(), 1);
    QCOMPARE(m_editor->paneText(), QStringLiteral("1"));

    // Typing goes to entry 1; its line follows and stays while it no longer matches.
    QLineEdit& keys = edit(view, 0);
    keys.setFocus();
    keys.selectAll();
    typeText(&keys, QStringLiteral("|zz"));
    QCOMPARE(kbOf(view).GetEntry(1).m_strKeys, cp1251("|zz"));
    QCOMPARE(kbOf(view).GetEntry(0).m_strKeys, cp1251("|Привет|hi"));
    QCOMPARE(lines(view), (QStringList { QStringLiteral("|Привет|hi"), QStringLiteral("|zz") }));
    QCOMPARE(selectedLine(view), 1);
    QVERIFY(keys.hasFocus());
    QVERIFY(view->GetDocument()->IsModified());

    // A new filter text drops it.
    filter(view, QStringLiteral("прив"));
    QCOMPARE(shownEntries(view), (QList<int> { 0 }));
    QCOMPARE(view->currentEntry(), 0);
}

void TestFilter::addDeleteAndUndoWithTheFilterOn()
{
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    filter(view, QStringLiteral("ёж"), kAll);
    QCOMPARE(shownEntries(view), (QList<int> { 2, 3 }));

    // An added entry matches nothing but shows, at its real index, and takes the typing.
    QVERIFY(m_editor->trigger("ID_ENTRY_ADD"));
    QCOMPARE(kbOf(view).GetCount(), 7);
    QCOMPARE(shownEntries(view), (QList<int> { 2, 3, 6 }));
    QCOMPARE(selectedLine(view), 2);
    QCOMPARE(view->currentEntry(), 6);
    QCOMPARE(m_editor->paneText(), QStringLiteral("6"));
    QCOMPARE(view->filterBar().countLabel().text(), count(3, 7));
    typeInto(view, 1, QStringLiteral("новое"));
    QCOMPARE(kbOf(view).GetEntry(6).m_strList2, cp1251("новое"));

    // Deleting the first line's entry (2): the next line's entry, now 2, becomes current.
    clickLine(view, 0);
    QCOMPARE(view->currentEntry(), 2);
    QVERIFY(m_editor->trigger("ID_ENTRY_DELETE"));
    QCOMPARE(kbOf(view).GetCount(), 6);
    QCOMPARE(shownEntries(view), (QList<int> { 2, 5 }));
    QCOMPARE(view->currentEntry(), 2);
    QCOMPARE(selectedLine(view), 0);
    QCOMPARE(editTexts(view), fieldTexts(kbOf(view).GetEntry(2)));
    QCOMPARE(kbOf(view).GetEntry(2).m_strKeys, cp1251("|ёлка"));
    QCOMPARE(m_editor->paneText(), QStringLiteral("2"));
    QCOMPARE(view->filterBar().countLabel().text(), count(2, 6));

    // Undo brings the entry back at its index and into the lines.
    QTest::keyClick(&list(view), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(kbOf(view).GetCount(), 7);
    QCOMPARE(shownEntries(view), (QList<int> { 2, 3, 6 }));
    QCOMPARE(view->currentEntry(), 2);
    QCOMPARE(kbOf(view).GetEntry(2).m_strKeys, cp1251("|пока"));
}

void TestFilter::searchLooksAtShownLinesOnly()
{
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    filter(view, QStringLiteral("при"));
    QCOMPARE(shownEntries(view), (QList<int> { 0, 1 }));

    // "пока" is in entry 2's keys, which the filter hides; the search finds nothing and changes nothing.
    searchEdit(view).setText(QStringLiteral("пока"));
    QVERIFY(m_editor->trigger("IDC_SEARCH"));
    QCOMPARE(view->currentEntry(), 0);
    QCOMPARE(shownEntries(view), (QList<int> { 0, 1 }));

    searchEdit(view).setText(QStringLiteral("ПРИВЕТ"));
    QVERIFY(m_editor->trigger("IDC_SEARCH"));
    QCOMPARE(view->currentEntry(), 1);
    QCOMPARE(selectedLine(view), 1);
    QCOMPARE(m_editor->paneText(), QStringLiteral("1"));
}

void TestFilter::shownFieldChoiceFollowsTheRadio()
{
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    filter(view, QStringLiteral("привет"));
    QCOMPARE(shownEntries(view), (QList<int> { 0, 1 }));
    clickRadio(view, 1);
    QTRY_VERIFY(!view->isFiltering());
    QCOMPARE(shownEntries(view), (QList<int> { 2 }));
    QCOMPARE(lines(view), (QStringList { QStringLiteral("|привет") }));
    QCOMPARE(view->currentEntry(), 2);

    // A field chosen by name stays with that field.
    filter(view, QStringLiteral("привет"), 4);
    QCOMPARE(shownEntries(view), (QList<int> { 3 }));
    clickRadio(view, 2);
    QTRY_VERIFY(!view->isFiltering());
    QCOMPARE(shownEntries(view), (QList<int> { 3 }));
    QCOMPARE(lines(view), (QStringList { QStringLiteral("|дела") }));
}

void TestFilter::noMatchShowsNoEntry()
{
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    clickLine(view, 4);
    filter(view, QStringLiteral("нигде"));
    QVERIFY(lines(view).isEmpty());
    QCOMPARE(view->filterBar().countLabel().text(), count(0, 6));
    // No entry is current: the edits are empty and take no typing, and nothing can be deleted.
    for (int k = 0; k < 5; ++k) {
        QVERIFY(!edit(view, k).isEnabled());
        QVERIFY(edit(view, k).text().isEmpty());
    }
    QVERIFY(m_editor->paneText().trimmed().isEmpty());
    m_editor->trigger("ID_ENTRY_DELETE");
    QCOMPARE(kbOf(view).GetCount(), 6);
    QVERIFY(!view->GetDocument()->IsModified());

    // Emptying the filter shows every entry again, from the first.
    filter(view, QString());
    QCOMPARE(lines(view).size(), 6);
    QCOMPARE(view->currentEntry(), 0);
    QCOMPARE(selectedLine(view), 0);
    QVERIFY(edit(view, 0).isEnabled());
    QCOMPARE(editTexts(view), fieldTexts(kbOf(view).GetEntry(0)));
}

void TestFilter::largeProjectFiltersInSlices()
{
    // Every seventh entry holds "цель" in its replies.
    std::vector<KbEntry> entries;
    constexpr int kCount = 200000;
    for (int i = 0; i < kCount; ++i)
        entries.push_back(entry(qPrintable(QStringLiteral("|key%1").arg(i)), "", "", "", i % 7 ? "|ответ" : "|цель"));
    COrvelProjectEditorView* view = openProject(entries);
    QVERIFY(view);
    // Slices of no time: each examines one stride of a few hundred entries, so this scan takes hundreds of
    // slices however fast the machine is.
    view->setFilterSlice(std::chrono::nanoseconds::zero());
    QVERIFY(m_editor->trigger("ID_EDIT_FILTER"));
    FilterBar& bar = view->filterBar();
    bar.controls().fieldBox().setCurrentIndex(bar.controls().fieldBox().findData(4));

    // The first letters start scans that the next letters drop; the window goes on taking keys meanwhile.
    typeText(&bar.edit(), QStringLiteral("ЦЕ"));
    QVERIFY2(view->isFiltering(), "a scan of this size takes more than one slice");
    typeText(&bar.edit(), QStringLiteral("ЛЬ"));
    QCOMPARE(bar.text(), QStringLiteral("ЦЕЛЬ"));
    QCOMPARE(bar.countLabel().text(), QStringLiteral("…"));
    // An entry added while the scan runs shows when it ends.
    QVERIFY(m_editor->trigger("ID_ENTRY_ADD"));
    QTRY_VERIFY_WITH_TIMEOUT(!view->isFiltering(), 60000);

    const QList<int> shown = shownEntries(view);
    QCOMPARE(shown.size(), (kCount + 6) / 7 + 1);
    QCOMPARE(shown.first(), 0);
    QCOMPARE(shown[1], 7);
    QCOMPARE(shown.last(), kCount);
    QCOMPARE(bar.countLabel().text(),
        count(int(shown.size()), kCount + 1)
            .replace(QStringLiteral("28573"), QStringLiteral("28\u00A0573"))
            .replace(QStringLiteral("200001"), QStringLiteral("200\u00A0001")));
    QCOMPARE(view->currentEntry(), kCount);
}

void TestFilter::goTo_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("current");

    QTest::newRow("an index in range") << "3" << true << 3;
    QTest::newRow("the last index") << "5" << true << 5;
    QTest::newRow("the first index") << "0" << true << 0;
    QTest::newRow("the count is out of range") << "6" << false << 1;
    QTest::newRow("a large number is out of range") << "99999999999" << false << 1;
    QTest::newRow("an empty text") << "" << false << 1;
}

void TestFilter::goTo()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(int, current);

    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    clickLine(view, 1);
    bool ran = false;
    m_editor->prompts.setNextDialogAction([&](QDialog& dialog) {
        auto* dlg = qobject_cast<GoToEntryDlg*>(&dialog);
        if (!dlg)
            return int(QDialog::Rejected);
        ran = true;
        // It opens on the current entry's index, selected, so typing replaces it.
        [&] {
            QCOMPARE(dlg->m_editIndex.text(), QStringLiteral("1"));
            QCOMPARE(dlg->m_editIndex.selectedText(), QStringLiteral("1"));
        }();
        dlg->m_editIndex.setFocus();
        if (typed.isEmpty())
            QTest::keyClick(&dlg->m_editIndex, Qt::Key_Delete);
        else
            typeText(&dlg->m_editIndex, typed);
        auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("IDOK"));
        [&] { QCOMPARE(ok->isEnabled(), accepted); }();
        if (!accepted) {
            // Letters are refused outright; a number out of range is told beside it.
            typeText(&dlg->m_editIndex, QStringLiteral("x"));
            [&] { QVERIFY(!dlg->m_editIndex.text().contains(u'x')); }();
            QTest::keyClick(&dlg->m_editIndex, Qt::Key_Return);
            [&] { QVERIFY(dlg->isVisible()); }();
            return int(QDialog::Rejected);
        }
        QTest::mouseClick(ok, Qt::LeftButton);
        return dlg->result();
    });
    QVERIFY(m_editor->trigger("ID_EDIT_GOTO"));
    QVERIFY(ran);
    QCOMPARE(view->currentEntry(), current);
    QCOMPARE(selectedLine(view), current);
    QCOMPARE(m_editor->paneText(), QString::number(current));
    QCOMPARE(editTexts(view), fieldTexts(kbOf(view).GetEntry(current)));
}

void TestFilter::goToAnEntryTheFilterHides()
{
    COrvelProjectEditorView* view = openProject();
    QVERIFY(view);
    filter(view, QStringLiteral("при"));
    QCOMPARE(shownEntries(view), (QList<int> { 0, 1 }));
    m_editor->prompts.setNextDialogAction([&](QDialog& dialog) {
        auto* dlg = qobject_cast<GoToEntryDlg*>(&dialog);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->m_editIndex.setFocus();
        dlg->m_editIndex.selectAll();
        typeText(&dlg->m_editIndex, QStringLiteral("4"));
        QTest::keyClick(&dlg->m_editIndex, Qt::Key_Return);
        return dlg->result();
    });
    QVERIFY(m_editor->trigger("ID_EDIT_GOTO"));
    // The entry joins the lines in its place, current under its real index.
    QCOMPARE(shownEntries(view), (QList<int> { 0, 1, 4 }));
    QCOMPARE(view->currentEntry(), 4);
    QCOMPARE(selectedLine(view), 2);
    QCOMPARE(m_editor->paneText(), QStringLiteral("4"));
}

QTEST_MAIN(TestFilter)
#include "tst_filter.moc"
