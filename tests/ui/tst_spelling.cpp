/*
 * Types, pastes or sets text in the entry edits and the item panel, then checks which words are
 * marked, where the waves are drawn and what the context menu does to the text and the undo
 * history. One Editor serves the whole run, and each test opens new projects in it. SpellService
 * is shared by the whole process, so a switch turned or a word accepted in one test is still in
 * force in the next. The personal words must therefore be written before the editor is built, and
 * changed switches put back.
 */
#include "CodePage1251.h"
#include "FieldEdit.h"
#include "EditorFixture.h"
#include "ItemEditorPanel.h"
#include "LineEditSpelling.h"
#include "PersonalDictionary.h"
#include "SpellHighlighter.h"
#include "SpellService.h"
#include "TextCodec.h"
#include "../kb/SpellCases.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

#include <fstream>
#include <sstream>

using namespace fixture;

// The spelling check on real widgets, with the Debian dictionaries and a personal dictionary of a few words.
class TestSpelling : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void underlinesTheMisspeltWordsOfTheTable_data();
    void underlinesTheMisspeltWordsOfTheTable();
    void keysOnlyWhenAsked();
    void suggestionIsOneTypingChange();
    void addToDictionaryWritesTheFileAndTheWaveGoes();
    void itemPanelMarksTheWordsAndTypingStaysOneChange();
    void itemPanelRowsShowTheirWaves();
    void longTextWavesRunUnderTheirWords();

private:
    // Opens the context menu of edit at its character position as a person would, and triggers the action
    // named name (or its first of that name); the texts of the menu come back.
    QStringList chooseFromMenu(QLineEdit& edit, int position, const QString& name, int nth = 0);
    // The edit must have a LineEditSpelling child, since the result of findChild is dereferenced
    // at once. The author's edit has one too, although its words are never marked.
    LineEditSpelling& spelling(QLineEdit& edit) { return *edit.findChild<LineEditSpelling*>(); }
    QStringList words(QLineEdit& edit);

    // Built in initTestCase rather than with the test object, because the personal dictionary has
    // to be written first.
    std::unique_ptr<Editor> m_editor;
};

// Puts the personal words into the file before anything here uses the service. If the Russian
// dictionary is not found, the failure stops the run, as no test function follows a failed
// initTestCase.
void TestSpelling::initTestCase()
{
    PersonalDictionary dictionary(PersonalDictionary::DefaultPath());
    std::istringstream words(kPersonalWords);
    // One word to a line; getline yields no empty word for a newline at the very end.
    for (std::string word; std::getline(words, word);)
        dictionary.Add(word);
    m_editor = std::make_unique<Editor>();
    QVERIFY(SpellService::instance().checker().HasLanguage(SpellWords::Language::Russian));
}

void TestSpelling::underlinesTheMisspeltWordsOfTheTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("misspelt");
    for (const SpellCase& c : spellCases()) {
        QStringList expected;
        for (const std::string& w : c.misspelt)
            expected.append(QString::fromStdString(w));
        QTest::newRow(c.name) << QString::fromUtf8(c.text) << expected;
    }
}

// The ranges are half open and count characters of the edit's text. In «|как здраствуйте» the
// misspelt word is the range 5 to 16, so mid(5, 11) takes it out.
QStringList TestSpelling::words(QLineEdit& edit)
{
    QStringList out;
    for (const auto& range : spelling(edit).misspelt())
        out.append(edit.text().mid(range.first, range.second - range.first));
    return out;
}

// Runs once for each case of the table, comparing the marked words in their order in the text,
// then the place of each wave.
void TestSpelling::underlinesTheMisspeltWordsOfTheTable()
{
    QFETCH(QString, text);
    QFETCH(QStringList, misspelt);
    COrvelProjectEditorView* view = m_editor->newProject();
    QLineEdit& replies = edit(view, 4);
    // Clears what the new project's entry holds, so that the field has the case's text and nothing
    // else.
    replies.selectAll();
    replies.del();
    typeInto(view, 4, text);
    QCOMPARE(words(replies), misspelt);
    // Each wave runs under its own word: the edit finds the word's characters at the wave's ends and middle.
    const int y = replies.height() / 2;
    for (const auto& range : spelling(replies).misspelt()) {
        // The span is in pixels. cursorPositionAt gives the nearest boundary between characters,
        // so one pixel inside the left end must give the word's start and one pixel inside the
        // right end its end.
        const auto [from, to] = spelling(replies).spanOf(range);
        QVERIFY(to > from);
        QCOMPARE(replies.cursorPositionAt(QPoint(from + 1, y)), range.first);
        QCOMPARE(replies.cursorPositionAt(QPoint(to - 1, y)), range.second);
        const int middle = replies.cursorPositionAt(QPoint((from + to) / 2, y));
        // Strictly between the ends, which only a word of two or more letters can satisfy; keep
        // this in mind when adding a case.
        QVERIFY(middle > range.first && middle < range.second);
    }
    // The wave layer leaves the edit's own text alone.
    QCOMPARE(replies.text(), text);
}

