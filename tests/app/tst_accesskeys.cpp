// The access keys on real widgets: Alt with the key that carries a menu's Cyrillic letter in the Russian layout
// opens that menu whatever layout is active, a letter picks an item of an open menu the same way, the panels'
// buttons answer their keys, and Alt with a letter never types into an edit box, the item panel or the filter bar.
#include "ItemEditorPanel.h"
#include "MainFrame.h"
#include "MnemonicKeys.h"
#include "OrvelProjectEditorApp.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "ProblemsPanel.h"
#include "Resource.h"
#include "ScriptedPrompts.h"
#include "TextCodec.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Where the keyboard goes in the window: which widget gets the key.
enum class Target { EntryEdit, SearchEdit, ItemPanel, FilterBar, EntryList };

// A key as the US layout gives it: Qt's key, the text it types.
struct LatinKey {
    Qt::Key key;
    QString text;
};

} // namespace

Q_DECLARE_METATYPE(Target)

class TestAccessKeys : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void russianLetterOfAKeyPlace_data();
    void russianLetterOfAKeyPlace();
    void altWithTheKeyOfAMenuOpensIt_data();
    void altWithTheKeyOfAMenuOpensIt();
    void aLetterPicksAnItemOfAnOpenMenu();
    void altWithAKeyTypesNothing_data();
    void altWithAKeyTypesNothing();
    void aPanelButtonAnswersItsKey();

private:
    CMainFrame& frame() const { return *m_app->mainFrame(); }
    COrvelProjectEditorView& view() const { return *qobject_cast<COrvelProjectEditorView*>(frame().GetActiveView()); }
    QAction* action(const QString& name) const;
    bool trigger(const QString& name);
    QWidget* target(Target which);
    // The text the target shows.
    static QString textOf(QWidget* widget);
    void closePopups();

    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<COrvelProjectEditorApp> m_app;
};

void TestAccessKeys::init()
{
    QSettings().clear();
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_app = std::make_unique<COrvelProjectEditorApp>(
        QStringList {}, u"tst_accesskeys_%1"_s.arg(QCoreApplication::applicationPid()));
    QVERIFY(m_app->InitInstance());
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    QVERIFY(frame().GetActiveView());
}

void TestAccessKeys::cleanup()
{
    closePopups();
    if (m_app)
        m_app->GetDocManager().CloseAllDocuments();
    m_app.reset();
    m_prompts.reset();
}

void TestAccessKeys::closePopups()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QCoreApplication::processEvents();
}

QAction* TestAccessKeys::action(const QString& name) const
{
    for (QAction* candidate : frame().findChildren<QAction*>(name)) {
        if (candidate->objectName() == name)
            return candidate;
    }
    return nullptr;
}

bool TestAccessKeys::trigger(const QString& name)
{
    frame().UpdateCommandUI();
    QAction* item = action(name);
    if (!item || !item->isEnabled())
        return false;
    item->trigger();
    QCoreApplication::processEvents();
    return true;
}

QWidget* TestAccessKeys::target(Target which)
{
    QWidget* widget = nullptr;
    switch (which) {
    case Target::EntryEdit:
        widget = view().control(IDC_FIELD_EDIT1);
        break;
    case Target::SearchEdit:
        widget = view().control(IDC_SEARCH_TEXT);
        break;
    case Target::ItemPanel:
        if (!trigger(u"ID_VIEW_ITEMS"_s))
            return nullptr;
        widget = &frame().findChild<ItemEditorPanel*>()->editor();
        break;
    case Target::FilterBar:
        if (!trigger(u"ID_EDIT_FILTER"_s))
            return nullptr;
        widget = &view().filterBar().edit();
        break;
    case Target::EntryList:
        widget = view().control(IDC_ENTRY_LIST);
        break;
    }
    if (widget)
        widget->setFocus();
    return widget;
}

QString TestAccessKeys::textOf(QWidget* widget)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        return edit->toPlainText();
    return {};
}

void TestAccessKeys::russianLetterOfAKeyPlace_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<uint>("keyCode");
    QTest::addColumn<QString>("letter");

    QTest::newRow("A by the US key") << int(Qt::Key_A) << 0u << u"Ф"_s;
    QTest::newRow("F by the US key") << int(Qt::Key_F) << 0u << u"А"_s;
    QTest::newRow("semicolon") << int(Qt::Key_Semicolon) << 0u << u"Ж"_s;
    QTest::newRow("shifted comma") << int(Qt::Key_Less) << 0u << u"Б"_s;
    QTest::newRow("backquote") << int(Qt::Key_QuoteLeft) << 0u << u"Ё"_s;
    QTest::newRow("German Z sits where Y is") << int(Qt::Key_Z) << 29u << u"Н"_s;
    QTest::newRow("French Q sits where A is") << int(Qt::Key_Q) << 38u << u"Ф"_s;
    QTest::newRow("a Cyrillic key at its place") << 0x424 << 38u << u"Ф"_s;
    QTest::newRow("a digit has no letter") << int(Qt::Key_1) << 0u << QString();
    QTest::newRow("the digit row by its place") << int(Qt::Key_1) << 10u << QString();
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 22u << QString();
}

void TestAccessKeys::russianLetterOfAKeyPlace()
{
    QFETCH(int, key);
    QFETCH(uint, keyCode);
    QFETCH(QString, letter);
    const char16_t found = MnemonicKeys::russianLetter(key, keyCode);
    QCOMPARE(found == 0 ? QString() : QString(QChar(found)), letter);
}

