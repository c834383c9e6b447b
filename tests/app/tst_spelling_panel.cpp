// The misspelt words in the real main window's problem panel: one line per word with its entries, the choice's
// item with its count and the hiding, choosing a line walking the entries that hold the word, the View menu's
// switches, typing and undo keeping the lines current, and a large project checked in slices.
#include "MainWindowFixture.h"

#include "FindingSettings.h"
#include "FieldEdit.h"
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
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>

using namespace Qt::StringLiterals;

using fixture::cp1251;

namespace {

// A project of the entries given as five texts each, under a header of well-spelt words.
QString writeProject(const QString& path, const std::vector<std::array<QString, 5>>& entries)
{
    CKnowledgeBase kb;
    kb.InitDefaults();
    const std::array<QString, 5> header { u"Бот"_s, u"Простой бот"_s, u"Друг"_s, u"Автор"_s, u""_s };
    for (int k = 0; k < 5; ++k)
        kb.GetHeader().GetField(k) = cp1251(header[static_cast<std::size_t>(k)]);
    for (const auto& texts : entries) {
        KbEntry entry;
        for (int k = 0; k < 5; ++k)
            entry.GetField(k) = cp1251(texts[static_cast<std::size_t>(k)]);
        kb.AddEntry(entry);
    }
    // The defaults' entry goes: its replies are misspelt on purpose.
    kb.RemoveEntry(0);
    if (!kb.Save(QFile::encodeName(path).toStdString()))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

const std::vector<std::array<QString, 5>> kSmall {
    { u"|привет"_s, u""_s, u""_s, u""_s, u"|Добрый день"_s },
    { u"|здраствуйте"_s, u""_s, u""_s, u""_s, u"|Превет, друг"_s },
    { u"|как дела"_s, u""_s, u""_s, u""_s, u"|превет|Это ашипка"_s },
    { u"|пока"_s, u""_s, u""_s, u""_s, u"|До встречи"_s },
    { u"|ghbdtn"_s, u""_s, u""_s, u""_s, u"|превет и превет"_s },
};

// Types text key by key as a keyboard does (QTest::keyClicks knows Latin-1 only).
void typeText(QWidget* widget, const QString& text)
{
    for (const char32_t c : text.toUcs4())
        QTest::sendKeyEvent(
            QTest::Click, widget, static_cast<Qt::Key>(QChar::toUpper(c)), QString::fromUcs4(&c, 1), Qt::NoModifier);
}

} // namespace

class TestSpellingPanel : public MainWindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void oneLinePerMisspeltWordWithItsEntries();
    void choosingALineWalksTheEntriesHoldingTheWord();
    void theKindHiddenAndTheViewSwitches();
    void typingAddsALineFixingAndUndoTakeItBack();
    void aLargeProjectIsCheckedInSlicesWhileTypingGoesOn();
    void aLargeProjectsFindingsComeBeforeItsSpelling();
    void movesPastesAndDeletesAreFollowedWithoutACheckAfresh();
    void typingInALargeReplyListIsFollowedSightBySight();

private:
    ProblemsPanel& panel() const { return *frame().findChild<ProblemsPanel*>(u"IDW_PROBLEMS"_s); }
    COrvelProjectEditorView* open(const QString& path);
    QStringList panelLines() const;
    QString summary() const { return panel().findChild<QLabel*>(u"IDC_PROBLEM_SUMMARY"_s)->text(); }
    QString spellingItemText() const { return panel().choice().itemText(panel().spellingItem()); }
    void choose(const QString& itemStart);
    void clickLine(int row);
    void clickEntry(COrvelProjectEditorView* view, int row, Qt::KeyboardModifiers modifiers = {});
    // The panel's spelling lines are those of a check afresh of the project as it is now.
    void compareWithFreshCheck(COrvelProjectEditorView* view);
    QLineEdit* edit(COrvelProjectEditorView* view, int k) const
    {
        return static_cast<QLineEdit*>(view->control(IDC_FIELD_EDIT0 + k));
    }
    QListView* entryList(COrvelProjectEditorView* view) const
    {
        return static_cast<QListView*>(view->control(IDC_ENTRY_LIST));
    }

