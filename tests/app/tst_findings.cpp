// The findings in the real main window: listed after the problems with the choice above the list and its
// counts, a kind hidden for good, the marks of the entry list, every quick fix from its button and from the
// context menu with its undo, the statistics and their copy, and a large project checked in slices while the
// window goes on answering.
#include "MainWindowFixture.h"

#include "ChildFrame.h"
#include "FindingSettings.h"
#include "LintTally.h"
#include "MainFrame.h"
#include "OrvelProjectEditorApp.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "ProblemListModel.h"
#include "ProblemsPanel.h"
#include "ProjectProblems.h"
#include "Resource.h"
#include "ScriptedPrompts.h"
#include "SpellService.h"
#include "StatisticsDlg.h"
#include "TextCodec.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using Kind = LintCheck::Kind;

using fixture::cp1251;

namespace {

// A new project's entry, then the entries given as five texts each.
QString writeProject(const QString& path, const std::vector<std::array<QString, 5>>& entries)
{
    // InitDefaults puts one entry in the base before any of the given ones, so the first given
    // entry lands at index 1. The tests count on this: row 1 of the entry list and «Запись 1» in a
    // message both mean entries[0] here.
    CKnowledgeBase kb;
    kb.InitDefaults();
    for (const auto& texts : entries) {
        // The five texts fill the fields by index: 0 holds the keys, 3 the author and 4 the
        // replies. Items within keys and replies each begin with «|», so "|a||b" is a, an empty
        // item and b.
        KbEntry entry;
        for (int k = 0; k < 5; ++k)
            entry.GetField(k) = cp1251(texts[static_cast<std::size_t>(k)]);
        kb.AddEntry(entry);
    }
    // A failed save gives just a warning and the path is returned all the same, so the callers
    // check the view they get from opening it.
    if (!kb.Save(QFile::encodeName(path).toStdString()))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

// Each test writes a project into m_dir, opens it in a newly started application and then drives
// the real widgets with simulated mouse and keys. Expected texts are compared whole, so a change
// of wording or of order in the panel shows up here.
class TestFindings : public MainWindowTest {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function, and around each data row of the
    // quick fix test, so every row gets its own application.
    void init();
    void cleanup();

    void findingsFollowTheProblemsWithTheChoiceAndItsCounts();
    void aHiddenKindStaysHiddenAndUnmarked();
    void eachQuickFixIsOneChangeThatUndoTakesBack_data();
    void eachQuickFixIsOneChangeThatUndoTakesBack();
    void theContextMenuOffersTheFixesAndTheHiding();
    void statisticsAreShownAndCopied();
    void aLargeProjectIsCheckedInSlicesWhileEditsGoOn();
    void aLargeProjectOpensBeforeItsCheckBegins();

private:
    // The panel is looked up anew at each call because a restart within a test replaces the frame
    // and all its children. A reference kept across m_app.reset() would dangle.
    ProblemsPanel& panel() const { return *frame().findChild<ProblemsPanel*>(u"IDW_PROBLEMS"_s); }
    COrvelProjectEditorView* open(const QString& path);
    QStringList panelLines() const;
    // The cast is unchecked: the control under IDC_ENTRY_LIST has to be a QListView.
    QListView* entryList(COrvelProjectEditorView* view) const
    {
        return static_cast<QListView*>(view->control(IDC_ENTRY_LIST));
    }
    void choose(const QString& itemStart);
    void startApp();

    // The directory lives as long as the test object, not one test. That lets a project file
    // outlast the restart in the hidden kind test, and the tests that use p.op each write it
    // again.
    QTemporaryDir m_dir;
};

void TestFindings::init()
{
    QVERIFY(m_dir.isValid());
    // The stored hidden kinds are dropped before the application starts, otherwise a kind hidden
    // by an earlier test could be missing from the lists expected here.
    QSettings().remove(u"Findings"_s);
    m_prompts = std::make_unique<ScriptedPrompts>();
    startApp();
}

void TestFindings::startApp()
{
    // The base class name is needed: this overload without parameters hides the inherited
    // startApp.
    MainWindowTest::startApp(QStringList { u"-dde"_s }, u"tst_findings"_s, Spelling::Off);
    // A failed check inside the called function returns from that function alone, so the failure
    // has to be asked for here before going on.
    if (QTest::currentTestFailed())
        return;
    QCoreApplication::processEvents();
}

void TestFindings::cleanup()
{
    // The application goes first, so the prompts are still there while its windows and documents
    // are torn down.
    m_app.reset();
    m_prompts.reset();
}

COrvelProjectEditorView* TestFindings::open(const QString& path)
{
    // Returns null when the file does not open or the active view is of another type; callers
    // verify the result before using it. Events are processed after the open and again after the
    // panel is shown, so a test that must look at the state before any event pass cannot use this
    // helper.
    if (!m_app->OpenDocumentFile(path))
        return nullptr;
    QCoreApplication::processEvents();
    auto* view = qobject_cast<COrvelProjectEditorView*>(frame().GetActiveView());
    // The menu command runs only for a hidden panel; one that is already shown is left as it is.
    if (view && panel().isHidden() && trigger(menuItem(u"ID_VIEW_PROBLEMS"_s)))
        QCoreApplication::processEvents();
    return view;
}

// Reads the first column in the model's own order, so the result reflects both the sorting and the
// current choice above the list.
QStringList TestFindings::panelLines() const
{
    QStringList lines;
    QAbstractItemModel* model = panel().list().model();
    for (int row = 0; row < model->rowCount(); ++row)
        lines << model->index(row, 0).data().toString();
    return lines;
}

// Picks the item of the choice whose text begins so, as a person would from the drop-down list.
void TestFindings::choose(const QString& itemStart)
{
    // Only the start of the text is matched because the item ends in a count that changes, as in
    // «Проблемы (1)». The first match wins. A failure here ends this function but not the calling
    // test, which goes on with the old choice.
    QComboBox& choice = panel().choice();
    for (int i = 0; i < choice.count(); ++i) {
        if (choice.itemText(i).startsWith(itemStart)) {
            choice.setFocus();
            // Home goes to item 0 and each Down moves one further, so item 1 takes Home and one
            // Down. The comparison after the loop catches a key press that did not move the choice
            // as expected.
            QTest::keyClick(&choice, Qt::Key_Home);
            for (int step = 0; step < i; ++step)
                QTest::keyClick(&choice, Qt::Key_Down);
            QCOMPARE(choice.currentIndex(), i);
            return;
        }
    }
    QFAIL(qPrintable(u"no choice "_s + itemStart));
}

void TestFindings::findingsFollowTheProblemsWithTheChoiceAndItsCounts()
{
    // Each entry brings one finding: entry 1 a blank before привет, entry 2 the empty item between
    // a and b, entry 3 a reply with _name_ in small letters.
    COrvelProjectEditorView* view = open(writeProject(m_dir.filePath(u"p.op"_s),
        { { u"| привет"_s, u""_s, u""_s, u""_s, u"|Да"_s }, { u"|a||b"_s, u""_s, u""_s, u""_s, u"|Нет"_s },
            { u"|c"_s, u""_s, u""_s, u""_s, u"|Эй, _name_!"_s } }));
    QVERIFY(view);
    // A text the file cannot hold makes a problem, which comes first.
    QLineEdit* author = static_cast<QLineEdit*>(view->control(IDC_FIELD_EDIT3));
    // Row 3 is the third written entry, as row 0 is the new project's own. The click makes it
    // current, so the author typed next goes into that entry.
    QTest::mouseClick(entryList(view)->viewport(), Qt::LeftButton, {},
        entryList(view)->visualRect(entryList(view)->model()->index(3, 0)).center());
    author->setFocus();
    QTest::keyClicks(author, u"a|b"_s);
    QCoreApplication::processEvents();
    // The problem of entry 3 stands before the findings of entries 1 and 2: problems come first,
    // and the findings follow by entry number. One problem and three findings give the 4 of «Все»
    // below.
    QCOMPARE(panelLines(),
        (QStringList { u"Запись 3, автор: «|» в авторе пропадёт"_s,
            u"Запись 1, ключи: пробелы по краям элементов « привет»"_s, u"Запись 2, ключи: пустой элемент"_s,
            u"Запись 3, ответы: «_name_» вместо «_NAME_»"_s }));
    QAbstractItemModel* model = panel().list().model();
    QVERIFY(!model->index(0, 0).data(ProblemListModel::NoticeRole).toBool());
    QVERIFY(model->index(1, 0).data(ProblemListModel::NoticeRole).toBool());
    QCOMPARE(panel().choice().itemText(0), u"Все (4)"_s);
    QCOMPARE(panel().choice().itemText(1), u"Проблемы (1)"_s);
    // The kinds follow the fixed items of the choice in the order of the enum, so a kind's
    // position is kFirstKindItem plus its value. Reordering one without the other breaks this
    // lookup.
    QCOMPARE(panel().choice().itemText(ProblemsPanel::kFirstKindItem + static_cast<int>(Kind::EdgeSpaces)),
        u"Пробелы по краям элементов (1)"_s);
    // A kind without findings keeps its item and shows a zero, so the positions of the others do
    // not shift.
    QCOMPARE(panel().choice().itemText(ProblemsPanel::kFirstKindItem + static_cast<int>(Kind::SharedKey)),
        u"Общие ключи (0)"_s);
    QCOMPARE(panel().findChild<QLabel*>(u"IDC_PROBLEM_SUMMARY"_s)->text(), u"Проблем: 1, замечаний: 3"_s);

    choose(u"Проблемы"_s);
    QCOMPARE(panelLines(), QStringList { u"Запись 3, автор: «|» в авторе пропадёт"_s });
    // Problems are no kind of finding and cannot be hidden, so the box is disabled for this choice
    // and enabled once a kind is chosen.
    QVERIFY(!panel().hideKindBox().isEnabled());
    choose(u"Пустые элементы"_s);
    QCOMPARE(panelLines(), QStringList { u"Запись 2, ключи: пустой элемент"_s });
    QVERIFY(panel().hideKindBox().isEnabled());
    // Typing keeps the chosen lines current.
    QLineEdit* keys = static_cast<QLineEdit*>(view->control(IDC_FIELD_EDIT0));
    // Entry 3 is still the current one. Its keys "|c" gain a second separator and with it an empty
    // item, which takes the count of this kind from 1 to 2 while the kind stays chosen.
    keys->setFocus();
    QTest::keyClicks(keys, u"|"_s);
    QCoreApplication::processEvents();
    QCOMPARE(
        panelLines(), (QStringList { u"Запись 2, ключи: пустой элемент"_s, u"Запись 3, ключи: пустой элемент"_s }));
    QCOMPARE(panel().choice().itemText(ProblemsPanel::kFirstKindItem + static_cast<int>(Kind::EmptyItem)),
        u"Пустые элементы (2)"_s);
    // Choosing a finding's line shows its text.
    QTableView& list = panel().list();
    // The first line belongs to entry 2, whereas entry 3 was being edited. The click therefore has
    // to change the current entry and also move the focus to the keys field, where the empty item
    // is.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(0, 0)).center());
    QCoreApplication::processEvents();
    QCOMPARE(view->currentEntry(), 2);
    QCOMPARE(QApplication::focusWidget(), view->control(IDC_FIELD_EDIT0));
}

void TestFindings::aHiddenKindStaysHiddenAndUnmarked()
{
    COrvelProjectEditorView* view = open(writeProject(m_dir.filePath(u"p.op"_s),
        { { u"| привет"_s, u""_s, u""_s, u""_s, u"|Да"_s }, { u"|a||b"_s, u""_s, u""_s, u""_s, u"|Нет"_s } }));
    QVERIFY(view);
    QAbstractItemModel* entries = entryList(view)->model();
    QVERIFY2(!entries->index(0, 0).data(Qt::DecorationRole).isValid(), "a new project's entry has no finding");
    // The entry list carries the finding as an icon and the message as a tooltip. The accessible
    // description must equal the tooltip, so the message does not depend on a pointer.
    QVERIFY(entries->index(1, 0).data(Qt::DecorationRole).isValid());
    QCOMPARE(entries->index(1, 0).data(Qt::ToolTipRole).toString(),
        u"Запись 1, ключи: пробелы по краям элементов « привет»"_s);
    QCOMPARE(entries->index(1, 0).data(Qt::AccessibleDescriptionRole), entries->index(1, 0).data(Qt::ToolTipRole));
    // A finding's mark is not a problem's.
    QCOMPARE(entries->index(1, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
        ProjectFindings::findingIcon().cacheKey());
    // Icons have no comparison of their own; cacheKey is equal for copies of one icon and differs
    // between separately made ones.
    QVERIFY(ProjectFindings::findingIcon().cacheKey() != ProjectProblems::problemIcon().cacheKey());

    choose(u"Пробелы по краям"_s);
    QTest::mouseClick(&panel().hideKindBox(), Qt::LeftButton);
    QVERIFY(panel().hideKindBox().isChecked());
    QVERIFY(FindingSettings::instance().isHidden(Kind::EdgeSpaces));
    // The setting is written at once and holds the kind's text id rather than its enum number, so
    // the stored value does not depend on the enum's order.
    QCOMPARE(QSettings().value(u"Findings/Hidden"_s).toStringList(), QStringList { u"edge-spaces"_s });
    // Hiding does not stop the counting: the item still says 1, with a note that the kind is
    // hidden.
    QVERIFY(panel().choice().itemText(panel().choice().currentIndex()).endsWith(u"(1, скрыты)"_s));
    // Entry 1 had no other finding, so its mark and tooltip both go. Entry 2 keeps its mark for
    // the empty item, which shows that only the chosen kind was affected.
    QVERIFY(!entries->index(1, 0).data(Qt::DecorationRole).isValid());
    QVERIFY(entries->index(1, 0).data(Qt::ToolTipRole).toString().isEmpty());
    QVERIFY(entries->index(2, 0).data(Qt::DecorationRole).isValid());
    choose(u"Все"_s);
    QCOMPARE(panelLines(), QStringList { u"Запись 2, ключи: пустой элемент"_s });

    // The next start remembers it.
    m_app.reset();
    // The restart uses startApp and not init, because init would remove the very setting under
    // test. The prompts are kept, and the view is fetched again since the old one went with the
    // application.
    startApp();
    view = open(m_dir.filePath(u"p.op"_s));
    QVERIFY(view);
    QVERIFY(FindingSettings::instance().isHidden(Kind::EdgeSpaces));
    QCOMPARE(panelLines(), QStringList { u"Запись 2, ключи: пустой элемент"_s });
    QVERIFY(!entryList(view)->model()->index(1, 0).data(Qt::DecorationRole).isValid());
    choose(u"Пробелы по краям"_s);
    // A hidden kind can still be chosen, which is what makes it possible to clear the box again.
    // Clearing it brings the mark back without reopening the project and leaves an empty list in
    // the settings.
    QVERIFY(panel().hideKindBox().isChecked());
    QTest::mouseClick(&panel().hideKindBox(), Qt::LeftButton);
    QVERIFY(!FindingSettings::instance().isHidden(Kind::EdgeSpaces));
    QVERIFY(entryList(view)->model()->index(1, 0).data(Qt::DecorationRole).isValid());
    QCOMPARE(QSettings().value(u"Findings/Hidden"_s).toStringList(), QStringList {});
}

void TestFindings::eachQuickFixIsOneChangeThatUndoTakesBack_data()
{
    // The kind travels as a plain int and is cast back in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("before"); // keys and replies of entries 1 to 4, "keys/replies"
    QTest::addColumn<QStringList>("after");
    // No repeat here: blanks and, in replies, letter case tell the items apart.
    const QString untouched = u"|так| так ||/|так|Так|"_s;
    // In the keys пока and Пока count as the same and the first stays. In the replies да and Да
    // are different, so just the third item, a second да, goes.
    QTest::newRow("repeated items, letter case aside in keys, exactly in replies")
        << static_cast<int>(Kind::RepeatedItem)
        << QStringList { u"|пока|Пока|до/|да|Да|да"_s, untouched, u"|a|b/|c"_s, u"|x|x/|y"_s }
        << QStringList { u"|пока|до/|да|Да"_s, untouched, u"|a|b/|c"_s, u"|x/|y"_s };
    // The replies "|||" are three empty items; one of them is kept, giving "|". In "|a||b|" other
    // items remain, so both empty ones are removed.
    QTest::newRow("empty items, a lone one kept")
        << static_cast<int>(Kind::EmptyItem) << QStringList { u"|a||b|/|да"_s, u"|так/|||"_s, u"|c/|d"_s, u"|x/|y"_s }
        << QStringList { u"|a|b/|да"_s, u"|так/|"_s, u"|c/|d"_s, u"|x/|y"_s };
    // The blank inside "при вет" is part of the item and stays. A no-break space at an edge is
    // removed like an ordinary blank.
    QTest::newRow("blanks at item edges")
        << static_cast<int>(Kind::EdgeSpaces)
        << QStringList { u"| привет |x/|да "_s, u"|при вет/|a"_s, u"|c/|d"_s, u"|\u00A0x/|y"_s }
        << QStringList { u"|привет|x/|да"_s, u"|при вет/|a"_s, u"|c/|d"_s, u"|x/|y"_s };
    // Entries 2 and 4 repeat entry 1 and are deleted, so "|b" moves from index 3 to index 2 and
    // four entries become two.
    QTest::newRow("repeated entries, the first of each kept")
        << static_cast<int>(Kind::DuplicateEntry) << QStringList { u"|a/|1"_s, u"|a/|1"_s, u"|b/|2"_s, u"|a/|1"_s }
        << QStringList { u"|a/|1"_s, u"|b/|2"_s };
}

void TestFindings::eachQuickFixIsOneChangeThatUndoTakesBack()
{
    QFETCH(int, kind);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    std::vector<std::array<QString, 5>> entries;
    for (const QString& texts : before)
        entries.push_back({ texts.section(u'/', 0, 0), u"|я"_s, u""_s, u"Автор"_s, texts.section(u'/', 1) });
    COrvelProjectEditorView* view = open(writeProject(m_dir.filePath(u"p.op"_s), entries));
    QVERIFY(view);
    COrvelProjectEditorDoc* document = view->GetDocument();
    const CKnowledgeBase& kb = document->GetKnowledgeBase();
    // kb refers to the document's live data, while original is a copy taken before the fix to
    // compare against.
    const CKnowledgeBase original = kb;
    // Builds the same "keys/replies" form as the data columns, starting at 1 to leave out the new
    // project's entry. It reads kb at each call, so it serves before the fix, after it, and after
    // undo and redo.
    auto texts = [&] {
        QStringList shown;
        for (int i = 1; i < kb.GetCount(); ++i)
            shown << TextCodec::toQString(kb.GetEntry(i).m_strKeys) + u'/'
                    + TextCodec::toQString(kb.GetEntry(i).m_strReplies);
        return shown;
    };
    QCOMPARE(texts(), before);

    QPushButton* button = panel().fixButton(static_cast<Kind>(kind));
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    // A button without anything to fix must be disabled. Kinds that do occur are skipped, since a
    // row may hold several: the untouched entry of the first row also has a blank at an edge and
    // an empty item.
    for (Kind other : { Kind::RepeatedItem, Kind::EmptyItem, Kind::EdgeSpaces, Kind::DuplicateEntry }) {
        if (other != static_cast<Kind>(kind) && document->GetFindings().tally().KindCount(other) == 0)
            QVERIFY2(!panel().fixButton(other)->isEnabled(), LintCheck::Info(other).id);
    }
    const int undoCount = document->GetUndoStack().count();
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(texts(), after);
    // A fix may change several entries, such as 1 and 4 in the first row, yet it must add exactly
    // one step to the undo stack.
    QCOMPARE(document->GetUndoStack().count(), undoCount + 1);
    QCOMPARE(document->GetFindings().tally().KindCount(static_cast<Kind>(kind)), 0);
    QVERIFY(!button->isEnabled());
    // Nothing else of the entries changed, nor the new project's entry.
    QCOMPARE(kb.GetEntry(0), original.GetEntry(0));
    // Every entry is compared with the original entry 1, not with the one at its own index:
    // deleting repeated entries shifts the indices, and fields 1 to 3 were written alike in all of
    // them.
    for (int i = 1; i < kb.GetCount(); ++i) {
        for (int k : { 1, 2, 3 })
            QCOMPARE(kb.GetEntry(i).GetField(k), original.GetEntry(1).GetField(k));
    }
    QVERIFY(!document->GetProblems().hasProblems());
    QVERIFY(document->IsModified());

    QVERIFY(trigger(frame().findChild<QAction*>(u"ID_EDIT_UNDO"_s)));
    QCOMPARE(texts(), before);
    // The undo leads back to the state that was loaded, so the document no longer counts as
    // modified and the button has something to fix again.
    QVERIFY(!document->IsModified());
    QVERIFY(button->isEnabled());
    QVERIFY(trigger(frame().findChild<QAction*>(u"ID_EDIT_REDO"_s)));
    QCOMPARE(texts(), after);
    // After the redo the entry list must have followed the document, including entries that the
    // fix deleted.
    QCOMPARE(entryList(view)->model()->rowCount(), kb.GetCount());
}

void TestFindings::theContextMenuOffersTheFixesAndTheHiding()
{
    COrvelProjectEditorView* view = open(writeProject(m_dir.filePath(u"p.op"_s),
        { { u"|a||b"_s, u""_s, u""_s, u""_s, u"|да"_s }, { u"|c|c"_s, u""_s, u""_s, u""_s, u"|нет"_s } }));
    QVERIFY(view);
    QTableView& list = panel().list();
    // The size is set and events are processed before the line's rectangle is read, so the
    // position sent with the event matches the final layout.
    panel().resize(700, 300);
    QCoreApplication::processEvents();
    const QRect line = list.visualRect(list.model()->index(0, 0));
    QStringList offered;
    // Starts as true, so the check below also fails if the menu did not appear or had no item for
    // hiding.
    bool hideChecked = true;
    // The menu is read and its item chosen as soon as it is up; it never waits for a person.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* fix = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            offered << action->text();
            if (action->objectName() == u"ID_FIX_EMPTY_ITEMS"_s)
                fix = action;
            if (action->objectName() == u"ID_FINDING_HIDE"_s)
                hideChecked = action->isChecked();
        }
        if (fix)
            menu->setActiveAction(fix);
        // Return is sent even when the wanted fix was not found, so the menu gets a key press and
        // the comparison of the offered texts can report what was there.
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The event goes to the panel itself, so the line's centre is translated from the list's
    // viewport into panel coordinates, with the global position alongside.
    QContextMenuEvent event(QContextMenuEvent::Mouse, list.viewport()->mapTo(&panel(), line.center()),
        list.viewport()->mapToGlobal(line.center()));
    QApplication::sendEvent(&panel(), &event);
    QCoreApplication::processEvents();
    QCOMPARE(offered,
        (QStringList { u"Убрать повторы элементов"_s, u"Убрать пустые элементы"_s,
            u"Убрать пробелы по краям элементов"_s, u"Удалить повторяющиеся записи"_s,
            u"Не показывать такие замечания"_s }));
    QVERIFY(!hideChecked);
    const CKnowledgeBase& kb = view->GetDocument()->GetKnowledgeBase();
    // Just the chosen fix ran: entry 1 lost its empty item, while the repeated c of entry 2 is
    // still there.
    QCOMPARE(kb.GetEntry(1).m_strKeys, "|a|b");
    QCOMPARE(kb.GetEntry(2).m_strKeys, "|c|c");
}

void TestFindings::statisticsAreShownAndCopied()
{
    COrvelProjectEditorView* view = open(writeProject(m_dir.filePath(u"p.op"_s),
        { { u"|ПРИВЕТ|пока"_s, u""_s, u""_s, u"Мария"_s, u"|Да"_s }, { u"|c"_s, u""_s, u""_s, u"Мария"_s, u"|"_s } }));
    QVERIFY(view);
    QString shown;
    // The action is set before the menu command because it has to be ready when the dialog comes
    // up. For a dialog of another type shown stays empty, and the text checks below fail.
    m_prompts->setNextDialogAction([&](QDialog& dialog) {
        auto* stats = qobject_cast<StatisticsDlg*>(&dialog);
        if (!stats)
            return static_cast<int>(QDialog::Rejected);
        shown = stats->text();
        QTest::mouseClick(&stats->copyButton(), Qt::LeftButton);
        return static_cast<int>(QDialog::Rejected);
    });
    QVERIFY(trigger(menuItem(u"ID_VIEW_STATISTICS"_s)));
    // Makes sure that a dialog really did come up and take the prepared action.
    QVERIFY(m_prompts->allAnswersUsed());
    QVERIFY2(shown.startsWith(u"Записей: 3\n"_s), qPrintable(shown));
    // The new project's entry counts too: it makes the third entry, adds the keys beyond the three
    // written here and gives the one entry of the second author. A reply field of just "|" counts
    // as having no replies.
    QVERIFY2(shown.contains(u"Разных ключей: 13\n"_s), qPrintable(shown));
    QVERIFY2(shown.contains(u"Записей без ответов: 1\n"_s), qPrintable(shown));
    QVERIFY2(shown.contains(u"  Мария: 2\n  Тормил Фаско: 1\n"_s), qPrintable(shown));
    QCOMPARE(QGuiApplication::clipboard()->text(), shown);
}

// A project larger than what is checked at once: right after opening, the findings are still being found, the
// window answers typing meanwhile, and once done they are those of a fresh check of what the project holds.
void TestFindings::aLargeProjectIsCheckedInSlicesWhileEditsGoOn()
{
    // The size exceeds kAtOnce, the limit for a check in one go. The key k%1 comes back every 997
    // entries, so i = 0 and i = 997 share k0, and each entry has a blank before общий for the
    // check to find.
    std::vector<std::array<QString, 5>> entries;
    for (int i = 0; i < ProjectFindings::kAtOnce + 5000; ++i)
        entries.push_back({ u"|k%1| общий"_s.arg(i % 997), u""_s, u""_s, u""_s, u"|r%1"_s.arg(i % 13) });
    COrvelProjectEditorView* view = open(writeProject(m_dir.filePath(u"big.op"_s), entries));
    QVERIFY(view);
    ProjectFindings& findings = view->GetDocument()->GetFindings();
    // open has already processed events, so this shows that the check is spread over more than
    // those passes.
    QVERIFY(findings.isChecking());
    QVERIFY(panel().findChild<QLabel*>(u"IDC_PROBLEM_SUMMARY"_s)->text().contains(u"Замечания ищутся"_s));
    QLineEdit* keys = static_cast<QLineEdit*>(view->control(IDC_FIELD_EDIT0));
    keys->setFocus();
    // End puts the cursor behind the existing keys, so the typed item is appended and can be read
    // back with right(3). Its trailing blank changes the findings of entry 0 while the check is
    // under way.
    QTest::keyClick(keys, Qt::Key_End);
    QTest::keyClicks(keys, u"|x "_s);
    QCoreApplication::processEvents();
    QCOMPARE(TextCodec::toQString(view->GetDocument()->GetKnowledgeBase().GetEntry(0).m_strKeys).right(3), u"|x "_s);
    // Keeps processing events until the check is done, for at most a minute. The slices need those
    // events to go on.
    QTRY_VERIFY_WITH_TIMEOUT(!findings.isChecking(), 60000);
    // A tally computed in one go over the edited project is the reference: the sliced result must
    // equal it, so an edit made during the check may be neither lost nor counted twice.
    LintTally fresh;
    fresh.Reset(view->GetDocument()->GetKnowledgeBase());
    QVERIFY(findings.tally().AllFindings() == fresh.AllFindings());
    QVERIFY(findings.tally().KindCount(Kind::EdgeSpaces) > 0);
    QVERIFY(!panel().findChild<QLabel*>(u"IDC_PROBLEM_SUMMARY"_s)->text().contains(u"Замечания ищутся"_s));
}

// The open of a large project checks no entry: the window comes up and answers typing first, and what was typed
// before the check began is found with the rest.
void TestFindings::aLargeProjectOpensBeforeItsCheckBegins()
{
    // These keys have no blanks at their edges and each reply is unique, unlike in the test
    // before, so the blank typed below is the one edge blank among the written and typed texts.
    std::vector<std::array<QString, 5>> entries;
    for (int i = 0; i < ProjectFindings::kAtOnce + 5000; ++i)
        entries.push_back({ u"|k%1|общий"_s.arg(i % 997), u""_s, u""_s, u""_s, u"|r%1"_s.arg(i) });
    const QString path = writeProject(m_dir.filePath(u"big.op"_s), entries);
    // The document is opened directly and not through open, which processes events and could let
    // the check begin before the zero counts are verified.
    QVERIFY(m_app->OpenDocumentFile(path));
    auto* view = qobject_cast<COrvelProjectEditorView*>(frame().GetActiveView());
    QVERIFY(view);
    ProjectFindings& findings = view->GetDocument()->GetFindings();
    QVERIFY(findings.isChecking());
    QCOMPARE(findings.tally().ComputedCount(), 0);
    QCOMPARE(findings.tally().LineCount(), 0);

    QLineEdit* keys = static_cast<QLineEdit*>(view->control(IDC_FIELD_EDIT0));
    keys->setFocus();
    QTest::keyClick(keys, Qt::Key_End);
    // Key presses are delivered straight to the field, so the edit reaches the document without a
    // pass of the event loop. The check still has computed nothing, and entry 0 has no finding
    // yet.
    QTest::keyClicks(keys, u"|edge "_s);
    QCOMPARE(TextCodec::toQString(view->GetDocument()->GetKnowledgeBase().GetEntry(0).m_strKeys).right(6), u"|edge "_s);
    QCOMPARE(findings.tally().ComputedCount(), 0);
    QVERIFY(!findings.entryHasFinding(0));
    // The window's first pass of events, its paint among them, checks no entry either.
    QCoreApplication::processEvents();
    QCOMPARE(findings.tally().ComputedCount(), 0);
    QVERIFY(findings.isChecking());

    QTRY_VERIFY_WITH_TIMEOUT(!findings.isChecking(), 60000);
    LintTally fresh;
    fresh.Reset(view->GetDocument()->GetKnowledgeBase());
    QVERIFY(findings.tally().AllFindings() == fresh.AllFindings());
    // The typed blank is found, and the list marks its entry.
    QVERIFY(findings.entryHasFinding(0));
    // The mark in the entry list has to appear by itself once the check has ended; nothing here
    // asks the list to refresh.
    QVERIFY(!entryList(view)->model()->index(0, 0).data(Qt::DecorationRole).isNull());
}

// Supplies main with the application object and runs the private slots as tests. The class is
// declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestFindings)
#include "tst_findings.moc"
