// Unsaved changes on real windows: their recovery record while typing, its end with a save, "Нет" and an undo,
// the offer at start with each answer and each state of the file, and the watch on files that other programs
// change, replace or delete.
#include "EditorFixture.h"
#include "FileIdentity.h"
#include "JournalReplay.h"
#include "LocalFileName.h"
#include "ProjectFileGuard.h"
#include "RecoveryFixture.h"
#include "RecoveryFolder.h"
#include "RecoveryOffer.h"
#include "RecoveryRecorder.h"

#include <QDir>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace fixture;

namespace {

// The message constants and the Cyrillic literals are UTF-8 char strings, while the prompts
// fixture compares QString, so both go through this one conversion.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The path comes from the same RecoveryFolder the editor code has, so the tests look where records
// are really written. init() and cleanup() delete this folder with its content, so it has to be
// one set aside for the run.
QString recoveryFolder()
{
    return QString::fromStdString(RecoveryFolder::DefaultPath());
}

// Counts records, not files: the ".base" copies beside them do not match the pattern. A folder
// that does not exist gives an empty list, which is what a test sees before the first change.
// QDir::Files leaves out named pipes, so a pipe called "*.journal" does not appear here.
QStringList journals()
{
    return QDir(recoveryFolder()).entryList({ QStringLiteral("*.journal") }, QDir::Files, QDir::Name);
}

// What a crash leaves: a copy of the live record that no running editor holds.
QString abandonedCopy(COrvelProjectEditorDoc* doc, int cutBytes = 0)
{
    // Changes still waiting for the recorder's timer are not in the file yet; without this flush
    // the copy would lack the latest ones.
    doc->FlushRecovery();
    const QString live = doc->GetRecoveryRecorder().journalPath();
    QByteArray bytes = readAll(live);
    // With the default 0 the copy is whole. A positive count tears the end off, as a write cut
    // short would, and leaves the earlier bytes as they were.
    bytes.chop(cutBytes);
    // The name is fixed, so a second call while the first copy still exists overwrites it. The
    // leading zeros let it sort first among the records.
    const QString copy = recoveryFolder() + QStringLiteral("/00000000000000000001-crashed.journal");
    writeAll(copy, bytes);
    // The copy of the project's file that the record holds, when it holds one.
    const QString base = live.chopped(QStringLiteral(".journal").size()) + QStringLiteral(".base");
    if (QFile::exists(base))
        writeAll(copy.chopped(QStringLiteral(".journal").size()) + QStringLiteral(".base"), readAll(base));
    // The caller gets the journal's path, from which the name of the base copy follows:
    // "x.journal" without its 8-character suffix, plus ".base".
    return copy;
}

KbEntry keys(const char* k)
{
    return entry(k);
}

} // namespace

// Qt Test runs each private slot as a test, except that init() and cleanup() run around each one
// and again for each data row, and a slot ending in "_data" only supplies rows to its namesake.
// Tests share nothing but the recovery folder, which is emptied on both sides, so they can run
// alone or in any order.
class TestRecovery : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typingReachesTheRecordByTheRecordersTimer();
    void theRecordEndsWithSaveNoAndUndo_data();
    void theRecordEndsWithSaveNoAndUndo();
    void twoProjectsKeepTwoRecords();
    void aCrashedRecordIsOffered_data();
    void aCrashedRecordIsOffered();
    void theQuestionTellsWhenAndHowMany_data();
    void theQuestionTellsWhenAndHowMany();
    void deletingTheChangesAsksOnceMore();
    void aDamagedRecordRestoresWhatComesBeforeTheDamage();
    void aRecordOfAnotherLiveEditorIsNotOffered();
    void aRestoredProjectIsRecordedAgain();
    void anImportedProjectIsRecordedWhole();
    void everyKindOfChangeAndItsUndoIsRecorded();
    void aLargeProjectComesBackWhateverHappensToItsFile_data();
    void aLargeProjectComesBackWhateverHappensToItsFile();
    void aRecordWithoutItsBaseIsKeptAndSaidSo();
    void aJournalThatIsAPipeIsNotRead();

    void anOutsideChangeReloadsAnUnchangedProject();
    void anOutsideChangeToAChangedProjectIsAsked_data();
    void anOutsideChangeToAChangedProjectIsAsked();
    void aSaveOverAnOutsideChangeAsks_data();
    void aSaveOverAnOutsideChangeAsks();
    void aDeletedFileLeavesTheProjectOpenAndModified();

private:
    // Writes a project into this test's own folder and returns its canonical path, or an empty
    // string when the write failed.
    QString project(const QString& name, const std::vector<KbEntry>& entries);

    // Made anew for each test and row by init(). Replacing the pointer destroys the previous
    // QTemporaryDir, which removes its files from disk.
    std::unique_ptr<QTemporaryDir> m_files;
};

void TestRecovery::init()
{
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid());
    // cleanup() does not run when the process is killed, so records from such a run could still
    // lie here and would be offered to the first test.
    QDir(recoveryFolder()).removeRecursively();
}

// Runs after the test function has returned, when its local editors are already destroyed, and
// also after a failed check has left the function early.
void TestRecovery::cleanup()
{
    QDir(recoveryFolder()).removeRecursively();
}

QString TestRecovery::project(const QString& name, const std::vector<KbEntry>& entries)
{
    const QString path = m_files->filePath(name);
    if (!writeProject(path, entries))
        return {};
    // The temporary folder may be reached through a symbolic link. Tests compare this path with
    // GetPathName() and look for it in the question's text, so it must be the resolved form.
    return QFileInfo(path).canonicalFilePath();
}

