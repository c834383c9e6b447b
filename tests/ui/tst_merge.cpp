// The merge command on real widgets: the prompt it asks, what a source file does to the project's entries and
// authors, the list afterwards, and when the project counts as modified.
#include "EditorFixture.h"
#include "EntryListModel.h"
#include "FilterBar.h"
#include "LintCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QUndoStack>

#include <tuple>

using namespace fixture;

namespace {

// Keys and author of an entry, as the merge cases look at them.
struct KeyAuthor {
    // Both are UTF-8 literals; the checks convert them with cp1251() before comparing them with
    // stored texts.
    const char* keys;
    const char* author;
};

// The other three texts are the same in every entry built here, so the cases differ in keys and
// author alone.
KbEntry keyed(const KeyAuthor& ka)
{
    return entry(ka.keys, "|второй", "|третий", ka.author, "|ответ");
}

std::vector<KbEntry> entriesOf(const std::vector<KeyAuthor>& list)
{
    std::vector<KbEntry> entries;
    for (const KeyAuthor& ka : list)
        entries.push_back(keyed(ka));
    return entries;
}

// The expected list is the whole project after the merge, in order, and not just the entries that
// changed.
struct MergeCase {
    const char* name;
    std::vector<KeyAuthor> target;
    std::vector<KeyAuthor> source;
    std::vector<KeyAuthor> expected;
};

// The rule behind the cases: a source entry is looked up by its exact key list. If found, the
// first project entry with those keys loses one leading blank of its author; if not, the source
// entry is appended as it is and can be met by later source entries. So "  Имя" becomes " Имя"
// after one match and "Имя" after two, while " Первый" is first appended and then loses its blank
// to the second "|new". Another letter case, item order or trailing space makes another key list.
const MergeCase kCases[] = {
    { "one leading blank is removed", { { "|a", " Имя" }, { "|b", "Петя" } }, { { "|a", "Кто-то" } },
        { { "|a", "Имя" }, { "|b", "Петя" } } },
    { "two blanks and two matching entries: both go", { { "|a", "  Имя" } }, { { "|a", "" }, { "|a", "" } },
        { { "|a", "Имя" } } },
    { "two blanks and one matching entry: one stays", { { "|a", "  Имя" } }, { { "|a", "" } }, { { "|a", " Имя" } } },
    { "a single blank becomes empty", { { "|a", " " } }, { { "|a", "x" } }, { { "|a", "" } } },
    { "a blank inside the author stays", { { "|a", "Имя Фамилия" } }, { { "|a", "" } }, { { "|a", "Имя Фамилия" } } },
    { "a new key list is appended with its blanks", { { "|a", "Имя" } }, { { "|new", "  Новый" } },
        { { "|a", "Имя" }, { "|new", "  Новый" } } },
    { "the first match only loses a blank", { { "|a", " Один" }, { "|a", " Два" } }, { { "|a", "" } },
        { { "|a", "Один" }, { "|a", " Два" } } },
    { "two new entries with one key list: the second meets the appended copy", { { "|a", "Имя" } },
        { { "|new", " Первый" }, { "|new", "Второй" } }, { { "|a", "Имя" }, { "|new", "Первый" } } },
    { "letter case and item order make other keys", { { "|a", "Имя" }, { "|a|b", "Имя" } },
        { { "|A", "1" }, { "|b|a", "2" }, { "|a ", "3" } },
        { { "|a", "Имя" }, { "|a|b", "Имя" }, { "|A", "1" }, { "|b|a", "2" }, { "|a ", "3" } } },
};

} // namespace

class TestMerge : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void merge_data();
    void merge();
    void appendedEntryKeepsAllFiveTexts();
    void askedWithTheOpenPrompt();
    void cancelledPromptChangesNothing();
    void projectsOwnFile();
    void zeroByteSource_data();
    void zeroByteSource();
    void unreadableSourceChangesNothing();
    void readErrorIsReportedAndChangesNothing();
    void listKeepsItsFieldAndSelectsTheFirstLine();
    void undoAndRedoLookLikeAFreshOpen_data();
    void undoAndRedoLookLikeAFreshOpen();

