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

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The places whose parts answer Alt and a letter together, each checked on its own.
enum class Place {
    // The menus are gone over in two states: with all documents closed, and with the project that
    // init() leaves open.
    MenusWithoutProject,
    MenusOfAProject,
    MainWindowWithPanels,
    Properties,
    GoTo,
    Statistics,
    About,
    Replace
};

// The access key of a text: the letter after a single "&", lower case; none when the text has no such "&".
QChar accessKey(const QString& text)
{
    // The bound keeps text[i + 1] inside the text, so a lone "&" at the very end counts as no key.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        // "&&" shows a plain ampersand, so both characters are passed over. In "a&&&b" the pair at
        // 1 and 2 is skipped, the "&" at 3 is found next, and the key is "b".
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    // A null QChar stands for "no key"; callers test it with isNull().
    return {};
}

// The texts under root that carry access keys: buttons, labels and group boxes shown in it. Menus are not
// among them: a menu's items answer their keys only while it is open.
QStringList keyedTexts(const QWidget* root)
{
    QStringList texts;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        // isVisibleTo() asks whether the widget would show if root did, so parts hidden on their
        // own account drop out. A menu, and a widget inside one, has that menu as its window(),
        // which is how both are recognised.
        if (!widget->isVisibleTo(root) || qobject_cast<const QMenu*>(widget->window()))
            continue;
        QString text;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
        else if (const auto* label = qobject_cast<const QLabel*>(widget))
            text = label->text();
        else if (const auto* box = qobject_cast<const QGroupBox*>(widget))
            text = box->title();
        // For a widget of another kind text is still empty here, which gives no key, so it drops
        // out as well.
        if (!accessKey(text).isNull())
            texts << text;
    }
    return texts;
}

// Items that the File menu has always shown with one key, kept as they are: the key moves between them.
const QStringList kKeptClash { u"«&Сохранить»"_s, u"«&Свойства проекта»"_s };

// Each key that more than one of texts carries, with those texts: "з: «&Заменить на:», «&Заменить»". A text is
// compared without the shortcut shown after its tab.
QStringList clashes(const QString& where, const QStringList& texts)
{
    // Keys come lower-cased from accessKey(), so "&З" and "&з" land in the same entry. The map is
    // sorted, which keeps the order of the messages steady from run to run.
    QMap<QChar, QStringList> byKey;
    for (const QString& text : texts) {
        if (const QChar key = accessKey(text); !key.isNull())
            byKey[key] << u"«"_s + text.section(u'\t', 0, 0) + u"»"_s;
    }
    QStringList found;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
        // The excuse holds for exactly this pair in this order. A third text on the same key, or
        // the two swapped, makes a different list and is reported. The constant carries the quotes
        // « » because the stored texts do.
        if (it.value().size() > 1 && it.value() != kKeptClash)
            found << where + u": "_s + it.key() + u": "_s + it.value().join(u", "_s);
    }
    return found;
}

// Where the keyboard goes in the window: which widget gets the key.
enum class Target { EntryEdit, SearchEdit, ItemPanel, FilterBar, EntryList };

// A key as the US layout gives it: Qt's key, the text it types.
struct LatinKey {
    Qt::Key key;
    QString text;
};

} // namespace

// QTest keeps the values of its data tables as meta types; this lets the enums be columns and be
// read back with QFETCH. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Place)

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
    void noTwoPartsShareAnAccessKey_data();
    void noTwoPartsShareAnAccessKey();

private:
    // Valid from init() until cleanup() drops the application; the pointer is not checked.
    CMainFrame& frame() const { return *m_app->mainFrame(); }
    // Needs an active view: once all documents are closed there is none, and this must not be
    // called.
    COrvelProjectEditorView& view() const { return *qobject_cast<COrvelProjectEditorView*>(frame().GetActiveView()); }
    QAction* action(const QString& name) const;
    bool trigger(const QString& name);
    QWidget* target(Target which);
    // The text the target shows.
    static QString textOf(QWidget* widget);
    void closePopups();

    // Declared before m_app, so that the prompts are destroyed after the application even where
    // cleanup() does not do it.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<COrvelProjectEditorApp> m_app;
};