void TestRecovery::typingReachesTheRecordByTheRecordersTimer()
{
    const QString path = project(QStringLiteral("t.op"), { keys("|one"), keys("|two") });
    Editor editor;
    COrvelProjectEditorView* view = editor.open(path);
    QVERIFY(view);
    // Opening a project creates no record; the first change does.
    QVERIFY(journals().isEmpty());
    const RecoveryRecorder& recorder = view->GetDocument()->GetRecoveryRecorder();
    typeInto(view, 0, QStringLiteral("|typed"));
    // The journal file exists as soon as something is typed, before the timer has written the
    // keystrokes into it.
    QCOMPARE(journals().size(), 1);
    // The keystrokes wait for the recorder's own timer, due within a second (a coarse timer may move its time
    // out by up to 5%), which writes and syncs them.
    QVERIFY(recorder.flushDue());
    QVERIFY(*recorder.flushDue() <= std::chrono::milliseconds(1050));
    // Read before the wait, so that exactly one more sync is expected for the whole typed string.
    // The 30 seconds below are a limit for slow machines; the wait ends as soon as the count
    // moves.
    const int syncs = recorder.syncCount();
    const QString journal = recoveryFolder() + u'/' + journals().first();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.syncCount() == syncs + 1, 30000);
    // The entry's complete new text stands readable in the journal, the old "|one" joined with the
    // typed part, so a search of the raw bytes is enough.
    QVERIFY(readAll(journal).contains("|one|typed"));
    struct stat status { };
    QCOMPARE(::stat(QFile::encodeName(recoveryFolder()).constData(), &status), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions. 0700 lets the
    // owner alone enter the folder, since records hold the text of the user's projects.
    QCOMPARE(status.st_mode & 0777, 0700u);
    QVERIFY2(!QFileInfo(m_files->filePath(QStringLiteral("t.op")))
                  .dir()
                  .entryList()
                  .join(u' ')
                  .contains(QStringLiteral("journal")),
        "never beside the project");
}

// "kept" says whether the single record made by typing is still there after the step: it survives
// when the change is still unsaved, and goes when the change was saved, dropped or undone.
void TestRecovery::theRecordEndsWithSaveNoAndUndo_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a completed save") << "save" << false;
    QTest::newRow("\"Нет\" in the save question") << "no" << false;
    QTest::newRow("cancel in the save question") << "cancel" << true;
    QTest::newRow("undo back to the saved point") << "undo" << false;
    QTest::newRow("a save that fails") << "failed save" << true;
}

void TestRecovery::theRecordEndsWithSaveNoAndUndo()
{
    QFETCH(QString, how);
    QFETCH(bool, kept);
    const QString path = project(QStringLiteral("e.op"), { keys("|one") });
    Editor editor;
    COrvelProjectEditorView* view = editor.open(path);
    QVERIFY(view);
    // One character, so that the "undo" row gets back to the saved point with a single step.
    typeInto(view, 0, QStringLiteral("x"));
    QCOMPARE(journals().size(), 1);
    if (how == "save") {
        QVERIFY(editor.trigger("ID_FILE_SAVE"));
    } else if (how == "no" || how == "cancel") {
        // The answer has to be scripted before the close, because the save question is asked and
        // answered inside trigger().
        editor.prompts.setNextAnswer(how == "no" ? Prompts::Answer::No : Prompts::Answer::Cancel);
        QVERIFY(editor.trigger("ID_FILE_CLOSE"));
    } else if (how == "undo") {
        QVERIFY(editor.trigger("ID_EDIT_UNDO"));
    } else {
        // A file that cannot be replaced: its folder refuses (CI runs as root, which the mode would not stop).
        QVERIFY(QFile::remove(path));
        // A folder now stands under the project's own name, so no file can be put in its place and
        // the save fails with a message.
        QVERIFY(QDir().mkdir(path));
        QVERIFY(editor.trigger("ID_FILE_SAVE"));
        QVERIFY(!editor.prompts.messages().isEmpty());
    }
    QCOMPARE(journals().size(), kept ? 1 : 0);
    // Proves that the close really asked: an answer left over would mean the save question never
    // came up.
    QVERIFY(editor.prompts.allAnswersUsed());
}

void TestRecovery::twoProjectsKeepTwoRecords()
{
    const QString first = project(QStringLiteral("a.op"), { keys("|a") });
    const QString second = project(QStringLiteral("b.op"), { keys("|b") });
    Editor editor;
    COrvelProjectEditorView* a = editor.open(first);
    typeInto(a, 0, QStringLiteral("1"));
    COrvelProjectEditorView* b = editor.open(second);
    typeInto(b, 0, QStringLiteral("2"));
    QCOMPARE(journals().size(), 2);
    // The command goes to the active window, which is the project opened last. Its record ends,
    // and the remaining one must belong to the first project, as the text "|a1" shows.
    QVERIFY(editor.trigger("ID_FILE_SAVE"));
    QCOMPARE(journals().size(), 1);
    QVERIFY(a->GetDocument()->FlushRecovery());
    QVERIFY(readAll(a->GetDocument()->GetRecoveryRecorder().journalPath()).contains("|a1"));
}

// Four states of the file times three answers give twelve rows, named for instance "deleted file,
// ..." with the answer's button text. "never saved" has no file at all and starts from a new
// project.
void TestRecovery::aCrashedRecordIsOffered_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("answer");
    for (const char* file : { "unchanged", "changed", "deleted", "never saved" }) {
        for (const char* answer : { IDS_RECOVERY_RESTORE, IDS_RECOVERY_DELETE, IDS_RECOVERY_LATER })
            QTest::addRow("%s file, %s", file, answer) << file << text(answer);
    }
}