private:
    COrvelProjectEditorView* openProject(const std::vector<KbEntry>& entries);
    QString writeSource(const std::vector<KbEntry>& entries);
    // Returns whether the command could be triggered. That is true for a cancelled prompt as well,
    // so callers must check the project itself for the outcome.
    bool mergeFrom(const QString& path);

    // Declared before the editor and so destroyed after it, the same order cleanup() follows.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Editor> m_editor;
};

// Runs before each test and each data row, so no project, prompt answer or file carries over from
// one case to the next.
void TestMerge::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_editor = std::make_unique<Editor>();
}

void TestMerge::cleanup()
{
    // The editor goes first, while the folder its open project lives in still exists.
    m_editor.reset();
    m_dir.reset();
}

COrvelProjectEditorView* TestMerge::openProject(const std::vector<KbEntry>& entries)
{
    const QString path = m_dir->filePath("project.op");
    if (!writeProject(path, entries))
        return nullptr;
    return m_editor->open(path);
}

// The name differs from the project's, so writing the source does not overwrite the open file. A
// failed write gives an empty path, which mergeFrom() passes on as a cancelled prompt; the test
// then fails on its counts.
QString TestMerge::writeSource(const std::vector<KbEntry>& entries)
{
    const QString path = m_dir->filePath("update.op");
    return writeProject(path, entries) ? path : QString();
}

bool TestMerge::mergeFrom(const QString& path)
{
    // The command asks for the file while it runs, so the answer has to be queued before the
    // trigger.
    m_editor->prompts.setNextFileName(path);
    return m_editor->trigger("ID_ADD_FROM_FILE");
}

void TestMerge::merge_data()
{
    QTest::addColumn<int>("index");
    // A row carries only an index into the table, which spares the case type a registration with
    // Qt's meta-type system.
    for (int i = 0; i < int(std::size(kCases)); ++i)
        QTest::newRow(kCases[i].name) << i;
}

void TestMerge::merge()
{
    QFETCH(int, index);
    const MergeCase& c = kCases[index];
    COrvelProjectEditorView* view = openProject(entriesOf(c.target));
    QVERIFY(view);
    QVERIFY(mergeFrom(writeSource(entriesOf(c.source))));

    const CKnowledgeBase& kb = kbOf(view);
    // Checked before the loop, because the loop indexes the expected list by the project's count.
    QCOMPARE(kb.GetCount(), int(c.expected.size()));
    QStringList expectedLines;
    for (int i = 0; i < kb.GetCount(); ++i) {
        QCOMPARE(kb.GetEntry(i).m_strKeys, cp1251(c.expected[i].keys));
        QCOMPARE(kb.GetEntry(i).m_strAuthor, cp1251(c.expected[i].author));
        expectedLines << QString::fromUtf8(c.expected[i].keys);
    }
    QCOMPARE(lines(view), expectedLines);
    QVERIFY(view->GetDocument()->IsModified());
}

void TestMerge::appendedEntryKeepsAllFiveTexts()
{
    COrvelProjectEditorView* view = openProject({ entry("|a"), entry("|b") });
    QVERIFY(view);
    const KbEntry fresh = entry("|новый|ключ", "|второй", "|третий", " Автор", "|Ответ, _NAME_!");
    // The first source entry shares only its keys with the project, the second is new. The count
    // must therefore grow by one, from 2 to 3, and the new author keeps its blank.
    QVERIFY(mergeFrom(writeSource({ entry("|a", "|x", "|y", "z", "|w"), fresh })));
    QCOMPARE(kbOf(view).GetCount(), 3);
    QCOMPARE(kbOf(view).GetEntry(2), fresh);
    // The other texts of a matching source entry are not used.
    QCOMPARE(kbOf(view).GetEntry(0), entry("|a"));
    QCOMPARE(lines(view).last(), QStringLiteral("|новый|ключ"));
}

