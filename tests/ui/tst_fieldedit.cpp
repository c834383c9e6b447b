// The edit of long texts against QLineEdit: the same keys and mouse events give the same text, cursor and
// selection, and a text of several megabytes opens, takes typing and is saved whole.
#include "Cp1251Validator.h"
#include "EditorFixture.h"
#include "FieldEdit.h"
#include "TextCodec.h"

#include <QApplication>
#include <QClipboard>
#include <QRandomGenerator>
#include <QTest>
#include <QWidget>

using namespace fixture;

namespace {

// One step given to both edits: a key with modifiers, typed text, or a mouse action at a character's place.
struct Step {
    // name() prints a mouse step's kind as its number in this order, from Key = 0 to DoubleClick =
    // 5, so a new kind put in the middle changes the failure messages.
    enum Kind { Key, Text, Click, ShiftClick, Drag, DoubleClick } kind;
    int key = 0;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    QString text;
    int x = 0; // for mouse steps, x in the edit; for a drag, from x to text.toInt()
};

Step key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { return { Step::Key, k, mods, {}, 0 }; }
Step type(const char* utf8) { return { Step::Text, 0, Qt::NoModifier, QString::fromUtf8(utf8), 0 }; }
// The drag's end travels as decimal text: mouse(Step::Drag, 20, 120) gives x = 20 and text =
// "120", which apply() turns back with toInt(). The clicks carry "0" there, which apply() does not
// read.
Step mouse(Step::Kind kind, int x, int to = 0) { return { kind, 0, Qt::NoModifier, QString::number(to), x }; }

// A long edit over a text of its own, the way the view gives it an entry's field.
struct LongEdit {
    // Declared before edit, so it is destroyed after it: the functions given to edit reach this
    // string through the captured this. For the same reason a LongEdit has to stay at one address.
    std::string text;
    FieldEdit edit;
    explicit LongEdit(QWidget* parent)
        : edit(parent)
    {
        // With this threshold even a text of a few characters, or none, is to be handled as long;
        // compare() checks that with isLong() before it sends any step.
        edit.setLongThreshold(-1);
        // The view points straight into text, so a view taken before a replacement may dangle
        // after it; the source is a function so that the current bytes can be asked for again.
        edit.setSource([this] { return std::string_view(text); },
            [this](qsizetype pos, qsizetype length, std::string bytes) {
                // pos and length count bytes. std::string::replace throws if pos lies beyond the
                // end and cuts length at the end; a negative pos would become a huge one in the
                // cast and throw too.
                text.replace(static_cast<std::size_t>(pos), static_cast<std::size_t>(length), bytes);
                return true;
            });
    }
};

// Both edits get their steps through this one function, so a difference between their states comes
// from the edits and not from the way the events were sent.
void apply(QWidget* target, const Step& step)
{
    switch (step.kind) {
    case Step::Key:
        QTest::keyClick(target, static_cast<Qt::Key>(step.key), step.mods);
        break;
    case Step::Text:
        typeText(target, step.text);
        break;
    case Step::Click:
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(step.x, target->height() / 2));
        break;
    case Step::ShiftClick:
        QTest::mouseClick(target, Qt::LeftButton, Qt::ShiftModifier, QPoint(step.x, target->height() / 2));
        break;
    case Step::Drag:
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(step.x, target->height() / 2));
        // A move halfway comes before the move to the end, so the edit sees the selection grow in
        // stages: a drag from 160 to 40 passes 100.
        QTest::mouseMove(target, QPoint((step.x + step.text.toInt()) / 2, target->height() / 2));
        QTest::mouseMove(target, QPoint(step.text.toInt(), target->height() / 2));
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(step.text.toInt(), target->height() / 2));
        break;
    case Step::DoubleClick:
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(step.x, target->height() / 2));
        break;
    }
    // QLineEdit scrolls when it paints: the next click must find the line as shown.
    target->repaint();
}

