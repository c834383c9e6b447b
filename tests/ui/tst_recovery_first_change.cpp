// The change that begins a recovery record, of every kind and at every way a record begins (after an open, a
// save, an undo back to the saved point, a reload, a recovery, "Нет" in the save question, for a new project and
// for one larger than a record carries whole): the next start gives back exactly the project the window showed.
#include "EditorFixture.h"
#include "RecoveryFolder.h"
#include "RecoveryOffer.h"
#include "RecoveryRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace fixture;

namespace {

// Start names hold Cyrillic letters. They are decoded as UTF-8, as Qt decodes a char literal
// compared with a QString, so start == "..." matches the row's text.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The default folder, not one of this test's own: crashCopy writes into it, RecoveryOffer is
// expected to find the copy there, and init and cleanup delete it whole.
QString recoveryFolder()
{
    return QString::fromStdString(RecoveryFolder::DefaultPath());
}

// A file that cannot be opened reads as empty, so the result does not tell a missing file from an
// empty one; crashCopy asks QFile::exists first.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as failure too: the number of bytes taken must equal the size given.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// What a crash leaves of the live record of doc: its files under names that no running editor holds.
bool crashCopy(COrvelProjectEditorDoc* doc)
{
    // A change may still be waiting for the recorder's timer; without this flush the copy could
    // lack the very change under test.
    if (!doc->FlushRecovery())
        return false;
    const QString live = doc->GetRecoveryRecorder().journalPath();
    // Cuts the suffix to get the stem that a record's files share: "x/abc.journal" gives "x/abc",
    // to which each record suffix is then added.
    const QString base = live.left(live.size() - QStringLiteral(".journal").size());
    // The name is fixed, so a second call writes over the first. That happens in the "restored"
    // rows, with an offer run in between.
    const QString copy = recoveryFolder() + QStringLiteral("/00000000000000000001-crashed");
    for (const QString& suffix : RecoveryRecorder::recordSuffixes()) {
        // A record need not have a file for each suffix, so an absent one is passed over; failing
        // to write a present one fails the copy.
        if (QFile::exists(base + suffix) && !writeAll(copy + suffix, readAll(base + suffix)))
            return false;
    }
    return true;
}

// Serves the failure message alone. Each entry is cut to 60 characters, so an entry of the large
// project does not flood the log; projects that differ further on, or in the header, look alike
// here.
QString describe(const CKnowledgeBase& kb)
{
    QStringList lines;
    for (int i = 0; i < kb.GetCount(); ++i)
        lines << fieldTexts(kb.GetEntry(i)).join(u' ').left(60);
    return lines.join(u'\n');
}

// The counts are compared before the entries, so an index taken from a is also within b.
bool sameProject(const CKnowledgeBase& a, const CKnowledgeBase& b)
{
    if (!(a.GetHeader() == b.GetHeader()) || a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i) {
        if (!(a.GetEntry(i) == b.GetEntry(i)))
            return false;
    }
    return true;
}

} // namespace

// Each row uses two editors in turn. The first is brought to the start, makes one change and
// leaves a crash copy; the second is offered that copy and must end with the same project. Between
// them pass just the files on disk and the expected project in shown.
class TestRecoveryFirstChange : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void theFirstChangeIsRestoredOnce_data();
    void theFirstChangeIsRestoredOnce();

private:
    // Writes entries as a project file in this row's folder and returns its canonical path, or an
    // empty string if the write fails.
    QString project(const QString& name, const std::vector<KbEntry>& entries);

    // Made anew for each row by init; replacing the pointer deletes the folder of the row before.
    std::unique_ptr<QTemporaryDir> m_files;
};

void TestRecoveryFirstChange::init()
{
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid());
    // A record left by a run that was cut short would be offered as well and upset the count of 1
    // expected from RecoveryOffer.
    QDir(recoveryFolder()).removeRecursively();
}

void TestRecoveryFirstChange::cleanup()
{
    QDir(recoveryFolder()).removeRecursively();
}

QString TestRecoveryFirstChange::project(const QString& name, const std::vector<KbEntry>& entries)
{
    const QString path = m_files->filePath(name);
    if (!writeProject(path, entries))
        return {};
    // Must follow the write: canonicalFilePath gives an empty string for a file that does not
    // exist.
    return QFileInfo(path).canonicalFilePath();
}

