// The problem panel in the main window, as a person meets it: hidden for a project without problems, shown for
// one that opens with some, toggled from the View menu with its check mark; its lines follow the active project
// and its typing; a chosen line brings its text into the active window; "Исправить все" is one change; a save
// cancelled at the question shows the first problem; the status pane counts the problems.
#include "MainWindowFixture.h"

#include "ChildFrame.h"
#include "MainFrame.h"
#include "OrvelProjectEditorApp.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "ProblemListModel.h"
#include "ProblemsPanel.h"
#include "Resource.h"
#include "ScriptedPrompts.h"
#include "SpellService.h"
#include "TextCodec.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using fixture::cp1251;

namespace {

// A project of three entries whose texts all come back from the file, but for the changes made by change.
QString writeProject(const QString& path, const std::function<void(CKnowledgeBase&)>& change = {})
{
    // InitDefaults() supplies entry 0, so the two entries added here are entries 1 and 2, the
    // numbers that the tests and the panel's texts use. The change runs after both exist and
    // before the save, so it can reach them by index.
    CKnowledgeBase kb;
    kb.InitDefaults();
    kb.AddEntry({ cp1251(u"|пока"_s), "", "", "", cp1251(u"|до встречи"_s) });
    kb.AddEntry({ cp1251(u"|как дела"_s), "", "", "", cp1251(u"|хорошо"_s) });
    if (change)
        change(kb);
    if (!kb.Save(QFile::encodeName(path).toStdString()))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

// Each test gets its own application between init() and cleanup(), so a view or item found through
// the helpers is good for one test. A test writes a project, loads it with open(), changes it with
// typeInto() and reads the outcome from panelLines() and pane().
class TestProblems : public MainWindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void viewMenuTogglesThePanel();
    void projectOpenedWithProblemsShowsThePanel();
    void statusPaneCountsWhileTyping();
    void choosingALineShowsItsText_data();
    void choosingALineShowsItsText();
    void fixAllIsOneChange();
    void cancelledSaveShowsTheFirstProblem();
    void panelFollowsTheActiveProject();

private:
    // Both lookups dereference their result at once, so the panel and the pane must exist, though
    // perhaps hidden, as soon as the main window does.
    ProblemsPanel& panel() const { return *frame().findChild<ProblemsPanel*>(u"IDW_PROBLEMS"_s); }
    QLabel& pane() const { return *frame().findChild<QLabel*>(u"ID_INDICATOR_PROBLEMS"_s); }
    COrvelProjectEditorView* open(const QString& path);
    // The View menu item of the active menu bar.
    QAction* viewProblemsItem() const;
    // The lines of the problems, which the findings follow.
    QStringList panelLines() const;
    void typeInto(COrvelProjectEditorView* view, int entry, int k, const QString& text);

    // Shared by the tests of the class. Several use p.op, and each writes it before opening it, so
    // none depends on what an earlier one left.
    QTemporaryDir m_dir;
};

void TestProblems::init()
{
    QVERIFY(m_dir.isValid());
    startApp(QStringList { u"-dde"_s }, u"tst_problems"_s, Spelling::Off);
    // A failed check inside a called function returns from that function alone, so init() has to
    // ask before going on with a half-started application.
    if (QTest::currentTestFailed())
        return;
    QCoreApplication::processEvents();
}

void TestProblems::cleanup()
{
    // The application goes first, so the prompts are still there for whatever its windows might
    // ask while they are torn down.
    m_app.reset();
    m_prompts.reset();
}

COrvelProjectEditorView* TestProblems::open(const QString& path)
{
    if (!m_app->OpenDocumentFile(path))
        return nullptr;
    QCoreApplication::processEvents();
    return activeView();
}

// Finds the View menu by its title in the menu bar as it is now. Opening a project changes the
// menu bar, so a test asks again after open() instead of keeping the earlier item. Null if there
// is no such item.
QAction* TestProblems::viewProblemsItem() const
{
    for (QAction* title : frame().menuBar()->actions()) {
        if (title->text() != u"&Вид"_s || !title->menu())
            continue;
        for (QAction* item : title->menu()->actions()) {
            if (item->objectName() == u"ID_VIEW_PROBLEMS"_s)
                return item;
        }
    }
    return nullptr;
}

// Findings carry NoticeRole and are left out, so the size of the result is the number of problems,
// not of rows in the panel.
QStringList TestProblems::panelLines() const
{
    QStringList lines;
    QAbstractItemModel* model = panel().list().model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!model->index(row, 0).data(ProblemListModel::NoticeRole).toBool())
            lines << model->index(row, 0).data().toString();
    }
    return lines;
}