// Names a step for the failure message: a key as its shortcut text, typed text in quotes, a mouse
// action by its kind's number and starting x, so a drag from 20 reads "mouse 4 at 20".
QString name(const Step& step)
{
    switch (step.kind) {
    case Step::Key:
        return QKeySequence(step.mods | static_cast<Qt::Key>(step.key)).toString();
    case Step::Text:
        return QLatin1Char('"') + step.text + QLatin1Char('"');
    default:
        return QStringLiteral("mouse %1 at %2").arg(static_cast<int>(step.kind)).arg(step.x);
    }
}

// The two describe() functions must build the same format, since compare() compares their results
// as plain strings.
QString describe(const QLineEdit& e)
{
    return QStringLiteral("\"%1\" cursor %2 selection %3+%4")
        .arg(e.text())
        .arg(e.cursorPosition())
        .arg(e.selectionStart())
        .arg(e.selectedText().size());
}

// Byte positions can stand against QLineEdit's character positions because code page 1251 has one
// byte for a character. With the cursor at 3 and the anchor at 7, from is 3 and selected 4,
// printed as "selection 3+4".
QString describe(const LongEdit& e)
{
    const qsizetype from = std::min(e.edit.cursor(), e.edit.anchor());
    const qsizetype selected = std::max(e.edit.cursor(), e.edit.anchor()) - from;
    return QStringLiteral("\"%1\" cursor %2 selection %3+%4")
        .arg(TextCodec::toQString(e.text))
        .arg(e.edit.cursor())
        .arg(selected ? from : -1)
        .arg(selected);
}

} // namespace

// Lets a vector of steps be a data column for addColumn and QFETCH. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<Step>)

class TestFieldEdit : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each data row as well as around each test without
    // data, so no row sees widgets left by another.
    void init();
    void cleanup();
    void sameAsLineEdit_data();
    void sameAsLineEdit();
    void randomKeysSameAsLineEdit();
    void hugeTextOpensEditsAndSaves();
    void keptDrawingFollowsChanges_data();
    void keptDrawingFollowsChanges();

private:
    // Runs steps on both edits, each starting from text with the cursor at its end, and compares after each.
    void compare(const QString& text, const std::vector<Step>& steps, const QString& context);

    // Parent of both edits. It owns m_plain through Qt's parent link, while the long edit is a
    // member of the object m_long owns, so m_long has to go before the window.
    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_plain = nullptr;
    std::unique_ptr<LongEdit> m_long;
};

void TestFieldEdit::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(420, 80);
    m_plain = new QLineEdit(m_window.get());
    // Makes QLineEdit refuse characters outside the code page. The long edit is given no validator
    // and has to refuse them by itself.
    m_plain->setValidator(new Cp1251Validator(m_plain));
    // QLineEdit's default limit is 32767 characters; raising it keeps the limit from cutting a
    // text that the long edit would take whole.
    m_plain->setMaxLength(std::numeric_limits<int>::max());
    m_plain->setGeometry(10, 10, 400, 22);
    m_long = std::make_unique<LongEdit>(m_window.get());
    // Same left edge, width and height as m_plain, so an x in a mouse step means the same place in
    // both edits.
    m_long->edit.setGeometry(10, 44, 400, 22);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestFieldEdit::cleanup()
{
    // The order matters: a window destroyed first would delete its child edit, which was not
    // allocated by itself but lives inside the LongEdit.
    m_long.reset();
    m_window.reset();
}