void TestRecovery::aCrashedRecordIsOffered()
{
    QFETCH(QString, file);
    QFETCH(QString, answer);
    const bool saved = file != "never saved";
    const QString path = saved ? project(QStringLiteral("c.op"), { keys("|one"), keys("|two") }) : QString();
    QString copy;
    {
        Editor editor;
        COrvelProjectEditorView* view = saved ? editor.open(path) : editor.newProject();
        QVERIFY(view);
        typeInto(view, 0, QStringLiteral("|typed"));
        // A second change of another kind, so the restore has to bring back both the typed text
        // and the added entry.
        QVERIFY(editor.trigger("ID_ENTRY_ADD"));
        copy = abandonedCopy(view->GetDocument());
        editor.prompts.setNextAnswer(Prompts::Answer::No);
    }
    // The first editor's live record must have ended with it. If it were still here, the offer
    // below would meet two records instead of the one copy.
    QCOMPARE(journals(), QStringList { QFileInfo(copy).fileName() });
    if (file == "changed")
        QVERIFY(writeProject(path, { keys("|other"), keys("|two") }));
    else if (file == "deleted")
        QVERIFY(QFile::remove(path));
    // Taken after the outside change and before the offer, so the later comparison shows that
    // restoring writes nothing to the project's file.
    const QByteArray fileBefore = readAll(path);

    Editor editor;
    // Choices are used in the order they are scripted, and the offer asks while run() is
    // executing, so they all have to be in place before it. Deleting needs a second one for its
    // confirmation.
    editor.prompts.setNextChoice(answer);
    const bool deleting = answer == text(IDS_RECOVERY_DELETE);
    if (deleting)
        editor.prompts.setNextChoice(text(IDS_RECOVERY_DELETE_YES));
    // run() returns how many projects were restored, so both "later" and a confirmed delete give
    // 0.
    QCOMPARE(
        RecoveryOffer().run(editor.app.GetDocManager(), &editor.frame), answer == text(IDS_RECOVERY_RESTORE) ? 1 : 0);
    QCOMPARE(editor.prompts.questions().size(), deleting ? 2 : 1);
    const QString question = editor.prompts.questions().first();
    const QString name = saved ? QStringLiteral("c.op") : QStringLiteral("Project1");
    QVERIFY2(question.startsWith(text(IDS_RECOVERY_QUESTION).arg(name)), qPrintable(question));
    // The full path is named just when the file is no longer what the record began from. A project
    // that was never saved has an empty path, and each string contains the empty one, so a
    // character that the question does not hold is searched for instead.
    QCOMPARE(question.contains(path.isEmpty() ? QStringLiteral("\x01") : path), file == "changed" || file == "deleted");

    const QList<Document*> docs = editor.app.GetDocManager().GetDocuments();
    // Postponing leaves the record as it was, under the same name, to be offered at the next
    // start.
    if (answer == text(IDS_RECOVERY_LATER)) {
        QVERIFY(docs.isEmpty());
        QCOMPARE(journals(), QStringList { QFileInfo(copy).fileName() });
        return;
    }
    if (answer == text(IDS_RECOVERY_DELETE)) {
        QVERIFY(docs.isEmpty());
        QVERIFY(journals().isEmpty());
        return;
    }
    QCOMPARE(docs.size(), 1);
    auto* doc = qobject_cast<COrvelProjectEditorDoc*>(docs.first());
    QVERIFY(doc->IsModified());
    // Onto the file it was made on, or else into a project of its own; the file is never touched.
    QCOMPARE(doc->GetPathName(), file == "unchanged" ? path : QString());
    const CKnowledgeBase& kb = doc->GetKnowledgeBase();
    // Two entries in the file plus the added one make 3. A new project begins with one entry, so
    // there the sum is 2.
    QCOMPARE(kb.GetCount(), saved ? 3 : 2);
    // The first entry of a new project has default keys that this test does not spell out, so
    // there the end of the text is compared.
    if (saved)
        QCOMPARE(kb.GetEntry(0).m_strKeys, std::string("|one|typed"));
    else
        QVERIFY(kb.GetEntry(0).m_strKeys.ends_with("|typed"));
    QCOMPARE(readAll(path), fileBefore);
    // The old record went once the restored project had its own.
    QCOMPARE(journals().size(), 1);
    // The count of 1 alone could be the old record still lying there; the name shows that it is a
    // new one.
    QVERIFY(!journals().contains(QFileInfo(copy).fileName()));
    // Undone, the restore gives the file's content back.
    QVERIFY(editor.trigger("ID_EDIT_UNDO"));
    // One undo takes back both recorded changes together, and the project is at its saved point
    // again. The other rows have no file behind the restored project, so there the test stops at
    // the undo itself.
    if (file == "unchanged") {
        QVERIFY(!doc->IsModified());
        QCOMPARE(doc->GetKnowledgeBase().GetEntry(0).m_strKeys, std::string("|one"));
    }
}

// The rows cover the Russian plural forms: 1 takes "правка", 3 takes "правки", 12 takes "правок"
// although it ends in 2, and 22 goes back to "правки".
void TestRecovery::theQuestionTellsWhenAndHowMany_data()
{
    QTest::addColumn<int>("adds");
    QTest::addColumn<QString>("edits");
    QTest::newRow("one") << 1 << QStringLiteral("1 правка");
    QTest::newRow("three") << 3 << QStringLiteral("3 правки");
    QTest::newRow("twelve") << 12 << QStringLiteral("12 правок");
    QTest::newRow("twenty-two") << 22 << QStringLiteral("22 правки");
}

void TestRecovery::theQuestionTellsWhenAndHowMany()
{
    QFETCH(int, adds);
    QFETCH(QString, edits);
    const QString path = project(QStringLiteral("w.op"), { keys("|one") });
    QString copy;
    {
        Editor editor;
        COrvelProjectEditorView* view = editor.open(path);
        QVERIFY(view);
        for (int i = 0; i < adds; ++i)
            QVERIFY(editor.trigger("ID_ENTRY_ADD"));
        // Nothing is typed in this test, so the record holds exactly one change for each added
        // entry and the expected count equals "adds".
        copy = abandonedCopy(view->GetDocument());
        editor.prompts.setNextAnswer(Prompts::Answer::No);
    }
    QCOMPARE(JournalReplay::CountChanges(readAll(copy).toStdString()), adds);
    // The time in the question is that of the journal file's last write, to the minute. It is read
    // before the offer runs, from the copy, as the offer does not see the crashed editor itself.
    const QString when = QFileInfo(copy).lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm"));

    Editor editor;
    editor.prompts.setNextChoice(text(IDS_RECOVERY_LATER));
    QCOMPARE(RecoveryOffer().run(editor.app.GetDocManager(), &editor.frame), 0);
    // The whole text is compared, so the question for an unchanged file may hold nothing besides
    // the name, the time and the count.
    QCOMPARE(editor.prompts.questions(),
        QStringList {
            text(IDS_RECOVERY_QUESTION).arg("w.op") + QStringLiteral("\n\nИзменения от %1, %2.").arg(when, edits) });
}

