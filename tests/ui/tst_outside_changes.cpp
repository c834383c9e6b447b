// Other programs and the open project's file, on real windows: every kind of outside change (a rewrite that keeps
// the size and sets the old time back, the same on a file system with whole-second times, a rename over it, a
// write in place, truncation to nothing and to half, a pipe, a link to /dev/zero or a socket put in its place, a
// touch that changes no byte), to an unmodified and to a modified project, noticed by the watch while the project is
// open or met by a save that comes first. Each row checks what the window shows, what the history holds and what
// the file holds after the next save: the author's copy and the other program's change are never lost without a
// question.
#include "EditorFixture.h"
#include "ProjectFileGuard.h"
#include "ProjectFileWatcher.h"

#include <QDir>
#include <QStatusBar>
#include <QtTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

using namespace fixture;

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The project's entries: many of one size, so that half the file holds fewer than half of them.
std::vector<KbEntry> ourEntries()
{
    std::vector<KbEntry> entries;
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(100 + i);
        entries.push_back(entry(("|key" + n + "-abcdefgh").c_str(), "", "", "", ("|reply" + n).c_str()));
    }
    return entries;
}

// The bytes of a project of entries, as a save writes them.
QByteArray projectBytes(const QString& scratch, const std::vector<KbEntry>& entries)
{
    if (!writeProject(scratch, entries))
        return {};
    const QByteArray bytes = readAll(scratch);
    QFile::remove(scratch);
    return bytes;
}