void TestFieldEdit::compare(const QString& text, const std::vector<Step>& steps, const QString& context)
{
    // Each edit takes all the steps with the keyboard kept (QLineEdit drops its selection when it loses it),
    // from the same clipboard; their states after each step are compared.
    const QString clipboard = QApplication::clipboard()->text();
    // The plain edit runs through all its steps first, and its state after step i is kept at index
    // i for the long edit's pass to be checked against.
    QStringList plainStates;
    m_plain->setText(text);
    // Puts the cursor at the end with no selection, the state in which showText() starts the long
    // edit below.
    m_plain->end(false);
    m_plain->setFocus();
    // Painting scrolls the line to the cursor, so that a first step with the mouse finds the text
    // where it is shown.
    m_plain->repaint();
    for (const Step& step : steps) {
        apply(m_plain, step);
        plainStates.append(describe(*m_plain));
    }
    // The first pass may have cut or copied, so the clipboard is put back; otherwise a paste in
    // the second pass would insert what the plain edit left there.
    QApplication::clipboard()->setText(clipboard);
    // value() relies on the whole text fitting the code page, so a starting text must not hold a
    // character such as 中; typed steps may.
    m_long->text = TextCodec::fromQString(text).value();
    m_long->edit.showText(m_long->text, static_cast<qsizetype>(m_long->text.size()));
    QVERIFY(m_long->edit.isLong());
    m_long->edit.setFocus();
    m_long->edit.repaint();
    QStringList done;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        apply(&m_long->edit, steps[i]);
        done.append(name(steps[i]));
        // The message lists all steps up to the first difference, so it can be replayed by hand. A
        // failure leaves compare() only: the loop over seeds goes on with the next one.
        QVERIFY2(plainStates[static_cast<qsizetype>(i)] == describe(*m_long),
            qPrintable(QStringLiteral("%1, after %2: QLineEdit %3, long edit %4")
                           .arg(context)
                           .arg(done.join(QStringLiteral(", ")))
                           .arg(plainStates[static_cast<qsizetype>(i)], describe(*m_long))));
    }
}

void TestFieldEdit::sameAsLineEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::vector<Step>>("steps");
    // Mixes letters of two alphabets, spaces, a comma, underscores and the | separator, so that
    // word moves and double clicks meet different kinds of word boundary.
    const QString words = QStringLiteral("|привет мир|как дела, _NAME_?|ok");
    // By QLineEdit's rules the x goes first, then в from two places before the end, then the
    // leading |; the Backspace at position 0 does nothing, and Ы lands in front: "Ыпривет мир|как
    // дела, _NAME_?|okаб " with a space at its end.
    QTest::newRow("typing, Backspace and Delete")
        << words
        << std::vector<Step> { type("абв x"), key(Qt::Key_Backspace), key(Qt::Key_Left), key(Qt::Key_Left),
               key(Qt::Key_Delete), key(Qt::Key_Home), key(Qt::Key_Delete), key(Qt::Key_Backspace), type("Ы") };
    QTest::newRow("Shift with arrows, Home and End selects; an arrow moves from the cursor")
        << words
        << std::vector<Step> { key(Qt::Key_Left, Qt::ShiftModifier), key(Qt::Key_Left, Qt::ShiftModifier),
               key(Qt::Key_Left), key(Qt::Key_Home, Qt::ShiftModifier), key(Qt::Key_Right),
               key(Qt::Key_Home), key(Qt::Key_End, Qt::ShiftModifier), type("z") };
    QTest::newRow("word moves and word selection")
        << words
        << std::vector<Step> { key(Qt::Key_Home), key(Qt::Key_Right, Qt::ControlModifier),
               key(Qt::Key_Right, Qt::ControlModifier), key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier),
               key(Qt::Key_Left, Qt::ControlModifier), key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier),
               key(Qt::Key_End), key(Qt::Key_Left, Qt::ControlModifier) };
    QTest::newRow("Ctrl+Backspace and Ctrl+Delete take a word")
        << words
        << std::vector<Step> { key(Qt::Key_Backspace, Qt::ControlModifier), key(Qt::Key_Home),
               key(Qt::Key_Right, Qt::ControlModifier), key(Qt::Key_Delete, Qt::ControlModifier),
               key(Qt::Key_Backspace, Qt::ControlModifier) };
    QTest::newRow("select all, then typing replaces everything")
        << words << std::vector<Step> { key(Qt::Key_A, Qt::ControlModifier), type("новое") };
    QTest::newRow("cut and paste elsewhere, copy and paste twice")
        << words
        << std::vector<Step> { key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier),
               key(Qt::Key_X, Qt::ControlModifier), key(Qt::Key_Home), key(Qt::Key_V, Qt::ControlModifier),
               key(Qt::Key_Right, Qt::ShiftModifier), key(Qt::Key_Right, Qt::ShiftModifier),
               key(Qt::Key_C, Qt::ControlModifier), key(Qt::Key_End), key(Qt::Key_V, Qt::ControlModifier),
               key(Qt::Key_V, Qt::ControlModifier) };
    // The cursor starts at the end, so Shift+Home selects the whole text: the cut empties the edit
    // and the two pastes leave the 32 characters twice, 64 in all.
    QTest::newRow("Shift+Delete and Shift+Insert are cut and paste")
        << words
        << std::vector<Step> { key(Qt::Key_Home, Qt::ShiftModifier), key(Qt::Key_Delete, Qt::ShiftModifier),
               key(Qt::Key_Insert, Qt::ShiftModifier), key(Qt::Key_Insert, Qt::ShiftModifier) };
    QTest::newRow("a character outside the code page is refused")
        << words << std::vector<Step> { type("中"), key(Qt::Key_Home), type("a中b") };
    // Deleting and moving with nothing there must change nothing, and after one letter typed and
    // erased the edit must be back in the same empty state.
    QTest::newRow("an empty text") << QString() << std::vector<Step> { key(Qt::Key_Backspace), key(Qt::Key_Delete),
        key(Qt::Key_Left, Qt::ControlModifier), type("а"), key(Qt::Key_Backspace) };
    QTest::newRow("clicks place the cursor, Shift+click selects")
        << words
        << std::vector<Step> { mouse(Step::Click, 30), mouse(Step::Click, 61), mouse(Step::ShiftClick, 150),
               type("q"), mouse(Step::Click, 2), mouse(Step::Click, 399) };
    // The second drag runs leftwards and leaves the cursor before the anchor, the case for which
    // describe() takes the smaller of the two as the start.
    QTest::newRow("a drag selects, both ways")
        << words << std::vector<Step> { mouse(Step::Drag, 20, 120), mouse(Step::Drag, 160, 40), type("w") };
    QTest::newRow("a double click selects a word")
        << words << std::vector<Step> { mouse(Step::DoubleClick, 40), mouse(Step::DoubleClick, 100), type("y") };
    // 360 characters do not fit in 400 pixels, and with the cursor at the end the line is
    // scrolled: a click at x = 10 falls far into the text, not at its start.
    QTest::newRow("clicks after the line scrolled to its end")
        << QString(QStringLiteral("слово ")).repeated(60)
        << std::vector<Step> { mouse(Step::Click, 390), mouse(Step::Click, 200), mouse(Step::ShiftClick, 10),
               type("k") };
}