void TestRecovery::deletingTheChangesAsksOnceMore()
{
    const QString path = project(QStringLiteral("x.op"), { keys("|one") });
    QString copy;
    {
        Editor editor;
        COrvelProjectEditorView* view = editor.open(path);
        QVERIFY(editor.trigger("ID_ENTRY_ADD"));
        copy = abandonedCopy(view->GetDocument());
        editor.prompts.setNextAnswer(Prompts::Answer::No);
    }
    Editor editor;
    // The button says what goes; cancelled at the second question, the first comes back, and "Позже" keeps all.
    editor.prompts.setNextChoice(QStringLiteral("Удалить изменения"));
    editor.prompts.setNextChoice(text(IDS_RECOVERY_DELETE_NO));
    editor.prompts.setNextChoice(text(IDS_RECOVERY_LATER));
    QCOMPARE(RecoveryOffer().run(editor.app.GetDocManager(), &editor.frame), 0);
    // Three questions in a row: the offer, its confirmation, and the offer again after the
    // refusal. The three scripted choices answer them in that order.
    const QStringList asked = editor.prompts.questions();
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked[1], QStringLiteral("Удалить несохранённые изменения проекта x.op? Это нельзя отменить."));
    QCOMPARE(asked[2], asked[0]);
    QCOMPARE(journals(), QStringList { QFileInfo(copy).fileName() });

    // Confirmed, the record goes and the project's file stays as it was.
    const QByteArray file = readAll(path);
    // The postponed record is offered again by the same editor, so postponing does not hide it
    // until a restart.
    editor.prompts.setNextChoice(QStringLiteral("Удалить изменения"));
    editor.prompts.setNextChoice(QStringLiteral("Удалить"));
    QCOMPARE(RecoveryOffer().run(editor.app.GetDocManager(), &editor.frame), 0);
    QVERIFY(journals().isEmpty());
    QCOMPARE(readAll(path), file);
    QVERIFY(editor.app.GetDocManager().GetDocuments().isEmpty());
}

void TestRecovery::aDamagedRecordRestoresWhatComesBeforeTheDamage()
{
    const QString path = project(QStringLiteral("d.op"), { keys("|one") });
    QString copy;
    {
        Editor editor;
        COrvelProjectEditorView* view = editor.open(path);
        typeInto(view, 0, QStringLiteral("|first"));
        // Writes the typing out on its own before the entry is added, so the bytes cut off below
        // belong to the later change.
        view->GetDocument()->FlushRecovery();
        QVERIFY(editor.trigger("ID_ENTRY_ADD"));
        // Three bytes off the end leave the last change incomplete, while the typed text before it
        // stays whole.
        copy = abandonedCopy(view->GetDocument(), 3);
        editor.prompts.setNextAnswer(Prompts::Answer::No);
    }
    Editor editor;
    editor.prompts.setNextChoice(text(IDS_RECOVERY_RESTORE));
    QCOMPARE(RecoveryOffer().run(editor.app.GetDocManager(), &editor.frame), 1);
    // The message carries the project's name and the number of changes lost, here 1: the added
    // entry. That is why the project below has one entry, with the typed text in it.
    QCOMPARE(editor.prompts.messages(), QStringList { text(IDS_RECOVERY_DAMAGED).arg("d.op").arg(1) });
    auto* doc = qobject_cast<COrvelProjectEditorDoc*>(editor.app.GetDocManager().GetDocuments().value(0));
    QVERIFY(doc);
    QCOMPARE(doc->GetKnowledgeBase().GetCount(), 1);
    QCOMPARE(doc->GetKnowledgeBase().GetEntry(0).m_strKeys, std::string("|one|first"));

    // A record that cannot be read at all is kept until the author says otherwise.
    writeAll(recoveryFolder() + QStringLiteral("/0-garbage.journal"), "not a record");
    editor.prompts.setNextChoice(text(IDS_RECOVERY_LATER));
    // One choice is enough although two records lie in the folder: the restored project's own
    // record is held by this running editor and is not offered.
    QCOMPARE(RecoveryOffer().run(editor.app.GetDocManager(), &editor.frame), 0);
    QVERIFY(journals().contains(QStringLiteral("0-garbage.journal")));
    // An unreadable record is deleted without the second question. Only one choice is scripted,
    // and the last question asked is still the one about the unreadable file.
    editor.prompts.setNextChoice(text(IDS_RECOVERY_DELETE));
    RecoveryOffer().run(editor.app.GetDocManager(), &editor.frame);
    QVERIFY(!journals().contains(QStringLiteral("0-garbage.journal")));
    QVERIFY(editor.prompts.questions().last().startsWith(text(IDS_RECOVERY_UNREADABLE).arg("0-garbage.journal")));
}

void TestRecovery::aRecordOfAnotherLiveEditorIsNotOffered()
{
    const QString path = project(QStringLiteral("l.op"), { keys("|one") });
    Editor editor;
    COrvelProjectEditorView* view = editor.open(path);
    typeInto(view, 0, QStringLiteral("|live"));
    QCOMPARE(journals().size(), 1);
    // No question is scripted: one would abort the test.
    QCOMPARE(RecoveryOffer().run(editor.app.GetDocManager(), &editor.frame), 0);
    QCOMPARE(journals().size(), 1);
    // The recorder must go on working after the offer has passed over its record: the typed text
    // still reaches the journal by the timer.
    QTRY_VERIFY_WITH_TIMEOUT(readAll(recoveryFolder() + u'/' + journals().first()).contains("|one|live"), 2000);
}

