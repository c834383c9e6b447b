// Memory running out while the window shows or edits a long text: the author is told, the project stays open
// with the text it had, and the next edit works. The test's own operator new fails the first large request
// once it is armed, as an exhausted heap would.
#include "EditorFixture.h"
#include "FieldEdit.h"
#include "JournalReplay.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

// Requests of at least this many bytes fail once, on the window's thread or on the others as armed; SIZE_MAX
// while disarmed.
std::atomic<std::size_t> g_failFrom { SIZE_MAX };
std::atomic<bool> g_onWindowThread { true };
// Large requests that still succeed before the one that fails.
std::atomic<int> g_skipped { 0 };
const std::thread::id g_windowThread = std::this_thread::get_id();

void* allocate(std::size_t size)
{
    std::size_t armed = g_failFrom.load();
    if (size >= armed && (std::this_thread::get_id() == g_windowThread) == g_onWindowThread.load()) {
        if (g_skipped.load() > 0)
            --g_skipped;
        else if (g_failFrom.compare_exchange_strong(armed, SIZE_MAX))
            throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace fixture;

namespace {

constexpr std::size_t kSize = 2u << 20;

// A project whose second entry has a reply list of kSize bytes, far above the long-edit threshold.
std::string makeProject(const QString& path)
{
    std::string replies(1, '|');
    while (replies.size() < kSize)
        replies += cp1251("слово, ещё слово|");
    if (!writeProject(path, { entry("|а"), entry("|б", "", "", "", "|x") }))
        return {};
    CKnowledgeBase kb;
    if (!kb.Load(QFile::encodeName(path).toStdString()))
        return {};
    kb.GetEntry(1).m_strReplies = replies;
    return kb.Save(QFile::encodeName(path).toStdString()) ? replies : std::string();
}

// What the next start makes of the project's file and its recovery record, as a crash leaves them.
CKnowledgeBase restoredFromRecord(COrvelProjectEditorDoc* doc)
{
    CKnowledgeBase restored;
    if (!restored.Load(QFile::encodeName(doc->GetPathName()).toStdString()))
        return restored;
    QFile journal(doc->GetRecoveryRecorder().journalPath());
    if (!journal.exists())
        return restored;
    if (!journal.open(QIODevice::ReadOnly))
        return CKnowledgeBase();
    const QByteArray bytes = journal.readAll();
    const JournalReplay::Result result
        = JournalReplay::Replay(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), restored);
    if (result.lost != 0)
        return CKnowledgeBase();
    return restored;
}

} // namespace

class TestOutOfMemory : public QObject {
    Q_OBJECT

private slots:
    void longTextEditFailsWithoutLoss_data();
    void longTextEditFailsWithoutLoss();
    void recordingCopyFailsWithoutEndingTheProgram();
};

void TestOutOfMemory::longTextEditFailsWithoutLoss_data()
{
    QTest::addColumn<QString>("action");
    // The smallest request that fails.
    QTest::addColumn<qulonglong>("failFrom");
    // The large requests that succeed before the one that fails: each row fails a later step of the change.
    QTest::addColumn<int>("skipped");
    for (int skipped = 0; skipped < 4; ++skipped)
        QTest::addRow("pasting a long text, large request %d failing", skipped + 1)
            << QStringLiteral("paste") << qulonglong(kSize / 2) << skipped;
    // Showing and typing into a long text ask for nothing near its size: the line and the edit take only what
    // they show, the change and its listeners only what it changes.
    QTest::newRow("showing the entry") << QStringLiteral("select") << qulonglong(kSize / 16) << 0;
    QTest::newRow("typing at the end") << QStringLiteral("type-end") << qulonglong(kSize / 16) << 0;
    QTest::newRow("typing at the start") << QStringLiteral("type-start") << qulonglong(kSize / 16) << 0;
}

void TestOutOfMemory::longTextEditFailsWithoutLoss()
{
    QFETCH(QString, action);
    QFETCH(qulonglong, failFrom);
    QFETCH(int, skipped);
    const bool asksForNothing = action != QLatin1String("paste");
    QTemporaryDir dir;
    Editor editor;
    const QString path = dir.filePath("long.op");
    const std::string replies = makeProject(path);
    QVERIFY(!replies.empty());
    COrvelProjectEditorView* view = editor.open(path);
    QVERIFY(view);
    COrvelProjectEditorDoc* doc = view->GetDocument();
    auto& edit = static_cast<FieldEdit&>(fixture::edit(view, 4));
    if (action != QLatin1String("select")) {
        clickLine(view, 1);
        QVERIFY(edit.isLong());
        edit.setFocus();
        QTest::keyClick(&edit, action == QLatin1String("type-start") ? Qt::Key_Home : Qt::Key_End);
    }
    const int undoSteps = view->GetDocument()->GetUndoStack().count();
    const qsizetype before = editor.prompts.messages().size();
    const QString pasted(static_cast<qsizetype>(kSize), QLatin1Char('z'));
    std::string changed = replies;
    if (action == QLatin1String("type-end"))
        changed += "w";
    else if (action == QLatin1String("type-start"))
        changed.insert(0, "w");
    else if (action == QLatin1String("paste"))
        changed += std::string(kSize, 'z');
    if (action == QLatin1String("paste"))
        QApplication::clipboard()->setText(pasted);

    g_skipped.store(skipped);
    g_failFrom.store(failFrom);
    if (action == QLatin1String("select"))
        clickLine(view, 1);
    else if (action == QLatin1String("paste"))
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    else
        QTest::keyClick(&edit, Qt::Key_W);
    const bool failed = g_failFrom.load() == SIZE_MAX;
    g_failFrom.store(SIZE_MAX);
    g_skipped.store(0);
    if (asksForNothing)
        QVERIFY2(!failed, "showing or typing asked for memory the size of the text");
    else
        QVERIFY2(failed, "nothing asked for that much memory: the case tests nothing");

    // Nothing is half done, and what the window says is true: either the change is refused with the message and
    // the text is as it was, or it is made whole as one step of the history.
    const std::string& now = kbOf(view).GetEntry(1).m_strReplies;
    const bool told = editor.prompts.messages().size() > before;
    if (told) {
        QCOMPARE(editor.prompts.messages().size(), before + 1);
        QCOMPARE(editor.prompts.messages().back(), QString::fromUtf8(IDS_OUT_OF_MEMORY));
    }
    // A crash now restores what the window holds: a listener that ran out of memory leaves the record a whole
    // copy, a refused change leaves it nothing to replay (a project not changed has no record).
    if (doc->IsModified())
        QVERIFY(doc->FlushRecovery());
    QCOMPARE(restoredFromRecord(doc).GetEntry(1).m_strReplies.size(), now.size());
    QVERIFY(restoredFromRecord(doc).GetEntry(1).m_strReplies == now);
    if (now == replies) {
        QVERIFY2(told || asksForNothing, "a change was dropped without a word");
        QCOMPARE(view->GetDocument()->GetUndoStack().count(), undoSteps);
        QVERIFY(!view->GetDocument()->IsModified());
    } else {
        QVERIFY2(now == changed, "the text is neither the old nor the new one");
        QVERIFY2(!told, "the change was made but the window said it was not");
        QCOMPARE(view->GetDocument()->GetUndoStack().count(), undoSteps + 1);
        QVERIFY(editor.trigger("ID_EDIT_UNDO"));
        QVERIFY(kbOf(view).GetEntry(1).m_strReplies == replies);
    }
    // The edit shows the entry's text, or nothing (disabled) when showing it failed.
    if (edit.isEnabled())
        QCOMPARE(edit.length(), qsizetype(kbOf(view).GetEntry(1).m_strReplies.size()));

    // The project is still open and takes the next edit whole.
    clickLine(view, 0);
    clickLine(view, 1);
    QVERIFY(edit.isEnabled());
    QCOMPARE(kbOf(view).GetCount(), 2);
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_W);
    QVERIFY(kbOf(view).GetEntry(1).m_strReplies == replies + "w");
    QVERIFY(editor.trigger("ID_FILE_SAVE"));
    CKnowledgeBase saved;
    QVERIFY(saved.Load(QFile::encodeName(path).toStdString()));
    QVERIFY(saved.GetEntry(1).m_strReplies == replies + "w");
}