void TestSpelling::keysOnlyWhenAsked()
{
    COrvelProjectEditorView* view = m_editor->newProject();
    QLineEdit& keys = edit(view, 0);
    keys.selectAll();
    keys.del();
    typeInto(view, 0, QStringLiteral("|ghbdtn"));
    QCOMPARE(words(keys), QStringList());
    // The text is not typed again after a switch is turned: the words already in the edit must
    // gain or lose their marks by themselves.
    SpellService::instance().setChecksKeys(true);
    QCOMPARE(words(keys), QStringList { QStringLiteral("ghbdtn") });
    // Turning the check off overrides the keys switch, which is still on at this point.
    SpellService::instance().setEnabled(false);
    QCOMPARE(words(keys), QStringList());
    // Both switches are put back because the tests that follow use the same service.
    SpellService::instance().setEnabled(true);
    SpellService::instance().setChecksKeys(false);
    QCOMPARE(words(keys), QStringList());
    // The entry's author is a name: never checked.
    typeInto(view, 3, QStringLiteral("Превет"));
    QCOMPARE(words(edit(view, 3)), QStringList());
}

// A long text lays out only what it shows; the waves of the shown words, measured together, run under the
// characters of their words as each measured alone does.
void TestSpelling::longTextWavesRunUnderTheirWords()
{
    COrvelProjectEditorView* view = m_editor->newProject();
    auto& replies = static_cast<FieldEdit&>(edit(view, 4));
    // A low threshold, so that the 3000 characters pasted below count as long text.
    replies.setLongThreshold(64);
    QString text = QStringLiteral("|");
    // Three rounds add 16, 15 and 15 characters, and only the first of them has misspelt words, so
    // marked and unmarked stretches alternate along the whole text.
    for (int i = 0; text.size() < 3000; ++i)
        text += i % 3 == 0 ? QStringLiteral("превет как дила ") : QStringLiteral("хорошо спасибо ");
    replies.setFocus();
    replies.selectAll();
    // Pasted in one go, as typing thousands of characters key by key would be slow.
    QApplication::clipboard()->setText(text);
    QTest::keyClick(&replies, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(replies.isLong());
    // Into the middle of the text, so that the line shows neither of its ends.
    QTest::keyClick(&replies, Qt::Key_Home);
    // Seven words take 46 characters, so 80 jumps by a word end somewhere near position 500, well
    // inside the text and past the 400 checked below.
    for (int k = 0; k < 80; ++k)
        QTest::keyClick(&replies, Qt::Key_Right, Qt::ControlModifier);
    QVERIFY(replies.cursor() > 400);
    const auto& misspelt = spelling(replies).misspelt();
    QVERIFY(misspelt.size() >= 4);
    const auto together = spelling(replies).spansOf(misspelt);
    QCOMPARE(together.size(), misspelt.size());
    const int y = replies.height() / 2;
    int shown = 0;
    for (qsizetype n = 0; n < misspelt.size(); ++n) {
        const auto [from, to] = together[n];
        const auto alone = spelling(replies).spanOf(misspelt[n]);
        // The two ways of measuring may round differently, so a difference of one pixel is
        // accepted at either end.
        QVERIFY2(std::abs(from - alone.first) <= 1 && std::abs(to - alone.second) <= 1, qPrintable(QString::number(n)));
        // A word cut by an edge of the line has an end that can't be pointed at. Such words are
        // passed over, and the count after the loop makes sure that at least one was checked in
        // full.
        if (from < 0 || to > replies.width())
            continue;
        ++shown;
        QCOMPARE(replies.positionAt(QPoint(from + 1, y)), qsizetype(misspelt[n].first));
        QCOMPARE(replies.positionAt(QPoint(to - 1, y)), qsizetype(misspelt[n].second));
    }
    QVERIFY2(shown >= 1, "no wave on the shown line: the case tests nothing");
}

// With an empty name nothing is triggered and the call only reads the menu. Separators come back
// as «-», and the texts keep the menu's order.
QStringList TestSpelling::chooseFromMenu(QLineEdit& edit, int position, const QString& name, int nth)
{
    QStringList texts;
    bool chosen = false;
    // Set before the event is sent, because it has to run while sendEvent is still busy with the
    // open menu: it writes to this function's locals by reference, and they are read as soon as
    // sendEvent returns.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        int seen = 0;
        QAction* wanted = nullptr;
        for (QAction* action : menu->actions()) {
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
            // Only actions with the wanted name are counted, so nth 0 is the first of that name
            // wherever it stands in the menu.
            if (action->objectName() == name && seen++ == nth)
                wanted = action;
        }
        // Closed even when nothing is to be triggered, since the open menu would otherwise keep
        // sendEvent from returning. With a choice, it closes before the action runs, as it does
        // for a person.
        menu->close();
        if (wanted) {
            wanted->trigger();
            chosen = true;
        }
    });
    // The span of the single character at the position; its middle is a point surely over that
    // character.
    const auto [from, to] = spelling(edit).spanOf({ position, position + 1 });
    const QPoint at((from + to) / 2, edit.height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit.mapToGlobal(at));
    QApplication::sendEvent(&edit, &event);
    // QVERIFY2 leaves with a bare return, which a function returning a list can't have, hence the
    // lambda. The failure is recorded with the texts of the menu, but the caller goes on.
    if (!name.isEmpty())
        [&] { QVERIFY2(chosen, qPrintable(texts.join(QLatin1Char('|')))); }();
    return texts;
}

