// File > "Сравнить с файлом..." and "Сравнить с сохранённым" on the real main window: the panel "Различия" lists
// what differs, its buttons take the other version's texts over, add and delete entries as changes that undo and
// redo, the list follows every change, and F8 / Shift+F8 walk the differences from the edits too.
#include "MainWindowFixture.h"

#include "AppResource.h"
#include "DiffPanel.h"
#include "DocManager.h"
#include "MainFrame.h"
#include "OrvelProjectEditorApp.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "ProjectComparison.h"
#include "ScriptedPrompts.h"

#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Three entries; the versions below differ from it in one way each.
CKnowledgeBase mine()
{
    CKnowledgeBase kb;
    kb.GetHeader().m_strName = "Name";
    kb.AddEntry({ "|a", "", "", "A", "|one" });
    kb.AddEntry({ "|b", "", "", "A", "|two" });
    kb.AddEntry({ "|c", "", "", "A", "|three" });
    return kb;
}

struct Content {
    std::string name;
    std::vector<KbEntry> entries;
};

Content contentOf(const CKnowledgeBase& kb)
{
    Content c { kb.GetHeader().m_strName, {} };
    for (int i = 0; i < kb.GetCount(); ++i)
        c.entries.push_back(kb.GetEntry(i));
    return c;
}

bool operator==(const Content& a, const Content& b)
{
    return a.name == b.name && a.entries == b.entries;
}

} // namespace

class TestCompare : public MainWindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileMenuOffersBothComparisons();
    void eachKindOfDifferenceIsTakenUndoneAndRedone_data();
    void eachKindOfDifferenceIsTakenUndoneAndRedone();
    void comparedWithTheSavedFileAfterTyping();
    void theListFollowsTypingAndF8WalksFromTheEdits();
    void aFileThatCannotBeReadIsReported();
    void aClickedButtonKeepsTheComparedProjectActive();
    void theFirstComparisonLeavesTheRowsInSightAt800x600();

private:
    DiffPanel& panel() const { return frame().GetDiffDock().panel(); }
    QString save(const QString& name, CKnowledgeBase kb);
    QLineEdit* edit(int k) const;
    void compareWith(const CKnowledgeBase& other);
    QStringList lines() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCompare::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    startApp(QStringList {}, u"tst_compare"_s, Spelling::On);
    if (QTest::currentTestFailed())
        return;
    // A click into a panel of a window that is not active would activate the window and its first project.
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
}

void TestCompare::cleanup()
{
    if (m_app)
        m_app->GetDocManager().CloseAllDocuments();
    m_app.reset();
    QVERIFY(!m_prompts || m_prompts->allAnswersUsed());
    m_prompts.reset();
    m_dir.reset();
}