void TestRecovery::aRestoredProjectIsRecordedAgain()
{
    const QString path = project(QStringLiteral("r.op"), { keys("|one") });
    {
        Editor editor;
        COrvelProjectEditorView* view = editor.open(path);
        typeInto(view, 0, QStringLiteral("|1"));
        // The copy takes the place of a crash; the next editor finds it and restores from it.
        abandonedCopy(view->GetDocument());
        editor.prompts.setNextAnswer(Prompts::Answer::No);
    }
    // Restored, then the restored editor crashes too: the new record holds everything once more.
    QString second;
    {
        Editor editor;
        editor.prompts.setNextChoice(text(IDS_RECOVERY_RESTORE));
        RecoveryOffer().run(editor.app.GetDocManager(), &editor.frame);
        // The restored project's window has become the active one, so further typing goes into the
        // restored content.
        COrvelProjectEditorView* view = editor.activeView();
        QVERIFY(view);
        typeInto(view, 0, QStringLiteral("|2"));
        second = abandonedCopy(view->GetDocument());
        editor.prompts.setNextAnswer(Prompts::Answer::No);
    }
    Editor editor;
    editor.prompts.setNextChoice(text(IDS_RECOVERY_RESTORE));
    QCOMPARE(RecoveryOffer().run(editor.app.GetDocManager(), &editor.frame), 1);
    auto* doc = qobject_cast<COrvelProjectEditorDoc*>(editor.app.GetDocManager().GetDocuments().value(0));
    QVERIFY(doc);
    QCOMPARE(doc->GetPathName(), path);
    // "|1" comes from the first crash and "|2" from the second, so the record of a restored
    // project must include what was restored, not just what was typed afterwards.
    QCOMPARE(doc->GetKnowledgeBase().GetEntry(0).m_strKeys, std::string("|one|1|2"));
}

void TestRecovery::anImportedProjectIsRecordedWhole()
{
    {
        Editor editor;
        COrvelProjectEditorView* view = editor.newProject();
        CKnowledgeBase imported;
        imported.InitDefaults();
        imported.GetEntry(0).m_strKeys = "|imported";
        imported.AddEntry(keys("|second"));
        // Replaces the content as a whole, with no single edit that could be recorded. The record
        // therefore has to carry the complete project, which the two entries after the restore
        // confirm.
        view->GetDocument()->ReplaceContent(std::move(imported));
        view->GetDocument()->SetModifiedFlag(true);
        // Nothing typed yet, and the content exists nowhere else.
        QCOMPARE(journals().size(), 1);
        abandonedCopy(view->GetDocument());
        editor.prompts.setNextAnswer(Prompts::Answer::No);
    }
    Editor editor;
    editor.prompts.setNextChoice(text(IDS_RECOVERY_RESTORE));
    QCOMPARE(RecoveryOffer().run(editor.app.GetDocManager(), &editor.frame), 1);
    auto* doc = qobject_cast<COrvelProjectEditorDoc*>(editor.app.GetDocManager().GetDocuments().value(0));
    QVERIFY(doc);
    // The project never had a file, so it comes back without a path and the user has to choose one
    // when saving.
    QVERIFY(doc->GetPathName().isEmpty());
    QCOMPARE(doc->GetKnowledgeBase().GetCount(), 2);
    QCOMPARE(doc->GetKnowledgeBase().GetEntry(0).m_strKeys, std::string("|imported"));
}

// The record replayed gives the project as it is after each change, its undo and its redo.
void TestRecovery::everyKindOfChangeAndItsUndoIsRecorded()
{
    const QString path = project(QStringLiteral("k.op"), { entry("|a", "", "", " blank"), keys("|b") });
    Editor editor;
    COrvelProjectEditorView* view = editor.open(path);
    COrvelProjectEditorDoc* doc = view->GetDocument();
    // The checks inside return from the lambda and not from the test: a failed step is reported
    // under its name, and the following steps still run.
    const auto recordGivesProject = [&](const char* step) {
        QVERIFY2(doc->FlushRecovery(), step);
        const QByteArray bytes = readAll(doc->GetRecoveryRecorder().journalPath());
        CKnowledgeBase replayed;
        // The record is replayed onto the file as it lies on disk, so nothing in this test may
        // save the project: the changes would then be applied to content that already has them.
        QVERIFY(replayed.Load(LocalFileName::encode(path).toStdString()));
        const JournalReplay::Result result = JournalReplay::Replay(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), replayed);
        // None of the recorded changes may be unreadable. Without this check a shortened replay
        // could still happen to match in a step that changes little.
        QCOMPARE(result.lost, 0);
        const CKnowledgeBase& live = doc->GetKnowledgeBase();
        QVERIFY2(replayed.GetHeader() == live.GetHeader(), step);
        QCOMPARE(replayed.GetCount(), live.GetCount());
        for (int i = 0; i < live.GetCount(); ++i)
            QVERIFY2(replayed.GetEntry(i) == live.GetEntry(i), step);
    };
    // The keys repeat on purpose: "|a" is already in the project and "|new" comes twice within the
    // source, so the merge meets known, new and doubled keys.
    CKnowledgeBase source;
    source.AddEntry(entry("|a"));
    source.AddEntry(entry("|new", "|2", "", " src"));
    source.AddEntry(entry("|new"));

    typeInto(view, 1, QStringLiteral("|typed"));
    recordGivesProject("typing");
    QVERIFY(editor.trigger("ID_ENTRY_ADD"));
    recordGivesProject("add");
    doc->MergeEntries(source);
    recordGivesProject("merge");
    KbHeader header = doc->GetKnowledgeBase().GetHeader();
    header.m_strName = "renamed";
    doc->SetHeader(header);
    recordGivesProject("header");
    doc->RemoveEntry(0);
    recordGivesProject("remove");
    // Read after the removal, which has shifted the entries down by one, because the replacement
    // names both the old text and the new one.
    const std::string before = doc->GetKnowledgeBase().GetEntry(0).m_strKeys;
    doc->ReplaceTexts({ { 0, 0, before, before + "|replaced" } });
    recordGivesProject("replace");
    // Six undos for the six changes above: typing, add, merge, header, remove and replace. The
    // last one reaches the saved point, where the record ends, so there is no journal to replay
    // and the check is skipped.
    for (int undo = 0; undo < 6; ++undo) {
        QVERIFY(editor.trigger("ID_EDIT_UNDO"));
        if (doc->IsModified())
            recordGivesProject("undo");
    }
    // The first redo leaves the saved point again, so a new record has to begin there, and each
    // further redo must be in it as well.
    for (int redo = 0; redo < 6; ++redo) {
        QVERIFY(editor.trigger("ID_EDIT_REDO"));
        recordGivesProject("redo");
    }
}

