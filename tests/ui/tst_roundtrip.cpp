// Nothing typed is lost on its way through the file: each risky text typed or pasted into the real edit boxes,
// the question before saving with its three answers, the file read back, the fixes undone, the list's marks and
// a project without problems saving as it always did.
#include "EditorFixture.h"
#include "JournalReplay.h"
#include "ProjectPropertiesDlg.h"
#include "RecoveryRecorder.h"
#include "ReplaceDlg.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QUndoStack>

using namespace fixture;

namespace {

enum class How { Replace, Clear, Append, Paste };

const QStringList kAnswers { QStringLiteral("Исправить и сохранить"), QStringLiteral("Сохранить как есть"),
    QStringLiteral("Отмена") };

std::vector<KbEntry> threeEntries()
{
    return { entry("|привет", "", "", "Тормил"), entry("|пока", "|я", "|сказал"), entry("|как дела") };
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

CKnowledgeBase loaded(const QString& path)
{
    CKnowledgeBase kb;
    if (!kb.Load(QFile::encodeName(path).toStdString()))
        qWarning("cannot read %s", qPrintable(path));
    return kb;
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

// What the project file gives back of a knowledge base.
CKnowledgeBase throughTheFile(const CKnowledgeBase& kb)
{
    CKnowledgeBase back;
    back.DecodePlainText(kb.EncodePlainText());
    return back;
}

} // namespace

class TestRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void riskyTextsAskBeforeSaving_data();
    void riskyTextsAskBeforeSaving();
    void projectWithoutProblemsSavesWithoutQuestion();
    void questionComesFirstInSaveAsAndOnClose();
    void fixesAreOneChange();
    void listMarksTheEntriesWithProblems();
    void markedAndUnmarkedLinesStartInOneColumn();
    void openedFileIsChecked();
    void replaceAllIsChecked_data();
    void replaceAllIsChecked();
    void fixesReachTheRecoveryRecord_data();
    void fixesReachTheRecoveryRecord();

private:
    COrvelProjectEditorView* openThree();
    // Types, clears or pastes text into field k of entry i (-1: the header's text k, through the properties).
    void enter(COrvelProjectEditorView* view, int i, int k, How how, const QString& text);

    std::unique_ptr<Editor> m_editor;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestRoundTrip::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("bot.op"));
    QVERIFY(writeProject(m_path, threeEntries()));
    m_editor = std::make_unique<Editor>();
}

void TestRoundTrip::cleanup()
{
    m_editor.reset();
    m_dir.reset();
}

COrvelProjectEditorView* TestRoundTrip::openThree()
{
    return m_editor->open(m_path);
}

void TestRoundTrip::enter(COrvelProjectEditorView* view, int i, int k, How how, const QString& text)
{
    if (i < 0) {
        m_editor->prompts.setNextDialogAction([&](QDialog& dialog) {
            auto* dlg = qobject_cast<CProjectPropertiesDlg*>(&dialog);
            if (!dlg)
                return int(QDialog::Rejected);
            dlg->m_listHeader.setCurrentRow(k);
            dlg->m_editHeader.setFocus();
            dlg->m_editHeader.end(false);
            typeText(&dlg->m_editHeader, text);
            return int(QDialog::Accepted);
        });
        QVERIFY(m_editor->trigger("ID_PROJECT_PROPERTIES"));
        return;
    }
    clickLine(view, i);
    QLineEdit& e = edit(view, k);
    e.setFocus();
    switch (how) {
    case How::Replace:
        e.selectAll();
        typeText(&e, text);
        break;
    case How::Clear:
        e.selectAll();
        QTest::keyClick(&e, Qt::Key_Backspace);
        break;
    case How::Append:
        e.end(false);
        typeText(&e, text);
        break;
    case How::Paste:
        e.end(false);
        QApplication::clipboard()->setText(text);
        QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
        break;
    }
}