void TestMerge::askedWithTheOpenPrompt()
{
    COrvelProjectEditorView* view = openProject({ entry("|a") });
    QVERIFY(view);
    // An empty name cancels the prompt; the request is recorded all the same, and that is what
    // this test reads.
    QVERIFY(mergeFrom(QString()));
    QCOMPARE(m_editor->prompts.fileRequests().size(), 1);
    const Prompts::FileRequest& request = m_editor->prompts.fileRequests().first();
    QCOMPARE(request.title, QStringLiteral("Open"));
    QCOMPARE(request.fileName, QStringLiteral("update.op"));
    // The formats an export is written in, so that it can be merged back.
    QCOMPARE(request.filters,
        (QStringList { QStringLiteral("orvel Project Files (*.op)"), QStringLiteral("JSON files (*.json)"),
            QStringLiteral("CSV files (*.csv)"), QStringLiteral("All Files (*.*)") }));
    QVERIFY(request.mustExist);
    // The proposed name stands in the project's own folder, not in the program's working folder.
    QCOMPARE(request.directory, m_dir->path());
}

void TestMerge::cancelledPromptChangesNothing()
{
    COrvelProjectEditorView* view = openProject({ entry("|a", "", "", " Имя"), entry("|b") });
    QVERIFY(view);
    // A merge that goes through selects the first line, so the second is chosen here to show that
    // a cancelled one leaves the selection alone.
    clickLine(view, 1);
    QVERIFY(mergeFrom(QString()));
    QCOMPARE(kbOf(view).GetCount(), 2);
    QCOMPARE(kbOf(view).GetEntry(0).m_strAuthor, cp1251(" Имя"));
    QCOMPARE(view->currentEntry(), 1);
    QVERIFY(!view->GetDocument()->IsModified());
}

// Merged with its own file, each entry meets itself: nothing is appended, and an author with
// leading blanks loses exactly one. "  Три" keeps its second blank and "Два" has none to lose.
void TestMerge::projectsOwnFile()
{
    const std::vector<KbEntry> entries
        = { entry("|a", "", "", " Один"), entry("|b", "", "", "Два"), entry("|c", "", "", "  Три") };
    COrvelProjectEditorView* view = openProject(entries);
    QVERIFY(view);
    QVERIFY(mergeFrom(m_dir->filePath("project.op")));
    const CKnowledgeBase& kb = kbOf(view);
    QCOMPARE(kb.GetCount(), 3);
    QCOMPARE(kb.GetEntry(0).m_strAuthor, cp1251("Один"));
    QCOMPARE(kb.GetEntry(1).m_strAuthor, cp1251("Два"));
    QCOMPARE(kb.GetEntry(2).m_strAuthor, cp1251(" Три"));
    QVERIFY(view->GetDocument()->IsModified());
}

// An empty file counts as one entry with empty texts. Its empty key list follows the usual rule:
// appended when the project has no such entry, making 3, and otherwise matched, leaving 2.
void TestMerge::zeroByteSource_data()
{
    QTest::addColumn<QString>("firstKeys");
    QTest::addColumn<int>("count");
    QTest::newRow("no entry with empty keys: one empty entry appended") << "|a" << 3;
    QTest::newRow("an entry with empty keys: nothing appended") << "" << 2;
}

void TestMerge::zeroByteSource()
{
    QFETCH(QString, firstKeys);
    QFETCH(int, count);
    COrvelProjectEditorView* view = openProject({ entry(firstKeys.toUtf8().constData()), entry("|b") });
    QVERIFY(view);
    const QString path = m_dir->filePath("empty.op");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(mergeFrom(path));
    QCOMPARE(kbOf(view).GetCount(), count);
    if (count == 3)
        QCOMPARE(kbOf(view).GetEntry(2), KbEntry());
    QCOMPARE(lines(view).size(), count);
    // This holds in the second row too, where no entry was added.
    QVERIFY(view->GetDocument()->IsModified());
}

