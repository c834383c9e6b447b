// File > Import and File > Export of the project window on the real main window: the dialogs' filters, the new
// untitled project an import opens, the refusals that open nothing, and the files an export writes.
#include "MainWindowFixture.h"

#include "AppResource.h"
#include "ChildFrame.h"
#include "CodePage1251.h"
#include "DocManager.h"
#include "MainFrame.h"
#include "OrvelProjectEditorApp.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "ProblemsPanel.h"
#include "ScriptedPrompts.h"
#include "SpellService.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Of the two samples only this one has a header, so the project's name tells which format was
// read: "Имя" comes from here, while a CSV import gets the new project's "Глупец".
const QString kJson = uR"({"header": {"name": "Имя", "description": "d", "partnerName": "p", "author": "a",
  "authorMail": "m"}, "entries": [{"keys": "|привет", "list2": "", "list3": "", "author": "Фаско",
  "replies": "|здравствуй"}, {"keys": "|k2", "list2": "|2", "list3": "", "author": "", "replies": "|r2"}]})"_s;
// The last field is quoted because its text holds a comma; it must arrive as the single text "|r2,
// да".
const QString kCsv = u"keys,list2,list3,author,replies\r\n|привет,,,Фаско,|здравствуй\r\n|k2,|2,,,\"|r2, да\"\r\n"_s;

// Builds expected field values in the knowledge base's one-byte form. Give it only characters of
// code page 1251, as no failure is reported to the caller.
std::string cp1251(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string bytes;
    CodePage1251::fromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), bytes);
    return bytes;
}

} // namespace

// The fixture supplies the running application, the scripted answers and the active document; this
// class adds a temporary folder. The application starts with its own untitled Project1, which the
// window counts and titles below build on.
class TestExchange : public MainWindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileMenuHoldsImportAndExportAfterAddFromFile();
    void importOpensAnUntitledModifiedProject_data();
    void importOpensAnUntitledModifiedProject();
    void importRefusesAndOpensNothing_data();
    void importRefusesAndOpensNothing();
    void importMarksWhatTheFileCannotHold();
    void addFromFileReadsEveryFormat();
    void exportWritesTheChosenFormat_data();
    void exportWritesTheChosenFormat();
    void exportFailureKeepsTheProjectAsItWas();
    void exchangeDialogsStartInTheProjectsFolder();

private:
    QString write(const QString& name, const QByteArray& bytes);
    void openProject();

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestExchange::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    startApp(QStringList {}, u"tst_exchange"_s, Spelling::Off);
    // A failed check inside startApp returns only from startApp, so init has to stop by itself
    // before it touches the window.
    if (QTest::currentTestFailed())
        return;
    // Started without a file: one new project, "Project1".
    QCOMPARE(frame().GetChildFrames().size(), 1);
}

void TestExchange::cleanup()
{
    if (m_app)
        m_app->GetDocManager().CloseAllDocuments();
    m_app.reset();
    // Looked at after the application is gone, when it can ask nothing more: an answer left over
    // means that an expected dialog never came.
    QVERIFY(!m_prompts || m_prompts->allAnswersUsed());
    m_prompts.reset();
    m_dir.reset();
}

QString TestExchange::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // A file that cannot be prepared ends the run at once, since the test's result would mean
    // nothing.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestExchange::fileMenuHoldsImportAndExportAfterAddFromFile()
{
    QMenu* file = frame().menuBar()->actions().value(0)->menu();
    emit file->aboutToShow();
    QStringList names;
    for (const QAction* action : file->actions())
        names.append(action->isSeparator() ? u"-"_s : action->text() + u'|' + action->objectName());
    const qsizetype at = names.indexOf(u"&Добавить из файла...|ID_ADD_FROM_FILE"_s);
    // indexOf gives -1 for a missing entry, which this check rejects along with first place in the
    // menu.
    QVERIFY(at > 0);
    QCOMPARE(names.mid(at, 4),
        QStringList({ u"&Добавить из файла...|ID_ADD_FROM_FILE"_s, u"&Импорт...|ID_FILE_IMPORT"_s,
            u"&Экспорт...|ID_FILE_EXPORT"_s, u"-"_s }));
    // Their access keys are their own in the menu.
    for (const QString& name : { u"ID_FILE_IMPORT"_s, u"ID_FILE_EXPORT"_s }) {
        // mnemonic turns the letter after & into an Alt shortcut, or gives an empty one if there
        // is none. As the key is not empty, entries without a letter cannot match it, and a count
        // of 1 means that only the entry itself has it.
        const QKeySequence key = QKeySequence::mnemonic(fileMenuAction(name)->text());
        QVERIFY(!key.isEmpty());
        int sharing = 0;
        for (const QAction* action : file->actions())
            sharing += QKeySequence::mnemonic(action->text()) == key ? 1 : 0;
        QCOMPARE(sharing, 1);
    }
}

