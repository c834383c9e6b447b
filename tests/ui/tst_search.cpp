// The entry search on real widgets: which entry a search command selects, when it starts from the top and when
// it continues below the selected line, and that a search finding nothing changes nothing.
#include "EditorFixture.h"

using namespace fixture;

namespace {

// Keys and second lists; entry 5 holds the search edit's first text, and three second lists are empty.
std::vector<KbEntry> searchEntries()
{
    // Counting from 0, lowercase «привет» stands in the keys of entries 2 and 4 and in the second
    // lists of 2 and 5, while entry 0 has only the capitalised form. The expected numbers below
    // follow from these positions, so moving or rewording an entry changes them.
    return {
        entry("|Привет|hi", "|мир"),
        entry("|здравствуй", ""),
        entry("|привет мир", "|привет"),
        entry("|пока", ""),
        entry("|привет", "|мир"),
        entry("|[поиск]", "|привет"),
    };
}

// One step of a scripted session: a search with a text (or with what the search edit holds), a click on a
// line, or a click on a radio; after a search the current entry is checked.
struct Step {
    // The kind decides what arg means: the entry expected after a search, the line to click, or
    // the field whose radio is clicked. Only Search reads text.
    enum Kind { Search, SearchAsIs, Click, Radio } kind;
    const char* text = "";
    int arg = 0;
};

Step search(const char* text, int expected)
{
    return { Step::Search, text, expected };
}
Step searchAsIs(int expected)
{
    return { Step::SearchAsIs, "", expected };
}
Step click(int line)
{
    return { Step::Click, "", line };
}
Step radioOn(int field)
{
    return { Step::Radio, "", field };
}

struct Session {
    const char* name;
    std::vector<Step> steps;
    const char* lastSearch; // m_strLastSearch at the end
};

const Session kSessions[] = {
    { "repeated searches visit the matches top to bottom, then do nothing",
        { search("привет", 2), search("привет", 4), search("привет", 4), search("привет", 4) }, "привет" },
    { "a new text finds the first entry", { click(3), search("hi", 0) }, "hi" },
    { "a continued search never finds the selected entry or one above it",
        { search("привет", 2), click(4), search("привет", 4), click(0), search("hi", 0), search("hi", 0) }, "hi" },
    { "a clicked line is where a continued search goes on", { search("привет", 2), click(3), search("привет", 4) },
        "привет" },
    { "a failed new text keeps the last search, which then continues",
        { search("привет", 2), search("нет такого", 2), search("привет", 4) }, "привет" },
    { "the first search looks for the search edit's own text", { searchAsIs(5) }, "[поиск]" },
    { "the empty text before any success continues below the first line",
        { search("", 1), search("", 2), search("", 3) }, "" },
    { "the empty text after a success starts at the top", { search("пока", 3), search("", 0) }, "" },
    { "letter case matters", { search("ПРИВЕТ", 0), search("Привет", 0) }, "Привет" },
    { "part of a word is found", { search("ивет", 0), search("ока", 3) }, "ока" },
    { "the separator is a character", { search("|п", 2), search("|п", 3), search("т|h", 0) }, "т|h" },
    { "another field's text is not found", { click(2), search("|мир", 2) }, "" },
    { "after a radio change the same text continues below the first line",
        { search("привет", 2), radioOn(1), search("привет", 2), search("привет", 5), search("привет", 5) }, "привет" },
    { "an empty shown field is never found", { radioOn(1), search("", 2), search("", 4), search("", 5), search("", 5) },
        "" },
};

} // namespace

class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sessions_data();
    void sessions();
    void failedSearchChangesNothing();
    void findNext_data();
    void findNext();
    void eachWindowSearchesOnItsOwn();

private:
    COrvelProjectEditorView* openSearchProject();
    void runSearch(COrvelProjectEditorView* view);

    // Declared before the editor, so that the directory also outlives it when the members are
    // destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Editor> m_editor;
};

// Qt Test calls this before each test function and again for each data row, so no selection or
// last search carries over from one session to the next. A failure here skips the test function.
void TestSearch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_editor = std::make_unique<Editor>();
}

void TestSearch::cleanup()
{
    // The editor goes first, as its project was opened from a file in the directory removed next.
    m_editor.reset();
    m_dir.reset();
}

// Returns null when the project file can't be written. QVERIFY leaves a function with a bare
// return, so the check is left to the callers.
COrvelProjectEditorView* TestSearch::openSearchProject()
{
    const QString path = m_dir->filePath("search.op");
    if (!writeProject(path, searchEntries()))
        return nullptr;
    return m_editor->open(path);
}

void TestSearch::sessions_data()
{
    QTest::addColumn<int>("session");
    // A row carries only the index into kSessions, which spares the step list from having to be a
    // type that Qt Test can store in a column.
    for (int i = 0; i < int(std::size(kSessions)); ++i)
        QTest::newRow(kSessions[i].name) << i;
}

