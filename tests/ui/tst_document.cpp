// The project document: its defaults, and the open and save of its knowledge base through the framework,
// where a Load or Save that fails is a failed open or save.
#include "DocumentFileError.h"
#include "EditorFixture.h"

#include <QDir>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fixture;

namespace {

// The document with its file hooks open to the test.
class OpenDoc : public COrvelProjectEditorDoc {
public:
    using COrvelProjectEditorDoc::loadFromPath;
    using COrvelProjectEditorDoc::saveToPath;
};

// A missing file, a folder and an unreadable file give the same empty array as a file of zero
// bytes, so two results can be compared without checking first that the path exists.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares the projects as a whole: the entry counts, then each entry with its operator==, then
// header fields 0 to 4. The counts come first because the loop takes its range from a alone and
// uses the same index on b.
bool sameEntries(const CKnowledgeBase& a, const CKnowledgeBase& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i) {
        if (!(a.GetEntry(i) == b.GetEntry(i)))
            return false;
    }
    for (int k = 0; k < 5; ++k) {
        if (a.GetHeader().GetField(k) != b.GetHeader().GetField(k))
            return false;
    }
    return true;
}

// Built anew for each call, so a test can compare a document with the defaults without sharing any
// state with it.
CKnowledgeBase defaults()
{
    CKnowledgeBase kb;
    kb.InitDefaults();
    return kb;
}

// Runs step in a child process and gives back the text it returned; nothing when the child did not finish.
std::optional<QString> inChildProcess(const std::function<QString()>& step)
{
    // fds[0] is the end to read from, fds[1] the end to write to; after the fork each process
    // closes the one it does not use.
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    // The child must never leave this block: past it, it would go on running the parent's tests.
    // _exit ends it there without destructors or exit handlers, so it does not delete the
    // temporary folder that the parent still uses.
    if (pid == 0) {
        close(fds[0]);
        const QByteArray text = step().toUtf8();
        // A short write counts as a failure and becomes exit status 1, which the parent turns into
        // nullopt, so a cut message is never compared as if it were whole.
        const bool written = write(fds[1], text.constData(), static_cast<size_t>(text.size())) == text.size();
        _exit(written ? 0 : 1);
    }
    // The parent has to close its own copy of the write end. While any copy is open, read waits
    // for more instead of returning 0, and the loop below would not end.
    close(fds[1]);
    QByteArray text;
    char buffer[512];
    // The pipe is emptied before waitpid: a child with more text than the pipe holds blocks in
    // write until someone reads, and waiting for it first would leave both processes stuck.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(fds[0]);
    int status = 0;
    // WIFEXITED is asked first because WEXITSTATUS means something only after a normal exit; a
    // child killed by a signal gives nullopt here.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return QString::fromUtf8(text);
}

} // namespace

// Qt Test calls init and cleanup around each test function, and around each row of those with a
// _data function, so the files and windows of one row are not there for the next.
class TestDocument : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void constructionHoldsTheDefaults();
    void loadAndSaveReportTheKnowledgeBasesResult_data();
    void loadAndSaveReportTheKnowledgeBasesResult();
    void openReplacesTheDefaults();
    void failedOpenLeavesNoWindow_data();
    void failedOpenLeavesNoWindow();
    void failureMessagesNameThePathAndTheReason_data();
    void failureMessagesNameThePathAndTheReason();
    void zeroByteFileOpensAsANewProject();
    void saveWritesWhatWasTyped();
    void savingTwiceWritesTheSameBytes();
    void failedSaveKeepsTheProjectModified();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Editor> m_editor;
};

void TestDocument::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_editor = std::make_unique<Editor>();
}

// The editor goes first, while the folder that holds the files of its open documents still exists.
void TestDocument::cleanup()
{
    m_editor.reset();
    m_dir.reset();
}

