// The problem panel on real widgets, fed by a project's problems as its document would feed them: the line of each
// kind of problem in plain Russian, rows that follow each change one at a time, choosing a line, "Исправить все",
// the findings listed after the problems (tst_findings has them).
#include "EditorFixture.h"
#include "KnowledgeBase.h"
#include "ProblemListModel.h"
#include "ProblemsPanel.h"
#include "ProjectProblems.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

using fixture::cp1251;
using fixture::entry;

// The entry that InitDefaults leaves at index 0 is removed first, so the three added ones take
// indexes 0, 1 and 2, the numbers that the tests and their expected lines use.
CKnowledgeBase threeEntries()
{
    CKnowledgeBase kb;
    kb.InitDefaults();
    kb.RemoveEntry(0);
    kb.AddEntry(entry("|привет"));
    kb.AddEntry(entry("|пока"));
    kb.AddEntry(entry("|как дела"));
    return kb;
}

QStringList shownLines(QAbstractItemView& list)
{
    QStringList lines;
    for (int row = 0; row < list.model()->rowCount(); ++row)
        lines << list.model()->index(row, 0).data().toString();
    return lines;
}

// Gives the lines the panel should show, found by a full check of the base instead of by following
// single changes. The wording comes from ProjectProblems itself, so a comparison with this list
// tests which rows exist and in what order; eachKindHasItsLine pins the wording.
QStringList freshLines(const CKnowledgeBase& kb, ProjectProblems& problems)
{
    QStringList lines;
    // Notices take part only while the tally counts repeated keys; otherwise the panel is expected
    // to have no rows for them.
    for (const RoundTripCheck::Problem& problem : RoundTripCheck::FindAll(kb)) {
        if (!RoundTripCheck::IsNotice(problem.kind) || problems.tally().CountsRepeatedKeys())
            lines << problems.lineText(problem);
    }
    return lines;
}

} // namespace

// The tests write to the knowledge base directly and then call the matching on... method of
// ProjectProblems, base first and notice second. The panel gets no call to refresh: its rows,
// summary and button have to follow from that notice alone.
class ProblemPanelTest : public QObject {
    Q_OBJECT
private slots:
    void eachKindHasItsLine_data();
    void eachKindHasItsLine();
    void rowsFollowEachChange();
    void choosingALineAsksForIt();
    void fixAllIsOfferedWhileThereAreProblems();
};

void ProblemPanelTest::eachKindHasItsLine_data()
{
    QTest::addColumn<int>("entry"); // -1 for the header
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("text"); // code page 1251 bytes
    QTest::addColumn<QString>("line");
    // The base holds code page 1251 bytes while these literals are UTF-8, so Cyrillic text is
    // converted before it goes into a field.
    const auto cp = [](const char* utf8) { return QByteArray::fromStdString(cp1251(utf8)); };
    QTest::newRow("key list typed without its |") << 0 << 0 << cp("привет")
                                                  << "Запись 0, ключи: список не начинается с «|»: текст до первого "
                                                     "«|» уйдёт в другое поле";
    QTest::newRow("key list emptied") << 1 << 0 << QByteArray()
                                      << "Запись 1, ключи: пустой список ключей приклеит эту запись к предыдущей";
    QTest::newRow("reply list emptied") << 0 << 4 << QByteArray()
                                        << "Запись 0, ответы: пустой список ответов склеит эту запись со следующей";
    QTest::newRow("reply list without |") << 1 << 4 << cp("ответ")
                                          << "Запись 1, ответы: в списке ответов нет «|»: эта запись склеится со "
                                             "следующей";
    QTest::newRow("key list without |, later entry")
        << 2 << 0 << cp("дела") << "Запись 2, ключи: в списке ключей нет «|»: эта запись приклеится к предыдущей";
    QTest::newRow("| in an author") << 0 << 3 << cp("Иван|Петров") << "Запись 0, автор: «|» в авторе пропадёт";
    QTest::newRow("| in a header text") << -1 << 1 << cp("описание|проекта")
                                        << "Описание проекта, описание: «|» сдвинет тексты описания проекта";
    QTest::newRow("line feed in a list") << 2 << 2 << QByteArray("|a\nb")
                                         << "Запись 2, третий список: управляющий байт 0x0A изменит строение файла";
    QTest::newRow("0x01 in the header") << -1 << 4 << QByteArray("a\x01")
                                        << "Описание проекта, мыло автора: управляющий байт 0x01 изменит строение "
                                           "файла";
    // The length is given because QByteArray would otherwise stop at the zero byte and hold just
    // "|a"; with 4 it keeps '|', 'a', the zero and 'b'.
    QTest::newRow("zero byte") << 1 << 1 << QByteArray("|a\0b", 4)
                               << "Запись 1, второй список: нулевой байт, которого файл проекта не должен содержать";
}

