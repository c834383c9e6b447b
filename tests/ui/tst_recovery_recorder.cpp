// The recovery recorder's timing and life of a record, and the project file watcher, on real files and timers.
#include "JournalReplay.h"
#include "KnowledgeBase.h"
#include "ProjectFileWatcher.h"
#include "RecoveryFixture.h"
#include "RecoveryFolder.h"
#include "RecoveryJournal.h"
#include "RecoveryRecordReader.h"
#include "RecoveryRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixture;

namespace {

// A change is written and synced by the recorder's own timer, armed for a second at most (a coarse timer may
// move its time out by up to 5%).
constexpr std::chrono::milliseconds kWithinASecond { 1050 };
// Long enough for that timer to fire on a loaded machine; a bound on waiting, not a measured duration.
constexpr int kEventually = 30000;

// The project that replaying the record's journal on base gives.
CKnowledgeBase replayed(const QString& journal, CKnowledgeBase base, int* lost = nullptr)
{
    const QByteArray bytes = readAll(journal);
    const JournalReplay::Result result
        = JournalReplay::Replay(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), base);
    if (lost)
        *lost = result.lost;
    return base;
}

bool sameContent(const CKnowledgeBase& a, const CKnowledgeBase& b)
{
    if (!(a.GetHeader() == b.GetHeader()) || a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i) {
        if (!(a.GetEntry(i) == b.GetEntry(i)))
            return false;
    }
    return true;
}

CKnowledgeBase defaults()
{
    CKnowledgeBase kb;
    kb.InitDefaults();
    return kb;
}

} // namespace

class TestRecoveryRecorder : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_temp.isValid());
        m_folder = m_temp.filePath("recovery");
    }
    void cleanup() { QDir(m_folder).removeRecursively(); }

    void aChangeReachesTheRecordByTheFlushTimer();
    void theRecordGoesWithSaveDiscardAndNormalEnd();
    void aBaseThatChangedMakesTheRecordCarryTheWholeProject();
    void aSmallProjectIsCarriedWhole();
    void aFolderThatCannotBeMadeIsToldOnce();
    void aRecordWrittenIsSyncedByTheFlushTimer();
    void recordingResumesOnceTheFolderTakesData();
    void aJournalGrownPastItsProjectIsCompactedBetweenEvents();
    void theWatcherTellsEachOutsideChangeOnce_data();
    void theWatcherTellsEachOutsideChangeOnce();
    void theWatcherFollowsAReplacedFile();

private:
    QTemporaryDir m_temp;
    QString m_folder;
};

void TestRecoveryRecorder::aChangeReachesTheRecordByTheFlushTimer()
{
    CKnowledgeBase kb = defaults();
    RecoveryRecorder recorder(kb, m_folder);
    recorder.setBase(QString(), std::nullopt, QStringLiteral("Project1"));
    QVERIFY(!recorder.isRecording());
    QVERIFY(!recorder.flushDue());

    kb.GetEntry(0).m_strKeys = "|typed";
    recorder.fieldChanged(0, 0);
    QVERIFY(recorder.isRecording());
    const QString journal = recorder.journalPath();
    QVERIFY(journal.startsWith(m_folder));
    // The record is there at once; the change waits for the recorder's own timer, due within a second.
    QVERIFY(recorder.flushDue());
    QVERIFY(*recorder.flushDue() <= kWithinASecond);
    const int syncs = recorder.syncCount();
    // Read as a crash would leave it, once that timer has written and synced it; nothing here flushes.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.syncCount() == syncs + 1, kEventually);
    QVERIFY(sameContent(replayed(journal, defaults()), kb));
    QVERIFY(!recorder.flushDue());

    // A run of keystrokes in between flushes: only the last text matters.
    for (const char* text : { "|t", "|ty", "|typ" }) {
        kb.GetEntry(0).m_strList2 = text;
        recorder.fieldChanged(0, 1);
    }
    kb.InsertEntry(0, KbEntry { "|new", "", "", "", "" });
    recorder.entryInserted(0);
    QVERIFY(recorder.flushDue());
    QVERIFY(*recorder.flushDue() <= kWithinASecond);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.syncCount() == syncs + 2, kEventually);
    QVERIFY(sameContent(replayed(journal, defaults()), kb));

    struct stat status { };
    QCOMPARE(::stat(QFile::encodeName(m_folder).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, 0700u);
}