QString TestCompare::save(const QString& name, CKnowledgeBase kb)
{
    const QString path = m_dir->filePath(name);
    if (!kb.Save(QFile::encodeName(path).toStdString()))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QLineEdit* TestCompare::edit(int k) const
{
    return activeView()->findChild<QLineEdit*>(u"IDC_FIELD_EDIT%1"_s.arg(k));
}

void TestCompare::compareWith(const CKnowledgeBase& other)
{
    QVERIFY(m_app->GetDocManager().OpenDocumentFile(save(u"mine.op"_s, mine())));
    QCoreApplication::processEvents();
    m_prompts->setNextFileName(save(u"theirs.op"_s, other));
    trigger(u"ID_FILE_COMPARE"_s);
    QCOMPARE(m_prompts->messages(), QStringList());
    QVERIFY(panel().isVisible());
}

QStringList TestCompare::lines() const
{
    QStringList out;
    const QAbstractItemModel* model = panel().list().model();
    for (int row = 0; row < model->rowCount(); ++row)
        out.append(model->index(row, 0).data().toString());
    return out;
}

void TestCompare::fileMenuOffersBothComparisons()
{
    // Started with a new project, never saved: nothing to compare with on disk yet.
    QVERIFY(fileMenuAction(u"ID_FILE_COMPARE"_s)->isEnabled());
    QVERIFY(!fileMenuAction(u"ID_FILE_COMPARE_SAVED"_s)->isEnabled());
    QVERIFY(!fileMenuAction(u"ID_DIFF_NEXT"_s)->isEnabled());
    QCOMPARE(fileMenuAction(u"ID_FILE_COMPARE"_s)->text(), u"Сравнить с &файлом..."_s);
    QCOMPARE(fileMenuAction(u"ID_FILE_COMPARE_SAVED"_s)->text(), u"Сравнить с со&хранённым"_s);
    QCOMPARE(fileMenuAction(u"ID_DIFF_NEXT"_s)->shortcut(), QKeySequence(u"F8"_s));
    QCOMPARE(fileMenuAction(u"ID_DIFF_PREV"_s)->shortcut(), QKeySequence(u"Shift+F8"_s));
    QVERIFY(m_app->GetDocManager().OpenDocumentFile(save(u"mine.op"_s, mine())));
    QVERIFY(fileMenuAction(u"ID_FILE_COMPARE_SAVED"_s)->isEnabled());
}

void TestCompare::eachKindOfDifferenceIsTakenUndoneAndRedone_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("otherText");

    // 0 header, 1 reply changed, 2 only there, 3 only here, 4 two texts of one entry (the whole entry taken)
    QTest::newRow("a header text") << 0 << u"Заголовок, Название: изменено"_s << u"IDC_DIFF_TAKE"_s << u"Other"_s;
    QTest::newRow("a changed reply list")
        << 1 << u"Запись 1 «|b», Ответы: изменено"_s << u"IDC_DIFF_TAKE"_s << u"|two|zwei"_s;
    QTest::newRow("an entry only there") << 2 << u"Только там: запись 3 «|d»"_s << u"IDC_DIFF_ADD"_s << u"|four"_s;
    QTest::newRow("an entry only here") << 3 << u"Только здесь: запись 2 «|c»"_s << u"IDC_DIFF_DELETE"_s << u""_s;
    QTest::newRow("the whole entry") << 4 << u"Запись 1 «|b», Автор: изменено"_s << u"take entry"_s << u"B"_s;
}

void TestCompare::eachKindOfDifferenceIsTakenUndoneAndRedone()
{
    QFETCH(int, kind);
    QFETCH(QString, line);
    QFETCH(QString, button);
    QFETCH(QString, otherText);

    CKnowledgeBase other = mine();
    switch (kind) {
    case 0:
        other.GetHeader().m_strName = "Other";
        break;
    case 1:
        other.GetEntry(1).m_strReplies = "|two|zwei";
        break;
    case 2:
        other.AddEntry({ "|d", "", "", "A", "|four" });
        break;
    case 3:
        other.RemoveEntry(2);
        break;
    default:
        other.GetEntry(1).m_strAuthor = "B";
        other.GetEntry(1).m_strReplies = "|2";
        break;
    }
    compareWith(other);
    COrvelProjectEditorDoc* document = activeDocument();
    const Content before = contentOf(document->GetKnowledgeBase());
    QCOMPARE(lines().value(0), line);
    QCOMPARE(lines().size(), kind == 4 ? 2 : 1);
    QCOMPARE(panel().summary().text().left(11), u"Различий: 1"_s);

    // Choosing the line shows the other version's text beside it and selects the entry in the window.
    panel().list().setCurrentIndex(panel().list().model()->index(0, 0));
    QCOMPARE(panel().otherText().toPlainText(), otherText);
    if (kind == 1 || kind == 4)
        QCOMPARE(activeView()->currentEntry(), 1);

    if (button == u"take entry") {
        QAction* takeEntry = panel().lineActions().value(1);
        QVERIFY(takeEntry->isEnabled());
        takeEntry->trigger();
    } else {
        auto* pushButton = panel().findChild<QPushButton*>(button);
        QVERIFY(pushButton->isEnabled());
        // The other buttons do not apply to this line.
        for (const QString& name : { u"IDC_DIFF_TAKE"_s, u"IDC_DIFF_ADD"_s, u"IDC_DIFF_DELETE"_s }) {
            if (name != button && !(kind == 2 && name == u"IDC_DIFF_TAKE"_s))
                QVERIFY2(!panel().findChild<QPushButton*>(name)->isEnabled(), qPrintable(name));
        }
        pushButton->click();
    }
    QCoreApplication::processEvents();
    QCOMPARE(contentOf(document->GetKnowledgeBase()), contentOf(other));
    QCOMPARE(lines(), QStringList());
    QCOMPARE(panel().summary().text(), u"Различий нет"_s);
    QVERIFY(document->IsModified());

    QAction* undo = frame().findChild<QAction*>(u"ID_EDIT_UNDO"_s);
    QAction* redo = frame().findChild<QAction*>(u"ID_EDIT_REDO"_s);
    QVERIFY(undo->isEnabled());
    undo->trigger();
    QCOMPARE(contentOf(document->GetKnowledgeBase()), before);
    QCOMPARE(lines().value(0), line);
    QVERIFY(!document->IsModified());
    redo->trigger();
    QCOMPARE(contentOf(document->GetKnowledgeBase()), contentOf(other));
    QCOMPARE(lines(), QStringList());
}

