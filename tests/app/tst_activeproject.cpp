// The panels of the main window (items, problems, the replace dialog, the filter bar) work on the active project
// window, whichever way it became active: open, new, import, recovery's restore, a second start's hand-over, the
// window list, a new window, closing the active window; and a panel's line or button never activates another
// project.
#include "ChildFrame.h"
#include "ItemEditorPanel.h"
#include "ItemLines.h"
#include "MainFrame.h"
#include "OrvelProjectEditorApp.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "ProblemsPanel.h"
#include "RecoveryFolder.h"
#include "RecoveryOffer.h"
#include "ReplaceDlg.h"
#include "Resource.h"
#include "ScriptedPrompts.h"
#include "TextCodec.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Gives test text in the one-byte form the knowledge base stores. value() counts on a successful
// conversion, so pass only characters the code page has.
std::string cp1251(const QString& text)
{
    return TextCodec::fromQString(text).value();
}

// A project of two entries whose texts all come back from the file; problem puts a zero byte into entry 1.
QString writeProject(const QString& path, const QString& keys, bool problem = false)
{
    CKnowledgeBase kb;
    kb.InitDefaults();
    // InitDefaults leaves an entry of its own at 0. With it removed, the two entries added below
    // get the numbers 0 and 1, and choosingAProblemLineKeepsTheActiveProject expects the problem
    // in entry 1.
    kb.RemoveEntry(0);
    kb.AddEntry({ cp1251(keys), cp1251(u"|второй"_s), "", "", cp1251(u"|ответ|ещё ответ"_s) });
    // The length 4 is given because a string built from the bare literal would end at the zero
    // byte, as "|a". The key list extends the first entry's: "|гамма" becomes "|гамма|2".
    kb.AddEntry(
        { cp1251(keys + u"|2"_s), problem ? std::string("|a\0b", 4) : std::string(), "", "", cp1251(u"|ответ"_s) });
    if (!kb.Save(QFile::encodeName(path).toStdString()))
        qFatal("cannot write %s", qPrintable(path));
    // The canonical path can be had only once the file exists. Tests compare it with
    // GetPathName(), and a temporary folder reached through a symbolic link could otherwise have
    // two spellings.
    return QFileInfo(path).canonicalFilePath();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every text of every open project, to see that nothing but the active project changed.
QStringList contentOf(const QList<Document*>& documents)
{
    // The list is flat: five texts for each entry, entries in order, documents in the order given.
    // verifyPanelsFollow computes positions from this layout, so the two must change together.
    QStringList texts;
    for (Document* document : documents) {
        const CKnowledgeBase& kb = static_cast<COrvelProjectEditorDoc*>(document)->GetKnowledgeBase();
        for (int i = 0; i < kb.GetCount(); ++i) {
            for (int k = 0; k < 5; ++k)
                texts << document->GetTitle() + u':' + TextCodec::toQString(kb.GetEntry(i).GetField(k));
        }
    }
    return texts;
}

// Each value needs a case in bringUp and a row in panelsFollowTheActiveWindow_data.
enum class Way { Open, New, Import, Restore, HandOver, WindowList, NewWindow, CloseActive, ClickOther };

} // namespace

// Lets QVariant hold a Way, which the data table and QFETCH need. The macro specialises a Qt
// template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Way)

class TestActiveProject : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void panelsFollowTheActiveWindow_data();
    void panelsFollowTheActiveWindow();
    void closingTheLastWindowLeavesThePanelsEmpty();
    void fixAllKeepsTheActiveProject();
    void choosingAProblemLineKeepsTheActiveProject();

private:
    CMainFrame& frame() const { return *m_app->mainFrame(); }
    ItemEditorPanel& itemPanel() const { return *frame().findChild<ItemEditorPanel*>(); }
    ProblemsPanel& problemsPanel() const { return *frame().findChild<ProblemsPanel*>(u"IDW_PROBLEMS"_s); }
    // Null while the frame has no such dialog. After Escape the object must still be found,
    // because verifyPanelsFollow asks it for its view.
    ReplaceDlg* replaceDlg() const { return frame().findChild<ReplaceDlg*>(u"IDD_REPLACE"_s); }
    COrvelProjectEditorView* activeView() const
    {
        return qobject_cast<COrvelProjectEditorView*>(frame().GetActiveView());
    }
    QAction* action(const QString& name) const;
    bool trigger(const QString& name);
    // Opens path through File > Open.
    bool openByMenu(const QString& path);
    // What a crash leaves after "|restored" was typed into entry 0 of path: a record no running editor holds.
    void leaveRecordOf(const QString& path);
    void bringUp(Way way);
    void verifyPanelsFollow();

    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<COrvelProjectEditorApp> m_app;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_pathA;
    QString m_pathB;
};