void TestRoundTrip::riskyTextsAskBeforeSaving_data()
{
    QTest::addColumn<int>("entry"); // -1: a header text
    QTest::addColumn<int>("field");
    QTest::addColumn<How>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // the text as the window shows it once typed
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("line"); // its line in the question
    QTest::addColumn<int>("answer"); // 0: fix and save, 1: save as it is, 2: cancel

    struct Case {
        const char* name;
        int entry;
        int field;
        How how;
        QString text;
        QString shown;
        QString fixed;
        QString line;
    };
    const Case cases[] = {
        { "key list typed without its leading |", 1, 0, How::Replace, "привет", "привет", "|привет",
            "Запись 1, ключи: в списке ключей нет «|»: эта запись приклеится к предыдущей" },
        { "first key list typed without its |", 0, 0, How::Replace, "салют|привет", "салют|привет", "|салют|привет",
            "Запись 0, ключи: список не начинается с «|»: текст до первого «|» уйдёт в другое поле" },
        { "second list typed without its |", 1, 1, How::Replace, "ты", "ты", "|ты",
            "Запись 1, второй список: список не начинается с «|»: текст до первого «|» уйдёт в другое поле" },
        { "reply list emptied", 0, 4, How::Clear, "", "", "|",
            "Запись 0, ответы: пустой список ответов склеит эту запись со следующей" },
        { "reply list typed without |", 1, 4, How::Replace, "ответ", "ответ", "|ответ",
            "Запись 1, ответы: в списке ответов нет «|»: эта запись склеится со следующей" },
        { "| in an author", 0, 3, How::Append, "|Фаско", "Тормил|Фаско", "ТормилФаско",
            "Запись 0, автор: «|» в авторе пропадёт" },
        { "| in a header text", -1, 1, How::Append, "|ещё", "Пока нечего описывать...|ещё",
            "Пока нечего описывать.../ещё", "Описание проекта, описание: «|» сдвинет тексты описания проекта" },
        { "line feed pasted", 2, 2, How::Paste, "|a\nb", "|a\nb", "|a|b",
            "Запись 2, третий список: управляющий байт 0x0A изменит строение файла" },
        { "0x01 pasted into an author", 2, 3, How::Paste, QString(QChar(1)), QString(QChar(1)), "",
            "Запись 2, автор: управляющий байт 0x01 изменит строение файла" },
        { "0x0B pasted into the last replies", 2, 4, How::Paste, QString(QChar(0x0B)), "|ответ\x0B", "|ответ",
            "Запись 2, ответы: управляющий байт 0x0B изменит строение файла" },
        { "zero byte pasted", 1, 2, How::Paste, QStringLiteral("x") + QChar(0), QStringLiteral("|сказалx") + QChar(0),
            "|сказалx", "Запись 1, третий список: нулевой байт, которого файл проекта не должен содержать" },
    };
    const char* answers[] = { "fixed", "as it is", "cancelled" };
    for (const Case& c : cases) {
        for (int answer = 0; answer < 3; ++answer) {
            QTest::addRow("%s, %s", c.name, answers[answer])
                << c.entry << c.field << c.how << c.text << c.shown << c.fixed << c.line << answer;
        }
    }
}

