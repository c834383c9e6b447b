/*
 * Builds a small but complete program for the framework tests and drives it through its actions.
 * The constructor wires application, document template, main frame, menus and tool bar together
 * and returns only once the window is active; the destructor takes them down again, the documents
 * first. Tests reach actions by object name: trigger and isEnabled let the event loop go idle
 * before they look, so the enabled state they see matches the present windows. The document and
 * view accessors ask the application or the frame on each call and cache nothing.
 */
#include "TestShell.h"

#include "MdiChildWindow.h"
#include "DocTemplate.h"
#include "Document.h"
#include "FrameworkIds.h"
#include "TestChildFrame.h"
#include "TextDocument.h"
#include "TextView.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

// One string carries seven fields parted by newlines; it starts with a newline, so the first field
// is empty. Adding or dropping a newline shifts every field after it.
const char* const kDocString
    = "\nProject\nProject\norvel Project Files (*.op)\n.op\norvelProject.Document\norvel Project";

// The id ties the action to the command route, while the object name is what TestShell::action
// searches for. Each call makes a new action, so a second call with the same id and name gives a
// second object.
QAction* makeAction(QMainWindow* owner, MdiMainWindow& frame, int id, const char* name, const QString& text,
    const QString& statusTip = QString())
{
    auto* action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    action->setStatusTip(statusTip);
    frame.RegisterCommand(id, action);
    return action;
}

} // namespace

TestShell::TestShell(bool loadProfile)
    : app(std::make_unique<Application>())
{
    // These are static and outlive a shell, so counts, forced failures and log entries of an
    // earlier test would otherwise carry over. A test has to set its failure switches after
    // building the shell.
    TextDocument::reset();
    TextView::commandLog.clear();
    if (loadProfile)
        app->LoadStdProfileSettings(4);

    DocTemplate::Factories factories;
    factories.document = [] { return std::make_unique<TextDocument>(); };
    factories.frame = [] { return std::make_unique<TestChildFrame>(); };
    factories.view
        = [](Document* document) { return std::make_unique<TextView>(static_cast<TextDocument*>(document)); };
    app->AddDocTemplate(std::make_unique<DocTemplate>(QString::fromLatin1(kDocString), factories));

    frame = std::make_unique<TestMainFrame>();
    MdiMainWindow& f = *frame;
    app->SetMainWnd(frame.get());
    f.SetFrameTitle(QStringLiteral("Editor"));

    QAction* fileNew = makeAction(&f, f, ID_FILE_NEW, "ID_FILE_NEW", "&New", "Create a new document");
    QAction* fileOpen = makeAction(&f, f, ID_FILE_OPEN, "ID_FILE_OPEN", "&Open...", "Open an existing document");
    QAction* fileClose = makeAction(&f, f, ID_FILE_CLOSE, "ID_FILE_CLOSE", "&Close");
    QAction* fileSave = makeAction(&f, f, ID_FILE_SAVE, "ID_FILE_SAVE", "&Save", "Save the active document");
    QAction* fileSaveAs = makeAction(&f, f, ID_FILE_SAVE_AS, "ID_FILE_SAVE_AS", "Save &As...");
    QAction* exit = makeAction(&f, f, ID_APP_EXIT, "ID_APP_EXIT", "E&xit");
    QAction* viewToolBar = makeAction(&f, f, ID_VIEW_TOOLBAR, "ID_VIEW_TOOLBAR", "&Toolbar");
    QAction* viewStatusBar = makeAction(&f, f, ID_VIEW_STATUS_BAR, "ID_VIEW_STATUS_BAR", "&Status Bar");
    QAction* windowNew = makeAction(&f, f, ID_WINDOW_NEW, "ID_WINDOW_NEW", "&New Window");
    QAction* cascade = makeAction(&f, f, ID_WINDOW_CASCADE, "ID_WINDOW_CASCADE", "&Cascade");
    QAction* tile = makeAction(&f, f, ID_WINDOW_TILE_HORZ, "ID_WINDOW_TILE_HORZ", "&Tile");
    QAction* shared = makeAction(&f, f, ID_TEST_SHARED, "ID_TEST_SHARED", "Shared");
    QAction* gated = makeAction(&f, f, ID_TEST_GATED, "ID_TEST_GATED", "Gated");
    QAction* frameOnly = makeAction(&f, f, ID_TEST_FRAME_ONLY, "ID_TEST_FRAME_ONLY", "Frame only");
    QAction* nobody = makeAction(&f, f, ID_TEST_NOBODY, "ID_TEST_NOBODY", "Nobody");

    // Both File menus show the same New, Open and Exit actions, but each gets its own recent-file
    // placeholder under a shared object name.
    fileMenuNoProject = new QMenu(QStringLiteral("&File"), &f);
    fileMenuNoProject->setObjectName(QStringLiteral("fileMenu128"));
    fileMenuNoProject->addActions({ fileNew, fileOpen });
    fileMenuNoProject->addSeparator();
    fileMenuNoProject->addAction(makeAction(&f, f, ID_FILE_MRU_FILE1, "ID_FILE_MRU_FILE1", "Recent File"));
    fileMenuNoProject->addSeparator();
    fileMenuNoProject->addAction(exit);
    auto* viewMenu = new QMenu(QStringLiteral("&View"), &f);
    viewMenu->addActions({ viewToolBar, viewStatusBar });
    auto* helpMenu = new QMenu(QStringLiteral("&Help"), &f);
    helpMenu->addAction(frameOnly);

    fileMenuProject = new QMenu(QStringLiteral("&File"), &f);
    fileMenuProject->setObjectName(QStringLiteral("fileMenu129"));
    fileMenuProject->addActions({ fileNew, fileOpen, fileClose, fileSave, fileSaveAs });
    fileMenuProject->addSeparator();
    fileMenuProject->addAction(gated);
    fileMenuProject->addSeparator();
    fileMenuProject->addAction(
        makeAction(&f, f, ID_FILE_MRU_FILE1, "ID_FILE_MRU_FILE1", "Recent File", QStringLiteral("Open this document")));
    fileMenuProject->addSeparator();
    fileMenuProject->addAction(exit);
    windowMenu = new QMenu(QStringLiteral("&Window"), &f);
    windowMenu->addActions({ windowNew, cascade, tile });

    f.SetMenuSets({ fileMenuNoProject, viewMenu, helpMenu }, { fileMenuProject, viewMenu, windowMenu, helpMenu });
    f.SetWindowMenu(windowMenu);

    toolBar = f.addToolBar(QStringLiteral("Tools"));
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->addActions({ fileNew, fileOpen, fileSave, shared, gated, frameOnly, nobody });
    f.SetToolBar(toolBar);

    auto* pane = new QLabel(QStringLiteral(" "), &f);
    pane->setObjectName(QStringLiteral("indicatorPane"));
    f.AddPane(ID_INDICATOR_TEST, pane);
    f.SetIdleMessage(QStringLiteral("Ready"));
    f.DragAcceptFiles();

    f.resize(800, 600);
    f.show();
    // Without an active main window no project window becomes active, and every test below would mislead.
    if (!QTest::qWaitForWindowExposed(&f) || !QTest::qWaitForWindowActive(&f))
        qFatal("TestShell: the main window did not become active");
    idle();
}

