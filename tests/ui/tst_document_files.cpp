// What the editor opens and saves: regular files only, never waiting on a pipe; a file its permission bits keep
// from being written goes to Save As, also for root; a file name that is not valid text still names its file.
#include "EditorFixture.h"
#include "LocalFileName.h"

#include <QDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace fixture;

namespace {

QByteArray bytesAt(const QByteArray& path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// The names in a folder as bytes: QDir drops a name that is not valid text.
QList<QByteArray> namesIn(const QString& folder)
{
    QList<QByteArray> names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    while (dir) {
        const dirent* item = ::readdir(dir);
        if (!item)
            break;
        if (qstrcmp(item->d_name, ".") != 0 && qstrcmp(item->d_name, "..") != 0)
            names.append(QByteArray(item->d_name));
    }
    if (dir)
        ::closedir(dir);
    return names;
}

// A hang of the call in between ends the test with SIGALRM instead of stalling it.
class HangGuard {
public:
    HangGuard() { ::alarm(20); }
    ~HangGuard() { ::alarm(0); }
};

} // namespace

class TestDocumentFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensRegularFilesOnly_data();
    void opensRegularFilesOnly();
    void savingOntoAPathThatBecameAPipeAsksForAnotherName();
    void fileWithoutWritePermissionGoesToSaveAs_data();
    void fileWithoutWritePermissionGoesToSaveAs();
    void fileNameThatIsNotTextOpensAndSaves();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Editor> m_editor;
};

void TestDocumentFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_editor = std::make_unique<Editor>();
}

void TestDocumentFiles::cleanup()
{
    m_editor.reset();
    m_dir.reset();
}

void TestDocumentFiles::opensRegularFilesOnly_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("a FIFO without a writer") << "fifo.op";
    QTest::newRow("a socket") << "socket.op";
    QTest::newRow("/dev/zero") << "/dev/zero";
    QTest::newRow("/dev/urandom") << "/dev/urandom";
    QTest::newRow("/dev/null") << "/dev/null";
}

void TestDocumentFiles::opensRegularFilesOnly()
{
    QFETCH(QString, path);
    QVERIFY(::mkfifo(QFile::encodeName(m_dir->filePath("fifo.op")).constData(), 0600) == 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(m_dir->filePath("socket.op"));
    qstrncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path);
    QVERIFY(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);

    const QString full = path.startsWith('/') ? path : m_dir->filePath(path);
    {
        HangGuard guard;
        QVERIFY(!m_editor->open(full));
    }
    ::close(listener);
    QVERIFY(m_editor->frame.GetChildFrames().isEmpty());
    QVERIFY(m_editor->app.GetDocManager().GetDocuments().isEmpty());
    // The message names the path and why: none of them is a file to read.
    QCOMPARE(m_editor->prompts.messages(),
        QStringList { QStringLiteral("Failed to open document.\n%1\nЭто не обычный файл").arg(full) });
}

void TestDocumentFiles::savingOntoAPathThatBecameAPipeAsksForAnotherName()
{
    const QString path = m_dir->filePath("project.op");
    const QString elsewhere = m_dir->filePath("elsewhere.op");
    QVERIFY(writeProject(path, { entry("|один") }));
    COrvelProjectEditorView* view = m_editor->open(path);
    QVERIFY(view);
    typeInto(view, 0, QStringLiteral("|два"));
    QVERIFY(QFile::remove(path));
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    // Another program put the pipe there: the save neither waits on it nor writes into it, it asks for a name.
    m_editor->prompts.setNextChoice(QString::fromUtf8(IDS_FILE_SAVE_AS));
    m_editor->prompts.setNextFileName(elsewhere);
    {
        HangGuard guard;
        QVERIFY(m_editor->trigger("ID_FILE_SAVE"));
    }
    QCOMPARE(
        m_editor->prompts.questions(), QStringList { QString::fromUtf8(IDS_FILE_REPLACED_SAVE).arg("project.op") });
    QVERIFY(m_editor->prompts.messages().isEmpty());
    QVERIFY(m_editor->prompts.allAnswersUsed());
    QVERIFY(!view->GetDocument()->IsModified());
    QCOMPARE(view->GetDocument()->GetPathName(), elsewhere);
    CKnowledgeBase saved;
    QVERIFY(saved.Load(QFile::encodeName(elsewhere).toStdString()));
    QCOMPARE(saved.GetEntry(0).m_strKeys, cp1251("|один|два"));
    struct stat status { };
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &status) == 0);
    QVERIFY(S_ISFIFO(status.st_mode));
}