// Starts from a base without problems, spoils one field and expects exactly one line. The panel is
// attached before the change, so the line has to arrive through the change notice, not through
// setProblems.
void ProblemPanelTest::eachKindHasItsLine()
{
    QFETCH(int, entry);
    QFETCH(int, field);
    QFETCH(QByteArray, text);
    QFETCH(QString, line);
    CKnowledgeBase kb = threeEntries();
    ProjectProblems problems(kb);
    ProblemsPanel panel;
    panel.setProblems(&problems);
    QVERIFY(shownLines(panel.list()).isEmpty());
    if (entry < 0) {
        kb.GetHeader().GetField(field) = text.toStdString();
        problems.onHeaderChanged();
    } else {
        kb.GetEntry(entry).GetField(field) = text.toStdString();
        problems.onEntryChanged(entry, field);
    }
    // Joining the rows makes one comparison cover their number too: a missing row gives an empty
    // string, and a second row adds a line break and more text.
    QCOMPARE(shownLines(panel.list()).join(QLatin1Char('\n')), line);
    // The header has no entry number, so the lookups by entry are made for entries alone.
    if (entry >= 0) {
        QVERIFY(problems.entryHasProblem(entry));
        QCOMPARE(problems.entryDescription(entry), line);
    }
}

// Every change goes to the lines by row insertions, removals and changes alone; the model stays consistent and
// the rows are what a fresh check of the project gives.
void ProblemPanelTest::rowsFollowEachChange()
{
    // With the 200 added entries the indexes run from 0 to 202. The added ones share the key "|k",
    // so the base is full of repeated keys while the list must stay free of them.
    CKnowledgeBase kb = threeEntries();
    for (int i = 0; i < 200; ++i)
        kb.AddEntry(entry("|k"));
    ProjectProblems problems(kb);
    ProblemsPanel panel;
    panel.setProblems(&problems);
    // Checks the model's signals and indexes at each change and reports a breach as a test
    // failure. It is attached after setProblems, so it watches the changes and not the first
    // filling.
    QAbstractItemModelTester tester(panel.list().model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(panel.list().model(), &QAbstractItemModel::modelReset);

    struct Step {
        int entry;
        int field;
        const char* text;
    };
    // The steps add, alter and remove rows at distant places. For entry 150, empty replies add a
    // row, "r" turns it into the row for a list without '|', and "|r" takes it away; entry 5 has
    // two spoiled fields at once. The last steps mend what is still spoiled, so the second run
    // starts without problem rows.
    const Step steps[] = { { 150, 0, "|k2" }, { 150, 4, "" }, { 5, 0, "x" }, { 5, 1, "\n" }, { 150, 4, "r" },
        { 150, 4, "|r" }, { 5, 0, "|k2" }, { 190, 3, "a|b" }, { 5, 1, "" }, { 4, 0, "|k2" }, { -1, 0, "a|" },
        { 190, 3, "" }, { -1, 0, "" }, { 4, 0, "|k" }, { 150, 0, "|k" } };
    const auto run = [&] {
        for (const Step& step : steps) {
            if (step.entry < 0) {
                kb.GetHeader().GetField(step.field) = step.text;
                problems.onHeaderChanged();
            } else {
                kb.GetEntry(step.entry).GetField(step.field) = step.text;
                problems.onEntryChanged(step.entry, step.field);
            }
            QCOMPARE(shownLines(panel.list()), freshLines(kb, problems));
        }
    };
    // Each change moves only its own rows, hidden or shown; the notices are findings now, listed apart.
    run();
    // A reset would also give the right rows, but it makes a view drop its selection and current
    // line, so matching text alone is not enough.
    QCOMPARE(resets.count(), 0);
    panel.show();
    QVERIFY(!problems.tally().CountsRepeatedKeys());
    run();
    // Removal moves the later entries down by one, so old entry 151 is now 150; the base must
    // already be in that state when the notice is sent.
    kb.RemoveEntry(150);
    problems.onEntryRemoved(150);
    QCOMPARE(shownLines(panel.list()), freshLines(kb, problems));
}

// Two spoiled entries give row 0 for entry 1, replies (field 4), and row 1 for entry 2, author
// (field 3). A chosen row must be reported as its entry and field, not as its row number.
void ProblemPanelTest::choosingALineAsksForIt()
{
    CKnowledgeBase kb = threeEntries();
    kb.GetEntry(1).m_strReplies.clear();
    kb.GetEntry(2).m_strAuthor = "a|b";
    ProjectProblems problems(kb);
    problems.onEntriesReset();
    ProblemsPanel panel;
    panel.setProblems(&problems);
    panel.resize(500, 300);
    panel.show();
    // The click below is aimed by the row's rectangle, so the window has to be on screen and laid
    // out first.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy chosen(&panel, &ProblemsPanel::lineChosen);

    QTableView& list = panel.list();
    QCOMPARE(list.model()->rowCount(), 2);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(1, 0)).center());
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.takeFirst(), (QVariantList { 2, 3 }));

    // Selecting from code moves the current row but must not announce a choice. The spy was
    // emptied by takeFirst, so the count of 1 after Return shows that the key alone sent the
    // signal.
    panel.selectLine(1, 4);
    QCOMPARE(list.currentIndex().row(), 0);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.takeFirst(), (QVariantList { 1, 4 }));
}