// "outside" is what happens to the project's file: while the editor still runs in the first and
// third rows, between the crash and the restart in the others.
void TestRecovery::aLargeProjectComesBackWhateverHappensToItsFile_data()
{
    QTest::addColumn<QString>("outside");
    QTest::newRow("deleted while the editor ran") << "deleted while open";
    QTest::newRow("an entry inserted at the front before the restart") << "inserted";
    QTest::newRow("a second editor on the file, both killed") << "second editor";
    QTest::newRow("replaced by a pipe") << "pipe";
}

// Larger than a record carries whole: its file is copied beside the journal, and the window's project comes back
// exactly, into a new project when the file is not what the record began from.
void TestRecovery::aLargeProjectComesBackWhateverHappensToItsFile()
{
    QFETCH(QString, outside);
    std::vector<KbEntry> entries { keys("|one"), keys("|two"), keys("|three") };
    // 1001 bytes over the size up to which a record carries the project whole, so this record
    // depends on the copy of the file beside it.
    entries[0].m_strList3 = "|" + std::string(RecoveryRecorder::kWholeProjectBytes + 1000, 'x');
    const QString path = project(QStringLiteral("big.op"), entries);
    std::vector<CKnowledgeBase> shown;
    {
        Editor editor;
        COrvelProjectEditorView* view = editor.open(path);
        QVERIFY(view);
        COrvelProjectEditorDoc* doc = view->GetDocument();
        doc->SetEntryField(2, 4, "|typed into the third");
        // The copy of the file is made in the background after the first change. Taking the
        // abandoned copy earlier could leave it without its ".base" file.
        QTRY_VERIFY(!doc->GetRecoveryRecorder().baseCopyPending());
        if (outside == "deleted while open") {
            QVERIFY(QFile::remove(path));
            // Waits until the watch has noticed the deletion, so that the record copied next is
            // the one kept by an editor that knows its file is gone.
            QTRY_VERIFY(doc->GetFileGuard().fileGone());
        }
        abandonedCopy(doc);
        // The content as the window held it at the crash, kept to compare with what is restored.
        shown.push_back(doc->GetKnowledgeBase());
        if (outside == "second editor") {
            // Another editor's document on the same file, with changes of its own and a record of its own.
            COrvelProjectEditorDoc other;
            QVERIFY(other.OnOpenDocument(path));
            other.RemoveEntry(1);
            QTRY_VERIFY(!other.GetRecoveryRecorder().baseCopyPending());
            QVERIFY(other.FlushRecovery());
            const QString live = other.GetRecoveryRecorder().journalPath().chopped(QStringLiteral(".journal").size());
            // Sorts after the first copy, in the order in which the two projects were added to
            // "shown"; the loop at the end pairs them by index.
            const QString copy = recoveryFolder() + QStringLiteral("/00000000000000000002-crashed");
            for (const QString& suffix : RecoveryRecorder::recordSuffixes())
                writeAll(copy + suffix, readAll(live + suffix));
            shown.push_back(other.GetKnowledgeBase());
        }
    }
    if (outside == "inserted") {
        CKnowledgeBase kb;
        QVERIFY(kb.Load(LocalFileName::encode(path).toStdString()));
        // Shifts each index by one: the recorded change to entry 2 was made on "|three", but in
        // the changed file entry 2 is "|two". Replayed there, it would alter the wrong entry.
        kb.InsertEntry(0, keys("|someone else's"));
        QVERIFY(kb.Save(LocalFileName::encode(path).toStdString()));
    } else if (outside == "pipe") {
        QVERIFY(QFile::remove(path));
        // Opening a pipe for reading waits until someone opens it for writing. Nobody does here,
        // so a restore that opened it without looking would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    Editor editor;
    for (std::size_t i = 0; i < shown.size(); ++i)
        editor.prompts.setNextChoice(text(IDS_RECOVERY_RESTORE));
    QCOMPARE(RecoveryOffer().run(editor.app.GetDocManager(), &editor.frame), static_cast<int>(shown.size()));
    // No message means that no change was reported as lost, even where the content had to come
    // from the copy instead of the file.
    QVERIFY(editor.prompts.messages().isEmpty());
    const QList<Document*> docs = editor.app.GetDocManager().GetDocuments();
    QCOMPARE(docs.size(), static_cast<int>(shown.size()));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        auto* doc = qobject_cast<COrvelProjectEditorDoc*>(docs.at(static_cast<int>(i)));
        const CKnowledgeBase& kb = doc->GetKnowledgeBase();
        QCOMPARE(kb.GetCount(), shown[i].GetCount());
        for (int e = 0; e < kb.GetCount(); ++e)
            QVERIFY2(kb.GetEntry(e) == shown[i].GetEntry(e), qPrintable(QString::number(e)));
        // Onto the file only while it is what the record began from.
        QCOMPARE(doc->GetPathName().isEmpty(), outside != "second editor" || i == 1);
    }
}

// Changes recorded on a file that is gone, with neither a copy of it nor the whole project: said so, and kept.
void TestRecovery::aRecordWithoutItsBaseIsKeptAndSaidSo()
{
    std::vector<KbEntry> entries { keys("|one"), keys("|two") };
    entries[0].m_strList3 = "|" + std::string(RecoveryRecorder::kWholeProjectBytes + 1000, 'x');
    const QString path = project(QStringLiteral("lost.op"), entries);
    QString copy;
    {
        Editor editor;
        COrvelProjectEditorView* view = editor.open(path);
        view->GetDocument()->RemoveEntry(1);
        // Lets the copy of the file finish first, so that its later removal is certain and does
        // not race with the recorder.
        QTRY_VERIFY(!view->GetDocument()->GetRecoveryRecorder().baseCopyPending());
        copy = abandonedCopy(view->GetDocument());
    }
    // As if the editor had died before its copy of the file was complete.
    QVERIFY(QFile::remove(copy.chopped(QStringLiteral(".journal").size()) + QStringLiteral(".base")));
    QVERIFY(QFile::remove(path));
    Editor editor;
    editor.prompts.setNextChoice(text(IDS_RECOVERY_LATER));
    // Nothing can be restored, yet the offer must not drop the record by itself: one question, no
    // project opened, and the journal still there afterwards.
    QCOMPARE(RecoveryOffer().run(editor.app.GetDocManager(), &editor.frame), 0);
    QVERIFY(editor.app.GetDocManager().GetDocuments().isEmpty());
    QCOMPARE(editor.prompts.questions().size(), 1);
    // Only the first 40 characters are compared, so a change in the wording after them does not
    // fail this test.
    QVERIFY(
        editor.prompts.questions().first().startsWith(text(IDS_RECOVERY_BASE_MISSING).arg("lost.op", path).left(40)));
    QCOMPARE(journals(), QStringList { QFileInfo(copy).fileName() });
}

