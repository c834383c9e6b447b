// The editor as git's merge tool (--merge BASE LOCAL REMOTE MERGED) on the real main window: the panel
// "Конфликты" lists the conflicts with their three texts, each of "Наше", "Их", "Оба" is one change that undoes
// and redoes with its mark, typing into the field resolves it, closing asks while conflicts remain, and the exit
// status is 0 only once MERGED was saved with every conflict resolved. A merge run never goes to a running editor.
#include "ConflictPanel.h"
#include "DocManager.h"
#include "InstanceChannel.h"
#include "MainFrame.h"
#include "MergeConflicts.h"
#include "MergeSession.h"
#include "OrvelProjectEditorApp.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "ScriptedPrompts.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The entries come by value, so each one can be moved into the base. In the five strings of a
// KbEntry the keys come first and the replies last. The three between them stay empty here, and
// contentOf does not show them.
CKnowledgeBase project(const std::string& name, std::vector<KbEntry> entries)
{
    CKnowledgeBase kb;
    kb.GetHeader().m_strName = name;
    for (KbEntry& entry : entries)
        kb.AddEntry(std::move(entry));
    return kb;
}

// Four conflicts, in this order: the header's name; the reply list of "|a" changed on both sides; "|c" changed
// by us and removed by them; "|d" removed by us and changed by them.
CKnowledgeBase base()
{
    return project("Base",
        { { "|a", "", "", "", "|one" }, { "|b", "", "", "", "|two" }, { "|c", "", "", "", "|three" },
            { "|d", "", "", "", "|four" } });
}

CKnowledgeBase ours()
{
    // Without "|d" this version has three entries, so conflict 3 starts with no entry in the
    // result.
    return project("Ours",
        { { "|a", "", "", "", "|one|ours" }, { "|b", "", "", "", "|two" }, { "|c", "", "", "", "|three|ours" } });
}

CKnowledgeBase theirs()
{
    // Without "|c" the entry "|d" stands at index 2 here and at 3 in the base, so equal indexes do
    // not mean the same entry.
    return project("Theirs",
        { { "|a", "", "", "", "|one|theirs" }, { "|b", "", "", "", "|two" }, { "|d", "", "", "", "|four|theirs" } });
}

// The name and each entry's keys and replies, to compare in one line.
QString contentOf(const CKnowledgeBase& kb)
{
    QStringList parts { QString::fromStdString(kb.GetHeader().m_strName) };
    // The order of the entries shows in the text too, so an entry that comes back in the wrong
    // place fails the comparison.
    for (int i = 0; i < kb.GetCount(); ++i)
        parts << QString::fromStdString(kb.GetEntry(i).m_strKeys + "=" + kb.GetEntry(i).m_strReplies);
    return parts.join(u' ');
}

// The result before any choice. It reads the same as ours(), because each conflict starts with our
// side, so choosing "Наше" later changes a mark and not this text.
const QString kMerged = u"Ours |a=|one|ours |b=|two |c=|three|ours"_s;

} // namespace

// QtTest runs init and cleanup around each test function and each data row, so no state passes
// between rows. The accessors frame, panel, conflicts, document and content dereference the
// application and its merge session, so they may be called only after startMerge has succeeded.
class TestMergeTool : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void thePanelListsEachConflictWithItsThreeTexts();
    void eachChoiceIsOneChangeThatUndoesAndRedoes_data();
    void eachChoiceIsOneChangeThatUndoesAndRedoes();
    void typingIntoTheFieldResolvesIt();
    void theExitStatusTellsWhetherTheMergeEnded_data();
    void theExitStatusTellsWhetherTheMergeEnded();
    void closingWithConflictsLeftCanBeCancelled();
    void aMergeIsNeverHandedToARunningEditor();
    void versionsThatCannotBeMergedEndTheRun_data();
    void versionsThatCannotBeMergedEndTheRun();

private:
    void startMerge();
    CMainFrame& frame() const { return *m_app->mainFrame(); }
    ConflictPanel& panel() const { return m_app->mergeSession()->panel(); }
    MergeConflicts& conflicts() const { return *m_app->mergeSession()->document()->GetMergeConflicts(); }
    COrvelProjectEditorDoc& document() const { return *m_app->mergeSession()->document(); }
    QString content() const { return contentOf(document().GetKnowledgeBase()); }
    QString save(const QString& name, CKnowledgeBase kb) const;
    QPushButton& button(int choice) const;
    void choose(int line, int choice);
    bool trigger(const QString& name);
    // The process id keeps test runs at the same time off each other's channel. Within one run the
    // name stays the same, which the test with a running editor needs to meet the merge on one
    // channel.
    QString channelName() const { return u"tst_mergetool_%1"_s.arg(QCoreApplication::applicationPid()); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<COrvelProjectEditorApp> m_app;
    QString m_mergedPath;
};