void TestExchange::importOpensAnUntitledModifiedProject_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("headerName");
    QTest::addColumn<QString>("lastReplies");

    QTest::newRow("JSON with its header") << u"base.json"_s << kJson << u"Имя"_s << u"|r2"_s;
    QTest::newRow("CSV gets a new project's header") << u"table.csv"_s << kCsv << u"Глупец"_s << u"|r2, да"_s;
    // The names "table", "export.txt" and "table.txt" say nothing of the format, so the content
    // has to decide.
    QTest::newRow("CSV told by its content") << u"table"_s << kCsv << u"Глупец"_s << u"|r2, да"_s;
    QTest::newRow("JSON told by its content") << u"export.txt"_s << kJson << u"Имя"_s << u"|r2"_s;
    // With ';' between the fields, the comma in the last one is no separator and has to survive as
    // text.
    const QString semicolons
        = u"keys;list2;list3;author;replies\r\n|привет;;;Фаско;|здравствуй\r\n|k2;|2;;;\"|r2, да\"\r\n"_s;
    QTest::newRow("a spreadsheet's CSV with ';', told by its content")
        << u"table.txt"_s << semicolons << u"Глупец"_s << u"|r2, да"_s;
}

void TestExchange::importOpensAnUntitledModifiedProject()
{
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(QString, headerName);
    QFETCH(QString, lastReplies);

    // The file is UTF-8 while the expected values are one-byte text, so the comparisons below also
    // check the conversion.
    m_prompts->setNextFileName(write(name, content.toUtf8()));
    trigger(u"ID_FILE_IMPORT"_s);

    const auto& request = m_prompts->fileRequests().last();
    QCOMPARE(request.title, u"Импорт"_s);
    QCOMPARE(request.filters,
        QStringList({ u"JSON and CSV files (*.json *.csv)"_s, u"JSON files (*.json)"_s, u"CSV files (*.csv)"_s,
            u"All Files (*.*)"_s }));
    QVERIFY(request.mustExist);
    QCOMPARE(m_prompts->messages(), QStringList());

    // These are Project1 from the start and the import. The imported project takes the next
    // number, has no path and counts as modified, because no project file holds its content yet.
    QCOMPARE(frame().GetChildFrames().size(), 2);
    COrvelProjectEditorDoc* document = activeDocument();
    QVERIFY(document);
    QCOMPARE(document->GetTitle(), u"Project2"_s);
    QVERIFY(document->GetPathName().isEmpty());
    QVERIFY(document->IsModified());
    const CKnowledgeBase& kb = document->GetKnowledgeBase();
    QCOMPARE(kb.GetCount(), 2);
    QCOMPARE(kb.GetHeader().m_strName, cp1251(headerName));
    QCOMPARE(kb.GetEntry(0).m_strKeys, cp1251(u"|привет"_s));
    QCOMPARE(kb.GetEntry(0).m_strAuthor, cp1251(u"Фаско"_s));
    QCOMPARE(kb.GetEntry(1).m_strReplies, cp1251(lastReplies));

    // The new window lists the imported entries by their key lists.
    auto* view = qobject_cast<COrvelProjectEditorView*>(frame().MDIGetActive()->GetActiveView());
    QVERIFY(view);
    auto* list = qobject_cast<QListView*>(view->control(IDC_ENTRY_LIST));
    QVERIFY(list);
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(list->model()->index(0, 0).data().toString(), u"|привет"_s);
    QCOMPARE(list->model()->index(1, 0).data().toString(), u"|k2"_s);
}