void TestRoundTrip::riskyTextsAskBeforeSaving()
{
    QFETCH(int, entry);
    QFETCH(int, field);
    QFETCH(How, how);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, fixed);
    QFETCH(QString, line);
    QFETCH(int, answer);
    COrvelProjectEditorView* view = openThree();
    QVERIFY(view);
    COrvelProjectEditorDoc* doc = view->GetDocument();
    const QByteArray before = bytesOf(m_path);
    enter(view, entry, field, how, text);
    const auto textNow = [&] {
        return TextCodec::toQString(
            entry < 0 ? kbOf(view).GetHeader().GetField(field) : kbOf(view).GetEntry(entry).GetField(field));
    };
    QCOMPARE(textNow(), shown);
    if (entry >= 0)
        QCOMPARE(edit(view, field).text(), shown);
    const CKnowledgeBase asTyped = kbOf(view);
    // A zero byte comes back from this editor's files, yet the check reports it: a project's texts must not hold one.
    if (!shown.contains(QChar(0)))
        QVERIFY(!sameContent(throughTheFile(asTyped), asTyped));

    m_editor->prompts.clearRecords();
    // Answered by its text: a question without that answer ends the test.
    m_editor->prompts.setNextChoice(kAnswers[answer]);
    QVERIFY(m_editor->trigger("ID_FILE_SAVE"));
    QVERIFY(m_editor->prompts.allAnswersUsed());
    QCOMPARE(m_editor->prompts.questions().size(), 1);
    const QString question = m_editor->prompts.questions().first();
    QVERIFY2(question.startsWith(QStringLiteral("При сохранении изменятся тексты (1)")), qPrintable(question));
    QVERIFY2(question.contains(line), qPrintable(question));

    switch (answer) {
    case 0:
        // The file reopened gives back exactly what the window shows, the fixed text among it.
        QCOMPARE(textNow(), fixed);
        if (entry >= 0)
            QCOMPARE(edit(view, field).text(), fixed);
        QVERIFY(sameContent(loaded(m_path), kbOf(view)));
        QVERIFY(!doc->IsModified());
        QVERIFY(!doc->GetProblems().hasProblems());
        break;
    case 1:
        // Saved as today: the file holds what the format makes of the typed text.
        QCOMPARE(textNow(), shown);
        QVERIFY(sameContent(loaded(m_path), throughTheFile(asTyped)));
        QVERIFY(!doc->IsModified());
        break;
    default:
        // Nothing written; still modified; the first problem's text is in front, with the focus in its edit.
        QCOMPARE(bytesOf(m_path), before);
        QVERIFY(doc->IsModified());
        QCOMPARE(textNow(), shown);
        if (entry >= 0) {
            QCOMPARE(view->currentEntry(), entry);
            QCOMPARE(selectedLine(view), entry);
            QCOMPARE(QApplication::focusWidget(), &edit(view, field));
        }
        break;
    }
}

void TestRoundTrip::projectWithoutProblemsSavesWithoutQuestion()
{
    COrvelProjectEditorView* view = openThree();
    QVERIFY(view);
    typeInto(view, 4, "|и ещё");
    QVERIFY(m_editor->trigger("ID_ENTRY_ADD"));
    QVERIFY(m_editor->trigger("ID_FILE_SAVE"));
    QVERIFY(m_editor->prompts.questions().isEmpty());
    QVERIFY(!view->GetDocument()->IsModified());
    QVERIFY(sameContent(loaded(m_path), kbOf(view)));
}

// Save As asks before its file dialog, the close question's Yes before writing; cancelled, nothing happens.
void TestRoundTrip::questionComesFirstInSaveAsAndOnClose()
{
    COrvelProjectEditorView* view = openThree();
    QVERIFY(view);
    const QByteArray before = bytesOf(m_path);
    enter(view, 1, 4, How::Clear, {});

    m_editor->prompts.clearRecords();
    m_editor->prompts.setNextChoice(kAnswers[2]);
    QVERIFY(m_editor->trigger("ID_FILE_SAVE_AS"));
    QVERIFY(m_editor->prompts.fileRequests().isEmpty());
    QCOMPARE(m_editor->prompts.questions().size(), 1);

    m_editor->prompts.clearRecords();
    m_editor->prompts.setNextAnswer(Prompts::Answer::Yes);
    m_editor->prompts.setNextChoice(kAnswers[2]);
    QVERIFY(m_editor->trigger("ID_FILE_CLOSE"));
    QVERIFY(m_editor->prompts.allAnswersUsed());
    QCOMPARE(m_editor->prompts.questions().size(), 2);
    QCOMPARE(m_editor->prompts.questions().first(), QStringLiteral("Save changes to bot.op?"));
    QCOMPARE(m_editor->frame.GetChildFrames().size(), 1);
    QVERIFY(view->GetDocument()->IsModified());
    QCOMPARE(bytesOf(m_path), before);

    // Fixed on the way out: the window closes and the file holds the fixed project.
    m_editor->prompts.setNextAnswer(Prompts::Answer::Yes);
    m_editor->prompts.setNextChoice(kAnswers[0]);
    QVERIFY(m_editor->trigger("ID_FILE_CLOSE"));
    QVERIFY(m_editor->frame.GetChildFrames().isEmpty());
    const CKnowledgeBase saved = loaded(m_path);
    QCOMPARE(saved.GetCount(), 3);
    QCOMPARE(saved.GetEntry(1).m_strReplies, "|");
}

