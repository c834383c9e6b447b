#pragma once

// A real editor for the view tests: the application object, a main frame with the entry pane, the project
// commands and the history as actions with the shell's names and keys, and the project template with the
// document and view under test.
#include "../../app/AppResource.h"
#include "Application.h"
#include "MdiChildWindow.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "FrameworkIds.h"
#include "KnowledgeBase.h"
#include "MdiMainWindow.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "Resource.h"
#include "ScriptedPrompts.h"
#include "TextCodec.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace fixture {

inline std::string cp1251(const QString& text)
{
    return TextCodec::fromQString(text).value();
}

inline std::string cp1251(const char* utf8)
{
    return cp1251(QString::fromUtf8(utf8));
}

// An entry of five texts. A saved project gives back what it holds when its lists are empty or begin with "|" and
// every entry but the first has keys and every entry but the last has replies: hence the default reply list.
inline KbEntry entry(const char* keys, const char* list2 = "", const char* list3 = "", const char* author = "",
    const char* replies = "|ответ")
{
    KbEntry e;
    e.m_strKeys = cp1251(keys);
    e.m_strList2 = cp1251(list2);
    e.m_strList3 = cp1251(list3);
    e.m_strAuthor = cp1251(author);
    e.m_strReplies = cp1251(replies);
    return e;
}

// Saves a knowledge base of the given entries (and the default header) to path.
inline bool writeProject(const QString& path, const std::vector<KbEntry>& entries)
{
    CKnowledgeBase kb;
    kb.InitDefaults();
    kb.RemoveEntry(0);
    for (const KbEntry& e : entries)
        kb.AddEntry(e);
    return kb.Save(QFile::encodeName(path).toStdString());
}

// The commands the view tests issue, named and keyed as the shell's command table has them.
inline constexpr int kCommandIds[] = { ID_ENTRY_ADD, ID_ENTRY_DELETE, IDC_SEARCH, ID_PROJECT_PROPERTIES,
    ID_ADD_FROM_FILE, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_CLOSE, ID_WINDOW_NEW, ID_EDIT_FILTER, ID_EDIT_REPLACE,
    ID_EDIT_GOTO, ID_ENTRY_MOVE_UP, ID_ENTRY_MOVE_DOWN, ID_ENTRY_MOVE_TOP, ID_ENTRY_MOVE_END, ID_ENTRY_CUT,
    ID_ENTRY_COPY, ID_ENTRY_PASTE, ID_ENTRY_DUPLICATE, ID_ENTRY_INSERT_AFTER };

// The keys of command id in the shell's accelerator table.
inline QList<QKeySequence> keysOf(int id)
{
    QList<QKeySequence> keys;
    for (const Accelerator& accelerator : kAccelerators) {
        if (accelerator.id == id)
            keys.append(QKeySequence(QString::fromLatin1(accelerator.keys)));
    }
    return keys;
}

class Editor {
public:
    Editor()
    {
        DocTemplate::Factories factories;
        factories.document = [] { return std::make_unique<COrvelProjectEditorDoc>(); };
        factories.frame = [] { return std::make_unique<MdiChildWindow>(); };
        factories.view = [](Document* document) -> std::unique_ptr<View> {
            return std::make_unique<COrvelProjectEditorView>(static_cast<COrvelProjectEditorDoc*>(document));
        };
        app.AddDocTemplate(std::make_unique<DocTemplate>(
            QStringLiteral("\nProject\nProject\norvel Project Files (*.op)\n.op\norvelProject.Document\norvel Project"),
            std::move(factories)));
        app.SetMainWnd(&frame);
        pane = new QLabel(QStringLiteral(" "), &frame);
        frame.AddPane(ID_INDICATOR_ENTRY, pane);
        for (const int id : kCommandIds) {
            const QString name = QString::fromLatin1(findCommand(id)->name);
            auto* action = new QAction(name, &frame);
            action->setObjectName(name);
            action->setShortcuts(keysOf(id));
            action->setShortcutContext(Qt::WindowShortcut);
            frame.addAction(action);
            frame.RegisterCommand(id, action);
        }
        for (const int id : { ID_EDIT_UNDO, ID_EDIT_REDO }) {
            const QString prefix = QString::fromUtf8(findCommand(id)->text);
            QAction* action = id == ID_EDIT_UNDO ? frame.CreateUndoAction(prefix) : frame.CreateRedoAction(prefix);
            action->setObjectName(QString::fromLatin1(findCommand(id)->name));
            action->setShortcuts(keysOf(id));
            action->setShortcutContext(Qt::WindowShortcut);
            frame.addAction(action);
        }
        frame.resize(900, 700);
        frame.show();
        // The window's keys (undo and redo) work only in the active window.
        frame.activateWindow();
        if (!QTest::qWaitForWindowActive(&frame))
            qWarning("the editor window did not become active: its keys will not work");
    }