void TestMergeTool::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_prompts = std::make_unique<ScriptedPrompts>();
    // MERGED must exist before the application starts. The folder has to be made first, since save
    // builds its path from m_dir.
    m_mergedPath = save(u"kb.op"_s, ours());
}

void TestMergeTool::cleanup()
{
    // The application goes before the prompts and the folder, so nothing of it is left when they
    // are destroyed. The null checks cover a run that stopped before these objects were made.
    if (m_app)
        m_app->GetDocManager().CloseAllDocuments();
    m_app.reset();
    // An answer left over means that a question the test expected was not asked. If this check
    // fails, cleanup returns here and the next init replaces the prompts and the folder.
    QVERIFY(!m_prompts || m_prompts->allAnswersUsed());
    m_prompts.reset();
    m_dir.reset();
}

QString TestMergeTool::save(const QString& name, CKnowledgeBase kb) const
{
    const QString path = m_dir->filePath(name);
    // QVERIFY returns without a value and so cannot stand in a function that returns a path;
    // qFatal ends the whole run instead.
    if (!kb.Save(QFile::encodeName(path).toStdString()))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestMergeTool::startMerge()
{
    // The order is fixed: base, ours, theirs, then the file to merge into. The first three are
    // written here, the last one by init.
    m_app = std::make_unique<COrvelProjectEditorApp>(
        QStringList { u"--merge"_s, save(u"base.op"_s, base()), save(u"local.op"_s, ours()),
            save(u"remote.op"_s, theirs()), m_mergedPath },
        channelName());
    QVERIFY(m_app->InitInstance());
    QVERIFY(m_app->mergeSession());
    // A widget gets the keyboard focus only in an active window, and the typing test sets the
    // focus on a field.
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
}

QPushButton& TestMergeTool::button(int choice) const
{
    // The order gives the choice numbers used in the data rows: 0 is "Наше", 1 is "Их", 2 is
    // "Оба". There is no range check, so a caller must keep to 0..2.
    QPushButton* buttons[3] = { &panel().oursButton(), &panel().theirsButton(), &panel().bothButton() };
    return *buttons[choice];
}

void TestMergeTool::choose(int line, int choice)
{
    // The buttons act on the current conflict, so the line is selected before the button is
    // checked and clicked. A click on a disabled button would do nothing, and the check reports
    // that case with the button's text.
    panel().list().setCurrentRow(line);
    QPushButton& b = button(choice);
    QVERIFY2(b.isEnabled(), qPrintable(b.text()));
    QTest::mouseClick(&b, Qt::LeftButton);
    QCoreApplication::processEvents();
}

bool TestMergeTool::trigger(const QString& name)
{
    // The enabled state is brought up to date before it is read. A missing action and a disabled
    // one both give false, so callers wrap the call in QVERIFY.
    frame().UpdateCommandUI();
    QAction* action = frame().findChild<QAction*>(name);
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    QCoreApplication::processEvents();
    return true;
}

void TestMergeTool::thePanelListsEachConflictWithItsThreeTexts()
{
    startMerge();
    QVERIFY(panel().isVisible());
    QCOMPARE(panel().windowTitle(), u"Конфликты"_s);
    QCOMPARE(document().GetTitle(), u"kb.op"_s);
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, and then the plain strings differ.
    QCOMPARE(QFileInfo(document().GetPathName()).canonicalFilePath(), QFileInfo(m_mergedPath).canonicalFilePath());
    // The document counts as changed from the start, although nobody has edited it.
    QVERIFY(document().IsModified());
    // The result keeps ours where the sides disagree, and the file is not written before a save.
    QCOMPARE(content(), kMerged);
    QCOMPARE(contentOf([this] {
        CKnowledgeBase kb;
        kb.Load(QFile::encodeName(m_mergedPath).toStdString());
        return kb;
    }()),
        contentOf(ours()));

    QStringList lines;
    for (int row = 0; row < panel().list().count(); ++row)
        lines << panel().list().item(row)->text();
    // The number is the entry's index in the result. "|d" has none because the result lacks it,
    // and "|b" has no line at all.
    QCOMPARE(lines,
        QStringList({ u"Заголовок, Название"_s, u"Запись 0 «|a», Ответы"_s, u"Запись 2 «|c», Ответы — у них удалена"_s,
            u"Запись «|d», Ответы (удалена) — у нас удалена"_s }));
    QCOMPARE(panel().summary().text(), u"Конфликтов: 4, не разрешено: 4"_s);

    struct Row {
        int line;
        QString base, ours, theirs;
        bool both;
    };
    // "Оба" is offered only for the reply list, where both sides still have the entry and their
    // additions can stand together. A name holds one value, and a removed entry leaves one text to
    // take.
    const Row rows[] = {
        { 0, u"Base"_s, u"Ours"_s, u"Theirs"_s, false },
        { 1, u"|one"_s, u"|one|ours"_s, u"|one|theirs"_s, true },
        { 2, u"|three"_s, u"|three|ours"_s, u"(запись удалена)"_s, false },
        { 3, u"|four"_s, u"(запись удалена)"_s, u"|four|theirs"_s, false },
    };
    for (const Row& row : rows) {
        panel().list().setCurrentRow(row.line);
        QCOMPARE(panel().baseText().toPlainText(), row.base);
        QCOMPARE(panel().oursText().toPlainText(), row.ours);
        QCOMPARE(panel().theirsText().toPlainText(), row.theirs);
        QVERIFY(panel().oursButton().isEnabled());
        QVERIFY(panel().theirsButton().isEnabled());
        QCOMPARE(panel().bothButton().isEnabled(), row.both);
    }
    // Choosing an entry's line shows it in the window.
    panel().list().setCurrentRow(2);
    auto* view = qobject_cast<COrvelProjectEditorView*>(frame().GetActiveView());
    QVERIFY(view);
    // "|c" is conflict 2 and also entry 2: the header adds a line before the entries, and "|b"
    // takes an index without having a line.
    QCOMPARE(view->currentEntry(), 2);
}

void TestMergeTool::eachChoiceIsOneChangeThatUndoesAndRedoes_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("after");

    QTest::newRow("header: ours") << 0 << 0 << kMerged;
    QTest::newRow("header: theirs") << 0 << 1 << u"Theirs |a=|one|ours |b=|two |c=|three|ours"_s;
    QTest::newRow("reply list: ours") << 1 << 0 << kMerged;
    QTest::newRow("reply list: theirs") << 1 << 1 << u"Ours |a=|one|theirs |b=|two |c=|three|ours"_s;
    // The shared "|one" stays once: "|one|ours" and "|one|theirs" give "|one|ours|theirs".
    QTest::newRow("reply list: both, ours first") << 1 << 2 << u"Ours |a=|one|ours|theirs |b=|two |c=|three|ours"_s;
    QTest::newRow("removed by them: ours keeps it") << 2 << 0 << kMerged;
    QTest::newRow("removed by them: theirs drops it") << 2 << 1 << u"Ours |a=|one|ours |b=|two"_s;
    QTest::newRow("removed by us: ours leaves it out") << 3 << 0 << kMerged;
    // "|d" comes back after "|c" at index 3, the place it has in the base.
    QTest::newRow("removed by us: theirs brings it back")
        << 3 << 1 << u"Ours |a=|one|ours |b=|two |c=|three|ours |d=|four|theirs"_s;
}