TestShell::~TestShell()
{
    // Documents close while frame and application still exist, then idle destroys their windows.
    // No event loop runs after frame.reset(), so objects queued with deleteLater are destroyed by
    // hand before the application goes.
    app->CloseAllDocuments();
    idle();
    frame.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

DocTemplate* TestShell::docTemplate() const
{
    return app->GetDocManager().GetTemplates().value(0);
}

QAction* TestShell::action(const QString& name) const
{
    // Searches the whole object tree below the frame. isVisible is the action's own property, so
    // an item of a closed menu still counts as visible.
    const QList<QAction*> actions = frame->findChildren<QAction*>(name);
    for (QAction* each : actions) {
        if (each->isVisible())
            return each;
    }
    return nullptr;
}

// The second idle lets closing windows and deferred deletions finish before the caller looks. True
// means that the action was triggered, not that its command succeeded.
bool TestShell::trigger(const QString& name)
{
    idle();
    QAction* found = action(name);
    if (!found || !found->isEnabled())
        return false;
    found->trigger();
    idle();
    return true;
}

bool TestShell::isEnabled(const QString& name)
{
    idle();
    QAction* found = action(name);
    return found && found->isEnabled();
}

void TestShell::idle()
{
    // A short wait lets the loop block once, which is when the frame brings its enabled states up to date.
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
    // Qt can hold back deleteLater requests made outside the loop that is running, so they are
    // sent by name here; processEvents then handles what the destruction posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Counting before and after catches a New that ran but added no document: with 2 open before, 3
// must be open after, and the last is the new one.
TextDocument* TestShell::newProject()
{
    const int before = static_cast<int>(documents().size());
    if (!trigger(QStringLiteral("ID_FILE_NEW")) || documents().size() != before + 1)
        return nullptr;
    return static_cast<TextDocument*>(documents().last());
}

TextDocument* TestShell::openProject(const QString& path)
{
    // The scripted answer has to be in place before the trigger, because the command asks for the
    // file name while it runs.
    prompts.setNextFileName(path);
    if (!trigger(QStringLiteral("ID_FILE_OPEN")))
        return nullptr;
    return activeDocument();
}

// An existing file of that name is overwritten, and an empty string comes back when the file can't
// be opened.
QString TestShell::writeFile(const QString& name, const QByteArray& content) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(content);
    return file.fileName();
}

QString TestShell::path(const QString& name) const
{
    // Only joins the names, so it also serves for a file that must not exist.
    return QDir(dir.path()).filePath(name);
}

QList<MdiChildWindow*> TestShell::frames() const
{
    return frame->GetChildFrames();
}

QStringList TestShell::frameTitles() const
{
    QStringList titles;
    for (MdiChildWindow* each : frames())
        titles.append(MdiChildWindow::ShownCaption(*each));
    return titles;
}

QList<Document*> TestShell::documents() const
{
    return app->GetDocManager().GetDocuments();
}

TextView* TestShell::activeView() const
{
    return qobject_cast<TextView*>(frame->GetActiveView());
}

TextDocument* TestShell::activeDocument() const
{
    return qobject_cast<TextDocument*>(frame->GetActiveDocument());
}

QStringList TestShell::menuTitles() const
{
    QStringList titles;
    for (QAction* each : frame->menuBar()->actions())
        titles.append(each->text());
    return titles;
}

QStringList TestShell::menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* each : menu->actions()) {
        if (each->isVisible())
            texts.append(each->isSeparator() ? QStringLiteral("-") : each->text());
    }
    return texts;
}