void TestAccessKeys::init()
{
    // Done before the application is constructed, so that its start does not pick up entries an
    // earlier test function left in these settings.
    QSettings().clear();
    m_prompts = std::make_unique<ScriptedPrompts>();
    // The process id in the name keeps test runs that go on at the same time from sharing one
    // instance channel.
    m_app = std::make_unique<COrvelProjectEditorApp>(
        QStringList {}, u"tst_accesskeys_%1"_s.arg(QCoreApplication::applicationPid()));
    QVERIFY(m_app->InitInstance());
    // Setting the focus takes effect only in an active window, and target() relies on it.
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    // view() dereferences the active view unchecked, so its absence has to stop the test here.
    QVERIFY(frame().GetActiveView());
}

void TestAccessKeys::cleanup()
{
    // Popups go first: altWithTheKeyOfAMenuOpensIt() leaves its menu open even when it passes, and
    // a failed check can leave one open anywhere.
    closePopups();
    if (m_app)
        m_app->GetDocManager().CloseAllDocuments();
    m_app.reset();
    m_prompts.reset();
}

void TestAccessKeys::closePopups()
{
    // A loop, because popups stack: closing a submenu leaves its parent menu as the active popup.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QCoreApplication::processEvents();
}

// Searches the actions at any depth below the frame, not just those in menus; null when none has
// the name.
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
    // The commands' states are refreshed first, so that isEnabled() answers for the window as it
    // is now. Callers verify the result, since a refused command would leave the rest of a test
    // checking nothing.
    frame().UpdateCommandUI();
    QAction* item = action(name);
    if (!item || !item->isEnabled())
        return false;
    item->trigger();
    QCoreApplication::processEvents();
    return true;
}

// Brings the widget up if it needs a command for that, then gives it the focus. The focus is set
// last, after the command has run, so it ends on the wanted widget. Null when a command is missing
// or disabled.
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

// Reads the two kinds of edit box. The entry list is neither, so it gives an empty text before and
// after a key, and comparing the two proves nothing for it.
QString TestAccessKeys::textOf(QWidget* widget)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        return edit->toPlainText();
    return {};
}

// Rows with key code 0 go by Qt's key alone; the others also give the code of the key's place on
// the keyboard.
void TestAccessKeys::russianLetterOfAKeyPlace_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<uint>("keyCode");
    QTest::addColumn<QString>("letter");

    QTest::newRow("A by the US key") << int(Qt::Key_A) << 0u << u"Ф"_s;
    QTest::newRow("F by the US key") << int(Qt::Key_F) << 0u << u"А"_s;
    QTest::newRow("semicolon") << int(Qt::Key_Semicolon) << 0u << u"Ж"_s;
    // With Shift held, Qt reports the comma key as "<"; it has to lead to the same letter.
    QTest::newRow("shifted comma") << int(Qt::Key_Less) << 0u << u"Б"_s;
    QTest::newRow("backquote") << int(Qt::Key_QuoteLeft) << 0u << u"Ё"_s;
    // The place outranks the Qt key: Key_Z on its own would mean Я, but at the place with code 29
    // it means Н. The next row does the same for Q, which gives Ф instead of Й.
    QTest::newRow("German Z sits where Y is") << int(Qt::Key_Z) << 29u << u"Н"_s;
    QTest::newRow("French Q sits where A is") << int(Qt::Key_Q) << 38u << u"Ф"_s;
    // Qt names a Cyrillic key by the code of its upper-case letter, here 0x424 for Ф.
    QTest::newRow("a Cyrillic key at its place") << 0x424 << 38u << u"Ф"_s;
    QTest::newRow("a digit has no letter") << int(Qt::Key_1) << 0u << QString();
    QTest::newRow("the digit row by its place") << int(Qt::Key_1) << 10u << QString();
    // A key code must not turn a key that types no letter into one.
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 22u << QString();
}

void TestAccessKeys::russianLetterOfAKeyPlace()
{
    QFETCH(int, key);
    QFETCH(uint, keyCode);
    QFETCH(QString, letter);
    const char16_t found = MnemonicKeys::russianLetter(key, keyCode);
    // 0 means no letter and becomes an empty string, so that a failed row prints letters rather
    // than numbers.
    QCOMPARE(found == 0 ? QString() : QString(QChar(found)), letter);
}