void TestMergeTool::eachChoiceIsOneChangeThatUndoesAndRedoes()
{
    QFETCH(int, line);
    QFETCH(int, choice);
    QFETCH(QString, after);
    startMerge();
    // Counted after the start, so the test does not depend on what the stack holds by then.
    const int steps = document().GetUndoStack().count();
    choose(line, choice);
    QCOMPARE(content(), after);
    QVERIFY(conflicts().isResolved(line));
    QVERIFY(panel().list().item(line)->text().endsWith(u" — разрешён"_s));
    QCOMPARE(panel().summary().text(), u"Конфликтов: 4, не разрешено: 3"_s);
    // Exactly one step, even for "Наше", where the text stays the same: undo still has to take the
    // mark back.
    QCOMPARE(document().GetUndoStack().count(), steps + 1);
    // On to the next conflict left.
    QCOMPARE(panel().currentLine(), (line + 1) % 4);

    QVERIFY(trigger(u"ID_EDIT_UNDO"_s));
    QCOMPARE(content(), kMerged);
    QVERIFY(!conflicts().isResolved(line));
    QCOMPARE(panel().summary().text(), u"Конфликтов: 4, не разрешено: 4"_s);
    QVERIFY(!panel().list().item(line)->text().endsWith(u" — разрешён"_s));
    QVERIFY(trigger(u"ID_EDIT_REDO"_s));
    QCOMPARE(content(), after);
    QVERIFY(conflicts().isResolved(line));
    // The entries that came and went keep every other conflict at its entry.
    for (int c = 1; c < 4; ++c) {
        // A negative entry means the result has no such entry: conflict 2 once "Их" has dropped
        // "|c", or conflict 3 until "|d" is brought back. Conflict 0 is the header, so the loop
        // starts at 1.
        if (const int entry = conflicts().entryOf(c); entry >= 0)
            QCOMPARE(document().GetKnowledgeBase().GetEntry(entry).m_strKeys, conflicts().conflict(c).keys);
    }
}