    QTemporaryDir m_dir;
};

void TestSpellingPanel::init()
{
    QVERIFY(m_dir.isValid());
    QSettings().remove(u"Findings"_s);
    QSettings().remove(u"Spelling"_s);
    startApp(QStringList { u"-dde"_s }, u"tst_spelling_panel"_s, Spelling::On);
    if (QTest::currentTestFailed())
        return;
    QCoreApplication::processEvents();
    QVERIFY2(SpellService::instance().checker().HasLanguage(SpellWords::Language::Russian),
        "the Russian dictionary of the test packages");
}

void TestSpellingPanel::cleanup()
{
    m_app.reset();
    m_prompts.reset();
}

COrvelProjectEditorView* TestSpellingPanel::open(const QString& path)
{
    if (!m_app->OpenDocumentFile(path))
        return nullptr;
    QCoreApplication::processEvents();
    auto* view = qobject_cast<COrvelProjectEditorView*>(frame().GetActiveView());
    if (view && panel().isHidden() && trigger(menuItem(u"ID_VIEW_PROBLEMS"_s)))
        QCoreApplication::processEvents();
    return view;
}

QStringList TestSpellingPanel::panelLines() const
{
    QStringList lines;
    QAbstractItemModel* model = panel().list().model();
    for (int row = 0; row < model->rowCount(); ++row)
        lines << model->index(row, 0).data().toString();
    return lines;
}

void TestSpellingPanel::choose(const QString& itemStart)
{
    QComboBox& choice = panel().choice();
    for (int i = 0; i < choice.count(); ++i) {
        if (choice.itemText(i).startsWith(itemStart)) {
            choice.setFocus();
            QTest::keyClick(&choice, Qt::Key_Home);
            for (int step = 0; step < i; ++step)
                QTest::keyClick(&choice, Qt::Key_Down);
            QCOMPARE(choice.currentIndex(), i);
            return;
        }
    }
    QFAIL(qPrintable(u"no choice "_s + itemStart));
}

void TestSpellingPanel::clickLine(int row)
{
    QTableView& list = panel().list();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(row, 0)).center());
    QCoreApplication::processEvents();
}

void TestSpellingPanel::oneLinePerMisspeltWordWithItsEntries()
{
    QVERIFY(open(writeProject(m_dir.filePath(u"p.op"_s), kSmall)));
    // The key lists' misspellings are on purpose and stay unchecked; letter case aside, a word is one line.
    QCOMPARE(panelLines(),
        (QStringList { u"«ашипка» — 1 запись: 2"_s, u"«Превет» — 1 запись: 1"_s, u"«превет» — 2 записи: 2, 4"_s }));
    // Misspelt words alone are something to list: the panel is not the one line of an empty project.
    QVERIFY(panel().list().isVisible());
    QAbstractItemModel* model = panel().list().model();
    QCOMPARE(model->index(0, 0).data(ProblemListModel::KindRole).toInt(), ProblemListModel::SpellingKind);
    QVERIFY(model->index(0, 0).data(ProblemListModel::NoticeRole).toBool());
    QCOMPARE(spellingItemText(), u"Орфография (3)"_s);
    QCOMPARE(panel().choice().itemText(0), u"Все (3)"_s);
    QCOMPARE(summary(), u"Проблем: 0, замечаний: 3"_s);
    choose(u"Орфография"_s);
    QCOMPARE(panelLines().size(), 3);
    QVERIFY(panel().hideKindBox().isEnabled());
    choose(u"Проблемы"_s);
    QCOMPARE(panelLines(), QStringList {});
}