// Checks the defaults at three points: right after construction, after OnNewDocument on the same
// document, and in a window made by the editor. Each time the document must be unmodified.
void TestDocument::constructionHoldsTheDefaults()
{
    OpenDoc doc;
    QVERIFY(sameEntries(doc.GetKnowledgeBase(), defaults()));
    QVERIFY(!doc.IsModified());
    QVERIFY(doc.GetPathName().isEmpty());
    QVERIFY(doc.OnNewDocument());
    QVERIFY(sameEntries(doc.GetKnowledgeBase(), defaults()));
    QVERIFY(!doc.IsModified());

    // File > New: a window on exactly that state, unmodified, so closing it asks nothing.
    COrvelProjectEditorView* view = m_editor->newProject();
    QVERIFY(view);
    QVERIFY(sameEntries(kbOf(view), defaults()));
    QVERIFY(!view->GetDocument()->IsModified());
    QVERIFY(m_editor->trigger("ID_FILE_CLOSE"));
    QVERIFY(m_editor->prompts.questions().isEmpty());
    QVERIFY(m_editor->frame.GetChildFrames().isEmpty());
}

void TestDocument::loadAndSaveReportTheKnowledgeBasesResult_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    // Empty when the step succeeds, else the reason of the DocumentFileError it throws.
    QTest::addColumn<QString>("reason");
    QTest::newRow("load of a project") << "load"
                                       << "project.op" << QString();
    QTest::newRow("load of a missing file") << "load"
                                            << "missing.op"
                                            << "Нет такого файла или папки";
    QTest::newRow("load of a folder") << "load"
                                      << "folder.op"
                                      << "Это папка";
    QTest::newRow("save to a new file") << "save"
                                        << "new.op" << QString();
    QTest::newRow("save over a project") << "save"
                                         << "project.op" << QString();
    QTest::newRow("save to a folder") << "save"
                                      << "folder.op"
                                      << "Это папка";
    QTest::newRow("save into a missing folder") << "save"
                                                << "missing/new.op"
                                                << "Нет такого файла или папки";
}

// Each row gets both project.op with two entries and the folder folder.op; the path column picks
// one of them or a name that does not exist.
void TestDocument::loadAndSaveReportTheKnowledgeBasesResult()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QVERIFY(writeProject(m_dir->filePath("project.op"), { entry("|один"), entry("|два") }));
    QVERIFY(QDir(m_dir->path()).mkdir("folder.op"));
    const QString full = m_dir->filePath(path);
    const bool result = reason.isEmpty();

    OpenDoc doc;
    // Taken before the step, so that a failed save can be shown to have left what was at the path
    // as it was.
    const QByteArray before = bytesOf(full);
    QString thrown;
    try {
        // A false return fails the test at once: in the failing rows the failure has to arrive as
        // a DocumentFileError, not as a result of false.
        QVERIFY(operation == "load" ? doc.loadFromPath(full) : doc.saveToPath(full));
    } catch (const DocumentFileError& error) {
        thrown = error.reason();
    }
    // Covers both outcomes: thrown stays empty when nothing was thrown, which equals the empty
    // reason of a row that should succeed.
    QCOMPARE(thrown, reason);
    if (operation == "load") {
        // Two entries are those of project.op; one is the single default entry, which a failed
        // load must leave in the document.
        QCOMPARE(doc.GetKnowledgeBase().GetCount(), result ? 2 : 1);
    } else {
        // The saved file is read back by a separate knowledge base, so the comparison is with what
        // is on disk and not with the document's own memory.
        CKnowledgeBase written;
        if (result) {
            QVERIFY(written.Load(QFile::encodeName(full).toStdString()));
            QVERIFY(sameEntries(written, doc.GetKnowledgeBase()));
        } else {
            QCOMPARE(bytesOf(full), before);
        }
    }
}

void TestDocument::openReplacesTheDefaults()
{
    const QString path = m_dir->filePath("project.op");
    CKnowledgeBase kb;
    kb.InitDefaults();
    kb.GetHeader().m_strName = cp1251("Умник");
    kb.GetHeader().m_strAuthorMail.clear();
    // The defaults already hold one entry. Overwriting it and adding another gives exactly two,
    // the two list lines expected below.
    kb.GetEntry(0) = entry("|один", "|2", "|3", "Я", "|ответ");
    kb.AddEntry(entry("|два"));
    QVERIFY(kb.Save(QFile::encodeName(path).toStdString()));

    COrvelProjectEditorView* view = m_editor->open(path);
    QVERIFY(view);
    QVERIFY(sameEntries(kbOf(view), kb));
    QCOMPARE(view->GetDocument()->GetTitle(), QStringLiteral("project.op"));
    QVERIFY(!view->GetDocument()->IsModified());
    QCOMPARE(lines(view), (QStringList { QStringLiteral("|один"), QStringLiteral("|два") }));
    QCOMPARE(editTexts(view), fieldTexts(kb.GetEntry(0)));
}

