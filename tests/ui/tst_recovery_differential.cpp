// The recovery record against the live document: random sequences of every document operation from a few starting
// projects (small and larger than a record carries whole, saved and never saved), flushed at random moments, each
// flush read back as the next start reads it and compared entry by entry with the document as it was then; then
// a crash, an outside event (the file deleted, changed, truncated, replaced by a pipe, or a second editor on the
// same file killed too) and the same comparison. A failing sequence names its seed.
//
// A new kind of change joins the table of operations below (kOperations) and is then part of every sequence.
#include "EditorFixture.h"
#include "ProjectFileGuard.h"
#include "RecoveryFolder.h"
#include "RecoveryRecordReader.h"
#include "RecoveryRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixture;

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QString recoveryFolder()
{
    return QString::fromStdString(RecoveryFolder::DefaultPath());
}

std::string encoded(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString describe(const CKnowledgeBase& kb)
{
    QStringList lines;
    lines << fieldTexts(KbEntry { kb.GetHeader().m_strName, kb.GetHeader().m_strDescription, "", "", "" })
                 .join(u' ')
                 .left(40);
    for (int i = 0; i < kb.GetCount() && i < 30; ++i)
        lines << QString::number(i) + u' ' + fieldTexts(kb.GetEntry(i)).join(u' ').left(70);
    return lines.join(u'\n');
}

// The first difference of two projects, or empty.
QString difference(const CKnowledgeBase& restored, const CKnowledgeBase& shown)
{
    if (!(restored.GetHeader() == shown.GetHeader()))
        return QStringLiteral("the header differs");
    if (restored.GetCount() != shown.GetCount())
        return QStringLiteral("%1 entries restored, %2 shown").arg(restored.GetCount()).arg(shown.GetCount());
    for (int i = 0; i < shown.GetCount(); ++i) {
        if (!(restored.GetEntry(i) == shown.GetEntry(i)))
            return QStringLiteral("entry %1 differs").arg(i);
    }
    return {};
}

// One editor's project under test and what its window showed at the record's last flush.
struct Session {
    COrvelProjectEditorDoc* doc = nullptr;
    std::optional<CKnowledgeBase> flushed; // none while there is no record
    QString record; // the record's name, without its suffix
};

// A random text: word lists with their leading "|", and now and then one that a saved file would not give back.
std::string randomText(std::mt19937& random, int field)
{
    static const char* const words[] = { "альфа", "бета", "гамма", "привет", "как", "дела", "_NAME_", "a", "zz" };
    const int shape = std::uniform_int_distribution<int>(0, 19)(random);
    if (shape == 0)
        return std::string();
    if (shape == 1)
        return cp1251("без черты");
    if (shape == 2)
        return std::string("|\x01") + "control";
    std::string out = field == 3 ? cp1251(" автор") : std::string();
    const int count = std::uniform_int_distribution<int>(1, 3)(random);
    for (int i = 0; i < count; ++i) {
        if (field != 3)
            out += '|';
        out += cp1251(words[std::uniform_int_distribution<int>(0, 8)(random)]);
    }
    return out;
}

int pick(std::mt19937& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

} // namespace

class TestRecoveryDifferential : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyFlushRestoresTheShownProject_data();
    void everyFlushRestoresTheShownProject();

private:
    struct Context {
        Editor& editor;
        std::mt19937& random;
        QString path; // the project's file, once it has one
        QString source; // a project to add from
        QStringList log;
    };
    using Operation = std::function<void(Context&, Session&)>;
    static const std::vector<std::pair<const char*, Operation>>& operations();

    bool flush(Context& context, Session& session);
    QString check(const Session& session, const char* when) const;

    std::unique_ptr<QTemporaryDir> m_files;
};

void TestRecoveryDifferential::init()
{
    // In memory where the system offers it: the syncs of hundreds of sequences are not what is tested here.
    const QString shm = QStringLiteral("/dev/shm");
    m_files = QFileInfo(shm).isDir() && QFileInfo(shm).isWritable()
        ? std::make_unique<QTemporaryDir>(shm + QStringLiteral("/orvel-recovery-test-XXXXXX"))
        : std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_files->filePath(QStringLiteral("state"))));
    QDir(recoveryFolder()).removeRecursively();
}

void TestRecoveryDifferential::cleanup()
{
    QDir(recoveryFolder()).removeRecursively();
}