void TestRecovery::aJournalThatIsAPipeIsNotRead()
{
    // init() has removed the folder and no editor has run yet to make it; mkfifo() does not create
    // parent folders.
    QVERIFY(QDir().mkpath(recoveryFolder()));
    const QString pipe = recoveryFolder() + QStringLiteral("/00000000000000000001-pipe.journal");
    // A read of this pipe would block, since nothing writes to it, so the offer has to look at the
    // kind of file before opening it.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    Editor editor;
    editor.prompts.setNextChoice(text(IDS_RECOVERY_LATER));
    QCOMPARE(RecoveryOffer().run(editor.app.GetDocManager(), &editor.frame), 0);
    // value(0) gives an empty string when no question was asked, which fails the check instead of
    // crashing on an empty list.
    QVERIFY(editor.prompts.questions().value(0).startsWith(
        text(IDS_RECOVERY_UNREADABLE).arg("00000000000000000001-pipe.journal")));
    // Checked by its path, because journals() lists regular files and would not show the pipe.
    QVERIFY(QFileInfo::exists(pipe));
}

void TestRecovery::anOutsideChangeReloadsAnUnchangedProject()
{
    const QString path = project(QStringLiteral("o.op"), { keys("|a"), keys("|b"), keys("|c") });
    Editor editor;
    COrvelProjectEditorView* view = editor.open(path);
    // Sets the list to show another field than the keys, and the next line selects the second
    // entry. Both choices have to survive the reload, which the lines "|1" and "|2" and the
    // selection below confirm.
    clickRadio(view, 4);
    clickLine(view, 1);
    QCOMPARE(selectedLine(view), 1);
    // Another program writes it through a rename, as saving programs do: another file, whatever the clock says.
    const QString temporary = m_files->filePath(QStringLiteral("other.tmp"));
    QVERIFY(writeProject(temporary, { entry("|A", "", "", "", "|1"), entry("|B", "", "", "", "|2") }));
    // rename() puts a different file under the same name. A watch tied to the old file alone would
    // see it go and miss what came in its place.
    QVERIFY(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(kbOf(view).GetEntry(0).m_strKeys, std::string("|A"), 3000);
    QVERIFY(!view->GetDocument()->IsModified());
    QCOMPARE(lines(view), (QStringList { QStringLiteral("|1"), QStringLiteral("|2") }));
    QCOMPARE(selectedLine(view), 1);
    QCOMPARE(edit(view, 0).text(), QStringLiteral("|B"));
    // Nothing unsaved could be lost, so the reload is reported in the status bar and no question
    // is asked.
    QCOMPARE(editor.frame.statusBar()->currentMessage(), text(IDS_FILE_RELOADED).arg("o.op"));
    QVERIFY(editor.prompts.questions().isEmpty());

    // The replacing file is watched too: a write into it in place, of another size, is seen as well.
    QVERIFY(writeProject(temporary, { keys("|in place") }));
    // A condition of the test itself: if both files had the same size, the write below might be
    // seen or missed depending on the file system's clock.
    QVERIFY(QFileInfo(temporary).size() != QFileInfo(path).size());
    // Writes into the existing file, unlike the rename above, so the two ways of saving are both
    // covered.
    writeAll(path, readAll(temporary));
    QTRY_COMPARE_WITH_TIMEOUT(kbOf(view).GetEntry(0).m_strKeys, std::string("|in place"), 3000);
    // The new content has one entry, so the former selection 1 no longer exists and moves to 0.
    QCOMPARE(selectedLine(view), 0);
}

void TestRecovery::anOutsideChangeToAChangedProjectIsAsked_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Загрузить") << text(IDS_FILE_RELOAD);
    QTest::newRow("Оставить мои") << text(IDS_FILE_KEEP_MINE);
}

void TestRecovery::anOutsideChangeToAChangedProjectIsAsked()
{
    QFETCH(QString, answer);
    const QString path = project(QStringLiteral("m.op"), { keys("|a") });
    const QString other = project(QStringLiteral("other.op"), { keys("|x") });
    Editor editor;
    COrvelProjectEditorView* view = editor.open(path);
    typeInto(view, 0, QStringLiteral("|mine"));
    // The other project's window is the active one: the question waits for this project's.
    COrvelProjectEditorView* otherView = editor.open(other);
    QVERIFY(otherView);
    // Another size than the file's: the change shows whatever the file system's clock.
    QVERIFY(writeProject(path, { keys("|theirs") }));
    QTRY_VERIFY_WITH_TIMEOUT(view->GetDocument()->GetFileGuard().questionPending(), 3000);
    // The question is posted as soon as the change is seen: had it been asked, it would be by now.
    QCoreApplication::processEvents();
    QVERIFY(editor.prompts.questions().isEmpty());

    // Scripted before the activation, which is what brings the waiting question up.
    editor.prompts.setNextChoice(answer);
    editor.activate(view);
    QTRY_COMPARE_WITH_TIMEOUT(editor.prompts.questions().size(), 1, 2000);
    QCOMPARE(editor.prompts.questions().first(),
        text(IDS_FILE_CHANGED_RELOAD).arg("m.op") + "\n\n" + text(IDS_FILE_RELOAD_KEEPS_CHANGES));
    const bool reloaded = answer == text(IDS_FILE_RELOAD);
    // Loading takes the other program's "|theirs" and drops the typed text; keeping leaves
    // "|a|mine" in the window while the file still holds "|theirs".
    QCOMPARE(kbOf(view).GetEntry(0).m_strKeys, std::string(reloaded ? "|theirs" : "|a|mine"));
    QCOMPARE(view->GetDocument()->IsModified(), !reloaded);
    // After loading, the project equals its file and the record has nothing to keep. After
    // keeping, the changes are still unsaved, so the record stays.
    QCOMPARE(journals().size(), reloaded ? 0 : 1);
    // Activating again asks nothing more for the same change.
    editor.activate(otherView);
    editor.activate(view);
    QCoreApplication::processEvents();
    QCOMPARE(editor.prompts.questions().size(), 1);
    if (!reloaded) {
        // The next save asks once more before it overwrites the other program's file.
        editor.prompts.setNextChoice(text(IDS_FILE_CANCEL));
        QVERIFY(editor.trigger("ID_FILE_SAVE"));
        QCOMPARE(editor.prompts.questions().size(), 2);
        QCOMPARE(editor.prompts.questions().last(), text(IDS_FILE_OVERWRITE).arg("m.op"));
        CKnowledgeBase onDisk;
        QVERIFY(onDisk.Load(QFile::encodeName(path).toStdString()));
        QCOMPARE(onDisk.GetEntry(0).m_strKeys, std::string("|theirs"));
    }
}