void TestAccessKeys::altWithTheKeyOfAMenuOpensIt_data()
{
    QTest::addColumn<Target>("where");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("menu");

    // Two menus are tried from four places, eight rows in all; the remaining menus are tried from
    // the entry edit alone.
    const struct {
        const char* name;
        Target where;
    } places[] = { { "entry edit", Target::EntryEdit }, { "item panel", Target::ItemPanel },
        { "filter bar", Target::FilterBar }, { "entry list", Target::EntryList } };
    for (const auto& place : places) {
        // In the Russian layout the A key carries Ф and the G key П, the letters after "&" in the
        // two titles.
        QTest::addRow("Alt+A in the %s opens Файл", place.name)
            << place.where << int(Qt::Key_A) << u"a"_s << u"&Файл"_s;
        QTest::addRow("Alt+G in the %s opens Правка", place.name)
            << place.where << int(Qt::Key_G) << u"g"_s << u"&Правка"_s;
    }
    QTest::newRow("Alt+D opens Вид") << Target::EntryEdit << int(Qt::Key_D) << u"d"_s << u"&Вид"_s;
    QTest::newRow("Alt+J opens Окно") << Target::EntryEdit << int(Qt::Key_J) << u"j"_s << u"&Окно"_s;
    QTest::newRow("Alt+C opens Справка") << Target::EntryEdit << int(Qt::Key_C) << u"c"_s << u"&Справка"_s;
    // Here the key and its text are both Cyrillic already, as the active Russian layout sends
    // them.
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
    // sendKeyEvent() takes the text apart from the key. Sending it along with Alt gives an edit
    // box something to type, so the comparison below would notice if it did.
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(key), text, Qt::AltModifier);
    QCoreApplication::processEvents();
    // With no popup the cast gives null as well, so one check covers both "nothing opened" and
    // "not a menu".
    auto* opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY2(opened, "no menu opened");
    QCOMPARE(opened->title(), menu);
    QCOMPARE(textOf(widget), before);
    QVERIFY(!view().GetDocument()->IsModified());
}

void TestAccessKeys::aLetterPicksAnItemOfAnOpenMenu()
{
    // The key goes to an edit box, not to the menu bar, as when a person is typing there.
    QTest::sendKeyEvent(QTest::Click, view().control(IDC_FIELD_EDIT0), Qt::Key_A, u"a"_s, Qt::AltModifier);
    auto* file = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(file);
    QCOMPARE(file->title(), u"&Файл"_s);
    // "y" is where the Russian layout has "н": "&Новый".
    const qsizetype before = m_app->GetDocManager().GetDocuments().size();
    // Sent to the open menu itself and without Alt, which an open menu does not need.
    QTest::sendKeyEvent(QTest::Click, file, Qt::Key_Y, u"y"_s, Qt::NoModifier);
    // Waits for the new document instead of expecting it at once; the menu must have closed by
    // then.
    QTRY_COMPARE(m_app->GetDocManager().GetDocuments().size(), before + 1);
    QVERIFY(!QApplication::activePopupWidget());
}