void TestRecoveryRecorder::theRecordGoesWithSaveDiscardAndNormalEnd()
{
    CKnowledgeBase kb = defaults();
    QString journal;
    {
        RecoveryRecorder recorder(kb, m_folder);
        recorder.setBase(QString(), std::nullopt, QStringLiteral("Project1"));
        recorder.headerChanged();
        journal = recorder.journalPath();
        QVERIFY(QFile::exists(journal));
        recorder.discard();
        QVERIFY(!QFile::exists(journal));
        QVERIFY(!recorder.isRecording());

        // The next change starts a new record; setBase (a save) ends it too.
        recorder.headerChanged();
        journal = recorder.journalPath();
        QVERIFY(QFile::exists(journal));
        recorder.setBase(m_temp.filePath("saved.op"), std::nullopt, QStringLiteral("saved.op"));
        QVERIFY(!QFile::exists(journal));

        recorder.headerChanged();
        journal = recorder.journalPath();
        QVERIFY(QFile::exists(journal));
    }
    QVERIFY2(!QFile::exists(journal), "closing the project normally gives the record up");
    QVERIFY(QDir(m_folder).entryList(QDir::Files).isEmpty());
}

void TestRecoveryRecorder::aBaseThatChangedMakesTheRecordCarryTheWholeProject()
{
    // Larger than a record carries whole at once.
    const QString path = m_temp.filePath("p.op");
    CKnowledgeBase kb = defaults();
    kb.GetEntry(0).m_strReplies = "|" + std::string(RecoveryRecorder::kWholeProjectBytes + 1000, 'r');
    QVERIFY(kb.Save(QFile::encodeName(path).toStdString()));
    const std::optional<FileIdentity> loaded = FileIdentity::Stat(QFile::encodeName(path).toStdString());
    QVERIFY(loaded);

    struct Row {
        const char* name;
        bool changeFile;
        bool expectCopy;
    };
    for (const Row& row : { Row { "file as loaded", false, true }, Row { "file changed since", true, false } }) {
        QVERIFY(kb.Save(QFile::encodeName(path).toStdString()));
        const std::optional<FileIdentity> saved = FileIdentity::Stat(QFile::encodeName(path).toStdString());
        CKnowledgeBase project = kb;
        RecoveryRecorder recorder(project, m_folder);
        recorder.setBase(path, saved, QStringLiteral("p.op"));
        if (row.changeFile) {
            // Another size: the change shows whatever the file system's clock.
            writeAll(path,
                QByteArray("\x0b"
                           "changed"));
        }
        project.GetEntry(0).m_strAuthor = "me";
        recorder.fieldChanged(0, 3);
        QTRY_VERIFY2(!recorder.baseCopyPending(), row.name);
        QVERIFY(recorder.flushNow());
        const QString record = recorder.journalPath().chopped(QStringLiteral(".journal").size());
        QCOMPARE(QFile::exists(record + ".base"), row.expectCopy);
        // Whatever happens to the file now, the record gives the project back: from the copy of the file it began
        // from, or from the whole project that it carries.
        QVERIFY(QFile::remove(path));
        const RecoveryRecordReader reader(QFile::encodeName(record).toStdString());
        QCOMPARE(reader.header().hasFile, true);
        QCOMPARE(QFile::decodeName(reader.header().base.path.c_str()), path);
        QCOMPARE(reader.fileState(), RecoveryRecordReader::FileState::Gone);
        QVERIFY2(reader.canRestore(), row.name);
        const std::optional<RecoveryRecordReader::Restored> restored = reader.restore();
        QVERIFY(restored);
        QVERIFY2(sameContent(restored->project, project), row.name);
        QCOMPARE(restored->replay.wholeProject, row.changeFile);
    }
}

void TestRecoveryRecorder::aSmallProjectIsCarriedWhole()
{
    const QString path = m_temp.filePath("small.op");
    CKnowledgeBase kb = defaults();
    QVERIFY(kb.Save(QFile::encodeName(path).toStdString()));
    RecoveryRecorder recorder(kb, m_folder);
    recorder.setBase(path, FileIdentity::Stat(QFile::encodeName(path).toStdString()), QStringLiteral("small.op"));
    kb.GetEntry(0).m_strAuthor = "me";
    recorder.fieldChanged(0, 3);
    recorder.flushNow();
    QVERIFY(QFile::remove(path));
    QVERIFY(sameContent(replayed(recorder.journalPath(), CKnowledgeBase()), kb));
}