const std::vector<std::pair<const char*, TestRecoveryDifferential::Operation>>& TestRecoveryDifferential::operations()
{
    static const std::vector<std::pair<const char*, Operation>> table {
        { "typing",
            [](Context& c, Session& s) {
                const int count = s.doc->GetKnowledgeBase().GetCount();
                const int k = pick(c.random, 0, 4);
                s.doc->SetEntryField(pick(c.random, 0, count - 1), k, randomText(c.random, k));
            } },
        { "typing in the middle of a text",
            [](Context& c, Session& s) {
                const int i = pick(c.random, 0, s.doc->GetKnowledgeBase().GetCount() - 1);
                const int k = pick(c.random, 0, 4);
                const std::size_t size = s.doc->GetKnowledgeBase().GetEntry(i).GetField(k).size();
                const std::size_t pos = std::uniform_int_distribution<std::size_t>(0, size)(c.random);
                const std::size_t length
                    = std::uniform_int_distribution<std::size_t>(0, std::min<std::size_t>(3, size - pos))(c.random);
                s.doc->ReplaceInEntryField(i, k, pos, length, cp1251("|вставка"));
            } },
        { "a pause in typing", [](Context&, Session& s) { s.doc->EndTyping(); } },
        { "add", [](Context&, Session& s) { s.doc->AddEntry(); } },
        { "delete",
            [](Context& c, Session& s) {
                const int count = s.doc->GetKnowledgeBase().GetCount();
                if (count > 1)
                    s.doc->RemoveEntry(pick(c.random, 0, count - 1));
            } },
        { "move a block",
            [](Context& c, Session& s) {
                // Runs apart from each other, moved together to a place among the others, or moved back by undo.
                const int count = s.doc->GetKnowledgeBase().GetCount();
                std::vector<int> chosen;
                for (int i = 0; i < count; ++i) {
                    if (pick(c.random, 0, 2) == 0)
                        chosen.push_back(i);
                }
                if (chosen.empty())
                    return;
                const int target = pick(c.random, 0, count - static_cast<int>(chosen.size()));
                s.doc->MoveEntries(EntryBlockMove(EntryBlockMove::RunsOf(chosen), target));
            } },
        { "paste several",
            [](Context& c, Session& s) {
                const int count = s.doc->GetKnowledgeBase().GetCount();
                std::vector<KbEntry> entries;
                for (int n = pick(c.random, 1, 3); n > 0; --n) {
                    KbEntry pasted;
                    pasted.m_strKeys = randomText(c.random, 0);
                    pasted.m_strReplies = randomText(c.random, 4);
                    entries.push_back(std::move(pasted));
                }
                s.doc->InsertEntries(pick(c.random, 0, count), std::move(entries), "paste");
            } },
        { "a new entry after one",
            [](Context& c, Session& s) {
                s.doc->InsertNewEntry(pick(c.random, 0, s.doc->GetKnowledgeBase().GetCount()));
            } },
        { "delete several",
            [](Context& c, Session& s) {
                const int count = s.doc->GetKnowledgeBase().GetCount();
                std::vector<int> chosen;
                for (int i = 0; i < count; ++i) {
                    if (pick(c.random, 0, 2) == 0)
                        chosen.push_back(i);
                }
                s.doc->RemoveEntries(chosen);
            } },
        { "many pasted, then runs of many deleted",
            [](Context& c, Session& s) {
                // More entries than a delete tells one by one, so that the delete and its undo are told at once.
                std::vector<KbEntry> entries;
                for (int n = pick(c.random, 70, 120); n > 0; --n) {
                    KbEntry pasted;
                    pasted.m_strKeys = randomText(c.random, 0);
                    pasted.m_strReplies = randomText(c.random, 4);
                    entries.push_back(std::move(pasted));
                }
                s.doc->InsertEntries(pick(c.random, 0, s.doc->GetKnowledgeBase().GetCount()), std::move(entries),
                    "paste");
                std::vector<EntryBlockMove::Run> runs;
                const int count = s.doc->GetKnowledgeBase().GetCount();
                for (int i = pick(c.random, 0, 3); i < count - 1;) {
                    const int length = std::min(pick(c.random, 1, 40), count - 1 - i);
                    runs.push_back({ i, length });
                    i += length + pick(c.random, 1, 5);
                }
                s.doc->RemoveEntryRuns(runs);
            } },
        { "add from file",
            [](Context& c, Session& s) {
                // New key lists and repeated ones: a repeated one takes a blank off the author of its entry here.
                CKnowledgeBase source;
                const CKnowledgeBase& kb = s.doc->GetKnowledgeBase();
                for (int n = pick(c.random, 1, 3); n > 0; --n) {
                    KbEntry e = entry("|новый", "", "", " пришёл");
                    if (pick(c.random, 0, 2) == 0)
                        e.m_strKeys = kb.GetEntry(pick(c.random, 0, kb.GetCount() - 1)).m_strKeys;
                    else
                        e.m_strKeys = randomText(c.random, 0);
                    source.AddEntry(e);
                }
                s.doc->MergeEntries(std::move(source));
            } },
        { "header",
            [](Context& c, Session& s) {
                KbHeader header = s.doc->GetKnowledgeBase().GetHeader();
                header.GetField(pick(c.random, 0, 4)) = randomText(c.random, 3);
                s.doc->SetHeader(header);
            } },
        { "replace all",
            [](Context& c, Session& s) {
                const CKnowledgeBase& kb = s.doc->GetKnowledgeBase();
                std::vector<EntryReplacer::FieldChange> changes;
                for (int i = 0; i < kb.GetCount(); ++i) {
                    const int k = pick(c.random, 0, 4);
                    if (pick(c.random, 0, 2) == 0)
                        changes.push_back({ i, k, kb.GetEntry(i).GetField(k), kb.GetEntry(i).GetField(k) + "|r" });
                }
                s.doc->ReplaceTexts(std::move(changes));
            } },
        { "fix all", [](Context&, Session& s) { s.doc->FixAllProblems(); } },
        { "undo",
            [](Context&, Session& s) {
                if (s.doc->GetUndoStack().canUndo())
                    s.doc->GetUndoStack().undo();
            } },
        { "redo",
            [](Context&, Session& s) {
                if (s.doc->GetUndoStack().canRedo())
                    s.doc->GetUndoStack().redo();
            } },
        { "save",
            [](Context& c, Session& s) {
                if (s.doc->GetProblems().hasProblems())
                    c.editor.prompts.setNextChoice(
                        text(pick(c.random, 0, 1) ? IDS_SAVE_FIX_AND_SAVE : IDS_SAVE_AS_IT_IS));
                if (s.doc->GetPathName().isEmpty()) {
                    c.path = QFileInfo(c.path).absolutePath() + QStringLiteral("/saved.op");
                    c.editor.prompts.setNextFileName(c.path);
                }
                if (s.doc->GetFileGuard().watcher().changedSinceAccepted() && QFile::exists(s.doc->GetPathName()))
                    c.editor.prompts.setNextChoice(text(IDS_FILE_OVERWRITE_YES));
                s.doc->DoSave(s.doc->GetPathName());
            } },
        { "the file deleted while open",
            [](Context& c, Session& s) {
                if (s.doc->GetPathName().isEmpty() || !QFile::exists(s.doc->GetPathName()))
                    return;
                QVERIFY(QFile::remove(s.doc->GetPathName()));
                s.doc->GetFileGuard().watcher().checkNow();
                c.log << QStringLiteral("(gone: %1)").arg(s.doc->GetFileGuard().fileGone());
            } },
    };
    return table;
}