void TestDocument::failedOpenLeavesNoWindow_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "folder.op"
                              << "Это папка";
    QTest::newRow("a missing file") << "missing.op"
                                    << "Нет такого файла или папки";
}

void TestDocument::failedOpenLeavesNoWindow()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QVERIFY(QDir(m_dir->path()).mkdir("folder.op"));
    // A window that is already open must survive the failed open. The counts of 1 below are
    // therefore this window and its document, with nothing left over from the failure.
    COrvelProjectEditorView* other = m_editor->newProject();
    QVERIFY(other);

    QVERIFY(!m_editor->open(m_dir->filePath(path)));
    QCOMPARE(m_editor->frame.GetChildFrames().size(), 1);
    QCOMPARE(m_editor->app.GetDocManager().GetDocuments().size(), 1);
    QCOMPARE(m_editor->prompts.messages(),
        QStringList { QStringLiteral("Failed to open document.\n%1\n%2").arg(m_dir->filePath(path), reason) });
}

// The %1 in each message is filled with the full path only at the final comparison, since the
// temporary folder is not known here.
void TestDocument::failureMessagesNameThePathAndTheReason_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("asUser");
    QTest::addColumn<QString>("message");
    QTest::newRow("open of an unreadable project, as a user")
        << "open"
        << "locked.op" << true << "Failed to open document.\n%1\nОтказано в доступе";
    QTest::newRow("save into a read-only folder, as a user")
        << "save"
        << "read-only/new.op" << true << "Failed to save document.\n%1\nОтказано в доступе";
    QTest::newRow("save beyond the file size limit")
        << "save"
        << "big.op" << false << "Failed to save document.\n%1\nФайл слишком велик";
}