void TestRecoveryFirstChange::theFirstChangeIsRestoredOnce_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("change");
    const char* starts[] = { "opened", "saved", "saved with a text the file does not keep", "never saved",
        "undone to the saved point", "reloaded", "restored", "kept open after \"Нет\"", "larger than a whole copy",
        "larger than a whole copy, saved with a text the file does not keep" };
    const char* changes[] = { "add", "delete", "add from a file of 2 entries", "typing", "header", "replace all",
        "fix all", "undo", "redo" };
    // Every start is paired with every change: 10 starts by 9 changes make 90 rows. Pairs that
    // make no sense are skipped while they run, since that depends on the state reached.
    for (const char* start : starts) {
        for (const char* change : changes)
            QTest::addRow("%s, then %s", start, change) << text(start) << text(change);
    }
}

void TestRecoveryFirstChange::theFirstChangeIsRestoredOnce()
{
    QFETCH(QString, start);
    QFETCH(QString, change);
    // Covers both large starts. The second of them also ends in "saved with a text the file does
    // not keep", so it takes that branch further down.
    const bool large = start.startsWith("larger than a whole copy");
    std::vector<KbEntry> entries { entry("|альфа"), entry("|бета"), entry("|гамма") };
    // One field alone exceeds the limit: 1000 bytes and a bar more than kWholeProjectBytes.
    if (large)
        entries[1].m_strReplies = "|" + std::string(RecoveryRecorder::kWholeProjectBytes + 1000, 'r');
    const QString path = project(QStringLiteral("p.op"), entries);
    const QString source = project(QStringLiteral("source.op"), { entry("|дельта"), entry("|эпсилон") });
    const QString other = project(QStringLiteral("other.op"), { entry("|другой") });

    if (start == "restored") {
        // A record of an earlier session, restored into the project: the restore is the change before.
        Editor earlier;
        COrvelProjectEditorView* view = earlier.open(path);
        QVERIFY(view);
        view->GetDocument()->AddEntry();
        // Copied while the earlier editor still runs: a recorder removes its own files at a normal
        // end, and the copy under another name stays.
        QVERIFY(crashCopy(view->GetDocument()));
    }
    // Declared outside the block because it must outlive the first editor.
    CKnowledgeBase shown;
    {
        Editor editor;
        COrvelProjectEditorView* view = nullptr;
        if (start == "never saved") {
            view = editor.newProject();
        } else if (start == "restored") {
            // The answer is queued before run, which asks the question.
            editor.prompts.setNextChoice(text(IDS_RECOVERY_RESTORE));
            QCOMPARE(RecoveryOffer().run(editor.app.GetDocManager(), &editor.frame), 1);
            view = editor.activeView();
        } else {
            view = editor.open(path);
        }
        QVERIFY(view);
        COrvelProjectEditorDoc* doc = view->GetDocument();
        if (start == "saved" || start == "undone to the saved point") {
            doc->AddEntry();
            if (start == "saved")
                QVERIFY(editor.trigger("ID_FILE_SAVE"));
            else
                QVERIFY(editor.trigger("ID_EDIT_UNDO"));
        } else if (start.endsWith("saved with a text the file does not keep")) {
            // Field 4 is m_strReplies. The save asks about the emptied text, and the queued choice
            // lets it through, so window and file may differ though the project counts as saved.
            doc->SetEntryField(0, 4, "");
            editor.prompts.setNextChoice(text(IDS_SAVE_AS_IT_IS));
            QVERIFY(editor.trigger("ID_FILE_SAVE"));
        } else if (start == "reloaded") {
            // The new first entry shifts the others: "|альфа" moves from 0 to 1. A change replayed
            // on the old content would hit the wrong entry; "delete", for one, removes "|альфа"
            // here but "|бета" after "opened".
            QVERIFY(writeProject(path, { entry("|новая"), entry("|альфа"), entry("|бета"), entry("|гамма") }));
            CKnowledgeBase fresh;
            QString reason;
            QVERIFY(doc->ReadFileAgain(fresh, reason));
            doc->ReloadFromFile(std::move(fresh));
        } else if (start == "kept open after \"Нет\"") {
            // Two modified projects closed together: "Нет" for this one, "Отмена" for the other.
            doc->AddEntry();
            COrvelProjectEditorView* second = editor.open(other);
            QVERIFY(second);
            second->GetDocument()->AddEntry();
            // Answers are used in the order queued. The Cancel for the second project makes
            // SaveAllModified return false, and this project stays open and modified.
            editor.prompts.setNextAnswer(Prompts::Answer::No);
            editor.prompts.setNextAnswer(Prompts::Answer::Cancel);
            QVERIFY(!editor.app.GetDocManager().SaveAllModified());
            QVERIFY(doc->IsModified());
            // Opening the second project made its window the active one; the undo and redo
            // commands below must reach this one.
            editor.activate(view);
        }
        // These two starts leave the project modified by their nature. The others must be at a
        // saved point, or the change below would not be the one that begins the record.
        QVERIFY2(start == "restored" || start == "kept open after \"Нет\"" || !doc->IsModified(), "at a saved point");

        // Read after the start, which may have altered it: "opened" has 3 entries, "reloaded" has
        // 4.
        const int count = doc->GetKnowledgeBase().GetCount();
        if (change == "add") {
            doc->AddEntry();
        } else if (change == "delete") {
            // The list never deletes the only entry.
            if (count < 2)
                QSKIP("one entry only");
            doc->RemoveEntry(1);
        } else if (change == "add from a file of 2 entries") {
            CKnowledgeBase kb;
            QVERIFY(kb.Load(QFile::encodeName(source).toStdString()));
            doc->MergeEntries(std::move(kb));
        } else if (change == "typing") {
            doc->SetEntryField(count - 1, 0, doc->GetKnowledgeBase().GetEntry(count - 1).m_strKeys + "|typed");
        } else if (change == "header") {
            KbHeader header = doc->GetKnowledgeBase().GetHeader();
            header.m_strName = "renamed";
            doc->SetHeader(header);
        } else if (change == "replace all") {
            // One change for each entry, holding entry, field, old text and new text; all go to
            // the document in a single call.
            std::vector<EntryReplacer::FieldChange> changes;
            for (int i = 0; i < count; ++i) {
                const std::string keys = doc->GetKnowledgeBase().GetEntry(i).m_strKeys;
                changes.push_back({ i, 0, keys, keys + "|replaced" });
            }
            doc->ReplaceTexts(std::move(changes));
        } else if (change == "fix all") {
            if (!doc->FixAllProblems())
                QSKIP("nothing to fix at this start");
        } else if (change == "undo") {
            if (!doc->GetUndoStack().canUndo())
                QSKIP("no history at this start");
            QVERIFY(editor.trigger("ID_EDIT_UNDO"));
        } else if (change == "redo") {
            if (!doc->GetUndoStack().canRedo())
                QSKIP("nothing to redo at this start");
            QVERIFY(editor.trigger("ID_EDIT_REDO"));
        }
        // Some pairs cancel out: after "Нет" in the save question, undo takes back the one entry
        // added.
        if (!doc->IsModified())
            QSKIP("back at the saved point: nothing to record");
        // Comes before the close, which ends the live record and would leave nothing to copy.
        QVERIFY(crashCopy(doc));
        shown = doc->GetKnowledgeBase();
        editor.app.CloseAllDocuments();
    }

    Editor editor;
    editor.prompts.setNextChoice(text(IDS_RECOVERY_RESTORE));
    // Exactly one: the live record of the closed editor must be gone, or it would be offered
    // beside the copy.
    QCOMPARE(RecoveryOffer().run(editor.app.GetDocManager(), &editor.frame), 1);
    // value(0) gives a null pointer for an empty list, so the next check fails cleanly where an
    // index would go out of range.
    auto* restored = qobject_cast<COrvelProjectEditorDoc*>(editor.app.GetDocManager().GetDocuments().value(0));
    QVERIFY(restored);
    QVERIFY2(sameProject(restored->GetKnowledgeBase(), shown),
        qPrintable(
            QStringLiteral("restored:\n%1\nshown:\n%2").arg(describe(restored->GetKnowledgeBase()), describe(shown))));
    // The restore must also pass without any message to the user.
    QVERIFY(editor.prompts.messages().isEmpty());
}

QTEST_MAIN(TestRecoveryFirstChange)
#include "tst_recovery_first_change.moc"