void TestAccessKeys::altWithTheKeyOfAMenuOpensIt_data()
{
    QTest::addColumn<Target>("where");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("menu");

    const struct {
        const char* name;
        Target where;
    } places[] = { { "entry edit", Target::EntryEdit }, { "item panel", Target::ItemPanel },
        { "filter bar", Target::FilterBar }, { "entry list", Target::EntryList } };
    for (const auto& place : places) {
        QTest::addRow("Alt+A in the %s opens Файл", place.name)
            << place.where << int(Qt::Key_A) << u"a"_s << u"&Файл"_s;
        QTest::addRow("Alt+G in the %s opens Правка", place.name)
            << place.where << int(Qt::Key_G) << u"g"_s << u"&Правка"_s;
    }
    QTest::newRow("Alt+D opens Вид") << Target::EntryEdit << int(Qt::Key_D) << u"d"_s << u"&Вид"_s;
    QTest::newRow("Alt+J opens Окно") << Target::EntryEdit << int(Qt::Key_J) << u"j"_s << u"&Окно"_s;
    QTest::newRow("Alt+C opens Справка") << Target::EntryEdit << int(Qt::Key_C) << u"c"_s << u"&Справка"_s;
    QTest::newRow("Alt+Ф in the Russian layout opens Файл") << Target::EntryEdit << 0x424 << u"ф"_s << u"&Файл"_s;
}

void TestAccessKeys::altWithTheKeyOfAMenuOpensIt()
{
    QFETCH(Target, where);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, menu);

    QWidget* widget = target(where);
    QVERIFY(widget);
    const QString before = textOf(widget);
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(key), text, Qt::AltModifier);
    QCoreApplication::processEvents();
    auto* opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY2(opened, "no menu opened");
    QCOMPARE(opened->title(), menu);
    QCOMPARE(textOf(widget), before);
    QVERIFY(!view().GetDocument()->IsModified());
}

void TestAccessKeys::aLetterPicksAnItemOfAnOpenMenu()
{
    QTest::sendKeyEvent(QTest::Click, view().control(IDC_FIELD_EDIT0), Qt::Key_A, u"a"_s, Qt::AltModifier);
    auto* file = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(file);
    QCOMPARE(file->title(), u"&Файл"_s);
    // "y" is where the Russian layout has "н": "&Новый".
    const qsizetype before = m_app->GetDocManager().GetDocuments().size();
    QTest::sendKeyEvent(QTest::Click, file, Qt::Key_Y, u"y"_s, Qt::NoModifier);
    QTRY_COMPARE(m_app->GetDocManager().GetDocuments().size(), before + 1);
    QVERIFY(!QApplication::activePopupWidget());
}

void TestAccessKeys::altWithAKeyTypesNothing_data()
{
    QTest::addColumn<Target>("where");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");

    const struct {
        const char* name;
        Target where;
    } places[] = { { "entry edit", Target::EntryEdit }, { "search edit", Target::SearchEdit },
        { "item panel", Target::ItemPanel }, { "filter bar", Target::FilterBar } };
    for (const auto& place : places) {
        // Й, Я and Ё are no access key anywhere in the window.
        QTest::addRow("Alt+Q in the %s", place.name) << place.where << int(Qt::Key_Q) << u"q"_s;
        QTest::addRow("Alt+Z in the %s", place.name) << place.where << int(Qt::Key_Z) << u"z"_s;
        QTest::addRow("Alt+Я in the %s", place.name) << place.where << 0x42F << u"я"_s;
        QTest::addRow("Alt+5 in the %s", place.name) << place.where << int(Qt::Key_5) << u"5"_s;
    }
}

void TestAccessKeys::altWithAKeyTypesNothing()
{
    QFETCH(Target, where);
    QFETCH(int, key);
    QFETCH(QString, text);

    QWidget* widget = target(where);
    QVERIFY(widget);
    const QString before = textOf(widget);
    const std::string keysBefore = view().GetDocument()->GetKnowledgeBase().GetEntry(0).m_strKeys;
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(key), text, Qt::AltModifier);
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(key), text, Qt::AltModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(textOf(widget), before);
    QCOMPARE(view().GetDocument()->GetKnowledgeBase().GetEntry(0).m_strKeys, keysBefore);
    QVERIFY(!view().GetDocument()->IsModified());
    QVERIFY(!view().GetDocument()->GetProblems().hasProblems());

    // The same key without Alt types as ever.
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(key), text, Qt::NoModifier);
    QVERIFY(textOf(widget).contains(text));
}

void TestAccessKeys::aPanelButtonAnswersItsKey()
{
    // A problem: a second list without its leading bar.
    auto* edit = qobject_cast<QLineEdit*>(view().control(IDC_FIELD_EDIT1));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, u"zz"_s);
    COrvelProjectEditorDoc* doc = view().GetDocument();
    QVERIFY(doc->GetProblems().hasProblems());
    QVERIFY(trigger(u"ID_VIEW_PROBLEMS"_s));
    QVERIFY(frame().findChild<ProblemsPanel*>()->fixAllButton().isVisible());

    // "&Исправить все": И is on the key of B.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_B, u"b"_s, Qt::AltModifier);
    // A button pressed by its key shows itself pressed for a moment first.
    QTRY_VERIFY(!doc->GetProblems().hasProblems());
    QCOMPARE(edit->text(), u"|zz"_s);
}

QTEST_MAIN(TestAccessKeys)
#include "tst_accesskeys.moc"
