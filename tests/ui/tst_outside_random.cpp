// Randomized differential test of the project and other programs: random author changes (typing, add, delete,
// undo, redo, save) interleaved with random outside events (a touch, a same-size rewrite with the old time set
// back, a rewrite in place, a second editor's save, truncation to nothing or to half, deletion, a pipe in the
// file's place), noticed by the watch or met by a save that comes first, every question answered at random. A
// plain model (five texts per entry, and a history of them) follows the window, and the file's bytes are
// compared after each step. What must hold: the window shows the model; a reload without a question happens only
// to a project without the author's changes and never empties or halves it, and one undo brings back what the
// window showed; a save overwrites another program's bytes only after "Перезаписать". A failure names its seed.
#include "EditorFixture.h"
#include "ProjectFileGuard.h"
#include "ProjectFileWatcher.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace fixture;

namespace {

using Texts = std::array<std::string, 5>;

// The plain model of a project: its header and its entries, five texts each.
struct Model {
    Texts header;
    std::vector<Texts> entries;
    bool operator==(const Model&) const = default;
};

Model modelOf(const CKnowledgeBase& kb)
{
    Model m;
    for (int k = 0; k < 5; ++k)
        m.header[static_cast<std::size_t>(k)] = kb.GetHeader().GetField(k);
    for (int i = 0; i < kb.GetCount(); ++i) {
        Texts texts;
        for (int k = 0; k < 5; ++k)
            texts[static_cast<std::size_t>(k)] = kb.GetEntry(i).GetField(k);
        m.entries.push_back(texts);
    }
    return m;
}

CKnowledgeBase kbOfModel(const Model& m)
{
    CKnowledgeBase kb;
    kb.InitDefaults();
    for (int k = 0; k < 5; ++k)
        kb.GetHeader().GetField(k) = m.header[static_cast<std::size_t>(k)];
    kb.RemoveEntry(0);
    for (const Texts& texts : m.entries) {
        KbEntry e;
        for (int k = 0; k < 5; ++k)
            e.GetField(k) = texts[static_cast<std::size_t>(k)];
        kb.AddEntry(e);
    }
    return kb;
}

QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

// What stands at a path: nothing, a pipe, or a regular file with its bytes.
struct OnDisk {
    enum Kind { Gone, Pipe, File } kind = Gone;
    QByteArray bytes;
    bool operator==(const OnDisk&) const = default;
};

OnDisk onDisk(const QString& path)
{
    struct stat status { };
    if (::lstat(local(path).constData(), &status) != 0)
        return {};
    if (!S_ISREG(status.st_mode))
        return { OnDisk::Pipe, {} };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return { OnDisk::File, file.readAll() };
}

// The project as the editor reads bytes: an empty file holds a new project's defaults.
Model modelOfBytes(const QString& scratch, const QByteArray& bytes)
{
    QFile file(scratch);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    CKnowledgeBase kb;
    if (!kb.Load(local(scratch).toStdString()))
        return {};
    if (kb.GetLastSize() == 0)
        kb.InitDefaults();
    return modelOf(kb);
}

QByteArray bytesOfModel(const QString& scratch, const Model& m)
{
    CKnowledgeBase kb = kbOfModel(m);
    if (!kb.Save(local(scratch).toStdString()))
        return {};
    return onDisk(scratch).bytes;
}

bool writeBytes(const QString& path, const QByteArray& bytes, bool inPlace)
{
    const QString target = inPlace ? path : path + QStringLiteral(".other");
    const int fd = ::open(local(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    if (::close(fd) != 0 || !written)
        return false;
    return inPlace || ::rename(local(target).constData(), local(path).constData()) == 0;
}

// Prompts that answer every question with a button chosen at random, and remember what was asked and answered.
class RandomPrompts : public Prompts {
public:
    explicit RandomPrompts(std::mt19937& random)
        : m_random(random)
    {
        m_previous = &Prompts::instance();
        Prompts::install(this);
    }
    ~RandomPrompts() override { Prompts::install(m_previous == this ? nullptr : m_previous); }

    struct Asked {
        QString text;
        QString answer;
    };
    QList<Asked> asked;
    QStringList messages;
    QString nextSaveAs;

    QString openFileName(QWidget*, const FileRequest&) override { return {}; }
    QString saveFileName(QWidget*, const FileRequest&) override { return std::exchange(nextSaveAs, QString()); }
    Answer askSaveChanges(QWidget*, const QString&) override { return Answer::Cancel; }
    void showMessage(QWidget*, const QString& text) override { messages.append(text); }
    void showInformation(QWidget*, const QString& text) override { messages.append(text); }
    int runDialog(QDialog&) override { return 0; }
    int askChoice(QWidget*, const QString& text, const QStringList& buttons) override
    {
        int index = std::uniform_int_distribution<int>(0, static_cast<int>(buttons.size()) - 1)(m_random);
        // Texts that the file would not keep are saved as they are: a fix would change what the model follows.
        if (buttons.contains(QString::fromUtf8(IDS_SAVE_AS_IT_IS)))
            index = static_cast<int>(buttons.indexOf(QString::fromUtf8(IDS_SAVE_AS_IT_IS)));
        asked.append({ text, buttons[index] });
        return index;
    }

private:
    std::mt19937& m_random;
    Prompts* m_previous = nullptr;
};

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

class TestOutsideRandom : public QObject {
    Q_OBJECT

private slots:
    void randomChangesAndOutsideEvents_data();
    void randomChangesAndOutsideEvents();
};

void TestOutsideRandom::randomChangesAndOutsideEvents_data()
{
    QTest::addColumn<unsigned>("seed");
    // A failing seed is replayed by its row: "randomChangesAndOutsideEvents:seed 17".
    for (unsigned seed = 1; seed <= 24; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestOutsideRandom::randomChangesAndOutsideEvents()
{
    QFETCH(unsigned, seed);
    std::mt19937 random(seed);
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString scratch = dir.filePath(QStringLiteral("scratch.op"));
    QString path = dir.filePath(QStringLiteral("bot.op"));
    int saveAsCount = 0;
    std::vector<KbEntry> start;
    for (int i = 0; i < 8; ++i)
        start.push_back(entry(("|k" + std::to_string(i)).c_str(), "", "", "", ("|r" + std::to_string(i)).c_str()));
    QVERIFY(writeProject(path, start));

    Editor editor;
    RandomPrompts prompts(random);
    COrvelProjectEditorView* view = editor.open(path);
    QVERIFY(view);
    COrvelProjectEditorDoc* doc = view->GetDocument();

    // The model's history: the states that undo and redo go through, the present one and the saved point.
    std::vector<Model> history { modelOf(doc->GetKnowledgeBase()) };
    int present = 0;
    int saved = 0;
    // The file as the editor last read or wrote it, and whether the author chose to keep their copy over it.
    QByteArray accepted = onDisk(path).bytes;
    bool keptMine = false;
    QStringList trace;
    auto where = [&] { return QStringLiteral("seed %1, after: %2").arg(seed).arg(trace.join(QStringLiteral(", "))); };

    auto authorChanged = [&] { return present != saved || keptMine; };
    auto pushChange = [&](const Model& next) {
        // The states that redo would have reached are gone, and with them a saved point among them.
        if (saved > present)
            saved = -1;
        history.resize(static_cast<std::size_t>(present) + 1);
        history.push_back(next);
        ++present;
    };
    // What the editor did about the file since the last look: a question answered, a reload, or nothing.
    auto followTheEditor = [&](int askedBefore) {
        const Model shown = modelOf(doc->GetKnowledgeBase());
        const OnDisk disk = onDisk(path);
        bool reloadAsked = false;
        for (qsizetype q = askedBefore; q < prompts.asked.size(); ++q) {
            const RandomPrompts::Asked& a = prompts.asked[q];
            if (a.answer == text(IDS_FILE_RELOAD))
                reloadAsked = true;
            else if (a.answer == text(IDS_FILE_KEEP_MINE))
                keptMine = true;
        }
        if (shown == history[static_cast<std::size_t>(present)])
            return;
        // The window changed without the author: a reload of the file as it stands.
        QVERIFY2(disk.kind == OnDisk::File, qPrintable(where()));
        const Model fromFile = modelOfBytes(scratch, disk.bytes);
        QVERIFY2(shown == fromFile, qPrintable(where()));
        if (!reloadAsked) {
            QVERIFY2(!authorChanged(), qPrintable(where()));
            QVERIFY2(!disk.bytes.isEmpty(), qPrintable(where()));
            QVERIFY2(2 * fromFile.entries.size() >= history[static_cast<std::size_t>(present)].entries.size(),
                qPrintable(where()));
        }
        QVERIFY2(!doc->IsModified(), qPrintable(where()));
        QVERIFY2(doc->GetUndoStack().undoText() == text(IDS_UNDO_RELOAD), qPrintable(where()));
        // One undo brings back what the window showed; redo the file's content again.
        doc->GetUndoStack().undo();
        QVERIFY2(modelOf(doc->GetKnowledgeBase()) == history[static_cast<std::size_t>(present)], qPrintable(where()));
        doc->GetUndoStack().redo();
        QVERIFY2(modelOf(doc->GetKnowledgeBase()) == fromFile, qPrintable(where()));
        pushChange(fromFile);
        saved = present;
        accepted = disk.bytes;
        keptMine = false;
    };
    auto look = [&] {
        const qsizetype askedBefore = prompts.asked.size();
        doc->GetFileGuard().watcher().checkNow();
        QCoreApplication::processEvents();
        followTheEditor(static_cast<int>(askedBefore));
    };
    auto save = [&] {
        const OnDisk before = onDisk(path);
        const qsizetype askedBefore = prompts.asked.size();
        const QString other = dir.filePath(QStringLiteral("saved-as-%1.op").arg(++saveAsCount));
        prompts.nextSaveAs = other;
        QVERIFY(editor.trigger("ID_FILE_SAVE"));
        prompts.nextSaveAs.clear();
        QString answer;
        for (qsizetype q = askedBefore; q < prompts.asked.size(); ++q) {
            if (prompts.asked[q].text == text(IDS_FILE_OVERWRITE).arg(QFileInfo(path).fileName())
                || prompts.asked[q].text == text(IDS_FILE_REPLACED_SAVE).arg(QFileInfo(path).fileName()))
                answer = prompts.asked[q].answer;
        }
        const bool othersBytes
            = before.kind == OnDisk::Pipe || (before.kind == OnDisk::File && before.bytes != accepted);
        // Another program's bytes are never overwritten unasked.
        QVERIFY2(othersBytes == !answer.isEmpty(), qPrintable(where()));
        const QString target = answer == text(IDS_FILE_SAVE_AS) ? other : path;
        if (answer == text(IDS_FILE_CANCEL)) {
            QVERIFY2(onDisk(path) == before, qPrintable(where()));
            return;
        }
        const QByteArray expected = bytesOfModel(scratch, history[static_cast<std::size_t>(present)]);
        QVERIFY2(onDisk(target) == (OnDisk { OnDisk::File, expected }), qPrintable(where()));
        if (target != path)
            QVERIFY2(onDisk(path) == before, qPrintable(where()));
        QVERIFY2(!doc->IsModified(), qPrintable(where()));
        path = target;
        saved = present;
        accepted = expected;
        keptMine = false;
    };

    for (int step = 0; step < 40; ++step) {
        const Model& now = history[static_cast<std::size_t>(present)];
        const int count = static_cast<int>(now.entries.size());
        const OnDisk disk = onDisk(path);
        switch (pick(12)) {
        case 0:
        case 1: {
            const int i = pick(count), k = pick(5);
            const std::string typed = k == 3 ? "a" + std::to_string(step) : "|t" + std::to_string(step);
            trace << QStringLiteral("type %1 into %2.%3").arg(QString::fromStdString(typed)).arg(i).arg(k);
            Model next = now;
            next.entries[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] += typed;
            doc->SetEntryField(i, k, next.entries[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]);
            doc->EndTyping();
            pushChange(next);
            break;
        }
        case 2: {
            trace << QStringLiteral("add");
            doc->AddEntry();
            pushChange(modelOf(doc->GetKnowledgeBase()));
            QVERIFY2(static_cast<int>(history[static_cast<std::size_t>(present)].entries.size()) == count + 1,
                qPrintable(where()));
            break;
        }
        case 3: {
            if (count < 2)
                break;
            const int i = pick(count);
            trace << QStringLiteral("delete %1").arg(i);
            Model next = now;
            next.entries.erase(next.entries.begin() + i);
            doc->RemoveEntry(i);
            pushChange(next);
            break;
        }
        case 4:
            if (present == 0)
                break;
            trace << QStringLiteral("undo");
            QVERIFY2(doc->GetUndoStack().canUndo(), qPrintable(where()));
            doc->GetUndoStack().undo();
            --present;
            break;
        case 5:
            if (present + 1 >= static_cast<int>(history.size()))
                break;
            trace << QStringLiteral("redo");
            QVERIFY2(doc->GetUndoStack().canRedo(), qPrintable(where()));
            doc->GetUndoStack().redo();
            ++present;
            break;
        case 6:
            trace << QStringLiteral("save");
            save();
            break;
        default: {
            // An outside event, noticed by the watch or met by a save that comes first.
            const bool regular = disk.kind == OnDisk::File;
            const int event = pick(8);
            if (event == 0 && regular) {
                trace << QStringLiteral("touch");
                const timespec times[2] = { { 1'800'000'000 + step, 0 }, { 1'800'000'000 + step, 0 } };
                QVERIFY2(::utimensat(AT_FDCWD, local(path).constData(), times, 0) == 0, qPrintable(where()));
            } else if (event == 1 && regular && !disk.bytes.isEmpty()) {
                trace << QStringLiteral("same size, time set back");
                struct stat status { };
                QVERIFY2(::stat(local(path).constData(), &status) == 0, qPrintable(where()));
                QByteArray bytes = disk.bytes;
                // A letter of some text becomes another: the plain byte is the stored one plus the shift.
                for (qsizetype at = pick(static_cast<int>(bytes.size())), tries = 0; tries < bytes.size(); ++tries) {
                    const char plain = static_cast<char>(bytes[at] + 0x37);
                    if (plain >= 'a' && plain <= 'y') {
                        bytes[at] = static_cast<char>(bytes[at] + 1);
                        break;
                    }
                    at = (at + 1) % bytes.size();
                }
                QVERIFY2(writeBytes(path, bytes, true), qPrintable(where()));
                const timespec times[2] = { status.st_atim, status.st_mtim };
                QVERIFY2(::utimensat(AT_FDCWD, local(path).constData(), times, 0) == 0, qPrintable(where()));
            } else if (event == 2) {
                trace << QStringLiteral("second editor's save");
                Model other = regular ? modelOfBytes(scratch, disk.bytes) : now;
                other.entries.push_back({ "|other" + std::to_string(step), "", "", "", "|theirs" });
                // A second editor writes no pipe: it takes the name back first.
                if (disk.kind == OnDisk::Pipe)
                    QVERIFY2(::unlink(local(path).constData()) == 0, qPrintable(where()));
                QVERIFY2(kbOfModel(other).Save(local(path).toStdString()), qPrintable(where()));
            } else if (event == 3 && regular) {
                trace << QStringLiteral("rewritten in place");
                Model other = modelOfBytes(scratch, disk.bytes);
                if (other.entries.size() > 1)
                    other.entries.pop_back();
                QVERIFY2(writeBytes(path, bytesOfModel(scratch, other), true), qPrintable(where()));
            } else if (event == 4 && regular) {
                trace << QStringLiteral("truncated to nothing");
                QVERIFY2(::truncate(local(path).constData(), 0) == 0, qPrintable(where()));
            } else if (event == 5 && regular) {
                trace << QStringLiteral("truncated to half");
                QVERIFY2(::truncate(local(path).constData(), disk.bytes.size() / 2) == 0, qPrintable(where()));
            } else if (event == 6 && disk.kind != OnDisk::Gone) {
                trace << QStringLiteral("deleted");
                QVERIFY2(::unlink(local(path).constData()) == 0, qPrintable(where()));
            } else if (event == 7 && disk.kind != OnDisk::Pipe) {
                trace << QStringLiteral("a pipe in its place");
                const QString fifo = path + QStringLiteral(".fifo");
                QVERIFY2(::mkfifo(local(fifo).constData(), 0600) == 0, qPrintable(where()));
                QVERIFY2(::rename(local(fifo).constData(), local(path).constData()) == 0, qPrintable(where()));
            } else {
                break;
            }
            if (chance(30)) {
                trace << QStringLiteral("save before the watch");
                save();
            }
            break;
        }
        }
        if (QTest::currentTestFailed())
            return;
        look();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(modelOf(doc->GetKnowledgeBase()) == history[static_cast<std::size_t>(present)], qPrintable(where()));
        if (!keptMine && onDisk(path).kind == OnDisk::File && onDisk(path).bytes == accepted)
            QVERIFY2(doc->IsModified() == (present != saved), qPrintable(where()));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(where()));
    }
}

QTEST_MAIN(TestOutsideRandom)
#include "tst_outside_random.moc"