void TestMerge::unreadableSourceChangesNothing()
{
    COrvelProjectEditorView* view = openProject({ entry("|a", "", "", " Имя"), entry("|b"), entry("|c") });
    QVERIFY(view);
    // The field and line chosen are not the first ones, so a needless refresh of the list would
    // show up in the checks below.
    clickRadio(view, 3);
    clickLine(view, 2);
    // A folder: the file cannot be read, so the source keeps no entries.
    QVERIFY(QDir(m_dir->path()).mkdir("folder.op"));
    QVERIFY(mergeFrom(m_dir->filePath("folder.op")));
    QCOMPARE(kbOf(view).GetCount(), 3);
    QCOMPARE(kbOf(view).GetEntry(0).m_strAuthor, cp1251(" Имя"));
    QCOMPARE(view->currentEntry(), 2);
    QCOMPARE(selectedLine(view), 2);
    QCOMPARE(m_editor->paneText(), QStringLiteral("2"));
    QVERIFY(!view->GetDocument()->IsModified());
    // A source that cannot be opened is passed over in silence, unlike one that fails during
    // reading, which the next test expects to be reported.
    QVERIFY(m_editor->prompts.messages().isEmpty());
}

void TestMerge::readErrorIsReportedAndChangesNothing()
{
    COrvelProjectEditorView* view = openProject({ entry("|a", "", "", " Имя"), entry("|b") });
    QVERIFY(view);
    clickLine(view, 1);
    // This file opens, but reading it fails at once: the load throws after the open.
    const QString failing = QStringLiteral("/proc/self/mem");
    QVERIFY(QFileInfo(failing).isReadable());
    QVERIFY(mergeFrom(failing));
    // Comparing the whole list also proves that the failure is reported only once.
    QCOMPARE(m_editor->prompts.messages(),
        QStringList { QStringLiteral("Failed to open document.\n/proc/self/mem\nОшибка ввода-вывода") });
    QCOMPARE(kbOf(view).GetCount(), 2);
    QCOMPARE(kbOf(view).GetEntry(0).m_strAuthor, cp1251(" Имя"));
    QCOMPARE(view->currentEntry(), 1);
    QVERIFY(!view->GetDocument()->IsModified());
}

void TestMerge::listKeepsItsFieldAndSelectsTheFirstLine()
{
    COrvelProjectEditorView* view
        = openProject({ entry("|a", "", "", "Аня"), entry("|b", "", "", "Боря"), entry("|c", "", "", "Вера") });
    QVERIFY(view);
    clickRadio(view, 3);
    clickLine(view, 2);
    QVERIFY(mergeFrom(writeSource({ entry("|d", "", "", "Гена") })));
    QCOMPARE(view->shownField(), 3);
    QVERIFY(radio(view, 3).isChecked());
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(lines(view),
        (QStringList {
            QStringLiteral("Аня"), QStringLiteral("Боря"), QStringLiteral("Вера"), QStringLiteral("Гена") }));
    QCOMPARE(selectedLine(view), 0);
    QCOMPARE(view->currentEntry(), 0);
    QCOMPARE(editTexts(view), fieldTexts(kbOf(view).GetEntry(0)));
    QCOMPARE(m_editor->paneText(), QStringLiteral("0"));
}

namespace {

// What a window shows of its project: the lines and the entries they stand for, with their marks, the line
// selected and the entry shown, the filter's count, the problems and the findings.
struct Shown {
    QStringList lines;
    // Indexes into the project, one for each row. Under a filter they differ from the row numbers.
    QList<int> entries;
    QStringList marks;
    int selected = -1;
    int current = -1;
    QString filterCount;
    std::vector<RoundTripCheck::Problem> problems;
    // The outer index is the kind of finding, the inner lists hold the entries that have it.
    std::vector<std::vector<int>> findings;