void TestActiveProject::init()
{
    // Settings and recovery records outlive a test, so both are wiped before the application
    // starts and could read them.
    QSettings().clear();
    QDir(QString::fromStdString(RecoveryFolder::DefaultPath())).removeRecursively();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_pathA = writeProject(m_dir->filePath(u"a.op"_s), u"|альфа"_s);
    m_pathB = writeProject(m_dir->filePath(u"b.op"_s), u"|бета|вторая|третья"_s);
    m_prompts = std::make_unique<ScriptedPrompts>();
    // The process id in the channel name keeps test processes running side by side from handing
    // files to each other. The tests also count on a start without a project: closing the only
    // opened file must leave no active window.
    m_app = std::make_unique<COrvelProjectEditorApp>(
        QStringList { u"-dde"_s }, u"tst_activeproject_%1"_s.arg(QCoreApplication::applicationPid()));
    QVERIFY(m_app->InitInstance());
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
}

void TestActiveProject::cleanup()
{
    // init may have stopped before the application was made. The documents go first, then the
    // application, then the prompts that answer it, and last the folder with its files.
    if (m_app)
        m_app->GetDocManager().CloseAllDocuments();
    m_app.reset();
    m_prompts.reset();
    m_dir.reset();
    QDir(QString::fromStdString(RecoveryFolder::DefaultPath())).removeRecursively();
}

QAction* TestActiveProject::action(const QString& name) const
{
    for (QAction* candidate : frame().findChildren<QAction*>(name)) {
        if (candidate->objectName() == name)
            return candidate;
    }
    return nullptr;
}

bool TestActiveProject::trigger(const QString& name)
{
    // Pending events are handled and command states refreshed first, since an action's enabled
    // flag may lag behind the last change. A missing or disabled action gives false, so callers
    // wrap the call in QVERIFY.
    QCoreApplication::processEvents();
    frame().UpdateCommandUI();
    QAction* item = action(name);
    if (!item || !item->isEnabled())
        return false;
    item->trigger();
    QCoreApplication::processEvents();
    return true;
}

bool TestActiveProject::openByMenu(const QString& path)
{
    m_prompts->setNextFileName(path);
    return trigger(u"ID_FILE_OPEN"_s);
}

void TestActiveProject::leaveRecordOf(const QString& path)
{
    QVERIFY(openByMenu(path));
    COrvelProjectEditorDoc* doc = activeView()->GetDocument();
    QCOMPARE(doc->GetPathName(), path);
    doc->SetEntryField(0, 0, doc->GetKnowledgeBase().GetEntry(0).m_strKeys + "|restored");
    // Flushing puts the typed change into the journal. Its bytes are read while the project is
    // still open, so the copy does not depend on what closing does to the journal.
    QVERIFY(doc->FlushRecovery());
    const QByteArray record = readAll(doc->GetRecoveryRecorder().journalPath());
    QVERIFY(!record.isEmpty());
    // The project is modified, so closing it asks about saving. No keeps "|restored" out of the
    // project file, and the record is then the place that has it.
    m_prompts->setNextAnswer(Prompts::Answer::No);
    QVERIFY(trigger(u"ID_FILE_CLOSE"_s));
    QFile copy(QString::fromStdString(RecoveryFolder::DefaultPath()) + u"/00000000000000000001-crashed.journal"_s);
    QVERIFY(copy.open(QIODevice::WriteOnly));
    QCOMPARE(copy.write(record), record.size());
}