void TestDocument::failureMessagesNameThePathAndTheReason()
{
    QFETCH(QString, operation);
    QFETCH(QString, target);
    QFETCH(bool, asUser);
    QFETCH(QString, message);
    const QString path = target.startsWith(u'/') ? target : m_dir->filePath(target);
    QVERIFY(writeProject(m_dir->filePath("locked.op"), { entry("|один") }));
    // Write permission alone: the file exists and can be found, but reading it is refused even to
    // its owner.
    QVERIFY(QFile::setPermissions(m_dir->filePath("locked.op"), QFileDevice::WriteOwner));
    QVERIFY(QDir(m_dir->path()).mkdir("read-only"));
    // Entering and listing are allowed but writing is not, for the owner and for others alike, so
    // creating new.op is refused whether or not the child changes its user.
    QVERIFY(QFile::setPermissions(m_dir->filePath("read-only"),
        QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther));
    // The user that the child process becomes must reach the files at all.
    QVERIFY(QFile::setPermissions(m_dir->path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::ExeOther));

    // Permissions and limits hold only for a process without privileges: the step runs in a child that drops
    // them (the tests run as root), and tells the message it got through a pipe.
    const std::optional<QString> shown = inChildProcess([&] {
        if (target == "big.op") {
            // By default SIGXFSZ kills a process that writes past its limit. Ignored, it lets the
            // write fail with an error that the save can report. The limit of 64 bytes is set in
            // the child, so the parent's files are not bound by it.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit { 64, 64 };
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return QStringLiteral("setrlimit failed");
        }
        // The group is changed first: once setuid has given up root, setgid would be refused. When
        // the tests already run as an ordinary user, the step is skipped.
        if (asUser && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return QStringLiteral("could not become an unprivileged user");
        COrvelProjectEditorDoc doc;
        const bool done = operation == "open" ? doc.OnOpenDocument(path) : doc.OnSaveDocument(path);
        if (done)
            return QStringLiteral("no failure");
        // The child has its own copy of the prompts after the fork, so the message never reaches
        // the parent's and has to be returned as text. value(0) gives an empty string when no
        // message was shown.
        return m_editor->prompts.messages().value(0);
    });
    // Nothing here means that the child or its pipe failed; a wrong or absent message shows up in
    // the comparison that follows.
    QVERIFY(shown);
    QCOMPARE(*shown, message.arg(path));
}

void TestDocument::zeroByteFileOpensAsANewProject()
{
    const QString path = m_dir->filePath("empty.op");
    {
        // Opening for writing creates the file, and the end of the block closes it with zero bytes
        // before the editor opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    COrvelProjectEditorView* view = m_editor->open(path);
    QVERIFY(view);
    QCOMPARE(view->GetDocument()->GetTitle(), QStringLiteral("empty.op"));
    QVERIFY(sameEntries(kbOf(view), defaults()));
    QVERIFY(!view->GetDocument()->IsModified());
    QCOMPARE(lines(view).size(), 1);
    QCOMPARE(m_editor->paneText(), QStringLiteral("0"));

    // Saving it writes the defaults into the file.
    QVERIFY(m_editor->trigger("ID_FILE_SAVE"));
    QVERIFY(m_editor->prompts.messages().isEmpty());
    CKnowledgeBase written;
    QVERIFY(written.Load(QFile::encodeName(path).toStdString()));
    QVERIFY(sameEntries(written, defaults()));
}

void TestDocument::saveWritesWhatWasTyped()
{
    const QString path = m_dir->filePath("project.op");
    QVERIFY(writeProject(path, { entry("|один", "", "", "Я", "|раз"), entry("|два", "", "", "Ты", "|два") }));
    COrvelProjectEditorView* view = m_editor->open(path);
    QVERIFY(view);
    clickLine(view, 1);
    typeInto(view, 0, QStringLiteral("|ещё"));
    typeInto(view, 4, QStringLiteral("|Ну и ну, _NAME_!"));
    QVERIFY(view->GetDocument()->IsModified());

    QVERIFY(m_editor->trigger("ID_FILE_SAVE"));
    QVERIFY(!view->GetDocument()->IsModified());
    CKnowledgeBase written;
    QVERIFY(written.Load(QFile::encodeName(path).toStdString()));
    QCOMPARE(written.GetCount(), 2);
    QCOMPARE(written.GetEntry(1).m_strKeys, cp1251("|два|ещё"));
    QCOMPARE(written.GetEntry(1).m_strReplies, cp1251("|два|Ну и ну, _NAME_!"));
    QCOMPARE(written.GetEntry(0), entry("|один", "", "", "Я", "|раз"));
}

void TestDocument::savingTwiceWritesTheSameBytes()
{
    COrvelProjectEditorView* view = m_editor->newProject();
    QVERIFY(view);
    const QString path = m_dir->filePath("saved.op");
    // A new project has no path, so the first save takes this name. The second save then goes to
    // the path the document has kept, and the bytes must not differ.
    m_editor->prompts.setNextFileName(path);
    QVERIFY(m_editor->trigger("ID_FILE_SAVE"));
    QCOMPARE(view->GetDocument()->GetPathName(), path);
    const QByteArray first = bytesOf(path);
    QVERIFY(!first.isEmpty());

    QVERIFY(m_editor->trigger("ID_FILE_SAVE"));
    QCOMPARE(bytesOf(path), first);
    QVERIFY(m_editor->prompts.allAnswersUsed());
}

void TestDocument::failedSaveKeepsTheProjectModified()
{
    QVERIFY(QDir(m_dir->path()).mkdir("folder.op"));
    COrvelProjectEditorView* view = m_editor->newProject();
    QVERIFY(view);
    // The typing makes the project modified, the state that the failed save must not clear.
    typeInto(view, 0, QStringLiteral("x"));
    m_editor->prompts.setNextFileName(m_dir->filePath("folder.op"));
    // The command itself counts as triggered although the save fails; the failure shows in the
    // message and in the document's state.
    QVERIFY(m_editor->trigger("ID_FILE_SAVE_AS"));
    QCOMPARE(m_editor->prompts.messages(),
        QStringList { QStringLiteral("Failed to save document.\n%1\nЭто папка").arg(m_dir->filePath("folder.op")) });
    QVERIFY(view->GetDocument()->IsModified());
    // The document must not take over the path of a save that failed, or it would pass for a
    // project stored there.
    QVERIFY(view->GetDocument()->GetPathName().isEmpty());
}

// Supplies main with an application object for the widgets. The .moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDocument)
#include "tst_document.moc"