void TestSpelling::suggestionIsOneTypingChange()
{
    COrvelProjectEditorView* view = m_editor->newProject();
    QLineEdit& replies = edit(view, 4);
    replies.selectAll();
    replies.del();
    typeInto(view, 4, QStringLiteral("|как здраствуйте"));
    // Ends the run of typing, so that the replacement can't merge into it and must show up as
    // exactly one more change in the history.
    view->GetDocument()->EndTyping();
    QUndoStack* history = &view->GetDocument()->GetUndoStack();
    const int before = history->count();
    // Position 6 is the second letter of «здраствуйте», which starts at 5.
    const QStringList texts = chooseFromMenu(replies, 6, QStringLiteral("ID_SPELLING_SUGGESTION"));
    QCOMPARE(texts.value(0), QStringLiteral("здравствуйте"));
    QVERIFY(texts.contains(QStringLiteral("Добавить в словарь")));
    QVERIFY(texts.contains(QStringLiteral("Пропустить везде")));
    QCOMPARE(replies.text(), QStringLiteral("|как здравствуйте"));
    QCOMPARE(kbOf(view).GetEntry(0).m_strReplies, cp1251("|как здравствуйте"));
    QCOMPARE(history->count(), before + 1);
    QCOMPARE(words(replies), QStringList());
    // A correct word has no spelling items.
    const QStringList plain = chooseFromMenu(replies, 1, QString());
    QVERIFY(!plain.contains(QStringLiteral("Добавить в словарь")));
}

void TestSpelling::addToDictionaryWritesTheFileAndTheWaveGoes()
{
    COrvelProjectEditorView* view = m_editor->newProject();
    // Two separate projects: the word is added through one of them, and the wave must go in both.
    COrvelProjectEditorView* other = m_editor->newProject();
    for (COrvelProjectEditorView* v : { view, other }) {
        edit(v, 4).selectAll();
        edit(v, 4).del();
        typeInto(v, 4, QStringLiteral("|Квакозябра пишет"));
        QCOMPARE(words(edit(v, 4)), QStringList { QStringLiteral("Квакозябра") });
    }
    chooseFromMenu(edit(other, 4), 2, QStringLiteral("ID_SPELLING_ADD"));
    // Every window follows, and the word is in the file orvel-kb reads.
    QCOMPARE(words(edit(view, 4)), QStringList());
    QCOMPARE(words(edit(other, 4)), QStringList());
    std::ifstream file(PersonalDictionary::DefaultPath());
    std::stringstream content;
    content << file.rdbuf();
    // Compared with whole lines, so that a longer word containing this one would not pass.
    QVERIFY(QString::fromStdString(content.str()).split(QLatin1Char('\n')).contains(QStringLiteral("Квакозябра")));
    // Skipped words are for this run only and stay out of the file.
    typeInto(view, 4, QStringLiteral(" бормоглот"));
    // The first text is 17 characters long and the added space is at 17, so «бормоглот» starts at
    // 18 and position 20 falls inside it. From here on both words are accepted by the shared
    // service, so later tests can't count on them being marked.
    chooseFromMenu(edit(view, 4), 20, QStringLiteral("ID_SPELLING_IGNORE"));
    QCOMPARE(words(edit(view, 4)), QStringList());
    std::ifstream again(PersonalDictionary::DefaultPath());
    std::stringstream after;
    after << again.rdbuf();
    QVERIFY(!QString::fromStdString(after.str()).contains(QStringLiteral("бормоглот")));
}