void TestSearch::sessions()
{
    QFETCH(int, session);
    const Session& s = kSessions[session];
    COrvelProjectEditorView* view = openSearchProject();
    QVERIFY(view);
    int stepNo = 0;
    for (const Step& step : s.steps) {
        ++stepNo;
        switch (step.kind) {
        // Only this kind changes the search edit; it then shares the command and the checks with
        // SearchAsIs.
        case Step::Search:
            searchEdit(view).setText(QString::fromUtf8(step.text));
            [[fallthrough]];
        case Step::SearchAsIs:
            QVERIFY(m_editor->trigger("IDC_SEARCH"));
            // A bare comparison would not tell which step of the session failed, so the message
            // gives its number, counted from 1.
            QVERIFY2(view->currentEntry() == step.arg,
                qPrintable(QStringLiteral("step %1: entry %2 instead of %3")
                               .arg(stepNo)
                               .arg(view->currentEntry())
                               .arg(step.arg)));
            // The current entry, the selected line, the pane and the edits must agree after a
            // search, including one that finds nothing and leaves the old entry.
            QCOMPARE(selectedLine(view), step.arg);
            QCOMPARE(m_editor->paneText(), QString::number(step.arg));
            QCOMPARE(editTexts(view), fieldTexts(kbOf(view).GetEntry(step.arg)));
            break;
        case Step::Click:
            clickLine(view, step.arg);
            QCOMPARE(view->currentEntry(), step.arg);
            break;
        case Step::Radio:
            clickRadio(view, step.arg);
            QCOMPARE(view->shownField(), step.arg);
            break;
        }
    }
    // Only a successful search replaces this text, so a session that ends with a failed new text
    // expects the earlier one here.
    QCOMPARE(view->lastSearch(), cp1251(s.lastSearch));
    QVERIFY(!view->GetDocument()->IsModified());
}

void TestSearch::failedSearchChangesNothing()
{
    COrvelProjectEditorView* view = openSearchProject();
    QVERIFY(view);
    // The successful search makes «пока» the last search, with entry 3 selected; the click then
    // moves the selection below that match.
    searchEdit(view).setText(QStringLiteral("пока"));
    QVERIFY(m_editor->trigger("IDC_SEARCH"));
    clickLine(view, 4);
    edit(view, 2).setFocus();
    edit(view, 2).setCursorPosition(0);
    // Taken after the click and the focus change, so that a difference found later can come only
    // from the searches.
    const QStringList editsBefore = editTexts(view);
    const QString paneBefore = m_editor->paneText();

    for (const char* text : { "нигде", "пока" }) {
        searchEdit(view).setText(QString::fromUtf8(text));
        QVERIFY(m_editor->trigger("IDC_SEARCH"));
        QCOMPARE(view->currentEntry(), 4);
        QCOMPARE(selectedLine(view), 4);
        QCOMPARE(editTexts(view), editsBefore);
        QCOMPARE(m_editor->paneText(), paneBefore);
        QCOMPARE(view->lastSearch(), cp1251("пока"));
    }
    QVERIFY(m_editor->prompts.messages().isEmpty());
    QVERIFY(!view->GetDocument()->IsModified());
}

void TestSearch::findNext_data()
{
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("found");
    QTest::newRow("from before the first entry") << -1 << "hi" << 0;
    QTest::newRow("the entry after is examined first") << 1 << "привет" << 2;
    QTest::newRow("nAfter itself is not examined") << 2 << "мир" << -1;
    QTest::newRow("the last entry") << 4 << "поиск" << 5;
    QTest::newRow("after the last entry") << 5 << "" << -1;
    QTest::newRow("nAfter at the count") << 6 << "" << -1;
    QTest::newRow("nAfter beyond the count") << 60 << "" << -1;
}

// Calls the search directly, without the command or the search edit. A fresh view shows the keys,
// so «мир» after 2 gives -1 although entry 4 has it in its second list.
void TestSearch::findNext()
{
    QFETCH(int, after);
    QFETCH(QString, text);
    QFETCH(int, found);
    COrvelProjectEditorView* view = openSearchProject();
    QVERIFY(view);
    QCOMPARE(view->FindNext(after, cp1251(text)), found);
}

void TestSearch::eachWindowSearchesOnItsOwn()
{
    COrvelProjectEditorView* a = openSearchProject();
    QVERIFY(a);
    COrvelProjectEditorView* b = m_editor->newWindow();
    QVERIFY(b);
    searchEdit(b).setText(QStringLiteral("привет"));
    // The command goes to the new window, which is the active one, and must leave the first
    // window's selection, search edit and last search alone.
    QVERIFY(m_editor->trigger("IDC_SEARCH"));
    QCOMPARE(b->currentEntry(), 2);
    QCOMPARE(a->currentEntry(), 0);
    QCOMPARE(searchEdit(a).text(), QStringLiteral("[поиск]"));
    QVERIFY(a->lastSearch().empty());

    m_editor->activate(a);
    searchEdit(a).setText(QStringLiteral("привет"));
    QVERIFY(m_editor->trigger("IDC_SEARCH"));
    QCOMPARE(a->currentEntry(), 2);
    QCOMPARE(b->currentEntry(), 2);
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the definition.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