void TestSpellingPanel::choosingALineWalksTheEntriesHoldingTheWord()
{
    COrvelProjectEditorView* view = open(writeProject(m_dir.filePath(u"p.op"_s), kSmall));
    QVERIFY(view);
    QCOMPARE(view->currentEntry(), 0);
    const int row = static_cast<int>(panelLines().indexOf(u"«превет» — 2 записи: 2, 4"_s));
    QVERIFY(row >= 0);
    // Each choice moves on to the next entry holding the word, and from the last back to the first.
    for (int expected : { 2, 4, 2 }) {
        clickLine(row);
        QCOMPARE(view->currentEntry(), expected);
        QCOMPARE(QApplication::focusWidget(), edit(view, 4));
        QCOMPARE(edit(view, 4)->selectedText(), u"превет"_s);
        QCOMPARE(entryList(view)->currentIndex().row(), expected);
    }
    // From another entry on, the walk starts after it.
    QTest::mouseClick(entryList(view)->viewport(), Qt::LeftButton, {},
        entryList(view)->visualRect(entryList(view)->model()->index(3, 0)).center());
    QCOMPARE(view->currentEntry(), 3);
    clickLine(row);
    QCOMPARE(view->currentEntry(), 4);
    QCOMPARE(edit(view, 4)->selectionStart(), 1);
}

void TestSpellingPanel::theKindHiddenAndTheViewSwitches()
{
    QVERIFY(open(writeProject(m_dir.filePath(u"p.op"_s), kSmall)));
    choose(u"Орфография"_s);
    QTest::mouseClick(&panel().hideKindBox(), Qt::LeftButton);
    QVERIFY(FindingSettings::instance().isSpellingHidden());
    QCOMPARE(QSettings().value(u"Findings/Hidden"_s).toStringList(), QStringList { u"spelling"_s });
    QCOMPARE(spellingItemText(), u"Орфография (3, скрыты)"_s);
    // Chosen on its own, a hidden kind still lists its lines; among all, it does not.
    QCOMPARE(panelLines().size(), 3);
    choose(u"Все"_s);
    QCOMPARE(panelLines(), QStringList {});
    QCOMPARE(summary(), u"Проблем нет"_s);
    choose(u"Орфография"_s);
    QTest::mouseClick(&panel().hideKindBox(), Qt::LeftButton);
    QVERIFY(!FindingSettings::instance().isSpellingHidden());
    choose(u"Все"_s);
    QCOMPARE(panelLines().size(), 3);

    // The check off takes the lines away; on again brings them back.
    QAction* check = menuItem(u"ID_VIEW_SPELLING"_s);
    QVERIFY(trigger(check));
    QVERIFY(!SpellService::instance().isEnabled());
    QCOMPARE(panelLines(), QStringList {});
    QCOMPARE(spellingItemText(), u"Орфография (0)"_s);
    QVERIFY(trigger(check));
    QCOMPARE(panelLines().size(), 3);
    // The key lists checked too: their words join the lines.
    QVERIFY(trigger(menuItem(u"ID_VIEW_SPELLING_KEYS"_s)));
    QVERIFY(panelLines().contains(u"«здраствуйте» — 1 запись: 1"_s));
    QVERIFY(panelLines().contains(u"«ghbdtn» — 1 запись: 4"_s));
    QVERIFY(trigger(menuItem(u"ID_VIEW_SPELLING_KEYS"_s)));
    QCOMPARE(panelLines().size(), 3);
}

void TestSpellingPanel::clickEntry(COrvelProjectEditorView* view, int row, Qt::KeyboardModifiers modifiers)
{
    QListView* list = entryList(view);
    list->setFocus();
    list->scrollTo(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualRect(list->model()->index(row, 0)).center());
    QCoreApplication::processEvents();
}

void TestSpellingPanel::compareWithFreshCheck(COrvelProjectEditorView* view)
{
    SpellTally fresh(SpellService::instance().checker());
    fresh.Reset(view->GetDocument()->GetKnowledgeBase());
    const QStringList lines = panelLines();
    QCOMPARE(lines.size(), fresh.LineCount());
    for (std::int64_t n = 0; n < fresh.LineCount(); ++n)
        QCOMPARE(lines.at(static_cast<int>(n)), QString::fromStdString(fresh.Describe(n)));
}