void TestRecoveryRecorder::aFolderThatCannotBeMadeIsToldOnce()
{
    // A file where the folder should be.
    writeAll(m_temp.filePath("blocked"), "x");
    CKnowledgeBase kb = defaults();
    RecoveryRecorder recorder(kb, m_temp.filePath("blocked/recovery"));
    QSignalSpy failed(&recorder, &RecoveryRecorder::recordingFailed);
    recorder.setBase(QString(), std::nullopt, QStringLiteral("Project1"));
    for (int i = 0; i < 3; ++i)
        recorder.fieldChanged(0, 0);
    QCOMPARE(failed.count(), 1);
    QVERIFY(failed.at(0).at(0).toString().contains(QStringLiteral("blocked")));
    QVERIFY(!recorder.isRecording());
}

void TestRecoveryRecorder::aRecordWrittenIsSyncedByTheFlushTimer()
{
    CKnowledgeBase kb = defaults();
    RecoveryRecorder recorder(kb, m_folder);
    recorder.setBase(QString(), std::nullopt, QStringLiteral("Project1"));
    for (int round = 0; round < 3; ++round) {
        kb.GetEntry(0).m_strReplies += "|typed";
        recorder.changeBegins();
        recorder.fieldChanged(0, 4);
        QVERIFY(recorder.flushDue());
        QVERIFY2(*recorder.flushDue() <= kWithinASecond, qPrintable(QString::number(recorder.flushDue()->count())));
        // Every byte of the journal on the disk is forced there, by a sync of the journal's own, once per flush.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.syncCount() == round + 1, kEventually);
        QVERIFY(recorder.syncedSize() > 0);
        QCOMPARE(recorder.syncedSize(), static_cast<std::uint64_t>(QFileInfo(recorder.journalPath()).size()));
        QVERIFY(sameContent(replayed(recorder.journalPath(), defaults()), kb));
        QVERIFY(!recorder.flushDue());
    }
}

void TestRecoveryRecorder::recordingResumesOnceTheFolderTakesData()
{
    // The folder cannot be made at the first change, then can: the record begins at a later flush, whole.
    writeAll(m_temp.filePath("blocked"), "x");
    CKnowledgeBase kb = defaults();
    RecoveryRecorder recorder(kb, m_temp.filePath("blocked/recovery"));
    QSignalSpy failed(&recorder, &RecoveryRecorder::recordingFailed);
    recorder.setBase(QString(), std::nullopt, QStringLiteral("Project1"));
    kb.InsertEntry(1, KbEntry { "|second", "", "", "", "|r" });
    recorder.changeBegins();
    recorder.entryInserted(1);
    QCOMPARE(failed.count(), 1);
    QVERIFY(!recorder.isRecording());
    QVERIFY(QFile::remove(m_temp.filePath("blocked")));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.isRecording(), 3000);
    QVERIFY(recorder.flushNow());
    QVERIFY(sameContent(replayed(recorder.journalPath(), CKnowledgeBase()), kb));
    QCOMPARE(failed.count(), 1);
    recorder.discard();
    QDir(m_temp.filePath("blocked")).removeRecursively();
}

void TestRecoveryRecorder::aJournalGrownPastItsProjectIsCompactedBetweenEvents()
{
    // A text of a megabyte typed into again and again: each flush writes it whole, until the journal is past the
    // floor, is compacted in slices, synced by another thread and replaced at a flush.
    CKnowledgeBase kb = defaults();
    kb.GetEntry(0).m_strReplies = "|" + std::string(1 << 20, 'r');
    RecoveryRecorder recorder(kb, m_folder);
    recorder.setBase(QString(), std::nullopt, QStringLiteral("Project1"));
    recorder.changeBegins();
    for (int i = 0; recorder.writtenSize() <= RecoveryJournal::kCompactionFloor + (2u << 20); ++i) {
        kb.GetEntry(0).m_strReplies += "|" + std::to_string(i);
        recorder.fieldChanged(0, 4);
        QVERIFY(recorder.flushNow());
    }
    const std::uint64_t grown = recorder.writtenSize();
    kb.GetEntry(0).m_strKeys = "|typed while it is compacted";
    recorder.fieldChanged(0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.writtenSize() < grown / 4, 10000);
    QVERIFY(!QFile::exists(recorder.journalPath() + ".new"));
    QVERIFY(recorder.flushNow());
    QVERIFY(sameContent(replayed(recorder.journalPath(), CKnowledgeBase()), kb));
}