void TestDocumentFiles::fileWithoutWritePermissionGoesToSaveAs_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("asksForAName");
    QTest::newRow("read-only for everyone") << 0444 << true;
    QTest::newRow("read-only for its owner") << 0400 << true;
    QTest::newRow("writable by its owner") << 0644 << false;
}

void TestDocumentFiles::fileWithoutWritePermissionGoesToSaveAs()
{
    QFETCH(int, mode);
    QFETCH(bool, asksForAName);
    // Run as root in CI: root may write any file, which is exactly what the editor must not do unasked.
    const QString path = m_dir->filePath("project.op");
    QVERIFY(writeProject(path, { entry("|один") }));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0);
    const QByteArray before = bytesAt(QFile::encodeName(path));
    const QString other = m_dir->filePath("other.op");

    for (const char* way : { "File > Save", "Yes to \"Save changes\" on closing" }) {
        COrvelProjectEditorView* view = m_editor->open(path);
        QVERIFY2(view, way);
        typeInto(view, 0, QStringLiteral("|два"));
        if (asksForAName)
            m_editor->prompts.setNextFileName(other);
        if (QByteArray(way).startsWith("File")) {
            QVERIFY(m_editor->trigger("ID_FILE_SAVE"));
        } else {
            m_editor->prompts.setNextAnswer(Prompts::Answer::Yes);
            QVERIFY(m_editor->trigger("ID_FILE_CLOSE"));
        }
        QVERIFY2(m_editor->prompts.allAnswersUsed(), way);
        QVERIFY2(m_editor->prompts.messages().isEmpty(), way);
        if (asksForAName) {
            QCOMPARE(bytesAt(QFile::encodeName(path)), before);
            QVERIFY2(QFileInfo::exists(other), way);
        } else {
            QVERIFY2(bytesAt(QFile::encodeName(path)) != before, way);
            QVERIFY2(!QFileInfo::exists(other), way);
        }
        m_editor->app.CloseAllDocuments();
        QFile::remove(other);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        QVERIFY(writeProject(path, { entry("|один") }));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0);
    }
}

void TestDocumentFiles::fileNameThatIsNotTextOpensAndSaves()
{
    // "bad", the byte 0xFF (never part of UTF-8), then an overlong slash and a valid Cyrillic letter.
    const QByteArray name = QByteArray("bad\xFF\xC0\xAF\xD0\xB9.op");
    const QByteArray bytes = QFile::encodeName(m_dir->path()) + '/' + name;
    {
        CKnowledgeBase kb;
        kb.InitDefaults();
        kb.GetEntry(0).m_strKeys = cp1251("|байты");
        QVERIFY(kb.Save(bytes.toStdString()));
    }
    const QString path = LocalFileName::decode(bytes);
    COrvelProjectEditorView* view = m_editor->open(path);
    QVERIFY(view);
    QCOMPARE(kbOf(view).GetEntry(0).m_strKeys, cp1251("|байты"));
    QCOMPARE(LocalFileName::encode(view->GetDocument()->GetPathName()), bytes);

    typeInto(view, 0, QStringLiteral("|ещё"));
    QVERIFY(m_editor->trigger("ID_FILE_SAVE"));
    QVERIFY(m_editor->prompts.messages().isEmpty());
    QVERIFY(!view->GetDocument()->IsModified());
    CKnowledgeBase written;
    QVERIFY(written.Load(bytes.toStdString()));
    QCOMPARE(written.GetEntry(0).m_strKeys, cp1251("|байты|ещё"));
    QCOMPARE(namesIn(m_dir->path()), QList<QByteArray> { name });

    // Opened again by the same bytes: the window that has it comes forward, no second document.
    QCOMPARE(m_editor->open(path), view);
    QCOMPARE(m_editor->app.GetDocManager().GetDocuments().size(), 1);
}

QTEST_MAIN(TestDocumentFiles)
#include "tst_document_files.moc"