    friend bool operator==(const Shown&, const Shown&) = default;
};

Shown shownBy(COrvelProjectEditorView* view)
{
    Shown shown;
    shown.lines = lines(view);
    // The unchecked cast relies on the list being given an EntryListModel and no proxy in front of
    // it.
    auto* model = static_cast<EntryListModel*>(list(view).model());
    for (int row = 0; row < model->rowCount(); ++row) {
        shown.entries << model->entryAt(row);
        const QModelIndex index = model->index(row);
        // Only the presence of an icon is recorded, together with the tooltip; two different icons
        // with one tooltip would compare equal.
        shown.marks << (index.data(Qt::DecorationRole).isNull() ? QString() : QStringLiteral("icon: "))
                + index.data(Qt::ToolTipRole).toString();
    }
    shown.selected = selectedLine(view);
    shown.current = view->currentEntry();
    shown.filterCount = view->filterBar().countLabel().text();
    COrvelProjectEditorDoc* doc = view->GetDocument();
    // The limit of 1048576 is far above the number of entries here, so the list of problems is not
    // cut short.
    shown.problems = doc->GetProblems().tally().FirstProblems(1 << 20);
    for (int k = 0; k < LintCheck::kKinds; ++k)
        shown.findings.push_back(doc->GetFindings().tally().EntriesWith(static_cast<LintCheck::Kind>(k)));
    return shown;
}

// Opens the bar by its shortcut, types the text and waits, since filtering may still be running
// when the typing returns. A check that fails in here leaves only this helper: the test is marked
// as failed, but its caller goes on.
void filterBy(COrvelProjectEditorView* view, const QString& text)
{
    FilterBar& bar = view->filterBar();
    QTest::keyClick(&edit(view, 0), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar.isVisible());
    typeText(&bar.edit(), text);
    QTRY_VERIFY(!view->isFiltering());
}

// n entries keyed "|<prefix><i>", each author beginning with a blank, every fifth with a repeated reply.
std::vector<KbEntry> generated(const char* prefix, int from, int n)
{
    std::vector<KbEntry> entries;
    for (int i = from; i < from + n; ++i) {
        // The prefix is UTF-8, so the key is put together as UTF-8 and converted to the code page
        // in one go afterwards.
        const std::string key = std::string("|") + prefix + std::to_string(i);
        // The blank gives a later merge something to take, and the repeated reply gives the checks
        // something to find: of entries 0 to 11, numbers 0, 5 and 10 have it.
        KbEntry e = entry("", "|второй", "|третий", " Имя", i % 5 == 0 ? "|да|да" : "|ответ");
        e.m_strKeys = cp1251(QString::fromStdString(key));
        entries.push_back(std::move(e));
    }
    return entries;
}

} // namespace

void TestMerge::undoAndRedoLookLikeAFreshOpen_data()
{
    QTest::addColumn<int>("ownCount");
    QTest::addColumn<int>("repeated");
    QTest::addColumn<int>("fresh");
    QTest::addColumn<QString>("filter");
    // A few entries and blanks, told entry by entry; and a merge of most of a project's size, checked afresh.
    for (const auto& [name, own, repeated, fresh] :
        { std::tuple { "small merge", 12, 5, 4 }, std::tuple { "large merge", 300, 200, 150 } }) {
        QTest::addRow("%s", name) << own << repeated << fresh << QString();
        // In the small project the filter text occurs in the keys |к1, |к10 and |к11, and in none
        // of the added |н keys.
        QTest::addRow("%s, filtered", name) << own << repeated << fresh << QStringLiteral("к1");
    }
}