void TestAccessKeys::altWithAKeyTypesNothing_data()
{
    QTest::addColumn<Target>("where");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");

    // The entry list is left out: textOf() gives nothing for it, so the last check, that the plain
    // key types, could not hold there.
    const struct {
        const char* name;
        Target where;
    } places[] = { { "entry edit", Target::EntryEdit }, { "search edit", Target::SearchEdit },
        { "item panel", Target::ItemPanel }, { "filter bar", Target::FilterBar } };
    for (const auto& place : places) {
        // Й, Я and Ё are no access key anywhere in the window.
        QTest::addRow("Alt+Q in the %s", place.name) << place.where << int(Qt::Key_Q) << u"q"_s;
        // Q and Z reach Й and Я through their place on the keyboard; 0x42F is Я sent directly, and
        // 5 has no Russian letter at all.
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
    // The shown text is only one place a stray letter could end up, so the keys of the first entry
    // are compared too.
    const std::string keysBefore = view().GetDocument()->GetKnowledgeBase().GetEntry(0).m_strKeys;
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(key), text, Qt::AltModifier);
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(key), text, Qt::AltModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    // None of these keys belongs to a menu, so an open popup would mean that a letter was mapped
    // wrongly.
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(textOf(widget), before);
    QCOMPARE(view().GetDocument()->GetKnowledgeBase().GetEntry(0).m_strKeys, keysBefore);
    QVERIFY(!view().GetDocument()->IsModified());
    QVERIFY(!view().GetDocument()->GetProblems().hasProblems());

    // The same key without Alt types as ever.
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(key), text, Qt::NoModifier);
    // The counter-check: it shows that the widget does take this key, so the unchanged text above
    // is due to Alt. It asks for "contains" because the widget may hold other text already.
    QVERIFY(textOf(widget).contains(text));
}

void TestAccessKeys::aPanelButtonAnswersItsKey()
{
    // A problem: a second list without its leading bar.
    auto* edit = qobject_cast<QLineEdit*>(view().control(IDC_FIELD_EDIT1));
    // The old content is selected so that the typed "zz" replaces it; the final comparison expects
    // "|zz" and nothing else.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, u"zz"_s);
    COrvelProjectEditorDoc* doc = view().GetDocument();
    // Without this, the wait for the problems to vanish could succeed with nothing having been
    // fixed.
    QVERIFY(doc->GetProblems().hasProblems());
    QVERIFY(trigger(u"ID_VIEW_PROBLEMS"_s));
    QVERIFY(frame().findChild<ProblemsPanel*>()->fixAllButton().isVisible());

    // "&Исправить все": И is on the key of B.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_B, u"b"_s, Qt::AltModifier);
    // A button pressed by its key shows itself pressed for a moment first.
    QTRY_VERIFY(!doc->GetProblems().hasProblems());
    QCOMPARE(edit->text(), u"|zz"_s);
}

void TestAccessKeys::noTwoPartsShareAnAccessKey_data()
{
    // One row for each place, so that init() and cleanup() give each a fresh application and a
    // clash in one does not keep the others from being checked.
    QTest::addColumn<Place>("place");
    QTest::newRow("every menu without a project") << Place::MenusWithoutProject;
    QTest::newRow("every menu of a project") << Place::MenusOfAProject;
    QTest::newRow("the menu bar with the panels and the filter bar") << Place::MainWindowWithPanels;
    QTest::newRow("Описание проекта") << Place::Properties;
    QTest::newRow("Перейти к записи") << Place::GoTo;
    QTest::newRow("Статистика") << Place::Statistics;
    QTest::newRow("О программе") << Place::About;
    QTest::newRow("Заменить") << Place::Replace;
}