// Makes a window active in the given way while project A is open. Waiting and event handling
// belong here, because verifyPanelsFollow reads the state at once.
void TestActiveProject::bringUp(Way way)
{
    const qsizetype before = m_app->GetDocManager().GetDocuments().size();
    switch (way) {
    case Way::Open:
        QVERIFY(openByMenu(m_pathB));
        break;
    case Way::New:
        QVERIFY(trigger(u"ID_FILE_NEW"_s));
        break;
    case Way::Import: {
        const QString csv = m_dir->filePath(u"table.csv"_s);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keys,list2,list3,author,replies\r\n|импорт|один,,,,|да\r\n|два,,,,|нет\r\n");
        file.close();
        m_prompts->setNextFileName(csv);
        QVERIFY(trigger(u"ID_FILE_IMPORT"_s));
        QCOMPARE(activeView()->GetDocument()->GetKnowledgeBase().GetEntry(0).m_strKeys, cp1251(u"|импорт|один"_s));
        break;
    }
    case Way::Restore:
        // The record was laid down after InitInstance, so the offer is run by hand here; 1 is the
        // result expected for the one record left.
        m_prompts->setNextChoice(QString::fromUtf8(IDS_RECOVERY_RESTORE));
        QCOMPARE(RecoveryOffer().run(m_app->GetDocManager(), &frame()), 1);
        QCoreApplication::processEvents();
        QVERIFY(activeView()->GetDocument()->GetKnowledgeBase().GetEntry(0).m_strKeys.ends_with("|restored"));
        break;
    case Way::HandOver:
        QCOMPARE(InstanceChannel::sendOpenRequests(m_app->instanceChannel().name(), { m_pathB }),
            InstanceChannel::HandOver::Delivered);
        // Delivery only says that the request arrived; the project opens later, from the event
        // loop. QTRY_COMPARE keeps that loop running until the count grows, here from 1 to 2.
        QTRY_COMPARE(m_app->GetDocManager().GetDocuments().size(), before + 1);
        QCOMPARE(m_prompts->messages(), QStringList());
        QCoreApplication::processEvents();
        break;
    case Way::WindowList: {
        QVERIFY(openByMenu(m_pathB));
        QMenu* windows = frame().menuBar()->actions().value(3)->menu();
        // The menu is not popped up here, so the signal is sent by hand to let it bring its window
        // entries up to date.
        emit windows->aboutToShow();
        QAction* first = action(u"AFX_IDM_FIRST_MDICHILD+0"_s);
        QVERIFY(first && first->isVisible());
        first->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(activeView()->GetDocument()->GetPathName(), m_pathA);
        break;
    }
    case Way::NewWindow:
        QVERIFY(trigger(u"ID_WINDOW_NEW"_s));
        break;
    case Way::CloseActive:
        QVERIFY(openByMenu(m_pathB));
        QVERIFY(trigger(u"ID_FILE_CLOSE"_s));
        QCOMPARE(activeView()->GetDocument()->GetPathName(), m_pathA);
        break;
    case Way::ClickOther: {
        // Two windows side by side; a click into the other one's list.
        QVERIFY(openByMenu(m_pathB));
        QVERIFY(trigger(u"ID_WINDOW_TILE_HORZ"_s));
        // A's window was opened first, while B's is the active one now. The click goes to the
        // list's viewport because visualRect is given in its coordinates, and it aims at row 1.
        MdiChildWindow* other = frame().GetChildFrames().first();
        auto* list = static_cast<QListView*>(
            static_cast<COrvelProjectEditorView*>(other->GetActiveView())->control(IDC_ENTRY_LIST));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        QCoreApplication::processEvents();
        QCOMPARE(frame().MDIGetActive(), other);
        break;
    }
    }
}

