// Commands that change nothing say so in the status bar for a moment, never in a message box: a search that
// finds nothing, a delete of the last entry, and how many entries an add from a file brought in.
#include "EditorFixture.h"

#include <QStatusBar>

using namespace fixture;

namespace {

enum class Command { SearchNothing, DeleteLast, AddFromFile, AddFromFileWithoutEntries };

} // namespace

Q_DECLARE_METATYPE(Command)

class TestMessages : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void aCommandTellsWhatItDid_data();
    void aCommandTellsWhatItDid();
    void theMessageGivesWayToTheIdleText();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Editor> m_editor;
};

void TestMessages::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_editor = std::make_unique<Editor>();
    m_editor->frame.SetIdleMessage(QStringLiteral("Готов"));
}

void TestMessages::cleanup()
{
    m_editor.reset();
    m_dir.reset();
}

void TestMessages::aCommandTellsWhatItDid_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("message");
    QTest::newRow("a search that finds nothing")
        << Command::SearchNothing << QStringLiteral("Не найдено: «нет такого»");
    QTest::newRow("a delete of the last entry")
        << Command::DeleteLast << QStringLiteral("Последнюю запись удалить нельзя");
    // Two of the file's key lists are in the project already; thousands are grouped as Russian text does.
    QTest::newRow("an add from a file") << Command::AddFromFile
                                        << QStringLiteral("Добавлено записей: 1\u00A0198 из 1\u00A0200");
    QTest::newRow("an add from a file that cannot be read says nothing")
        << Command::AddFromFileWithoutEntries << QStringLiteral("Готов");
}

void TestMessages::aCommandTellsWhatItDid()
{
    QFETCH(Command, command);
    QFETCH(QString, message);

    const QString path = m_dir->filePath(QStringLiteral("p.op"));
    QVERIFY(writeProject(path, { entry("|один"), entry("|два") }));
    COrvelProjectEditorView* view = m_editor->open(path);
    QVERIFY(view);
    clickLine(view, 1);
    QStatusBar* bar = m_editor->frame.statusBar();
    bar->showMessage(QStringLiteral("Готов"));

    switch (command) {
    case Command::SearchNothing:
        searchEdit(view).setText(QStringLiteral("нет такого"));
        QVERIFY(m_editor->trigger("IDC_SEARCH"));
        break;
    case Command::DeleteLast:
        QVERIFY(m_editor->trigger("ID_ENTRY_DELETE"));
        QCOMPARE(kbOf(view).GetCount(), 1);
        QVERIFY(m_editor->trigger("ID_ENTRY_DELETE"));
        break;
    case Command::AddFromFile:
    case Command::AddFromFileWithoutEntries: {
        std::vector<KbEntry> entries;
        if (command == Command::AddFromFile) {
            entries = { entry("|два"), entry("|один") };
            for (int i = 0; i < 1198; ++i)
                entries.push_back(entry(QStringLiteral("|новый %1").arg(i).toUtf8().constData()));
        }
        // A file that cannot be read gives no entries: nothing happens, as ever, and nothing is told.
        const QString source = m_dir->filePath(QStringLiteral("update.op"));
        if (command == Command::AddFromFile)
            QVERIFY(writeProject(source, entries));
        m_editor->prompts.setNextFileName(source);
        QVERIFY(m_editor->trigger("ID_ADD_FROM_FILE"));
        QCOMPARE(kbOf(view).GetCount(), command == Command::AddFromFile ? 1200 : 2);
        break;
    }
    }
    QCOMPARE(bar->currentMessage(), message);
    QVERIFY(m_editor->prompts.messages().isEmpty());
}

void TestMessages::theMessageGivesWayToTheIdleText()
{
    COrvelProjectEditorView* view = m_editor->newProject();
    QVERIFY(view);
    QVERIFY(m_editor->trigger("ID_ENTRY_DELETE"));
    QStatusBar* bar = m_editor->frame.statusBar();
    QCOMPARE(bar->currentMessage(), QStringLiteral("Последнюю запись удалить нельзя"));
    QTRY_COMPARE_WITH_TIMEOUT(bar->currentMessage(), QStringLiteral("Готов"), 20000);
}

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