// Writes bytes into the file where it is (as an editor that keeps the inode does), or into a new one.
bool writeInPlace(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(local(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

bool setTimes(const QString& path, const timespec& modified)
{
    const timespec times[2] = { modified, modified };
    return ::utimensat(AT_FDCWD, local(path).constData(), times, 0) == 0;
}

timespec modifiedTime(const QString& path)
{
    struct stat status { };
    ::stat(local(path).constData(), &status);
    return status.st_mtim;
}

mode_t kindAt(const QString& path)
{
    struct stat status { };
    return ::lstat(local(path).constData(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

// A hang of the row ends the test with SIGALRM instead of stalling it: nothing may ever wait on a pipe.
class HangGuard {
public:
    HangGuard() { ::alarm(60); }
    ~HangGuard() { ::alarm(0); }
};

enum class Change {
    SameSizeTimeSetBack,
    SameSizeCoarseTimes,
    RenameOver,
    InPlace,
    TruncatedToNothing,
    TruncatedToHalf,
    Fifo,
    DevZeroLink,
    Socket,
    Touch,
};

// What the window does when the watch notices the change.
enum class Noticed {
    Reloads, // at once, as one change that one undo takes back
    AsksChanged, // "изменён другой программой"
    AsksEmptied, // "стал пустым"
    AsksShrunk, // "уменьшился с N до M записей"
    Replaced, // the project stays, modified, titled "(файл заменён)"
    Nothing, // the same bytes: nothing asked, nothing changed
};

// What a save does when it comes before the watch.
enum class Saving {
    AsksOverwrite, // "изменён другой программой после открытия. Перезаписать его?"
    AsksReplaced, // "теперь не файл проекта": only another name will do
    Writes, // the file holds the project's bytes: written without a question
};

struct OutsideChange {
    const char* name;
    Change change;
    Noticed unmodified;
    Noticed modified;
    Saving beforeSave;
};

constexpr OutsideChange kChanges[] = {
    { "same size, old time set back", Change::SameSizeTimeSetBack, Noticed::Reloads, Noticed::AsksChanged,
        Saving::AsksOverwrite },
    { "same size within the second, whole-second times", Change::SameSizeCoarseTimes, Noticed::Reloads,
        Noticed::AsksChanged, Saving::AsksOverwrite },
    { "renamed over, times copied", Change::RenameOver, Noticed::Reloads, Noticed::AsksChanged, Saving::AsksOverwrite },
    { "written in place", Change::InPlace, Noticed::Reloads, Noticed::AsksChanged, Saving::AsksOverwrite },
    { "truncated to nothing", Change::TruncatedToNothing, Noticed::AsksEmptied, Noticed::AsksEmptied,
        Saving::AsksOverwrite },
    { "truncated to half", Change::TruncatedToHalf, Noticed::AsksShrunk, Noticed::AsksShrunk, Saving::AsksOverwrite },
    { "a FIFO in its place", Change::Fifo, Noticed::Replaced, Noticed::Replaced, Saving::AsksReplaced },
    { "a link to /dev/zero in its place", Change::DevZeroLink, Noticed::Replaced, Noticed::Replaced,
        Saving::AsksReplaced },
    { "a socket in its place", Change::Socket, Noticed::Replaced, Noticed::Replaced, Saving::AsksReplaced },
    { "touched, no byte changed", Change::Touch, Noticed::Nothing, Noticed::Nothing, Saving::Writes },
};

} // namespace

class TestOutsideChanges : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyOutsideChange_data();
    void everyOutsideChange();

private:
    // Makes the change to the file at path; its other program's bytes, when it leaves a regular file.
    bool makeChange(Change change, const QString& path, QByteArray& theirs);

    std::unique_ptr<QTemporaryDir> m_files;
    int m_socket = -1;
};

void TestOutsideChanges::init()
{
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid());
}

void TestOutsideChanges::cleanup()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_files.reset();
}

bool TestOutsideChanges::makeChange(Change change, const QString& path, QByteArray& theirs)
{
    const QString scratch = m_files->filePath(QStringLiteral("scratch.op"));
    const QString beside = m_files->filePath(QStringLiteral("beside"));
    const QByteArray ours = readAll(path);
    std::vector<KbEntry> entries = ourEntries();
    // The same number of bytes with other content: one letter of the first key list.
    entries[0].m_strKeys[1] = 'K';
    const QByteArray sameSize = projectBytes(scratch, entries);
    if (sameSize.size() != ours.size())
        return false;
    const timespec before = modifiedTime(path);
    switch (change) {
    case Change::SameSizeTimeSetBack:
    case Change::SameSizeCoarseTimes:
        // The coarse file system is emulated by its effect: the rewrite within the second keeps the whole-second
        // time that the file had when the project took it.
        theirs = sameSize;
        return writeInPlace(path, theirs) && setTimes(path, before);
    case Change::RenameOver:
        theirs = sameSize;
        return writeInPlace(beside, theirs) && setTimes(beside, before)
            && ::rename(local(beside).constData(), local(path).constData()) == 0;
    case Change::InPlace:
        entries.push_back(entry("|added", "", "", "", "|by another program"));
        theirs = projectBytes(scratch, entries);
        return writeInPlace(path, theirs);
    case Change::TruncatedToNothing:
        theirs.clear();
        return ::truncate(local(path).constData(), 0) == 0;
    case Change::TruncatedToHalf:
        theirs = ours.left(ours.size() / 2);
        return ::truncate(local(path).constData(), ours.size() / 2) == 0;
    case Change::Fifo:
        return ::mkfifo(local(beside).constData(), 0600) == 0
            && ::rename(local(beside).constData(), local(path).constData()) == 0;
    case Change::DevZeroLink:
        return ::symlink("/dev/zero", local(beside).constData()) == 0
            && ::rename(local(beside).constData(), local(path).constData()) == 0;
    case Change::Socket: {
        m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = local(beside);
        if (m_socket < 0 || static_cast<size_t>(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
        return ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
            && ::rename(local(beside).constData(), local(path).constData()) == 0;
    }
    case Change::Touch: {
        theirs = ours;
        timespec later = before;
        later.tv_sec += 5;
        return setTimes(path, later);
    }
    }
    return false;
}

void TestOutsideChanges::everyOutsideChange_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("beforeSave");
    for (int row = 0; row < static_cast<int>(std::size(kChanges)); ++row) {
        for (const bool modified : { false, true }) {
            for (const bool beforeSave : { false, true }) {
                QTest::addRow("%s, %s, %s", kChanges[row].name, modified ? "modified" : "unmodified",
                    beforeSave ? "before a save" : "while open")
                    << row << modified << beforeSave;
            }
        }
    }
}

void TestOutsideChanges::everyOutsideChange()
{
    QFETCH(int, row);
    QFETCH(bool, modified);
    QFETCH(bool, beforeSave);
    const OutsideChange& change = kChanges[row];
    const HangGuard hangGuard;
    const QString path = m_files->filePath(QStringLiteral("bot.op"));
    const QString elsewhere = m_files->filePath(QStringLiteral("elsewhere.op"));
    QVERIFY(writeProject(path, ourEntries()));
    if (change.change == Change::SameSizeCoarseTimes)
        QVERIFY(setTimes(path, { modifiedTime(path).tv_sec, 0 }));

    Editor editor;
    COrvelProjectEditorView* view = editor.open(path);
    QVERIFY(view);
    COrvelProjectEditorDoc* doc = view->GetDocument();
    if (modified)
        typeInto(view, 0, QStringLiteral("|mine"));
    // What the window shows before the change: the author's copy.
    const CKnowledgeBase ours = kbOf(view);
    const int historyBefore = doc->GetUndoStack().count();
    QCOMPARE(doc->IsModified(), modified);
    // Each change that keeps the size sets the file's times itself, so no change waits on the clock.

    QByteArray theirs;
    QVERIFY(makeChange(change.change, path, theirs));
    const bool leavesAFile = change.beforeSave != Saving::AsksReplaced;
    const mode_t kindLeft = kindAt(path);

    if (beforeSave) {
        // The save comes before the watch has looked: the save itself compares the file's bytes.
        QString question;
        if (change.beforeSave == Saving::AsksOverwrite)
            question = text(IDS_FILE_OVERWRITE).arg("bot.op");
        else if (change.beforeSave == Saving::AsksReplaced)
            question = text(IDS_FILE_REPLACED_SAVE).arg("bot.op");
        if (!question.isEmpty()) {
            editor.prompts.setNextChoice(text(IDS_FILE_SAVE_AS));
            editor.prompts.setNextFileName(elsewhere);
        }
        QVERIFY(editor.trigger("ID_FILE_SAVE"));
        QCOMPARE(editor.prompts.questions(), question.isEmpty() ? QStringList() : QStringList { question });
        QVERIFY(editor.prompts.messages().isEmpty());
        QVERIFY(editor.prompts.allAnswersUsed());
        QVERIFY(!doc->IsModified());
        QCOMPARE(doc->GetUndoStack().count(), historyBefore);
        // The author's copy went where the author said; the other program's file is as it left it.
        const QString saved = question.isEmpty() ? path : elsewhere;
        QCOMPARE(doc->GetPathName(), saved);
        QCOMPARE(readAll(saved), projectBytes(m_files->filePath("expected.op"), [&] {
            std::vector<KbEntry> entries;
            for (int i = 0; i < ours.GetCount(); ++i)
                entries.push_back(ours.GetEntry(i));
            return entries;
        }()));
        if (!question.isEmpty()) {
            QCOMPARE(kindAt(path), kindLeft);
            if (leavesAFile)
                QCOMPARE(readAll(path), theirs);
        }
        // Nothing more is asked about the change that was dealt with, when the watch looks without its pause.
        doc->GetFileGuard().watcher().checkNow();
        QCoreApplication::processEvents();
        QCOMPARE(editor.prompts.questions().size(), question.isEmpty() ? 0 : 1);
        return;
    }

    const Noticed noticed = modified ? change.modified : change.unmodified;
    CKnowledgeBase fresh;
    if (leavesAFile) {
        QVERIFY(fresh.Load(local(path).toStdString()));
        if (fresh.GetLastSize() == 0)
            fresh.InitDefaults();
    }
    QString question;
    if (noticed == Noticed::AsksChanged)
        question = text(IDS_FILE_CHANGED_RELOAD).arg("bot.op");
    else if (noticed == Noticed::AsksEmptied)
        question = text(IDS_FILE_EMPTIED_RELOAD).arg("bot.op");
    else if (noticed == Noticed::AsksShrunk)
        question = text(IDS_FILE_SHRUNK_RELOAD)
                       .arg("bot.op")
                       .arg(ours.GetCount())
                       .arg(fresh.GetCount())
                       .arg(text(fresh.GetCount() % 10 == 1 ? IDS_FILE_ENTRIES_ONE : IDS_FILE_ENTRIES_MANY));
    if (!question.isEmpty() && modified)
        question += QStringLiteral("\n\n") + text(IDS_FILE_RELOAD_KEEPS_CHANGES);
    if (!question.isEmpty())
        editor.prompts.setNextChoice(text(IDS_FILE_RELOAD));

    if (noticed == Noticed::Reloads || !question.isEmpty()) {
        // The other program's content is shown, as one change of the history; the project is its file.
        QTRY_COMPARE_WITH_TIMEOUT(kbOf(view).GetCount(), fresh.GetCount(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(kbOf(view).GetEntry(0).m_strKeys, fresh.GetEntry(0).m_strKeys, 5000);
        QCOMPARE(editor.prompts.questions(), question.isEmpty() ? QStringList() : QStringList { question });
        QVERIFY(!doc->IsModified());
        QCOMPARE(doc->GetTitle(), QStringLiteral("bot.op"));
        QCOMPARE(doc->GetUndoStack().count(), historyBefore + 1);
        QCOMPARE(doc->GetUndoStack().undoText(), text(IDS_UNDO_RELOAD));
        QVERIFY(editor.frame.statusBar()->currentMessage().startsWith(text(IDS_FILE_RELOADED).arg("bot.op")));
        // One undo brings back what the window showed, modified again; redo the other program's content.
        QVERIFY(editor.trigger("ID_EDIT_UNDO"));
        QCOMPARE(kbOf(view).GetCount(), ours.GetCount());
        QCOMPARE(kbOf(view).GetEntry(0).m_strKeys, ours.GetEntry(0).m_strKeys);
        QCOMPARE(edit(view, 0).text(), TextCodec::toQString(ours.GetEntry(0).m_strKeys));
        QVERIFY(doc->IsModified());
        QVERIFY(editor.trigger("ID_EDIT_REDO"));
        QCOMPARE(kbOf(view).GetEntry(0).m_strKeys, fresh.GetEntry(0).m_strKeys);
        QVERIFY(!doc->IsModified());
        // The author goes on from the other program's content; the save asks nothing.
        typeInto(view, 0, QStringLiteral("!"));
        QVERIFY(editor.trigger("ID_FILE_SAVE"));
        QCOMPARE(editor.prompts.questions().size(), question.isEmpty() ? 0 : 1);
        QVERIFY(!doc->IsModified());
        CKnowledgeBase onDisk;
        QVERIFY(onDisk.Load(local(path).toStdString()));
        QCOMPARE(onDisk.GetCount(), fresh.GetCount());
        QCOMPARE(onDisk.GetEntry(0).m_strKeys, fresh.GetEntry(0).m_strKeys + "!");
        return;
    }

    if (noticed == Noticed::Replaced) {
        // The project stays as it was, modified, and says that its file was replaced.
        QTRY_VERIFY_WITH_TIMEOUT(doc->GetFileGuard().fileReplaced(), 5000);
        QCOMPARE(doc->GetTitle(), text(IDS_FILE_REPLACED_TITLE).arg("bot.op"));
        QVERIFY(view->GetParentFrame()->windowTitle().contains(text(IDS_FILE_REPLACED_TITLE).arg("bot.op")));
        QVERIFY(doc->IsModified());
        QCOMPARE(kbOf(view).GetCount(), ours.GetCount());
        QCOMPARE(kbOf(view).GetEntry(0).m_strKeys, ours.GetEntry(0).m_strKeys);
        QCOMPARE(doc->GetUndoStack().count(), historyBefore);
        QVERIFY(editor.prompts.questions().isEmpty());
        // A keystroke never waits on what stands in the file's place.
        typeInto(view, 1, QStringLiteral("+"));
        QVERIFY(editor.trigger("ID_EDIT_UNDO"));
        // The save asks for another name and leaves the other program's pipe, link or socket alone.
        editor.prompts.setNextChoice(text(IDS_FILE_SAVE_AS));
        editor.prompts.setNextFileName(elsewhere);
        QVERIFY(editor.trigger("ID_FILE_SAVE"));
        QCOMPARE(editor.prompts.questions(), QStringList { text(IDS_FILE_REPLACED_SAVE).arg("bot.op") });
        QVERIFY(editor.prompts.messages().isEmpty());
        QVERIFY(!doc->IsModified());
        QCOMPARE(doc->GetTitle(), QStringLiteral("elsewhere.op"));
        CKnowledgeBase saved;
        QVERIFY(saved.Load(local(elsewhere).toStdString()));
        QCOMPARE(saved.GetCount(), ours.GetCount());
        QCOMPARE(saved.GetEntry(0).m_strKeys, ours.GetEntry(0).m_strKeys);
        QCOMPARE(kindAt(path), kindLeft);
        return;
    }

    // The same bytes under a new time: nothing is asked and nothing changes, when the watch looks at once.
    doc->GetFileGuard().watcher().checkNow();
    QCoreApplication::processEvents();
    QVERIFY(editor.prompts.questions().isEmpty());
    QCOMPARE(doc->IsModified(), modified);
    QCOMPARE(doc->GetUndoStack().count(), historyBefore);
    QCOMPARE(kbOf(view).GetEntry(0).m_strKeys, ours.GetEntry(0).m_strKeys);
    QVERIFY(editor.trigger("ID_FILE_SAVE"));
    QVERIFY(editor.prompts.questions().isEmpty());
    CKnowledgeBase onDisk;
    QVERIFY(onDisk.Load(local(path).toStdString()));
    QCOMPARE(onDisk.GetEntry(0).m_strKeys, ours.GetEntry(0).m_strKeys);
}

QTEST_MAIN(TestOutsideChanges)
#include "tst_outside_changes.moc"