// Takes the active view as the truth and compares each panel with it. It then types into the item
// panel and undoes that, so the project's texts end as they began and a test can call this twice.
// It needs an active main window, the item panel open and a replace dialog created earlier.
void TestActiveProject::verifyPanelsFollow()
{
    COrvelProjectEditorView* view = activeView();
    QVERIFY(view);
    COrvelProjectEditorDoc* doc = view->GetDocument();
    const int entry = view->currentEntry();
    const int field = view->shownField();
    // A copy, not a reference: it has to keep the text from before the typing for the comparisons
    // after the keystroke and after the undo.
    const std::string shown = doc->GetKnowledgeBase().GetEntry(entry).GetField(field);

    // The item panel shows the active window's current entry and field, as they are now.
    QVERIFY(itemPanel().isVisible());
    QVERIFY(itemPanel().editor().isEnabled());
    QCOMPARE(itemPanel().shownEntry(), entry);
    QCOMPARE(itemPanel().shownField(), field);
    QStringList rows;
    for (int row = 0; row < itemPanel().items().rowCount(); ++row)
        rows << itemPanel().items().data(itemPanel().items().index(row), Qt::DisplayRole).toString();
    // Field 3 is the author, one plain text; the other four are "|" lists, hence the flag.
    QCOMPARE(rows.join(u'\n'), TextCodec::toQString(ItemLines::ToLines(shown, field != 3)));
    QCOMPARE(itemPanel().windowTitle(), u"Элементы: %1"_s.arg(ItemLines::Count(shown, field != 3)));

    // The problem panel lists its project's problems, the replace dialog works on it.
    QCOMPARE(problemsPanel().problems(), &doc->GetProblems());
    QVERIFY(replaceDlg());
    // Comparing views rather than documents also tells two windows of one project apart.
    QCOMPARE(replaceDlg()->view(), view);

    // A key typed into the panel goes into that field of that entry, and nowhere else.
    const QList<Document*> documents = m_app->GetDocManager().GetDocuments();
    QStringList expected = contentOf(documents);
    // Finds this text's place in the flat list. With the two-entry project A first, entry 1, field
    // 4 of A is at 5 * 1 + 4 = 9, and entry 0, field 0 of the next project is at 5 * 2 = 10.
    qsizetype at = 0;
    for (Document* each : documents) {
        if (each == doc)
            break;
        at += 5 * static_cast<COrvelProjectEditorDoc*>(each)->GetKnowledgeBase().GetCount();
    }
    at += 5 * entry + field;
    QCOMPARE(expected.value(at), doc->GetTitle() + u':' + TextCodec::toQString(shown));
    ItemTextEdit& editor = itemPanel().editor();
    editor.setFocus();
    itemPanel().moveCursorToEnd();
    // The letter travels as the event's text, because Qt::Key has no code for it.
    QTest::sendKeyEvent(QTest::Click, &editor, Qt::Key_unknown, u"ж"_s, Qt::NoModifier);
    QCOMPARE(doc->GetKnowledgeBase().GetEntry(entry).GetField(field), shown + cp1251(u"ж"_s));
    QStringList now = contentOf(documents);
    // The active text must have grown by one character. With that cut off, the lists match only if
    // no other text of an open project changed.
    now[at].chop(1);
    QCOMPARE(now, expected);
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(doc->GetKnowledgeBase().GetEntry(entry).GetField(field), shown);

    // Ctrl+F opens the active window's filter bar.
    QVERIFY(trigger(u"ID_EDIT_FILTER"_s));
    QVERIFY(view->filterBar().isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}

void TestActiveProject::panelsFollowTheActiveWindow_data()
{
    QTest::addColumn<Way>("way");
    QTest::newRow("File > Open") << Way::Open;
    QTest::newRow("File > New") << Way::New;
    QTest::newRow("File > Import") << Way::Import;
    QTest::newRow("recovery's restore") << Way::Restore;
    QTest::newRow("a second start's hand-over") << Way::HandOver;
    QTest::newRow("the window list") << Way::WindowList;
    QTest::newRow("Window > New Window") << Way::NewWindow;
    QTest::newRow("closing the active window") << Way::CloseActive;
    QTest::newRow("a click into another window") << Way::ClickOther;
}

void TestActiveProject::panelsFollowTheActiveWindow()
{
    QFETCH(Way, way);
    // This comes before A is opened, since leaving a record opens and closes B along the way.
    if (way == Way::Restore)
        leaveRecordOf(m_pathB);

    // Project A shows its replies, with the item panel, the problem panel and the replace dialog open.
    QVERIFY(openByMenu(m_pathA));
    QVERIFY(trigger(u"ID_VIEW_ITEMS"_s));
    QVERIFY(trigger(u"ID_VIEW_PROBLEMS"_s));
    QVERIFY(trigger(u"ID_EDIT_REPLACE"_s));
    QTest::mouseClick(activeView()->control(IDC_FIELD_RADIO4), Qt::LeftButton);
    QCOMPARE(activeView()->shownField(), 4);
    // Escape closes the dialog, but its object has to go on following the active view. The main
    // window is then activated again for the key events.
    QTest::keyClick(replaceDlg(), Qt::Key_Escape);
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    // The first run shows that the panels were attached to A, so a failure of the second one
    // points to the switch.
    verifyPanelsFollow();

    bringUp(way);
    verifyPanelsFollow();
}

void TestActiveProject::closingTheLastWindowLeavesThePanelsEmpty()
{
    QVERIFY(openByMenu(m_pathA));
    QVERIFY(trigger(u"ID_VIEW_ITEMS"_s));
    QVERIFY(trigger(u"ID_EDIT_REPLACE"_s));
    // With text to find the button is enabled, so its disabled state after the close comes from
    // the missing project.
    replaceDlg()->m_editFind.setText(u"ответ"_s);
    QVERIFY(replaceDlg()->m_btnReplaceAll.isEnabled());
    QVERIFY(trigger(u"ID_FILE_CLOSE"_s));
    QVERIFY(!frame().MDIGetActive());
    QVERIFY(!itemPanel().isVisible());
    QVERIFY(!itemPanel().editor().isEnabled());
    QVERIFY(itemPanel().editor().toPlainText().isEmpty());
    QVERIFY(!problemsPanel().problems());
    QVERIFY(!replaceDlg()->view());
    QVERIFY(!replaceDlg()->m_btnReplaceAll.isEnabled());

    // The next project is followed again.
    QVERIFY(openByMenu(m_pathB));
    QCOMPARE(replaceDlg()->view(), activeView());
    QVERIFY(replaceDlg()->m_btnReplaceAll.isEnabled());
    QTest::keyClick(replaceDlg(), Qt::Key_Escape);
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    // ID_VIEW_ITEMS is not triggered again, so the visibility check in here also shows that the
    // item panel returns with the next project.
    verifyPanelsFollow();
}

void TestActiveProject::fixAllKeepsTheActiveProject()
{
    // Both projects get a problem in entry 1, so a fix or an undo that reached the wrong one would
    // show.
    const QString pathC = writeProject(m_dir->filePath(u"c.op"_s), u"|гамма"_s, true);
    const QString pathD = writeProject(m_dir->filePath(u"d.op"_s), u"|дельта"_s, true);
    QVERIFY(openByMenu(pathC));
    QVERIFY(openByMenu(pathD));
    COrvelProjectEditorDoc* d = activeView()->GetDocument();
    COrvelProjectEditorDoc* c
        = qobject_cast<COrvelProjectEditorDoc*>(frame().GetChildFrames().first()->GetActiveDocument());
    QVERIFY(c && d != c);
    QVERIFY(problemsPanel().isVisible());
    QCOMPARE(problemsPanel().problems(), &d->GetProblems());

    // Pressed with the mouse, the button takes the keyboard and then has nothing left to do.
    QPushButton& fixAll = problemsPanel().fixAllButton();
    QVERIFY(fixAll.isEnabled());
    // A real mouse click is needed, as click() would not move the focus to the button.
    QTest::mouseClick(&fixAll, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(!d->GetProblems().hasProblems());
    QVERIFY(c->GetProblems().hasProblems());
    QCOMPARE(activeView()->GetDocument(), d);
    QCOMPARE(problemsPanel().problems(), &d->GetProblems());

    // Ctrl+Z where the keyboard is now undoes the fix, in the project that was fixed.
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QVERIFY(d->GetProblems().hasProblems());
    // Undo brings d back to its saved state, so its modified flag must clear, while c was not to
    // be touched at all.
    QVERIFY(!d->IsModified());
    QVERIFY(!c->IsModified());
    QCOMPARE(activeView()->GetDocument(), d);
}

void TestActiveProject::choosingAProblemLineKeepsTheActiveProject()
{
    const QString pathC = writeProject(m_dir->filePath(u"c.op"_s), u"|гамма"_s, true);
    const QString pathD = writeProject(m_dir->filePath(u"d.op"_s), u"|дельта"_s, true);
    QVERIFY(openByMenu(pathC));
    QVERIFY(openByMenu(pathD));
    COrvelProjectEditorDoc* d = activeView()->GetDocument();
    QTableView& list = problemsPanel().list();
    // Without a row, index(0, 0) would be invalid and its rectangle empty, leaving the click no
    // line to hit.
    QVERIFY(list.model()->rowCount() > 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(0, 0)).center());
    QCoreApplication::processEvents();
    QCOMPARE(activeView()->GetDocument(), d);
    // The line's text has the keyboard, in the active window.
    QCOMPARE(QApplication::focusWidget(), activeView()->control(IDC_FIELD_EDIT1));
    // The zero byte was written into field 1 of entry 1, hence this entry and the edit checked
    // above.
    QCOMPARE(activeView()->currentEntry(), 1);
}

QTEST_MAIN(TestActiveProject)
#include "tst_activeproject.moc"