    ~Editor() { app.CloseAllDocuments(); }

    // A new project in a new window; its view.
    COrvelProjectEditorView* newProject()
    {
        app.OnFileNew();
        return activeView();
    }

    // The project at path in a new window (or its window when already open); null when the open failed.
    COrvelProjectEditorView* open(const QString& path)
    {
        if (!app.OpenDocumentFile(path))
            return nullptr;
        return activeView();
    }

    // Another window on the active project ("&Новое окно").
    COrvelProjectEditorView* newWindow()
    {
        trigger("ID_WINDOW_NEW");
        return activeView();
    }

    COrvelProjectEditorView* activeView() const
    {
        return qobject_cast<COrvelProjectEditorView*>(frame.GetActiveView());
    }

    // Makes the window of view the active one, as a click on its frame does.
    void activate(COrvelProjectEditorView* view)
    {
        frame.GetMdiArea()->setActiveSubWindow(view->GetParentFrame());
        QCoreApplication::processEvents();
    }

    // The action named name, checked to be enabled by the route, then triggered as a person would.
    bool trigger(const char* name)
    {
        QAction* action = frame.findChild<QAction*>(QString::fromLatin1(name));
        if (!action)
            return false;
        frame.UpdateCommandUI();
        if (!action->isEnabled())
            return false;
        action->trigger();
        QCoreApplication::processEvents();
        return true;
    }

    QString paneText() const { return pane->text(); }

    ScriptedPrompts prompts;
    Application app;
    MdiMainWindow frame;
    QLabel* pane = nullptr;
};

inline QListView& list(COrvelProjectEditorView* view)
{
    return *static_cast<QListView*>(view->control(IDC_ENTRY_LIST));
}

inline QLineEdit& edit(COrvelProjectEditorView* view, int k)
{
    return *static_cast<QLineEdit*>(view->control(IDC_FIELD_EDIT0 + k));
}

inline QLineEdit& searchEdit(COrvelProjectEditorView* view)
{
    return *static_cast<QLineEdit*>(view->control(IDC_SEARCH_TEXT));
}

inline QRadioButton& radio(COrvelProjectEditorView* view, int k)
{
    return *static_cast<QRadioButton*>(view->control(IDC_FIELD_RADIO0 + k));
}

inline const CKnowledgeBase& kbOf(COrvelProjectEditorView* view)
{
    return view->GetDocument()->GetKnowledgeBase();
}

// The list's lines as they are shown.
inline QStringList lines(COrvelProjectEditorView* view)
{
    QStringList texts;
    QAbstractItemModel* model = list(view).model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    return texts;
}

inline int selectedLine(COrvelProjectEditorView* view)
{
    const QModelIndexList rows = list(view).selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.first().row() : -1;
}

// A real click on list line row.
inline void clickLine(COrvelProjectEditorView* view, int row)
{
    QListView& l = list(view);
    const QModelIndex index = l.model()->index(row, 0);
    l.scrollTo(index);
    QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, l.visualRect(index).center());
}

inline void clickRadio(COrvelProjectEditorView* view, int k)
{
    QRadioButton& r = radio(view, k);
    QTest::mouseClick(&r, Qt::LeftButton, {}, r.rect().center());
}

// Types text key by key as a keyboard does, one key event per character (QTest::keyClicks knows Latin-1 only).
inline void typeText(QWidget* widget, const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        // Qt names a character's key by its upper-case code point, for Cyrillic as for Latin letters.
        const auto key = static_cast<Qt::Key>(QChar::toUpper(c));
        QTest::sendKeyEvent(QTest::Click, widget, key, QString::fromUcs4(&c, 1), Qt::NoModifier);
    }
}

// Types text at the end of edit k, as a person would.
inline void typeInto(COrvelProjectEditorView* view, int k, const QString& text)
{
    QLineEdit& e = edit(view, k);
    e.setFocus();
    // The key, not QLineEdit::end(): an edit of a long text keeps its cursor itself.
    QTest::keyClick(&e, Qt::Key_End);
    typeText(&e, text);
}

// The field texts of an entry as the edits show them.
inline QStringList editTexts(COrvelProjectEditorView* view)
{
    QStringList texts;
    for (int k = 0; k < 5; ++k)
        texts << edit(view, k).text();
    return texts;
}

inline QStringList fieldTexts(const KbEntry& e)
{
    QStringList texts;
    for (int k = 0; k < 5; ++k)
        texts << TextCodec::toQString(e.GetField(k));
    return texts;
}

} // namespace fixture