// Clicking the row makes the entry current, so that the fields show it; then field k, counted from
// IDC_FIELD_EDIT0, is replaced as a whole: 0 is the keys, 1 the second list, 3 the author, 4 the
// replies.
void TestProblems::typeInto(COrvelProjectEditorView* view, int entry, int k, const QString& text)
{
    auto* list = static_cast<QListView*>(view->control(IDC_ENTRY_LIST));
    const QModelIndex index = list->model()->index(entry, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    auto* edit = static_cast<QLineEdit*>(view->control(IDC_FIELD_EDIT0 + k));
    edit->setFocus();
    edit->selectAll();
    // An empty text sends no character below, so the selected text has to be deleted by a key of
    // its own.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    // The edit inserts the text of the event, so Cyrillic letters arrive as they are; the key code
    // beside it is just the upper-case code unit.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c), {});
    QCoreApplication::processEvents();
}

void TestProblems::viewMenuTogglesThePanel()
{
    // Without a project the item is there too, and the panel lists nothing.
    QAction* item = viewProblemsItem();
    QVERIFY(item);
    QCOMPARE(item->text(), u"Про&блемы"_s);
    QVERIFY(item->isCheckable());
    QVERIFY(!item->isChecked());
    QVERIFY(panel().isHidden());

    QVERIFY(open(writeProject(m_dir.filePath(u"clean.op"_s))));
    QVERIFY(panel().isHidden());
    item = viewProblemsItem();
    QVERIFY(item && !item->isChecked());
    QVERIFY(trigger(item));
    QVERIFY(!panel().isHidden());
    QVERIFY(item->isChecked());
    QVERIFY(panelLines().isEmpty());
    QCOMPARE(panel().findChild<QLabel*>(u"IDC_PROBLEM_SUMMARY"_s)->text(), u"Проблем нет"_s);
    QVERIFY(trigger(item));
    QVERIFY(panel().isHidden());
    QVERIFY(!item->isChecked());
    // The pane depends on the number of problems, not on whether the panel has been shown.
    QVERIFY(pane().isHidden());
}

void TestProblems::projectOpenedWithProblemsShowsThePanel()
{
    const QString path = writeProject(m_dir.filePath(u"zero.op"_s), [](CKnowledgeBase& kb) {
        // The length is given because a plain literal would end at the zero byte: these are the
        // four bytes '|', 'a', 0 and 'b'.
        kb.GetEntry(2).m_strList2 = std::string("|a\0b", 4);
        kb.GetEntry(2).m_strKeys = kb.GetEntry(1).m_strKeys;
    });
    QVERIFY(open(path));
    QVERIFY(!panel().isHidden());
    QVERIFY(viewProblemsItem()->isChecked());
    QCOMPARE(panelLines(),
        (QStringList { u"Запись 2, второй список: нулевой байт, которого файл проекта не должен содержать"_s }));
    // The repeated key list is a finding now, listed after the problems.
    QAbstractItemModel* model = panel().list().model();
    QCOMPARE(model->index(1, 0).data().toString(),
        u"Запись 2, ключи: тот же список ключей, что у записи 1; бот и слияние находят только ту"_s);
    QVERIFY(model->index(1, 0).data(ProblemListModel::NoticeRole).toBool());
    QVERIFY(!pane().isHidden());
    // The panel has two rows here, but the repeated key list is a finding, so the count is 1.
    QCOMPARE(pane().text(), u"Проблем: 1"_s);
}

void TestProblems::statusPaneCountsWhileTyping()
{
    COrvelProjectEditorView* view = open(writeProject(m_dir.filePath(u"p.op"_s)));
    QVERIFY(view);
    QVERIFY(pane().isHidden());
    // Emptying the replies of entry 1 makes the first problem. Keys typed without the leading '|'
    // make the second, and typing both fields again with '|' brings the count from 2 to 0, which
    // hides the pane.
    typeInto(view, 1, 4, {});
    QVERIFY(!pane().isHidden());
    QCOMPARE(pane().text(), u"Проблем: 1"_s);
    typeInto(view, 2, 0, u"как"_s);
    QCOMPARE(pane().text(), u"Проблем: 2"_s);
    typeInto(view, 1, 4, u"|ладно"_s);
    typeInto(view, 2, 0, u"|как"_s);
    QVERIFY(pane().isHidden());
}

void TestProblems::choosingALineShowsItsText_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("a click") << false;
    QTest::newRow("Enter") << true;
}