void TestFieldEdit::sameAsLineEdit()
{
    QFETCH(QString, text);
    QFETCH(std::vector<Step>, steps);
    // A fixed clipboard for each row, whatever the row before it cut or copied.
    QApplication::clipboard()->setText(QStringLiteral("буфер"));
    compare(text, steps, QString::fromLatin1(QTest::currentDataTag()));
}

void TestFieldEdit::randomKeysSameAsLineEdit()
{
    // Keys at random from the editing keys, on a text that grows and shrinks; the seed names a failing run.
    const std::vector<Step> alphabet { key(Qt::Key_Left), key(Qt::Key_Right), key(Qt::Key_Home), key(Qt::Key_End),
        key(Qt::Key_Left, Qt::ShiftModifier), key(Qt::Key_Right, Qt::ShiftModifier),
        key(Qt::Key_Home, Qt::ShiftModifier), key(Qt::Key_End, Qt::ShiftModifier),
        key(Qt::Key_Left, Qt::ControlModifier), key(Qt::Key_Right, Qt::ControlModifier),
        key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier),
        key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier), key(Qt::Key_Backspace), key(Qt::Key_Delete),
        key(Qt::Key_Backspace, Qt::ControlModifier), key(Qt::Key_Delete, Qt::ControlModifier),
        key(Qt::Key_X, Qt::ControlModifier), key(Qt::Key_C, Qt::ControlModifier),
        key(Qt::Key_V, Qt::ControlModifier), key(Qt::Key_A, Qt::ControlModifier), type("а"), type(" "), type("|"),
        type("Ё, "), type("_NAME_") };
    // The seeds are fixed, so each run of the test plays the same 20 sequences of 60 steps, and a
    // failing seed fails again when run alone.
    for (quint32 seed = 1; seed <= 20; ++seed) {
        QRandomGenerator random(seed);
        std::vector<Step> steps;
        for (int i = 0; i < 60; ++i)
            steps.push_back(alphabet[random.bounded(static_cast<quint32>(alphabet.size()))]);
        // A sequence may paste before it has cut or copied anything; it then inserts this word, in
        // both passes.
        QApplication::clipboard()->setText(QStringLiteral("вставка"));
        compare(QStringLiteral("|я сказал|ты|"), steps, QStringLiteral("seed %1").arg(seed));
    }
}