// "Исправить все" mends every text as one change: one undo brings back every text as typed, one redo the fixes.
void TestRoundTrip::fixesAreOneChange()
{
    COrvelProjectEditorView* view = openThree();
    QVERIFY(view);
    COrvelProjectEditorDoc* doc = view->GetDocument();
    enter(view, 0, 4, How::Clear, {});
    enter(view, 1, 0, How::Replace, QStringLiteral("пока"));
    enter(view, 2, 3, How::Append, QStringLiteral("a|b"));
    const CKnowledgeBase typed = kbOf(view);
    QCOMPARE(doc->GetProblems().tally().ProblemCount(), 3);

    QVERIFY(doc->FixAllProblems());
    QCOMPARE(doc->GetUndoStack().undoText(), QStringLiteral("исправление текстов"));
    QVERIFY(!doc->GetProblems().hasProblems());
    QCOMPARE(kbOf(view).GetEntry(0).m_strReplies, "|");
    QCOMPARE(kbOf(view).GetEntry(1).m_strKeys, cp1251("|пока"));
    QCOMPARE(kbOf(view).GetEntry(2).m_strAuthor, "ab");
    // The notices stay: entry 1's key list is entry 1's again, as the file had it.
    QCOMPARE(edit(view, 3).text(), QStringLiteral("ab"));
    QVERIFY(!doc->FixAllProblems());
    const CKnowledgeBase fixedKb = kbOf(view);

    QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
    QVERIFY(sameContent(kbOf(view), typed));
    QCOMPARE(doc->GetProblems().tally().ProblemCount(), 3);
    QVERIFY(m_editor->trigger("ID_EDIT_REDO"));
    QVERIFY(sameContent(kbOf(view), fixedKb));
    QVERIFY(!doc->GetProblems().hasProblems());
}

// A line with a problem carries a mark and tells it to a screen reader, whichever field the list shows.
void TestRoundTrip::listMarksTheEntriesWithProblems()
{
    COrvelProjectEditorView* view = openThree();
    QVERIFY(view);
    enter(view, 1, 4, How::Replace, QStringLiteral("ответ"));
    QListView& l = list(view);
    const QString line = QStringLiteral("Запись 1, ответы: в списке ответов нет «|»: эта запись склеится со следующей");
    for (int shown = 0; shown < 5; ++shown) {
        clickRadio(view, shown);
        for (int row = 0; row < 3; ++row) {
            const QModelIndex index = l.model()->index(row, 0);
            QCOMPARE(index.data(Qt::DecorationRole).value<QIcon>().isNull(), row != 1);
            QCOMPARE(index.data(Qt::AccessibleDescriptionRole).toString(), row == 1 ? line : QString());
            QCOMPARE(index.data(Qt::ToolTipRole).toString(), row == 1 ? line : QString());
        }
    }
    QAccessibleInterface* listInterface = QAccessible::queryAccessibleInterface(&l);
    QVERIFY(listInterface);
    QAccessibleInterface* cell = listInterface->child(1);
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Description), line);

    // Mended, the mark goes.
    enter(view, 1, 4, How::Replace, QStringLiteral("|ответ"));
    QVERIFY(l.model()->index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QCOMPARE(l.model()->index(1, 0).data(Qt::AccessibleDescriptionRole).toString(), QString());
}