void TestMergeTool::typingIntoTheFieldResolvesIt()
{
    startMerge();
    panel().list().setCurrentRow(1);
    auto* view = qobject_cast<COrvelProjectEditorView*>(frame().GetActiveView());
    QCOMPARE(view->currentEntry(), 0);
    auto* replies = view->findChild<QLineEdit*>(u"IDC_FIELD_EDIT4"_s);
    QVERIFY(replies);
    replies->setFocus();
    // Puts the cursor at the end with nothing selected, so the typed text is added to "|one|ours"
    // and does not replace any of it.
    replies->end(false);
    QTest::keyClicks(replies, u"|mine"_s);
    QCOMPARE(document().GetKnowledgeBase().GetEntry(0).m_strReplies, std::string("|one|ours|mine"));
    QVERIFY(conflicts().isResolved(1));
    QVERIFY(panel().list().item(1)->text().endsWith(u" — разрешён"_s));
    QCOMPARE(panel().summary().text(), u"Конфликтов: 4, не разрешено: 3"_s);
    // Typing in another entry resolves nothing.
    QVERIFY(!conflicts().isResolved(2));
    // One undo takes back all five typed characters and the mark, so the keystrokes have to form a
    // single step.
    QVERIFY(trigger(u"ID_EDIT_UNDO"_s));
    QCOMPARE(document().GetKnowledgeBase().GetEntry(0).m_strReplies, std::string("|one|ours"));
    QVERIFY(!conflicts().isResolved(1));
}

void TestMergeTool::theExitStatusTellsWhetherTheMergeEnded_data()
{
    QTest::addColumn<int>("resolved");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("status");

    // Status 0 needs both conditions; the next two rows each drop one of them, and the last drops
    // both.
    QTest::newRow("every conflict resolved and saved") << 4 << true << 0;
    QTest::newRow("saved with a conflict left") << 3 << true << 1;
    QTest::newRow("every conflict resolved, not saved") << 4 << false << 1;
    QTest::newRow("closed untouched") << 0 << false << 1;
}