void TestFieldEdit::hugeTextOpensEditsAndSaves()
{
    // Declared before editor, so the directory is removed after the editor that has a file open
    // from it is gone.
    QTemporaryDir dir;
    Editor editor;
    std::string replies(1, '|');
    // Far above the long-edit threshold; 6 MB keeps the sanitized run of the save, reload and undo well inside
    // the test time limit on a loaded machine.
    constexpr unsigned kMiddle = 3u << 20;
    // Each pass adds 17 bytes to the leading |, so the loop ends after 370086 passes with 6291463
    // bytes, the first length not below 6 MB.
    while (replies.size() < (6u << 20))
        replies += cp1251("слово, ещё слово|");
    const QString path = dir.filePath("huge.op");
    QVERIFY(writeProject(path, { entry("|а"), entry("|б", "", "", "", "|x") }));
    {
        // The small project is loaded, given the huge replies and saved again through the
        // knowledge base itself, so the editor below opens a file in the program's own format.
        CKnowledgeBase kb;
        QVERIFY(kb.Load(QFile::encodeName(path).toStdString()));
        kb.GetEntry(1).m_strReplies = replies;
        QVERIFY(kb.Save(QFile::encodeName(path).toStdString()));
    }
    COrvelProjectEditorView* view = editor.open(path);
    QVERIFY(view);
    clickLine(view, 1);
    // The qualified name is needed: the variable edit already hides the fixture's function of that
    // name in its own initializer. Index 4 is the replies field.
    auto& edit = static_cast<FieldEdit&>(fixture::edit(view, 4));
    QVERIFY(edit.isLong());
    QCOMPARE(edit.length(), qsizetype(replies.size()));

    // At the end, at the start and in the middle, with a selection typed over.
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_End);
    typeText(&edit, QStringLiteral("конец"));
    QTest::keyClick(&edit, Qt::Key_Home);
    // Steps over the leading |, so н goes in at position 1, as expected is built below.
    QTest::keyClick(&edit, Qt::Key_Right);
    typeText(&edit, QStringLiteral("н"));
    edit.moveCursorTo(kMiddle);
    // Two bytes from kMiddle on are selected and replaced by Ж; the first Backspace takes Ж, the
    // second the byte before it. In all, the three bytes from kMiddle - 1 on are gone, which is
    // the replace() on expected.
    QTest::keyClick(&edit, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&edit, Qt::Key_Right, Qt::ShiftModifier);
    typeText(&edit, QStringLiteral("Ж"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    std::string expected = "|" + cp1251("н") + replies.substr(1) + cp1251("конец");
    expected.replace(kMiddle - 1, 3, std::string());
    // Sizes are compared first, as QCOMPARE prints them; the whole texts go through QVERIFY, which
    // does not print megabytes on a failure.
    QCOMPARE(kbOf(view).GetEntry(1).m_strReplies.size(), expected.size());
    QVERIFY(kbOf(view).GetEntry(1).m_strReplies == expected);
    QCOMPARE(edit.length(), qsizetype(expected.size()));
    // The cursor now stands at kMiddle - 1, so these four bytes lie across the place of the
    // deletion: two before it and two after.
    QCOMPARE(edit.pieceBytes(edit.cursor() - 2, 4), expected.substr(kMiddle - 3, 4));

    QVERIFY(editor.trigger("ID_FILE_SAVE"));
    QVERIFY(!view->GetDocument()->IsModified());
    // Read back from the disk into a separate knowledge base, so the check does not lean on what
    // the open document holds in memory.
    CKnowledgeBase saved;
    QVERIFY(saved.Load(QFile::encodeName(path).toStdString()));
    QVERIFY(saved.GetEntry(1).m_strReplies == expected);
    QCOMPARE(saved.GetEntry(0).m_strKeys, cp1251("|а"));

    // The window's undo takes the typing back (in one or more runs: a slow machine pauses between keys).
    while (view->GetDocument()->GetUndoStack().canUndo())
        QVERIFY(editor.trigger("ID_EDIT_UNDO"));
    // This also needs the save to keep the undo steps: had it dropped them, the loop would not run
    // and the text would still be expected.
    QVERIFY(kbOf(view).GetEntry(1).m_strReplies == replies);
    QCOMPARE(edit.length(), qsizetype(replies.size()));
}

namespace {

enum class Change { Font, Text, Palette, Disabled, Size };

// Puts an edit in the state after the change; the text is the source's, of the same length before and after.
void applyChange(LongEdit& e, Change change)
{
    switch (change) {
    case Change::Font: {
        QFont font = e.edit.font();
        font.setPointSizeF(font.pointSizeF() * 1.5);
        e.edit.setFont(font);
        break;
    }
    case Change::Text:
        // Both texts have 11 characters, so a kept drawing cannot be told to be out of date by its
        // length. The string is changed behind the edit's back, and showText() is what tells it.
        e.text = cp1251("|кит|пар,|и");
        e.edit.showText(e.text, 0);
        break;
    case Change::Palette: {
        QPalette palette = e.edit.palette();
        palette.setColor(QPalette::Base, Qt::yellow);
        e.edit.setPalette(palette);
        break;
    }
    case Change::Disabled:
        e.edit.setEnabled(false);
        break;
    case Change::Size:
        e.edit.resize(260, 30);
        break;
    }
}

} // namespace

void TestFieldEdit::keptDrawingFollowsChanges_data()
{
    // The change is passed as an int, a type Qt Test knows already, and cast back to Change in the
    // test.
    QTest::addColumn<int>("change");
    QTest::newRow("font") << static_cast<int>(Change::Font);
    QTest::newRow("text of the same length") << static_cast<int>(Change::Text);
    QTest::newRow("palette") << static_cast<int>(Change::Palette);
    QTest::newRow("disabled") << static_cast<int>(Change::Disabled);
    QTest::newRow("size") << static_cast<int>(Change::Size);
}

void TestFieldEdit::keptDrawingFollowsChanges()
{
    // The edit keeps the layout and the panel it drew last: after a change it measures and draws as an edit
    // made in the new state does.
    QFETCH(int, change);
    LongEdit& kept = *m_long;
    kept.text = cp1251("|кот|пёс,|а");
    kept.edit.showText(kept.text, 0);
    std::vector<qsizetype> positions;
    // Runs up to and including the size, so the place after the last character is measured too: 12
    // positions for 11 characters.
    for (qsizetype p = 0; p <= static_cast<qsizetype>(kept.text.size()); ++p)
        positions.push_back(p);
    (void)kept.edit.xsOf(positions);
    (void)kept.edit.grab();
    // xsOf() and grab() have just made the edit lay out and draw the old state, so anything kept
    // from it by mistake would show in the comparisons.
    applyChange(kept, static_cast<Change>(change));

    // The reference edit measures and draws nothing before its change, so it has no earlier
    // drawing to reuse. Being local, it is destroyed before the window, its parent.
    LongEdit fresh(m_window.get());
    fresh.edit.setGeometry(10, 10, 400, 22);
    fresh.text = cp1251("|кот|пёс,|а");
    applyChange(fresh, static_cast<Change>(change));
    // Runs after applyChange(), so for Change::Text it shows the new text and for the other
    // changes the first one, as kept does.
    fresh.edit.showText(fresh.text, 0);
    // A child added to a window that is already visible stays hidden until it is shown.
    fresh.edit.show();
    QCOMPARE(kept.edit.xsOf(positions), fresh.edit.xsOf(positions));
    QCOMPARE(kept.edit.shownRange(), fresh.edit.shownRange());
    QCOMPARE(kept.edit.grab().toImage(), fresh.edit.grab().toImage());
}

QTEST_MAIN(TestFieldEdit)
#include "tst_fieldedit.moc"