void TestExchange::importRefusesAndOpensNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    // The expected column is that of the text's opening quote, counted from 1 and including the
    // indentation: 12 spaces and 78 more characters put the quote at 91, although the refused
    // character itself stands at 93.
    QTest::newRow("JSON character outside the code page")
        << u"a.json"_s
        << QByteArray(R"({"header": {"name": "", "description": "", "partnerName": "", "author": "", "authorMail": ""},
            "entries": [{"keys": "|k", "list2": "", "list3": "", "author": "", "replies": "|✓"}]})")
        << u"Строка 2, столбец 91, запись 0, ответы: символ «✓» (U+2713) не входит в кодовую страницу 1251"_s;
    QTest::newRow("CSV character outside the code page")
        << u"a.csv"_s << QByteArray("keys,list2,list3,author,replies\n|k,,,,\n|k2,,,中,\n")
        << u"Строка 3, запись 1, автор: символ «中» (U+4E2D) не входит в кодовую страницу 1251"_s;
    QTest::newRow("CSV without its header line")
        << u"a.csv"_s << QByteArray("|k,,,,\n")
        << u"Строка 1: expected the header line keys,list2,list3,author,replies"_s;
    // Opening a pipe for reading normally blocks until a writer comes, so an import that tried it
    // would hang the test.
    QTest::newRow("a named pipe, which a window never waits on")
        << u"pipe.csv"_s << QByteArray() << u"это не обычный файл (канал или устройство не читаются)"_s;
    QTest::newRow("neither JSON nor CSV")
        << u"notes.txt"_s << QByteArray("hello") << u"формат файла не распознан; ожидается JSON или CSV"_s;
    QTest::newRow("missing file") << u""_s << QByteArray() << u"Нет такого файла или папки"_s;
}

void TestExchange::importRefusesAndOpensNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    // The name decides what is on disk: an empty one stands for gone.csv, which is not created,
    // pipe.csv becomes a pipe, and other names get the row's content.
    QString path = m_dir->filePath(name.isEmpty() ? u"gone.csv"_s : name);
    if (name == u"pipe.csv"_s)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (!name.isEmpty())
        path = write(name, content);
    m_prompts->setNextFileName(path);
    trigger(u"ID_FILE_IMPORT"_s);
    // One message is expected, no more. Passing both values to a single arg call fills them in one
    // pass, so a % in the path is not taken for a placeholder.
    QCOMPARE(m_prompts->messages(), QStringList({ u"Не удалось импортировать «%1»:\n%2"_s.arg(path, reason) }));
    QCOMPARE(frame().GetChildFrames().size(), 1);
    QCOMPARE(activeDocument()->GetTitle(), u"Project1"_s);
}

void TestExchange::importMarksWhatTheFileCannotHold()
{
    // A spreadsheet's multi-line cell, a key list without "|" and "|" in an author: the file opens, and the
    // round-trip check marks what a project file would not give back.
    const QString csv = write(u"table.csv"_s,
        u"keys,list2,list3,author,replies\r\n|k,,,Фаско,\"|один\r\nдва\"\r\nбез черты,,,a|b,|r\r\n"_s.toUtf8());
    m_prompts->setNextFileName(csv);
    trigger(u"ID_FILE_IMPORT"_s);
    QCOMPARE(m_prompts->messages(), QStringList());
    COrvelProjectEditorDoc* document = activeDocument();
    QVERIFY(document);
    QCOMPARE(document->GetTitle(), u"Project2"_s);
    // A reference to the live data, so the checks after the fix and after saving see the changed
    // texts.
    const CKnowledgeBase& kb = document->GetKnowledgeBase();
    QCOMPARE(kb.GetCount(), 2);
    // The line break inside the quoted cell arrives unchanged; the fix further down makes two
    // items of it.
    QCOMPARE(kb.GetEntry(0).m_strReplies, cp1251(u"|один\r\nдва"_s));
    auto* pane = frame().findChild<QLabel*>(u"ID_INDICATOR_PROBLEMS"_s);
    QVERIFY(pane);
    // The indicator may be updated by a later event, so this waits. Three problems are expected:
    // the line break in entry 0's replies and, in entry 1, the keys without "|" and the "|" in the
    // author.
    QTRY_VERIFY(pane->isVisible());
    QCOMPARE(pane->text(), u"Проблем: 3"_s);

    // The panel opens, as for a project opened with problems, and lists them.
    auto* panel = frame().findChild<ProblemsPanel*>(u"IDW_PROBLEMS"_s);
    QVERIFY(panel);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->list().model()->rowCount(), 3);
    QCOMPARE(panel->list().model()->index(0, 0).data().toString(),
        u"Запись 0, ответы: управляющий байт 0x0A изменит строение файла"_s);
    QPushButton& fixAll = panel->fixAllButton();
    QVERIFY(fixAll.isEnabled());
    QTest::mouseClick(&fixAll, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The lines of the cell are items; the rest as the editor's fixes make it.
    QCOMPARE(kb.GetEntry(0).m_strReplies, cp1251(u"|один|два"_s));
    QCOMPARE(kb.GetEntry(1).m_strKeys, cp1251(u"|без черты"_s));
    QCOMPARE(kb.GetEntry(1).m_strAuthor, "ab");
    QVERIFY(pane->isHidden());

    // Saved without a question, and read back as it is shown.
    const QString saved = m_dir->filePath(u"table.op"_s);
    // The project has no path yet, so Save brings up the file dialog, which needs an answer.
    m_prompts->setNextFileName(saved);
    trigger(u"ID_FILE_SAVE"_s);
    QCOMPARE(m_prompts->messages(), QStringList());
    QVERIFY(!document->IsModified());
    QCOMPARE(document->GetPathName(), saved);
    // A fresh knowledge base read from disk shows what was written, not what the window holds.
    CKnowledgeBase back;
    QVERIFY(back.Load(QFile::encodeName(saved).toStdString()));
    QCOMPARE(back.GetCount(), 2);
    QCOMPARE(back.GetEntry(0), kb.GetEntry(0));
    QCOMPARE(back.GetEntry(1), kb.GetEntry(1));
}