// Compares two ways to the same content: a window that went through undo or redo and updated what
// it shows step by step, and a new window that took the content in whole. A mark, count or finding
// left stale by the first way shows as a difference.
void TestMerge::undoAndRedoLookLikeAFreshOpen()
{
    QFETCH(int, ownCount);
    QFETCH(int, repeated);
    QFETCH(int, fresh);
    QFETCH(QString, filter);
    std::vector<KbEntry> own = generated("к", 0, ownCount);
    // The last entry has no replies: a problem only once an entry follows it.
    own.back().m_strReplies.clear();
    // An entry equal to the one before: a duplicate until the merge takes the blank of the first.
    own.insert(own.begin() + 1, own.front());
    // Both copies get the same trailing bar and stay equal. The source's first entry gets it too,
    // further down, or it would match neither and be appended.
    own[1].m_strKeys += '|';
    own[0].m_strKeys += '|';
    COrvelProjectEditorView* view = openProject(own);
    QVERIFY(view);
    if (!filter.isEmpty())
        filterBy(view, filter);
    // The source repeats key lists (taking blanks, from the first of equal entries too) and brings new ones, one
    // of them twice, so that an appended entry also loses its blank.
    std::vector<KbEntry> source = generated("к", 0, repeated);
    source.front().m_strKeys += '|';
    const std::vector<KbEntry> added = generated("н", 0, fresh);
    source.insert(source.end(), added.begin(), added.end());
    // The first copy is appended with its blank and this one then takes it, so the project grows
    // by fresh entries and not by fresh + 1: 13 + 4 = 17 in the small merge.
    source.push_back(added.front());
    QVERIFY(mergeFrom(writeSource(source)));
    QCOMPARE(kbOf(view).GetCount(), int(own.size()) + fresh);
    QUndoStack& history = view->GetDocument()->GetUndoStack();
    // The whole merge is one step of the history, which is why a single undo below must bring back
    // the old count.
    QCOMPARE(history.count(), 1);

    // Undo, redo, undo, redo: the second pair starts from a state that was itself reached through
    // the history.
    for (int round = 0; round < 4; ++round) {
        const bool undo = round % 2 == 0;
        // The previous round opened another window, and the command has to reach this one.
        m_editor->activate(view);
        QVERIFY(m_editor->trigger(undo ? "ID_EDIT_UNDO" : "ID_EDIT_REDO"));
        QCOMPARE(kbOf(view).GetCount(), int(own.size()) + (undo ? 0 : fresh));
        // The same content in a window of its own, taken in whole (not through a file, which would mend the texts
        // with problems), with the same filter, shows the same.
        COrvelProjectEditorView* opened = m_editor->newProject();
        QVERIFY(opened && opened != view);
        opened->GetDocument()->ReplaceContent(kbOf(view));
        if (!filter.isEmpty())
            filterBy(opened, filter);
        // Findings are worked out in the background; reading them before both windows are done
        // would compare half-finished lists.
        QTRY_VERIFY(!view->GetDocument()->GetFindings().isChecking());
        QTRY_VERIFY(!opened->GetDocument()->GetFindings().isChecking());
        const Shown afterHistory = shownBy(view);
        const Shown afterOpen = shownBy(opened);
        // Compared field by field, so that a failure names the part that differs.
        QCOMPARE(afterHistory.lines, afterOpen.lines);
        QCOMPARE(afterHistory.entries, afterOpen.entries);
        QCOMPARE(afterHistory.marks, afterOpen.marks);
        QCOMPARE(afterHistory.selected, afterOpen.selected);
        QCOMPARE(afterHistory.current, afterOpen.current);
        QCOMPARE(afterHistory.filterCount, afterOpen.filterCount);
        QVERIFY(afterHistory.problems == afterOpen.problems);
        QVERIFY(afterHistory.findings == afterOpen.findings);
        // The entry without replies is last only while the merge is undone.
        QCOMPARE(afterOpen.problems.empty(), undo);
    }
}

// These tests drive real widgets and need a full application object, not just an event loop.
QTEST_MAIN(TestMerge)
#include "tst_merge.moc"