bool TestRecoveryDifferential::flush(Context& context, Session& session)
{
    RecoveryRecorder& recorder = session.doc->GetRecoveryRecorder();
    // A copy of the file under way is finished first, as it would be a moment later.
    if (!QTest::qWaitFor([&] { return !recorder.baseCopyPending(); }, 5000))
        return false;
    QCoreApplication::processEvents();
    if (!recorder.isRecording()) {
        session.flushed.reset();
        session.record.clear();
        return true;
    }
    if (!session.doc->FlushRecovery())
        return false;
    session.flushed = session.doc->GetKnowledgeBase();
    session.record = recorder.journalPath().chopped(QStringLiteral(".journal").size());
    context.log << QStringLiteral("flush");
    return true;
}

// What the next start restores from the session's record, beside what its window showed at the last flush.
QString TestRecoveryDifferential::check(const Session& session, const char* when) const
{
    if (!session.flushed)
        return {};
    const RecoveryRecordReader reader(encoded(session.record));
    if (reader.state() != RecoveryRecordReader::State::Readable)
        return QStringLiteral("%1: the record cannot be read").arg(when);
    if (!reader.canRestore())
        return QStringLiteral("%1: the record cannot be restored").arg(when);
    const std::optional<RecoveryRecordReader::Restored> restored = reader.restore();
    if (!restored)
        return QStringLiteral("%1: nothing restored").arg(when);
    if (restored->replay.lost != 0)
        return QStringLiteral("%1: %2 changes lost").arg(when).arg(restored->replay.lost);
    const QString diff = difference(restored->project, *session.flushed);
    if (diff.isEmpty())
        return {};
    return QStringLiteral("%1: %2\nrestored:\n%3\nshown:\n%4")
        .arg(when, diff, describe(restored->project), describe(*session.flushed));
}