void TestSpellingPanel::typingAddsALineFixingAndUndoTakeItBack()
{
    COrvelProjectEditorView* view = open(writeProject(m_dir.filePath(u"p.op"_s), kSmall));
    QVERIFY(view);
    QLineEdit* replies = edit(view, 4);
    replies->setFocus();
    QTest::keyClick(replies, Qt::Key_End);
    typeText(replies, u" карова"_s);
    QCoreApplication::processEvents();
    QCOMPARE(panelLines().first(), u"«ашипка» — 1 запись: 2"_s);
    QVERIFY2(panelLines().contains(u"«карова» — 1 запись: 0"_s), qPrintable(panelLines().join(u'\n')));
    QCOMPARE(spellingItemText(), u"Орфография (4)"_s);
    // Mended as typed: the line goes.
    for (int step = 0; step < 4; ++step)
        QTest::keyClick(replies, Qt::Key_Left);
    QTest::keyClick(replies, Qt::Key_Backspace);
    typeText(replies, u"о"_s);
    QCoreApplication::processEvents();
    QCOMPARE(replies->text(), u"|Добрый день корова"_s);
    QVERIFY(!panelLines().contains(u"«карова» — 1 запись: 0"_s));
    QCOMPARE(panelLines().size(), 3);
    // Undo takes the whole run of typing back; redo brings the mended word, which stays unlisted.
    QVERIFY(trigger(menuItem(u"ID_EDIT_UNDO"_s)));
    QCOMPARE(replies->text(), u"|Добрый день"_s);
    QCOMPARE(panelLines().size(), 3);
    // A removed entry takes its words along and renumbers the rest.
    entryList(view)->setFocus();
    QTest::mouseClick(entryList(view)->viewport(), Qt::LeftButton, {},
        entryList(view)->visualRect(entryList(view)->model()->index(1, 0)).center());
    QVERIFY(trigger(menuItem(u"ID_ENTRY_DELETE"_s)));
    QCOMPARE(panelLines(), (QStringList { u"«ашипка» — 1 запись: 1"_s, u"«превет» — 2 записи: 1, 3"_s }));
    QVERIFY(trigger(menuItem(u"ID_EDIT_UNDO"_s)));
    QCOMPARE(panelLines(),
        (QStringList { u"«ашипка» — 1 запись: 2"_s, u"«Превет» — 1 запись: 1"_s, u"«превет» — 2 записи: 2, 4"_s }));
}

void TestSpellingPanel::aLargeProjectIsCheckedInSlicesWhileTypingGoesOn()
{
    // Distinct words, each new to the dictionary, so that the check takes a while.
    const QString letters = u"абвгдежзиклмнопрстуф"_s;
    std::vector<std::array<QString, 5>> entries;
    for (int i = 0; i < ProjectSpelling::kAtOnce * 3; ++i) {
        const QString word = u"вы"_s + letters[i % 20] + letters[i / 20 % 20] + letters[i / 400 % 20];
        entries.push_back({ u"|k"_s, u""_s, u""_s, u""_s, u"|Привет, "_s + word });
    }
    COrvelProjectEditorView* view = open(writeProject(m_dir.filePath(u"big.op"_s), entries));
    QVERIFY(view);
    ProjectSpelling& spelling = view->GetDocument()->GetSpelling();
    QVERIFY(spelling.isChecking());
    QVERIFY(summary().contains(u"Орфография проверяется"_s));
    QLineEdit* replies = edit(view, 4);
    replies->setFocus();
    QTest::keyClick(replies, Qt::Key_End);
    typeText(replies, u" карова"_s);
    QCoreApplication::processEvents();
    QVERIFY2(spelling.isChecking(), "typing went on during the check");
    QTRY_VERIFY_WITH_TIMEOUT(!spelling.isChecking(), 120000);
    QVERIFY(!summary().contains(u"Орфография проверяется"_s));
    // What the slices and the typing left is what a check afresh finds.
    SpellTally fresh(SpellService::instance().checker());
    fresh.Reset(view->GetDocument()->GetKnowledgeBase());
    QCOMPARE(spelling.lineCount(), fresh.LineCount());
    choose(u"Орфография"_s);
    const QStringList lines = panelLines();
    QCOMPARE(lines.size(), fresh.LineCount());
    for (std::int64_t n = 0; n < fresh.LineCount(); ++n)
        QCOMPARE(lines.at(static_cast<int>(n)), QString::fromStdString(fresh.Describe(n)));
    QVERIFY(fresh.LineOf(cp1251(u"карова"_s)) >= 0);
}