void TestAccessKeys::noTwoPartsShareAnAccessKey()
{
    QFETCH(Place, place);
    // A remembered file puts its "&1" item into the File menu.
    const QString path
        = QDir(QDir::tempPath()).filePath(u"tst_accesskeys_%1.op"_s.arg(QCoreApplication::applicationPid()));
    // The answer is set before the command that asks for it. The process id in the path keeps
    // parallel runs apart.
    m_prompts->setNextFileName(path);
    QVERIFY(trigger(u"ID_FILE_SAVE_AS"_s));
    QVERIFY(QFile::exists(path));
    // Just the remembered name is needed from here on, so the file goes at once, before a later
    // check can fail and leave it behind.
    QFile::remove(path);
    // This has to follow the saving above, which needs an open project. From here on view() must
    // not be used for this place.
    if (place == Place::MenusWithoutProject) {
        m_app->GetDocManager().CloseAllDocuments();
        QCoreApplication::processEvents();
        QVERIFY(!frame().GetActiveView());
    }

    // Clashes are gathered rather than checked one by one, so that a failure lists them all.
    QStringList found;
    const auto dialogKeys = [&](const QString& command) {
        // The action reads the dialog while it is up, then answers Rejected, so the dialog ends as
        // if cancelled.
        m_prompts->setNextDialogAction([&](QDialog& dialog) {
            found << clashes(dialog.windowTitle(), keyedTexts(&dialog));
            return int(QDialog::Rejected);
        });
        // A failed QVERIFY here leaves only this lambda; the test is still marked as failed.
        QVERIFY(trigger(command));
        // If no dialog appeared, found would stay empty and the test would pass without having
        // looked at anything.
        QVERIFY2(m_prompts->dialogTitles().size() == 1, "the dialog came up");
    };
    switch (place) {
    case Place::MenusWithoutProject:
    case Place::MenusOfAProject: {
        frame().UpdateCommandUI();
        // The titles answer Alt together and form one group. Each menu's items form a group of
        // their own, so the same letter may serve in two menus.
        QStringList titles;
        QList<QMenu*> menus;
        for (QAction* title : frame().menuBar()->actions()) {
            titles << title->text();
            if (title->menu())
                menus << title->menu();
        }
        found << clashes(u"menu bar"_s, titles);
        // A work list: submenus met on the way are added at its end, so nested menus are checked
        // to any depth.
        while (!menus.isEmpty()) {
            QMenu* menu = menus.takeFirst();
            // The items as the menu shows them when it opens.
            emit menu->aboutToShow();
            QStringList items;
            for (QAction* item : menu->actions()) {
                // A disabled item still counts, since it may be enabled another time and clash
                // then.
                if (item->isSeparator() || !item->isVisible())
                    continue;
                items << item->text();
                if (item->menu())
                    menus << item->menu();
            }
            // A menu with nothing to show would pass unexamined.
            QVERIFY(!items.isEmpty());
            found << clashes(menu->title(), items);
        }
        break;
    }
    case Place::MainWindowWithPanels: {
        // A problem to list, so that the problem panel shows its buttons.
        auto* keys = qobject_cast<QLineEdit*>(view().control(IDC_FIELD_EDIT0));
        keys->setFocus();
        keys->selectAll();
        // Like "zz" in the test above, a list without its leading bar is a problem.
        QTest::keyClicks(keys, u"abc"_s);
        QVERIFY(frame().findChild<ProblemsPanel*>()->isHidden());
        for (const char* command : { "ID_VIEW_PROBLEMS", "ID_VIEW_ITEMS", "ID_EDIT_FILTER" })
            QVERIFY(trigger(QString::fromLatin1(command)));
        auto* problems = frame().findChild<ProblemsPanel*>();
        // keyedTexts() skips hidden widgets, so the panel and its button must be seen to be up, or
        // their keys would be missed without notice.
        QVERIFY(problems && problems->isVisible() && problems->fixAllButton().isVisible());
        QVERIFY(view().filterBar().isVisible());
        // keyedTexts() leaves menus out, yet the menu titles answer Alt at the same time as the
        // buttons; they are added from the menu bar's actions.
        QStringList texts = keyedTexts(&frame());
        for (QAction* title : frame().menuBar()->actions())
            texts << title->text();
        found << clashes(u"main window"_s, texts);
        break;
    }
    case Place::Properties:
        dialogKeys(u"ID_PROJECT_PROPERTIES"_s);
        break;
    case Place::GoTo:
        dialogKeys(u"ID_EDIT_GOTO"_s);
        break;
    case Place::Statistics:
        dialogKeys(u"ID_VIEW_STATISTICS"_s);
        break;
    case Place::About:
        dialogKeys(u"ID_APP_ABOUT"_s);
        break;
    case Place::Replace: {
        // This dialog does not go through the scripted prompts: it is still open when the command
        // returns, so it is looked up among the top-level windows by its object name and closed
        // here.
        QVERIFY(trigger(u"ID_EDIT_REPLACE"_s));
        QDialog* dialog = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->objectName() == u"IDD_REPLACE"_s)
                dialog = qobject_cast<QDialog*>(window);
        }
        QVERIFY(dialog);
        found << clashes(dialog->windowTitle(), keyedTexts(dialog));
        dialog->close();
        break;
    }
    }
    // Last, after the Replace dialog is closed, because a failing check returns at once.
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestAccessKeys)
#include "tst_accesskeys.moc"