void TestCompare::comparedWithTheSavedFileAfterTyping()
{
    QVERIFY(m_app->GetDocManager().OpenDocumentFile(save(u"mine.op"_s, mine())));
    QCoreApplication::processEvents();
    QLineEdit* replies = edit(4);
    replies->setFocus();
    replies->end(false);
    QTest::keyClicks(replies, u"|new"_s);
    QCOMPARE(activeDocument()->GetKnowledgeBase().GetEntry(0).m_strReplies, std::string("|one|new"));
    trigger(u"ID_FILE_COMPARE_SAVED"_s);
    QCOMPARE(lines(), QStringList({ u"Запись 0 «|a», Ответы: изменено"_s }));
    panel().list().setCurrentIndex(panel().list().model()->index(0, 0));
    QCOMPARE(panel().otherText().toPlainText(), u"|one"_s);

    // Taking the saved text over is the same as never having typed: nothing differs, and the history has both.
    panel().takeButton().click();
    QCOMPARE(activeDocument()->GetKnowledgeBase().GetEntry(0).m_strReplies, "|one");
    QCOMPARE(lines(), QStringList());
    frame().findChild<QAction*>(u"ID_EDIT_UNDO"_s)->trigger();
    QCOMPARE(activeDocument()->GetKnowledgeBase().GetEntry(0).m_strReplies, std::string("|one|new"));
    QCOMPARE(lines().size(), 1);
}

void TestCompare::theListFollowsTypingAndF8WalksFromTheEdits()
{
    CKnowledgeBase other = mine();
    other.GetEntry(0).m_strReplies = "|one|eins";
    other.GetEntry(2).m_strReplies = "|three|drei";
    compareWith(other);
    QCOMPARE(lines(),
        QStringList({ u"Запись 0 «|a», Ответы: изменено"_s, u"Запись 2 «|c», Ответы: изменено"_s }));

    // The panel starts on the first difference; F8 with the focus in an edit goes to the second and shows it in
    // the window, the last stays the last, and Shift+F8 goes back.
    QCOMPARE(panel().currentLine(), 0);
    // The window enables its commands when the event loop goes idle, as between two keystrokes of a person.
    frame().UpdateCommandUI();
    QLineEdit* replies = edit(4);
    replies->setFocus();
    QTest::keyClick(replies, Qt::Key_F8);
    QCOMPARE(panel().currentLine(), 1);
    QCOMPARE(activeView()->currentEntry(), 2);
    QCOMPARE(QApplication::focusWidget(), edit(4));
    frame().UpdateCommandUI();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    QCOMPARE(panel().currentLine(), 1);
    frame().UpdateCommandUI();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(panel().currentLine(), 0);
    QCOMPARE(activeView()->currentEntry(), 0);
    // The changed words of the other text are marked.
    QTextCursor cursor(panel().otherText().document());
    cursor.setPosition(u"|one|e"_s.size());
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
    cursor.setPosition(2);
    QVERIFY(cursor.charFormat().fontWeight() != int(QFont::Bold));

    // Typing the other version's text makes that difference go; typing on brings it back.
    replies = edit(4);
    replies->setFocus();
    replies->end(false);
    QTest::keyClicks(replies, u"|eins"_s);
    QCOMPARE(lines(), QStringList({ u"Запись 2 «|c», Ответы: изменено"_s }));
    QTest::keyClicks(replies, u"x"_s);
    QCOMPARE(lines().size(), 2);
    // A changed key list pairs the entries anew: the entry is one only here, and the other's only there.
    QLineEdit* keys = edit(0);
    keys->setFocus();
    keys->end(false);
    QTest::keyClicks(keys, u"k"_s);
    QCOMPARE(lines(),
        QStringList({ u"Только там: запись 0 «|a»"_s, u"Только здесь: запись 0 «|ak»"_s,
            u"Запись 2 «|c», Ответы: изменено"_s }));
}