// A project too large to check at once: a move, a paste, a deletion and their undo are followed as they come,
// with no check afresh in slices, and the lines stay those of a check afresh.
// Both checks of a project too large for either to run at once share the window's thread: the findings go
// first, the spelling waits untouched until they are done and then finishes as a check afresh would.
void TestSpellingPanel::aLargeProjectsFindingsComeBeforeItsSpelling()
{
    const QString letters = u"абвгдежзиклмнопрстуф"_s;
    std::vector<std::array<QString, 5>> entries;
    for (int i = 0; i < ProjectFindings::kAtOnce + 2000; ++i) {
        const QString word = u"вы"_s + letters[i % 20] + letters[i / 20 % 20] + letters[i / 400 % 20];
        entries.push_back({ u"|k%1"_s.arg(i % 101), u""_s, u""_s, u""_s, u"|Привет, "_s + word });
    }
    COrvelProjectEditorView* view = open(writeProject(m_dir.filePath(u"both.op"_s), entries));
    QVERIFY(view);
    ProjectFindings& findings = view->GetDocument()->GetFindings();
    ProjectSpelling& spelling = view->GetDocument()->GetSpelling();
    QVERIFY(findings.isChecking());
    QVERIFY(spelling.isChecking());
    int passes = 0;
    while (findings.isChecking()) {
        QVERIFY(spelling.isHeldBack());
        QCOMPARE(spelling.tally()->ComputedCount(), 0);
        QCoreApplication::processEvents();
        ++passes;
    }
    QVERIFY2(passes > 1, "the findings were checked in slices");
    QVERIFY(!spelling.isHeldBack());
    QVERIFY(spelling.isChecking());
    QTRY_VERIFY_WITH_TIMEOUT(!spelling.isChecking(), 120000);
    SpellTally fresh(SpellService::instance().checker());
    fresh.Reset(view->GetDocument()->GetKnowledgeBase());
    QCOMPARE(spelling.lineCount(), fresh.LineCount());
    QVERIFY(fresh.LineCount() > 0);
}

void TestSpellingPanel::movesPastesAndDeletesAreFollowedWithoutACheckAfresh()
{
    const QString letters = u"абвгдежзиклмнопрстуф"_s;
    std::vector<std::array<QString, 5>> entries;
    for (int i = 0; i < ProjectSpelling::kAtOnce * 2; ++i) {
        const QString word = u"вы"_s + letters[i % 20] + letters[i / 20 % 20] + letters[i / 400 % 20];
        entries.push_back({ u"|k"_s, u""_s, u""_s, u""_s, u"|Привет, "_s + word + (i % 7 ? u""_s : u" карова"_s) });
    }
    COrvelProjectEditorView* view = open(writeProject(m_dir.filePath(u"big.op"_s), entries));
    QVERIFY(view);
    ProjectSpelling& spelling = view->GetDocument()->GetSpelling();
    QTRY_VERIFY_WITH_TIMEOUT(!spelling.isChecking(), 120000);
    choose(u"Орфография"_s);
    auto step = [&](const QString& command) {
        QVERIFY2(trigger(menuItem(command)), qPrintable(command));
        QVERIFY2(!spelling.isChecking(), qPrintable(command));
        compareWithFreshCheck(view);
    };
    // Entries 1 to 3 to the end, copied and pasted at the first, then both taken back.
    clickEntry(view, 1);
    clickEntry(view, 3, Qt::ShiftModifier);
    step(u"ID_ENTRY_MOVE_END"_s);
    step(u"ID_ENTRY_COPY"_s);
    clickEntry(view, 0);
    step(u"ID_ENTRY_PASTE"_s);
    QCOMPARE(view->GetDocument()->GetKnowledgeBase().GetCount(), ProjectSpelling::kAtOnce * 2 + 3);
    step(u"ID_EDIT_UNDO"_s);
    step(u"ID_EDIT_UNDO"_s);
    // One entry one place down, a block and a single entry deleted, and the deletions undone.
    clickEntry(view, 5);
    step(u"ID_ENTRY_MOVE_DOWN"_s);
    clickEntry(view, 7);
    clickEntry(view, 20, Qt::ShiftModifier);
    step(u"ID_ENTRY_DELETE"_s);
    clickEntry(view, 0);
    step(u"ID_ENTRY_DELETE"_s);
    QCOMPARE(view->GetDocument()->GetKnowledgeBase().GetCount(), ProjectSpelling::kAtOnce * 2 - 15);
    step(u"ID_EDIT_UNDO"_s);
    step(u"ID_EDIT_UNDO"_s);
    QCOMPARE(view->GetDocument()->GetKnowledgeBase().GetCount(), ProjectSpelling::kAtOnce * 2);
}