void TestExchange::addFromFileReadsEveryFormat()
{
    openProject();
    const QString csv = write(u"update.csv"_s, "keys,list2,list3,author,replies\r\n|k2,,,,|x\r\n|new,,,,|n\r\n");
    m_prompts->setNextFileName(csv);
    trigger(u"ID_ADD_FROM_FILE"_s);
    QCOMPARE(m_prompts->messages(), QStringList());
    // A reference into the recorded requests. Its last use comes before the second dialog, which
    // adds to that record.
    const auto& request = m_prompts->fileRequests().last();
    QCOMPARE(request.title, u"Open"_s);
    QCOMPARE(request.fileName, u"update.op"_s);
    QCOMPARE(request.filters,
        QStringList({ u"orvel Project Files (*.op)"_s, u"JSON files (*.json)"_s, u"CSV files (*.csv)"_s,
            u"All Files (*.*)"_s }));
    const CKnowledgeBase& kb = activeDocument()->GetKnowledgeBase();
    // The project had "|ключ" and "|k2". The file's "|k2" repeats an existing key list and adds no
    // entry, while "|new" does: 2 + 1 = 3.
    QCOMPARE(kb.GetCount(), 3);
    QCOMPARE(kb.GetEntry(2).m_strKeys, "|new");
    QVERIFY(activeDocument()->IsModified());

    // An export that does not parse is told, with its place, and adds nothing.
    const QString json = write(u"update.json"_s,
        u"{\"header\": {\"name\": \"\", \"description\": \"\", \"partnerName\": \"\", \"author\": \"\", "
        "\"authorMail\": \"\"},\n\"entries\": [{\"keys\": \"|✓\", \"list2\": \"\", \"list3\": \"\", \"author\": \"\", "
        "\"replies\": \"\"}]}"_s.toUtf8());
    // The column in the expected message is again the opening quote: 21 characters of the second
    // line precede the key text.
    m_prompts->setNextFileName(json);
    trigger(u"ID_ADD_FROM_FILE"_s);
    QCOMPARE(m_prompts->messages(),
        QStringList(
            { u"Не удалось добавить записи из «%1»:\nСтрока 2, столбец 22, запись 0, ключи: символ «✓» (U+2713) "
              "не входит в кодовую страницу 1251"_s.arg(json) }));
    QCOMPARE(kb.GetCount(), 3);
}

void TestExchange::openProject()
{
    // The comma in "|r,1" makes a CSV export quote that field, and the Cyrillic name and keys let
    // the export tests check the conversion to UTF-8.
    CKnowledgeBase kb;
    kb.GetHeader().m_strName = cp1251(u"Проект"_s);
    kb.AddEntry({ cp1251(u"|ключ"_s), "", "", "A", "|r,1" });
    kb.AddEntry({ "|k2", "|2", "", "", "|r2" });
    const QString path = m_dir->filePath(u"project.op"_s);
    QVERIFY(kb.Save(QFile::encodeName(path).toStdString()));
    // Opened by its path, without a dialog, so no scripted file name is needed.
    QVERIFY(m_app->GetDocManager().OpenDocumentFile(path));
    QCoreApplication::processEvents();
    QCOMPARE(activeDocument()->GetPathName(), path);
}