void TestCompare::aFileThatCannotBeReadIsReported()
{
    QVERIFY(m_app->GetDocManager().OpenDocumentFile(save(u"mine.op"_s, mine())));
    QFile bad(m_dir->filePath(u"bad.json"_s));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("{\"entries\": [");
    bad.close();
    m_prompts->setNextFileName(bad.fileName());
    trigger(u"ID_FILE_COMPARE"_s);
    QCOMPARE(m_prompts->messages().size(), 1);
    QVERIFY(m_prompts->messages().value(0).startsWith(u"Не удалось сравнить с «"_s));
    QVERIFY(!panel().isVisible());
}

void TestCompare::aClickedButtonKeepsTheComparedProjectActive()
{
    // Another project's window stands behind the compared one.
    QVERIFY(m_app->GetDocManager().OpenDocumentFile(save(u"first.op"_s, mine())));
    CKnowledgeBase other = mine();
    other.GetEntry(1).m_strReplies = "|two|zwei";
    compareWith(other);
    COrvelProjectEditorDoc* compared = activeDocument();
    QCOMPARE(compared->GetTitle(), u"mine.op"_s);
    panel().list().setCurrentIndex(panel().list().model()->index(0, 0));
    // A click gives the button the keyboard; the last difference taken, the button is disabled with it.
    QTest::mouseClick(&panel().takeButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(compared->GetKnowledgeBase().GetEntry(1).m_strReplies, std::string("|two|zwei"));
    QCOMPARE(activeDocument(), compared);
    QVERIFY(panel().isAncestorOf(QApplication::focusWidget()));
    // So undo takes back the change of the compared project.
    frame().UpdateCommandUI();
    frame().findChild<QAction*>(u"ID_EDIT_UNDO"_s)->trigger();
    QCOMPARE(compared->GetKnowledgeBase().GetEntry(1).m_strReplies, std::string("|two"));
}

QTEST_MAIN(TestCompare)
void TestCompare::theFirstComparisonLeavesTheRowsInSightAt800x600()
{
    frame().showNormal();
    frame().resize(800, 600);
    QCoreApplication::processEvents();
    QVERIFY(m_app->GetDocManager().OpenDocumentFile(save(u"mine.op"_s, mine())));
    QCoreApplication::processEvents();
    edit(4)->setFocus();
    QTest::keyClicks(edit(4), u"|new"_s);
    trigger(u"ID_FILE_COMPARE_SAVED"_s);
    QCoreApplication::processEvents();
    QVERIFY(panel().isVisible());
    // The main window's first guess was the panel's size hint, about half the window.
    QVERIFY2(panel().height() <= frame().height() / 3 + 10,
        qPrintable(u"%1 of %2"_s.arg(panel().height()).arg(frame().height())));
    for (int k = 0; k < 5; ++k)
        QVERIFY2(!edit(k)->visibleRegion().isEmpty(), qPrintable(QString::number(k)));
}

#include "tst_compare.moc"