void TestRecoveryRecorder::theWatcherTellsEachOutsideChangeOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("removed");
    QTest::newRow("written in place") << "inplace" << true << false;
    QTest::newRow("replaced by a rename") << "rename" << true << false;
    QTest::newRow("deleted") << "delete" << false << true;
    QTest::newRow("moved away") << "move" << false << true;
    QTest::newRow("the project's own save") << "own" << false << false;
}

void TestRecoveryRecorder::theWatcherTellsEachOutsideChangeOnce()
{
    QFETCH(QString, how);
    QFETCH(bool, changed);
    QFETCH(bool, removed);
    const QString path = m_temp.filePath("w.op");
    writeAll(path, "first");
    ProjectFileWatcher watcher;
    QSignalSpy changedSpy(&watcher, &ProjectFileWatcher::changedOnDisk);
    QSignalSpy removedSpy(&watcher, &ProjectFileWatcher::removedFromDisk);
    watcher.watch(path, FileIdentity::Stat(QFile::encodeName(path).toStdString()));
    QVERIFY(!watcher.changedSinceAccepted());

    // Each change gives the name another size or another file, so that no clock is needed to tell it.
    if (how == "inplace") {
        writeAll(path, "second, longer");
    } else if (how == "rename") {
        writeAll(path + ".tmp", "second");
        QVERIFY(QFile::rename(path + ".tmp", path) || (QFile::remove(path) && QFile::rename(path + ".tmp", path)));
    } else if (how == "delete") {
        QVERIFY(QFile::remove(path));
    } else if (how == "move") {
        QVERIFY(QFile::rename(path, m_temp.filePath("elsewhere.op")));
    } else {
        writeAll(path, "saved by the project");
        watcher.watch(path, FileIdentity::Stat(QFile::encodeName(path).toStdString()));
    }
    if (changed || removed)
        QTRY_COMPARE_WITH_TIMEOUT(changedSpy.count() + removedSpy.count(), 1, 2000);
    else
        watcher.checkNow(); // what the pause after the write would find, found now
    QCOMPARE(changedSpy.count(), changed ? 1 : 0);
    QCOMPARE(removedSpy.count(), removed ? 1 : 0);
    QCOMPARE(watcher.changedSinceAccepted(), changed || removed);
    // Nothing new: nothing more told.
    watcher.checkNow();
    QCOMPARE(changedSpy.count() + removedSpy.count(), (changed ? 1 : 0) + (removed ? 1 : 0));
}

void TestRecoveryRecorder::theWatcherFollowsAReplacedFile()
{
    const QString path = m_temp.filePath("r.op");
    writeAll(path, "first");
    ProjectFileWatcher watcher;
    QSignalSpy changedSpy(&watcher, &ProjectFileWatcher::changedOnDisk);
    QSignalSpy removedSpy(&watcher, &ProjectFileWatcher::removedFromDisk);
    watcher.watch(path, FileIdentity::Stat(QFile::encodeName(path).toStdString()));
    // A new file by a rename, then a longer one: neither needs the file system's clock to show.
    writeAll(path + ".tmp", "second");
    QVERIFY(::rename(QFile::encodeName(path + ".tmp").constData(), QFile::encodeName(path).constData()) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(changedSpy.count(), 1, 2000);
    // The new file is watched: a write into it in place is seen as well, and so is its deletion and return.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "+", 1), 1);
    ::close(fd);
    QTRY_COMPARE_WITH_TIMEOUT(changedSpy.count(), 2, 2000);
    QVERIFY(QFile::remove(path));
    QTRY_COMPARE_WITH_TIMEOUT(removedSpy.count(), 1, 2000);
    writeAll(path, "back again");
    QTRY_COMPARE_WITH_TIMEOUT(changedSpy.count(), 3, 2000);
}

QTEST_GUILESS_MAIN(TestRecoveryRecorder)
#include "tst_recovery_recorder.moc"