void TestSpelling::itemPanelMarksTheWordsAndTypingStaysOneChange()
{
    COrvelProjectEditorView* view = m_editor->newProject();
    COrvelProjectEditorDoc* document = view->GetDocument();
    ItemEditorPanel panel;
    panel.show();
    panel.ShowField(document, 0, 4);
    ItemTextEdit& text = panel.editor();
    text.setFocus();
    panel.moveCursorToEnd();
    // Keeps the seven characters typed next apart from anything earlier; together they must make
    // one change in the history.
    document->EndTyping();
    QUndoStack* history = &document->GetUndoStack();
    const int before = history->count();
    typeText(&text, QStringLiteral(" превет"));
    QCOMPARE(history->count(), before + 1);
    const std::string replies = kbOf(view).GetEntry(0).m_strReplies;
    QVERIFY(QString::fromStdString(CodePage1251::toUtf8(replies)).endsWith(QStringLiteral(" превет")));
    // The wave is a format of the line's layout: the text itself is untouched.
    const QTextBlock block = text.document()->lastBlock();
    // Counted within the last block, as the starts of the layout's formats are. The wave must
    // cover exactly the six letters, without the space before them.
    const int at = block.text().indexOf(QStringLiteral("превет"));
    bool waved = false;
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (range.start == at && range.length == 6
            && range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            waved = true;
    }
    QVERIFY(waved);
    // Its context menu offers the suggestions; one chosen is one more typing change.
    std::unique_ptr<QMenu> menu(text.createMenuAt(text.cursorRect(text.textCursor()).center() - QPoint(3, 0)));
    QAction* suggestion = menu->findChild<QAction*>(QStringLiteral("ID_SPELLING_SUGGESTION"));
    QVERIFY(suggestion);
    // Without this the replacement could merge with the typing before it, and the history would
    // not grow to before + 2.
    document->EndTyping();
    suggestion->trigger();
    QCOMPARE(history->count(), before + 2);
    // The space before the word is compared too, so the suggestion must have replaced the word and
    // nothing around it.
    QVERIFY(QString::fromStdString(CodePage1251::toUtf8(kbOf(view).GetEntry(0).m_strReplies))
                .endsWith(QStringLiteral(" ") + suggestion->text()));
}

// The rows the editor is not on are painted with their waves too: red under a misspelt word, none under a row
// spelt right.
void TestSpelling::itemPanelRowsShowTheirWaves()
{
    COrvelProjectEditorView* view = m_editor->newProject();
    COrvelProjectEditorDoc* document = view->GetDocument();
    // The bar at the end gives a third, empty row. The editor is put there below, which leaves
    // rows 0 and 1 to be painted by the list.
    document->SetEntryField(0, 4, TextCodec::fromQString(QStringLiteral("|превет тебе|хорошо сказано|")).value());
    ItemEditorPanel panel;
    panel.resize(400, 300);
    panel.show();
    // The rows' rectangles and the picture are only of use once the panel is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.ShowField(document, 0, 4);
    panel.setCursorPosition(2, 0);
    QCoreApplication::processEvents();
    const QImage picture = panel.list().viewport()->grab().toImage();
    auto redIn = [&](int row) {
        const QRect rect = panel.list().visualRect(panel.items().index(row));
        int red = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // A range rather than one exact colour, to allow for blended edges; black text and
                // a white background stay outside it. A reddish row background or selection would
                // be counted as a wave.
                if (c.red() > 180 && c.green() < 100 && c.blue() < 100)
                    ++red;
            }
        }
        return red;
    };
    QVERIFY(redIn(0) > 0);
    QCOMPARE(redIn(1), 0);
}

QTEST_MAIN(TestSpelling)
#include "tst_spelling.moc"