void TestRoundTrip::markedAndUnmarkedLinesStartInOneColumn()
{
    // Three entries of one third list, shown in the list; only the second has a problem.
    const QString path = m_dir->filePath(QStringLiteral("column.op"));
    QVERIFY(writeProject(path,
        { entry("|a", "", "|одно и то же"), entry("|b", "", "|одно и то же"), entry("|c", "", "|одно и то же") }));
    COrvelProjectEditorView* view = m_editor->open(path);
    QVERIFY(view);
    enter(view, 1, 4, How::Replace, QStringLiteral("ответ"));
    clickRadio(view, 2);
    clickLine(view, 0);
    QListView& l = list(view);
    QVERIFY(!l.model()->index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(l.model()->index(2, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

    // The same text ends at the same place in both lines only when it starts at the same place.
    const QImage shown = l.viewport()->grab().toImage();
    const auto textEnd = [&](int row) {
        const QRect rect = l.visualRect(l.model()->index(row, 0));
        const QRgb background = shown.pixel(rect.right() - 1, rect.center().y());
        int end = -1;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x < rect.right(); ++x) {
                if (shown.pixel(x, y) != background)
                    end = std::max(end, x);
            }
        }
        return end;
    };
    QVERIFY(textEnd(2) > 0);
    QCOMPARE(textEnd(1), textEnd(2));
}

// A file read from disk is checked as it is read: a zero byte in it is a problem at once.
void TestRoundTrip::openedFileIsChecked()
{
    std::vector<KbEntry> entries = threeEntries();
    entries[1].m_strList2 = std::string("|a\0b", 4);
    QVERIFY(writeProject(m_path, entries));
    COrvelProjectEditorView* view = openThree();
    QVERIFY(view);
    const RoundTripTally& tally = view->GetDocument()->GetProblems().tally();
    QCOMPARE(tally.ProblemCount(), 1);
    QCOMPARE(tally.FirstProblem()->entry, 1);
    QCOMPARE(tally.FirstProblem()->field, 1);
    QVERIFY(!list(view).model()->index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
}

void TestRoundTrip::replaceAllIsChecked_data()
{
    QTest::addColumn<int>("entries");
    QTest::newRow("a few entries") << 3;
    QTest::newRow("many entries") << 100;
}

// A replace of every match is a change of many texts at once: their problems come and go with it and its undo.
void TestRoundTrip::replaceAllIsChecked()
{
    QFETCH(int, entries);
    std::vector<KbEntry> texts;
    for (int i = 0; i < entries; ++i)
        texts.push_back(entry("|k", "", "", "", "|ответ"));
    QVERIFY(writeProject(m_path, texts));
    COrvelProjectEditorView* view = openThree();
    QVERIFY(view);
    clickRadio(view, 4);
    ReplaceRequest request;
    request.findText = QStringLiteral("|ответ");
    request.replacement = QStringLiteral("ответ");
    QCOMPARE(view->ReplaceAll(request), entries);
    const ProjectProblems& problems = view->GetDocument()->GetProblems();
    // Every reply list but the last glues its entry to the next; the last one's text goes elsewhere.
    QCOMPARE(problems.tally().ProblemCount(), entries);
    QVERIFY(!list(view).model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(m_editor->trigger("ID_EDIT_UNDO"));
    QCOMPARE(problems.tally().ProblemCount(), 0);
    QVERIFY(list(view).model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
}

void TestRoundTrip::fixesReachTheRecoveryRecord_data()
{
    QTest::addColumn<int>("texts");
    QTest::newRow("a few texts, told one by one") << 3;
    QTest::newRow("many texts, told at once") << 100;
}

// The fixes are changes like any other: replayed on the file, the recovery record gives the fixed project.
void TestRoundTrip::fixesReachTheRecoveryRecord()
{
    QFETCH(int, texts);
    std::vector<KbEntry> entries;
    for (int i = 0; i < texts; ++i) {
        entries.push_back(entry("|k"));
        // Read from a file, only zero bytes are left to be problems.
        entries.back().m_strList2 = std::string("|a\0b", 4);
    }
    QVERIFY(writeProject(m_path, entries));
    COrvelProjectEditorView* view = openThree();
    QVERIFY(view);
    COrvelProjectEditorDoc* doc = view->GetDocument();
    QCOMPARE(doc->GetProblems().tally().ProblemCount(), texts);
    QVERIFY(doc->FixAllProblems());
    QVERIFY(!doc->GetProblems().hasProblems());
    QVERIFY(doc->FlushRecovery());
    QFile journal(doc->GetRecoveryRecorder().journalPath());
    QVERIFY(journal.open(QIODevice::ReadOnly));
    const QByteArray bytes = journal.readAll();
    CKnowledgeBase base = loaded(m_path);
    JournalReplay::Replay(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), base);
    QVERIFY(sameContent(base, kbOf(view)));
    QCOMPARE(base.GetEntry(texts - 1).m_strList2, "|ab");
}

QTEST_MAIN(TestRoundTrip)
#include "tst_roundtrip.moc"