// A reply list of several kilobytes is followed splice by splice: a word stays listed while any sight of it is
// left, a word split by a space or joined by a deleted one is read as a check afresh reads it, and undo brings
// the text's words back.
void TestSpellingPanel::typingInALargeReplyListIsFollowedSightBySight()
{
    QString large = u"|превет"_s;
    for (int n = 0; n < 1200; ++n)
        large += u" как дела"_s;
    large += u" превет"_s;
    COrvelProjectEditorView* view = open(writeProject(m_dir.filePath(u"large.op"_s),
        { { u"|привет"_s, u""_s, u""_s, u""_s, large }, { u"|пока"_s, u""_s, u""_s, u""_s, u"|превет"_s } }));
    QVERIFY(view);
    QVERIFY(std::string(cp1251(large)).size() >= SpellTally::kCountedBytes);
    choose(u"Орфография"_s);
    QCOMPARE(panelLines(), QStringList { u"«превет» — 2 записи: 0, 1"_s });
    QLineEdit* replies = edit(view, 4);
    replies->setFocus();
    QTest::keyClick(replies, Qt::Key_End);
    typeText(replies, u" карова"_s);
    QCoreApplication::processEvents();
    QCOMPARE(panelLines(), (QStringList { u"«карова» — 1 запись: 0"_s, u"«превет» — 2 записи: 0, 1"_s }));
    // The last sight of "превет" goes with " карова": the first one keeps the entry on the line.
    for (int n = 0; n < 14; ++n)
        QTest::keyClick(replies, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    QCOMPARE(panelLines(), QStringList { u"«превет» — 2 записи: 0, 1"_s });
    compareWithFreshCheck(view);
    // "как" split by a space, and joined again.
    auto* field = static_cast<FieldEdit*>(replies);
    field->moveCursorTo(10);
    typeText(replies, u" "_s);
    QCoreApplication::processEvents();
    const std::string& typed = view->GetDocument()->GetKnowledgeBase().GetEntry(0).m_strReplies;
    QVERIFY(typed.starts_with(cp1251(u"|превет ка к дела"_s)));
    compareWithFreshCheck(view);
    QTest::keyClick(replies, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    compareWithFreshCheck(view);
    // The first sight goes too: the entry leaves the line.
    field->moveCursorTo(1);
    for (int n = 0; n < 7; ++n)
        QTest::keyClick(replies, Qt::Key_Delete);
    QCoreApplication::processEvents();
    compareWithFreshCheck(view);
    QVERIFY2(view->GetDocument()->GetKnowledgeBase().GetEntry(0).m_strReplies.starts_with(cp1251(u"|как дела"_s)),
        view->GetDocument()->GetKnowledgeBase().GetEntry(0).m_strReplies.substr(0, 20).c_str());
    QCOMPARE(panelLines(), QStringList { u"«превет» — 1 запись: 1"_s });
    QVERIFY(trigger(menuItem(u"ID_EDIT_UNDO"_s)));
    QCOMPARE(view->GetDocument()->GetKnowledgeBase().GetEntry(0).m_strReplies, cp1251(large));
    QCOMPARE(panelLines(), QStringList { u"«превет» — 2 записи: 0, 1"_s });
    QVERIFY(trigger(menuItem(u"ID_EDIT_REDO"_s)));
    QCOMPARE(panelLines(), QStringList { u"«превет» — 1 запись: 1"_s });
    compareWithFreshCheck(view);
}

QTEST_MAIN(TestSpellingPanel)
#include "tst_spelling_panel.moc"