void TestMergeTool::theExitStatusTellsWhetherTheMergeEnded()
{
    QFETCH(int, resolved);
    QFETCH(bool, saved);
    QFETCH(int, status);
    startMerge();
    // Read before the first choice, as raw bytes, so the comparison at the end also notices a file
    // rewritten with equal content.
    const QByteArray before = [this] {
        QFile file(m_mergedPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // "Их" for the first conflicts, walking on by itself.
    panel().list().setCurrentRow(0);
    for (int n = 0; n < resolved; ++n) {
        QTest::mouseClick(&panel().theirsButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    QCOMPARE(conflicts().unresolvedCount(), 4 - resolved);
    if (saved) {
        QVERIFY(trigger(u"ID_FILE_SAVE"_s));
        QVERIFY(!document().IsModified());
        CKnowledgeBase written;
        QVERIFY(written.Load(QFile::encodeName(m_mergedPath).toStdString()));
        QCOMPARE(contentOf(written), content());
    }
    // The answers are queued before close(), which asks its questions while it runs. Open
    // conflicts bring one question and unsaved changes another, so "closed untouched" needs both
    // answers and the fully resolved and saved row needs none.
    if (resolved < 4)
        m_prompts->setNextChoice(u"Закрыть"_s);
    if (!saved)
        m_prompts->setNextAnswer(Prompts::Answer::No);
    // The spy is set up while the document still exists. Its destruction may come later through
    // the event loop, so the test waits for it before it reads the exit status.
    QSignalSpy gone(&document(), &QObject::destroyed);
    frame().close();
    QVERIFY(!frame().isVisible());
    QTRY_COMPARE(gone.size(), 1);
    QCOMPARE(m_app->ExitInstance(), status);
    if (!saved) {
        QFile file(m_mergedPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
}

void TestMergeTool::closingWithConflictsLeftCanBeCancelled()
{
    startMerge();
    choose(0, 1);
    // Closing the project's window asks first; "Отмена" keeps it and the program.
    m_prompts->setNextChoice(u"Отмена"_s);
    QVERIFY(trigger(u"ID_FILE_CLOSE"_s));
    // One question only: after "Отмена" the one about saving is not asked, although the document
    // has changes.
    QCOMPARE(m_prompts->questions().size(), 1);
    QVERIFY(m_prompts->questions().value(0).startsWith(u"Не все конфликты слияния разрешены (осталось: 3)."_s));
    QVERIFY(m_app->mergeSession()->document());
    QVERIFY(frame().isVisible());
    // Closed after all, the merged project's end is the program's.
    m_prompts->setNextChoice(u"Закрыть"_s);
    m_prompts->setNextAnswer(Prompts::Answer::No);
    QVERIFY(trigger(u"ID_FILE_CLOSE"_s));
    // Closing the project alone also takes the main window down in a merge run. The status is 1
    // because three conflicts were left and nothing was saved.
    QTRY_VERIFY(!frame().isVisible());
    QCOMPARE(m_app->ExitInstance(), 1);
}

void TestMergeTool::aMergeIsNeverHandedToARunningEditor()
{
    // An editor runs already, listening for open requests.
    auto running = std::make_unique<InstanceChannel>(channelName());
    QVERIFY(running->listen());
    // Proves the premise: unless an editor really answers on this channel, a count of zero
    // requests below would mean nothing.
    QVERIFY(InstanceChannel::editorAnswers(channelName()));
    QSignalSpy requests(running.get(), &InstanceChannel::openRequested);
    startMerge();
    QCOMPARE(m_app->GetDocManager().GetDocuments().size(), 1);
    QCOMPARE(m_app->mergeSession()->document()->GetTitle(), u"kb.op"_s);
    // Lets a request that was sent arrive before the count is read.
    QCoreApplication::processEvents();
    QCOMPARE(requests.size(), 0);
    // With this listener gone, only the merge itself could still answer on the channel.
    running.reset();
    // Nor does a later start hand its files to the merge: it does not listen.
    QVERIFY(!InstanceChannel::editorAnswers(channelName()));
}

void TestMergeTool::versionsThatCannotBeMergedEndTheRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("three files") << QStringList { u"base.op"_s, u"local.op"_s, u"kb.op"_s };
    QTest::newRow("a version missing") << QStringList { u"base.op"_s, u"missing.op"_s, u"remote.op"_s, u"kb.op"_s };
    QTest::newRow("a JSON file to merge into")
        << QStringList { u"base.op"_s, u"local.op"_s, u"remote.op"_s, u"kb.json"_s };
}

void TestMergeTool::versionsThatCannotBeMergedEndTheRun()
{
    QFETCH(QStringList, arguments);
    // The three versions are valid files, so a row fails through its own arguments and not through
    // bad input.
    save(u"base.op"_s, base());
    save(u"local.op"_s, ours());
    save(u"remote.op"_s, theirs());
    QStringList command { u"--merge"_s };
    for (const QString& name : arguments)
        command << m_dir->filePath(name);
    // startMerge is not used here, because it requires InitInstance to succeed.
    m_app = std::make_unique<COrvelProjectEditorApp>(command, channelName());
    QVERIFY(!m_app->InitInstance());
    // Status 2 sets a merge that could not start apart from 1, a merge left unfinished.
    QCOMPARE(m_app->ExitInstance(), 2);
    QCOMPARE(m_app->GetDocManager().GetDocuments().size(), 0);
}

// QTEST_MAIN makes the one QApplication of the process, so each test can create and destroy its
// own COrvelProjectEditorApp within it.
QTEST_MAIN(TestMergeTool)
#include "tst_mergetool.moc"