void TestExchange::exportWritesTheChosenFormat_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("content");

    // A complete file: the header line, then the entries, with CR LF after each line and quotes
    // only around the field with a comma. The project's own name has no column here.
    const QByteArray csv = "keys,list2,list3,author,replies\r\n|ключ,,,A,\"|r,1\"\r\n|k2,|2,,,|r2\r\n";
    QTest::newRow("CSV by extension") << u"out.csv"_s << QString() << u"out.csv"_s << csv;
    QTest::newRow("no extension: the chosen filter's") << u"out"_s << u"CSV files (*.csv)"_s << u"out.csv"_s << csv;
    QTest::newRow("the extension wins over the filter")
        << u"out.csv"_s << u"JSON files (*.json)"_s << u"out.csv"_s << csv;
    QTest::newRow("JSON") << u"out.json"_s << QString() << u"out.json"_s << QByteArray("{\n  \"header\": {\n");
    // Here the typed name is kept and the filter decides only the format, whereas "out" above also
    // gets the extension ".csv".
    QTest::newRow("unknown extension: the chosen filter's")
        << u"out.txt"_s << u"CSV files (*.csv)"_s << u"out.txt"_s << csv;
}

void TestExchange::exportWritesTheChosenFormat()
{
    QFETCH(QString, answer);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QFETCH(QByteArray, content);

    openProject();
    m_prompts->setNextFileName(m_dir->filePath(answer), filter);
    trigger(u"ID_FILE_EXPORT"_s);
    QCOMPARE(m_prompts->messages(), QStringList());
    const auto& request = m_prompts->fileRequests().last();
    QCOMPARE(request.title, u"Экспорт"_s);
    // The suggested name is that of project.op without its extension, since the format is still to
    // be chosen.
    QCOMPARE(request.fileName, u"project"_s);
    QCOMPARE(request.filters, QStringList({ u"JSON files (*.json)"_s, u"CSV files (*.csv)"_s }));

    QFile file(m_dir->filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A match of the beginning: the CSV rows give the file in full, the JSON row only its first
    // lines.
    QVERIFY2(bytes.startsWith(content), bytes.constData());
    if (written.endsWith(u".json"))
        QVERIFY(bytes.contains("\"name\": \"Проект\""));
    // Where an extension was added, nothing may be left under the name as typed.
    if (answer != written)
        QVERIFY(!QFile::exists(m_dir->filePath(answer)));

    // An export is no save: the project keeps its file and stays unmodified.
    QCOMPARE(activeDocument()->GetPathName(), m_dir->filePath(u"project.op"_s));
    QVERIFY(!activeDocument()->IsModified());
}

void TestExchange::exportFailureKeepsTheProjectAsItWas()
{
    openProject();
    // Set by hand, so that a failed export that cleared the flag would show.
    activeDocument()->SetModifiedFlag(true);
    const QString target = m_dir->filePath(u"no/such/folder/out.csv"_s);
    m_prompts->setNextFileName(target);
    trigger(u"ID_FILE_EXPORT"_s);
    QCOMPARE(m_prompts->messages().size(), 1);
    // Only the beginning is compared; what follows is the reason for the failure.
    QVERIFY2(m_prompts->messages().first().startsWith(u"Не удалось экспортировать проект в «%1»:\n"_s.arg(target)),
        qPrintable(m_prompts->messages().first()));
    QVERIFY(!QFile::exists(target));
    QVERIFY(activeDocument()->IsModified());

    // Cancel writes nothing and asks nothing more.
    m_prompts->setNextFileName(QString());
    trigger(u"ID_FILE_EXPORT"_s);
    // Still the one message from the failed export above.
    QCOMPARE(m_prompts->messages().size(), 1);
}

void TestExchange::exchangeDialogsStartInTheProjectsFolder()
{
    openProject();
    for (const QString& command : { u"ID_FILE_IMPORT"_s, u"ID_FILE_EXPORT"_s }) {
        // An empty file name is a cancelled dialog, so nothing is read or written. The request is
        // recorded all the same, and its folder must be the one where project.op lies.
        m_prompts->setNextFileName(QString());
        trigger(command);
        QCOMPARE(m_prompts->fileRequests().last().directory, m_dir->path());
    }
}

QTEST_MAIN(TestExchange)
#include "tst_exchange.moc"