// Follows the button and the summary from no problems to one and back, then detaches the panel.
void ProblemPanelTest::fixAllIsOfferedWhileThereAreProblems()
{
    CKnowledgeBase kb = threeEntries();
    ProjectProblems problems(kb);
    ProblemsPanel panel;
    panel.setProblems(&problems);
    panel.show();
    QSignalSpy fixAll(&panel, &ProblemsPanel::fixAllRequested);
    auto* summary = panel.findChild<QLabel*>(QStringLiteral("IDC_PROBLEM_SUMMARY"));
    QVERIFY(summary);
    QCOMPARE(panel.fixAllButton().text(), QStringLiteral("&Исправить все"));
    QVERIFY(!panel.fixAllButton().isEnabled());
    QCOMPARE(summary->text(), QStringLiteral("Проблем нет"));

    kb.GetEntry(0).m_strReplies = cp1251("ответ");
    problems.onEntryChanged(0, 4);
    // This repeats the key of entry 0, which is a notice and not a problem. Notices are not being
    // counted, so the summary below shows 1 problem and 0 notices.
    kb.GetEntry(2).m_strKeys = cp1251("|привет");
    problems.onEntryChanged(2, 0);
    QVERIFY(panel.fixAllButton().isEnabled());
    QCOMPARE(summary->text(), QStringLiteral("Проблем: 1, замечаний: 0"));
    // The click only sends the request; the base is unchanged until the test mends the replies
    // itself.
    QTest::mouseClick(&panel.fixAllButton(), Qt::LeftButton);
    QCOMPARE(fixAll.count(), 1);

    kb.GetEntry(0).m_strReplies = cp1251("|ответ");
    problems.onEntryChanged(0, 4);
    // The repeated key is still there, yet the button goes off: it depends on problems, not on
    // notices.
    QVERIFY(!panel.fixAllButton().isEnabled());
    QCOMPARE(summary->text(), QStringLiteral("Проблем нет"));
    // Without a source the panel has to be empty and say so, not keep the rows of the former
    // project.
    panel.setProblems(nullptr);
    QCOMPARE(panel.list().model()->rowCount(), 0);
    QCOMPARE(summary->text(), QStringLiteral("Проблем нет"));
}

QTEST_MAIN(ProblemPanelTest)
#include "tst_problempanel.moc"