void TestRecoveryDifferential::everyFlushRestoresTheShownProject_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("outside");
    for (const char* start : { "small file", "large file", "never saved" }) {
        for (const char* outside : { "nothing", "file deleted", "entry inserted at the front", "file truncated",
                 "file replaced by a pipe", "a second editor on the file" }) {
            if (QByteArray(start) == "never saved" && QByteArray(outside) == "a second editor on the file")
                continue;
            QTest::addRow("%s, then %s", start, outside) << text(start) << text(outside);
        }
    }
}

void TestRecoveryDifferential::everyFlushRestoresTheShownProject()
{
    QFETCH(QString, start);
    QFETCH(QString, outside);
    // Fewer of the large project's sequences: each step there works on a megabyte.
    const int sequences = start == "large file" ? 6 : 20;
    constexpr int kSteps = 28;
    const auto& table = operations();
    Editor editor;
    for (int sequence = 0; sequence < sequences; ++sequence) {
        const unsigned seed = static_cast<unsigned>(qHash(start + outside) % 100000) * 100 + sequence;
        std::mt19937 random(seed);
        QDir(recoveryFolder()).removeRecursively();
        const QString folder = m_files->filePath(QString::number(sequence));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/p.op");
        std::vector<KbEntry> entries { entry("|альфа"), entry("|бета", "", "", " автор"), entry("|гамма") };
        if (start == "large file")
            entries[1].m_strList3 = "|" + std::string(RecoveryRecorder::kWholeProjectBytes + 1000, 'x');
        QVERIFY(writeProject(path, entries));

        Context context { editor, random, path, QString(), {} };
        std::vector<Session> sessions(1);
        COrvelProjectEditorView* view = start == "never saved" ? editor.newProject() : editor.open(path);
        QVERIFY(view);
        sessions[0].doc = view->GetDocument();
        // The second editor: a document of its own on the same file, with a record of its own.
        std::unique_ptr<COrvelProjectEditorDoc> second;
        if (outside == "a second editor on the file") {
            second = std::make_unique<COrvelProjectEditorDoc>();
            QVERIFY(second->OnOpenDocument(path));
            second->SetPathName(path);
            sessions.emplace_back().doc = second.get();
        }

        const QString failing = QStringLiteral("seed %1, %2, then %3").arg(seed).arg(start, outside);
        for (int step = 0; step < kSteps; ++step) {
            Session& session
                = sessions[static_cast<std::size_t>(pick(random, 0, static_cast<int>(sessions.size()) - 1))];
            if (pick(random, 0, 4) == 0) {
                QVERIFY2(flush(context, session), qPrintable(failing));
                const QString fault = check(session, "at a flush");
                QVERIFY2(fault.isEmpty(), qPrintable(failing + u'\n' + context.log.join(u' ') + u'\n' + fault));
                continue;
            }
            const auto& [name, operation]
                = table[static_cast<std::size_t>(pick(random, 0, static_cast<int>(table.size()) - 1))];
            // The second editor is killed with its changes unsaved: its saves would only ask about the first's.
            if (&session != &sessions[0] && QByteArray(name) == "save")
                continue;
            context.log << QString::fromUtf8(name) + (&session == &sessions[0] ? QString() : QStringLiteral("(2)"));
            operation(context, session);
        }
        for (Session& session : sessions)
            QVERIFY2(flush(context, session), qPrintable(failing));
        // More changes that no flush took, then the crash; then another program at the file.
        for (int step = 0; step < 3; ++step)
            table[3].second(context, sessions[0]);
        const QString file = sessions[0].doc->GetPathName().isEmpty() ? context.path : sessions[0].doc->GetPathName();
        if (outside == "file deleted") {
            QFile::remove(file);
        } else if (outside == "entry inserted at the front") {
            CKnowledgeBase kb;
            kb.InitDefaults();
            if (QFileInfo(file).size() > 0)
                QVERIFY(kb.Load(encoded(file)));
            kb.InsertEntry(0, entry("|чужая"));
            QVERIFY(kb.Save(encoded(file)));
        } else if (outside == "file truncated") {
            QVERIFY(::truncate(encoded(file).c_str(), QFileInfo(file).size() / 2) == 0 || !QFile::exists(file));
        } else if (outside == "file replaced by a pipe") {
            QFile::remove(file);
            QVERIFY(::mkfifo(encoded(file).c_str(), 0600) == 0);
        }
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            const QString fault = check(sessions[i], i == 0 ? "after the crash" : "the second editor, after the crash");
            QVERIFY2(fault.isEmpty(), qPrintable(failing + u'\n' + context.log.join(u' ') + u'\n' + fault));
        }
        second.reset();
        editor.app.CloseAllDocuments();
        QFile::remove(file);
    }
}

QTEST_MAIN(TestRecoveryDifferential)
#include "tst_recovery_differential.moc"