// The first change after an open copies the file for recovery on a thread of its own; memory running out there
// leaves the record to carry the whole project, and the program goes on.
void TestOutOfMemory::recordingCopyFailsWithoutEndingTheProgram()
{
    QTemporaryDir dir;
    Editor editor;
    const QString path = dir.filePath("long.op");
    const std::string replies = makeProject(path);
    QVERIFY(!replies.empty());
    COrvelProjectEditorView* view = editor.open(path);
    QVERIFY(view);
    clickLine(view, 1);
    auto& edit = static_cast<FieldEdit&>(fixture::edit(view, 4));
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_End);

    g_onWindowThread.store(false);
    g_failFrom.store(64u << 10);
    QTest::keyClick(&edit, Qt::Key_W);
    QTRY_VERIFY2(g_failFrom.load() == SIZE_MAX, "the copy asked for no buffer: the case tests nothing");
    g_onWindowThread.store(true);
    QVERIFY(kbOf(view).GetEntry(1).m_strReplies == replies + "w");
    // Let the copy's end reach the window, then go on typing and save.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QTest::keyClick(&edit, Qt::Key_X);
    QVERIFY(kbOf(view).GetEntry(1).m_strReplies == replies + "wx");
    QVERIFY(editor.trigger("ID_FILE_SAVE"));
    CKnowledgeBase saved;
    QVERIFY(saved.Load(QFile::encodeName(path).toStdString()));
    QVERIFY(saved.GetEntry(1).m_strReplies == replies + "wx");
}

QTEST_MAIN(TestOutOfMemory)
#include "tst_out_of_memory.moc"