void TestProblems::choosingALineShowsItsText()
{
    QFETCH(bool, byKey);
    COrvelProjectEditorView* view = open(writeProject(m_dir.filePath(u"p.op"_s), [](CKnowledgeBase& kb) {
        // Read from a file, only zero bytes are left to be problems.
        kb.GetEntry(1).m_strList3 = std::string("|\0", 2);
        kb.GetEntry(2).m_strAuthor = std::string("\0", 1);
    }));
    QVERIFY(view);
    QVERIFY(!panel().isHidden());
    // The entry list starts at entry 0; the panel's second line is entry 2's author.
    QCOMPARE(view->currentEntry(), 0);
    QTableView& lines = panel().list();
    const QModelIndex second = lines.model()->index(1, 0);
    QVERIFY(second.data().toString().startsWith(u"Запись 2, автор"_s));
    if (byKey) {
        lines.setFocus();
        // Moving to the row is not yet choosing it; the Enter key that follows is.
        lines.setCurrentIndex(second);
        QTest::keyClick(&lines, Qt::Key_Return);
    } else {
        QTest::mouseClick(lines.viewport(), Qt::LeftButton, {}, lines.visualRect(second).center());
    }
    QCoreApplication::processEvents();
    QCOMPARE(view->currentEntry(), 2);
    QCOMPARE(QApplication::focusWidget(), view->control(IDC_FIELD_EDIT3));
    auto* list = static_cast<QListView*>(view->control(IDC_ENTRY_LIST));
    // With nothing selected, value(0) is an invalid index whose row is -1, so the comparison fails
    // instead of reading past the list.
    QCOMPARE(list->selectionModel()->selectedRows().value(0).row(), 2);
}

void TestProblems::fixAllIsOneChange()
{
    COrvelProjectEditorView* view = open(writeProject(m_dir.filePath(u"p.op"_s)));
    QVERIFY(view);
    typeInto(view, 0, 4, {});
    typeInto(view, 2, 3, u"a|b"_s);
    QVERIFY(trigger(viewProblemsItem()));
    QCOMPARE(panelLines().size(), 2);
    QPushButton& fixAll = panel().fixAllButton();
    QVERIFY(fixAll.isEnabled());
    QTest::mouseClick(&fixAll, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(panelLines().isEmpty());
    QVERIFY(!fixAll.isEnabled());
    QVERIFY(pane().isHidden());
    // Held by reference, so the same variable shows the fixed texts now and the restored ones
    // after the undo.
    const CKnowledgeBase& kb = view->GetDocument()->GetKnowledgeBase();
    QCOMPARE(kb.GetEntry(0).m_strReplies, "|");
    QCOMPARE(kb.GetEntry(2).m_strAuthor, "ab");

    QAction* undo = frame().findChild<QAction*>(u"ID_EDIT_UNDO"_s);
    // One undo must bring back both texts; had each repair been a change of its own, one of the
    // two problems would still be missing from the panel.
    QVERIFY(trigger(undo));
    QCOMPARE(kb.GetEntry(0).m_strReplies, "");
    QCOMPARE(kb.GetEntry(2).m_strAuthor, "a|b");
    QCOMPARE(panelLines().size(), 2);
}

void TestProblems::cancelledSaveShowsTheFirstProblem()
{
    const QString path = writeProject(m_dir.filePath(u"p.op"_s));
    COrvelProjectEditorView* view = open(path);
    QVERIFY(view);
    // Entry 2 is spoiled before entry 1, so the first problem shown after the cancelled save is
    // first by place in the list, not by time.
    typeInto(view, 2, 0, {});
    typeInto(view, 1, 1, u"x"_s);
    // Looking elsewhere when saving.
    typeInto(view, 0, 3, u"Фаско"_s);
    QVERIFY(panel().isHidden());
    // The answer is queued before the command, because the question is asked while the trigger is
    // still running.
    m_prompts->setNextChoice(QString::fromUtf8(IDS_SAVE_CANCEL));
    QVERIFY(trigger(frame().findChild<QAction*>(u"ID_FILE_SAVE"_s)));
    QVERIFY(m_prompts->allAnswersUsed());
    QVERIFY(!panel().isHidden());
    QCOMPARE(view->currentEntry(), 1);
    QCOMPARE(QApplication::focusWidget(), view->control(IDC_FIELD_EDIT1));
    QCOMPARE(panel().list().currentIndex().row(), 0);
    QVERIFY(panel().list().currentIndex().data().toString().startsWith(u"Запись 1, второй список"_s));
    QVERIFY(view->GetDocument()->IsModified());
}

void TestProblems::panelFollowsTheActiveProject()
{
    COrvelProjectEditorView* first = open(writeProject(m_dir.filePath(u"a.op"_s)));
    QVERIFY(first);
    // The first project has one problem and the second none, so the empty panel below and the
    // single line after the switch can only come from following the active window.
    typeInto(first, 1, 4, {});
    COrvelProjectEditorView* second = open(writeProject(m_dir.filePath(u"b.op"_s)));
    QVERIFY(second && second != first);
    QVERIFY(trigger(viewProblemsItem()));
    QVERIFY(panelLines().isEmpty());
    QVERIFY(pane().isHidden());
    frame().GetMdiArea()->setActiveSubWindow(first->GetParentFrame());
    QCoreApplication::processEvents();
    QCOMPARE(panelLines(), QStringList { u"Запись 1, ответы: пустой список ответов склеит эту запись со следующей"_s });
    QCOMPARE(pane().text(), u"Проблем: 1"_s);
}

QTEST_MAIN(TestProblems)
#include "tst_problems.moc"