void TestRecovery::aSaveOverAnOutsideChangeAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Перезаписать") << text(IDS_FILE_OVERWRITE_YES);
    QTest::newRow("Сохранить как...") << text(IDS_FILE_SAVE_AS);
    QTest::newRow("Отмена") << text(IDS_FILE_CANCEL);
}

void TestRecovery::aSaveOverAnOutsideChangeAsks()
{
    QFETCH(QString, answer);
    const QString path = project(QStringLiteral("s.op"), { keys("|a") });
    const QString elsewhere = m_files->filePath(QStringLiteral("elsewhere.op"));
    Editor editor;
    COrvelProjectEditorView* view = editor.open(path);
    typeInto(view, 0, QStringLiteral("|mine"));
    // Changed just before the save, before the watch could tell: the save itself looks. The size differs, so
    // the change shows whatever the file system's clock.
    QVERIFY(writeProject(path, { keys("|theirs") }));
    editor.prompts.setNextChoice(answer);
    // This answer leads on to the file dialog, so a name has to be scripted for it; in the other
    // rows it would be left over and fail the check that all answers were used.
    if (answer == text(IDS_FILE_SAVE_AS))
        editor.prompts.setNextFileName(elsewhere);
    QVERIFY(editor.trigger("ID_FILE_SAVE"));
    QCOMPARE(editor.prompts.questions().value(0), text(IDS_FILE_OVERWRITE).arg("s.op"));
    QVERIFY(editor.prompts.allAnswersUsed());

    CKnowledgeBase onDisk;
    QVERIFY(onDisk.Load(QFile::encodeName(path).toStdString()));
    const bool overwritten = answer == text(IDS_FILE_OVERWRITE_YES);
    QCOMPARE(onDisk.GetEntry(0).m_strKeys, std::string(overwritten ? "|a|mine" : "|theirs"));
    // Overwriting and saving elsewhere both store the changes. Cancel is the one answer after
    // which they are still unsaved.
    QCOMPARE(view->GetDocument()->IsModified(), answer == text(IDS_FILE_CANCEL));
    if (answer == text(IDS_FILE_SAVE_AS)) {
        // The project moves to the new file, and the old one keeps the other program's content, as
        // checked above.
        QCOMPARE(view->GetDocument()->GetPathName(), elsewhere);
        CKnowledgeBase saved;
        QVERIFY(saved.Load(QFile::encodeName(elsewhere).toStdString()));
        QCOMPARE(saved.GetEntry(0).m_strKeys, std::string("|a|mine"));
    }
    // After a save the file is the project's own again: the next one asks nothing.
    if (overwritten) {
        // A further change gives the second save something to write. No choice is scripted for it,
        // so the count of questions must stay at 1.
        typeInto(view, 0, QStringLiteral("!"));
        QVERIFY(editor.trigger("ID_FILE_SAVE"));
        QCOMPARE(editor.prompts.questions().size(), 1);
    }
    // The watch looks at once instead of after its pause: its own saves are nothing to ask about.
    view->GetDocument()->GetFileGuard().watcher().checkNow();
    // A question found by the check would be posted to the event loop; it has to run before the
    // count can show that none came.
    QCoreApplication::processEvents();
    QCOMPARE(editor.prompts.questions().size(), 1);
}

void TestRecovery::aDeletedFileLeavesTheProjectOpenAndModified()
{
    const QString path = project(QStringLiteral("g.op"), { keys("|a") });
    Editor editor;
    COrvelProjectEditorView* view = editor.open(path);
    COrvelProjectEditorDoc* doc = view->GetDocument();
    QVERIFY(QFile::remove(path));
    // The project was opened and not edited: the deletion by itself makes it modified, so closing
    // it cannot silently lose the content.
    QTRY_VERIFY_WITH_TIMEOUT(doc->IsModified(), 3000);
    QCOMPARE(doc->GetTitle(), text(IDS_FILE_GONE_TITLE).arg("g.op"));
    QVERIFY(view->GetParentFrame()->windowTitle().contains(text(IDS_FILE_GONE_TITLE).arg("g.op")));
    QCOMPARE(kbOf(view).GetEntry(0).m_strKeys, std::string("|a"));
    // Its content lives only here now: recorded whole at once.
    QCOMPARE(journals().size(), 1);
    // Brings the record up to date on disk before its bytes are searched.
    QVERIFY(doc->FlushRecovery());
    QVERIFY(readAll(doc->GetRecoveryRecorder().journalPath()).contains("|a"));

    // Saving writes it again, without a question.
    QVERIFY(editor.trigger("ID_FILE_SAVE"));
    // There is no foreign file to overwrite, so the save has nothing to ask about. It brings the
    // file, the plain title and the unmodified state back, and the record ends.
    QVERIFY(editor.prompts.questions().isEmpty());
    QVERIFY(QFile::exists(path));
    QVERIFY(!doc->IsModified());
    QCOMPARE(doc->GetTitle(), QStringLiteral("g.op"));
    QVERIFY(journals().isEmpty());
}

// Supplies main(), which creates the application object that real windows need and runs the tests.
// The generated file is included below because the Q_OBJECT class is defined in this source file,
// and it must come after the class.
QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
