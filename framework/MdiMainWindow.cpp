/*
 * Runs the main frame around an area of project windows: it routes commands, keeps actions, menus
 * and title in step with the active project, and opens dropped files. A triggered action goes
 * through RouteCommand to the first target that has its id, from the active view outwards to the
 * application. Changes of the active window arrive in onSubWindowActivated, which switches the
 * undo stack and the title connections and then refreshes the rest. Enabled states and check marks
 * are recomputed by UpdateCommandUI, also when the event loop is about to wait. Actions have to be
 * registered here to take part in either.
 */
#include "MdiMainWindow.h"

#include "Application.h"
#include "DocTemplate.h"
#include "Document.h"
#include "FrameworkIds.h"
#include "MdiChildWindow.h"
#include "RecentFileList.h"
#include "View.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusTipEvent>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QUrl>

#include <algorithm>

namespace {

// These two commands carry a check mark that tells whether their bar is shown; registerAction
// makes their actions checkable for it.
bool isBarToggle(int id)
{
    return id == ID_VIEW_TOOLBAR || id == ID_VIEW_STATUS_BAR;
}

// A single "&" in a menu text marks the shortcut letter and is not drawn. "R&D" is therefore
// passed on as "R&&D" and reads "R&D" in the menu.
QString escapeAmpersands(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// The prompt of an item that stands for a file, followed by the file's full path when it has one.
QString withPath(const QString& prompt, const QString& path)
{
    if (path.isEmpty())
        return prompt;
    // Both texts go in with one call of arg, so a "%2" that happens to be part of the prompt is
    // not replaced by the path.
    return prompt.isEmpty() ? path : QString::fromLatin1(FrameworkText::PathPromptFormat).arg(prompt, path);
}

} // namespace

// The area is a child of this window and so outlives the members: m_arrangement can still take its
// event filter off the area's viewport when it is destroyed.
MdiMainWindow::MdiMainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_mdiArea(new QMdiArea(this))
    , m_arrangement(m_mdiArea)
    , m_bars(*this)
    , m_windowGroup(new QActionGroup(this))
{
    m_mdiArea->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &MdiMainWindow::onSubWindowActivated);
    m_windowGroup->setExclusive(true);

    const auto hasActiveChild = [this] { return MDIGetActive() != nullptr; };
    addCommand(
        ID_WINDOW_NEW, [this] { OnWindowNew(); }, hasActiveChild);
    addCommand(
        ID_WINDOW_CASCADE, [this] { OnWindowCascade(); }, hasActiveChild);
    addCommand(
        ID_WINDOW_TILE_HORZ, [this] { OnWindowTileHorz(); }, hasActiveChild);
    addCommand(
        ID_VIEW_TOOLBAR, [this] { OnViewToolBar(); }, [this] { return m_bars.GetToolBar() != nullptr; });
    addCommand(ID_VIEW_STATUS_BAR, [this] { OnViewStatusBar(); });

    // Enabled states follow the route whenever the event loop has handled something and is about to wait.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        // awake only sets a flag, and aboutToBlock does the work once for everything handled
        // since. The flag is cleared before the update, so a wait that follows no new wake-up
        // costs nothing.
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { m_idleUpdatePending = true; });
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (!m_idleUpdatePending)
                return;
            m_idleUpdatePending = false;
            UpdateCommandUI();
        });
    }
    OnUpdateFrameTitle();
}

MdiMainWindow::~MdiMainWindow()
{
    // The children (area, frames, actions, menus) are destroyed after this body and these members: nothing
    // they emit on the way may reach this frame any more.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    for (const QMetaObject::Connection& connection : std::as_const(m_titleConnections))
        disconnect(connection);
    for (QAction* action : std::as_const(m_actions))
        disconnect(action, nullptr, this, nullptr);
    // The menus are held through QPointer because one may have been deleted before this window;
    // its entry is then null and is passed over.
    for (const QPointer<QMenu>& menu : std::as_const(m_watchedMenus)) {
        if (menu) {
            disconnect(menu, nullptr, this, nullptr);
            menu->removeEventFilter(this);
        }
    }
    for (QAction* action : std::as_const(m_windowListActions))
        disconnect(action, nullptr, this, nullptr);
    if (Application* app = Application::instance())
        disconnect(&app->GetRecentFileList(), nullptr, this, nullptr);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        disconnect(dispatcher, nullptr, this, nullptr);
}

QMdiArea* MdiMainWindow::GetMdiArea() const
{
    return m_mdiArea;
}

MdiChildWindow* MdiMainWindow::MDIGetActive() const
{
    // currentSubWindow stays set while another window (a dialog, a menu) has the focus.
    return qobject_cast<MdiChildWindow*>(m_mdiArea->currentSubWindow());
}

View* MdiMainWindow::GetActiveView() const
{
    MdiChildWindow* frame = MDIGetActive();
    return frame ? frame->GetActiveView() : nullptr;
}

Document* MdiMainWindow::GetActiveDocument() const
{
    MdiChildWindow* frame = MDIGetActive();
    return frame ? frame->GetActiveDocument() : nullptr;
}

QList<MdiChildWindow*> MdiMainWindow::GetChildFrames() const
{
    QList<MdiChildWindow*> frames;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (auto* frame = qobject_cast<MdiChildWindow*>(window))
            frames.append(frame);
    }
    return frames;
}

// The title given here is the frame's own part; desiredTitle adds the active project to it.
void MdiMainWindow::SetFrameTitle(const QString& title)
{
    m_frameTitle = title;
    OnUpdateFrameTitle();
}

void MdiMainWindow::OnUpdateFrameTitle()
{
    const Document* document = GetActiveDocument();
    const QString title = desiredTitle();
    if (windowTitle() != title) {
        // setWindowTitle sends WindowTitleChange before it returns. The flag tells event() that
        // this change is the frame's own and needs no correction.
        m_settingTitle = true;
        setWindowTitle(title);
        m_settingTitle = false;
    }
    // This stands outside the comparison because the modified state can change while the title
    // text, with its "[*]" placeholder, stays the same.
    setWindowModified(document && document->IsModified());
}

void MdiMainWindow::RegisterCommand(int id, QAction* action)
{
    // One id may have several actions, such as a menu item and a tool button, but each pair is
    // taken once: a second connection would run the command twice for one click.
    if (!action || m_actions.contains(id, action))
        return;
    registerAction(id, action);
    // A new placeholder for recent files needs the items put into its menus at once.
    if (id == ID_FILE_MRU_FILE1)
        updateRecentFileItems();
}

// The part of registering that RegisterCommand and makeFrameworkAction share. It leaves the recent
// files alone, because updateRecentFileItems creates its items through makeFrameworkAction and
// would otherwise call itself again before the new item is in its list.
void MdiMainWindow::registerAction(int id, QAction* action)
{
    m_actions.insert(id, action);
    // This has to come before UpdateCommandUI sets the check mark, since setChecked does nothing
    // on an action that is not checkable.
    if (isBarToggle(id))
        action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
    connect(action, &QAction::hovered, this, [this, action] { onActionHovered(action); });
    // UpdateCommandUI walks m_actions and uses each pointer, so an action deleted elsewhere must
    // leave the map. The lambda only compares the pointer and does not use the object behind it.
    connect(action, &QObject::destroyed, this, [this, id, action] { m_actions.remove(id, action); });
    action->setEnabled(IsCommandEnabled(id));
}

QList<QAction*> MdiMainWindow::GetActions(int id) const
{
    return m_actions.values(id);
}

// The order is view, document, project frame, main frame, application. The first target whose
// HasCommand accepts the id gets it and the search ends, so a view can take a command over from
// the application. Returns false when no target has it.
bool MdiMainWindow::RouteCommand(int id)
{
    // The active frame's targets are collected first: a handler may close the frame and so destroy them.
    QList<CommandTarget*> route;
    QList<QPointer<QObject>> guards;
    if (MdiChildWindow* frame = MDIGetActive()) {
        if (View* view = frame->GetActiveView()) {
            route.append(view);
            guards.append(view);
        }
        if (Document* document = frame->GetActiveDocument()) {
            route.append(document);
            guards.append(document);
        }
        route.append(frame);
        guards.append(frame);
    }
    route.append(this);
    guards.append(this);
    if (Application* app = Application::instance()) {
        route.append(app);
        guards.append(app);
    }
    for (int i = 0; i < route.size(); ++i) {
        if (guards[i] && route[i]->HasCommand(id)) {
            route[i]->OnCmdMsg(id);
            return true;
        }
    }
    return false;
}

// Asks the same targets in the same order as RouteCommand, without running anything. The two must
// be changed together, or an action could be enabled that leads nowhere.
bool MdiMainWindow::IsCommandEnabled(int id) const
{
    if (MdiChildWindow* frame = MDIGetActive()) {
        if (View* view = frame->GetActiveView(); view && view->HasCommand(id))
            return true;
        if (Document* document = frame->GetActiveDocument(); document && document->HasCommand(id))
            return true;
        if (frame->HasCommand(id))
            return true;
    }
    if (HasCommand(id))
        return true;
    const Application* app = Application::instance();
    return app && app->HasCommand(id);
}

void MdiMainWindow::UpdateCommandUI()
{
    QHash<int, bool> enabled;
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        // The answer is kept for each id during this pass, so a command with both a menu item and
        // a tool button walks the route once.
        auto found = enabled.constFind(it.key());
        if (found == enabled.cend())
            found = enabled.insert(it.key(), IsCommandEnabled(it.key()));
        it.value()->setEnabled(found.value());
    }
    // A click has already flipped the check mark of the action clicked. Setting all of them from
    // the bar's real state brings the others along and corrects the one clicked if the bar did not
    // change.
    for (QAction* action : m_actions.values(ID_VIEW_TOOLBAR))
        action->setChecked(m_bars.IsToolBarShown());
    for (QAction* action : m_actions.values(ID_VIEW_STATUS_BAR))
        action->setChecked(m_bars.IsStatusBarShown());
}

void MdiMainWindow::SetMenuSets(const QList<QMenu*>& noProjectMenus, const QList<QMenu*>& projectMenus)
{
    m_noProjectMenus = noProjectMenus;
    m_projectMenus = projectMenus;
    for (QMenu* menu : noProjectMenus + projectMenus)
        watchMenu(menu);
    // With the same kind of set wanted as before, showMenuSet would return early and leave the old
    // menus in the bar; Unset matches neither kind and forces a rebuild.
    m_shownMenuSet = MenuSet::Unset;
    showMenuSet();
    updateRecentFileItems();
}

void MdiMainWindow::SetWindowMenu(QMenu* menu)
{
    m_windowMenu = menu;
    m_windowListSeparator = nullptr;
    if (menu) {
        watchMenu(menu);
        m_windowListSeparator = menu->addSeparator();
        m_windowListSeparator->setVisible(false);
        // Window items made for an earlier menu are reused. updateWindowList adds only those it
        // creates itself, so the existing ones have to be added here.
        for (QAction* action : std::as_const(m_windowListActions))
            menu->addAction(action);
    }
    updateWindowList();
}

void MdiMainWindow::SetToolBar(QToolBar* toolBar)
{
    m_bars.SetToolBar(toolBar);
    UpdateCommandUI();
}

QUndoGroup& MdiMainWindow::GetUndoGroup()
{
    return m_undoGroup;
}

// The action follows whichever stack is active in the undo group, which onSubWindowActivated sets.
// It is not put into m_actions, so UpdateCommandUI does not override the enabled state the group
// gives it.
QAction* MdiMainWindow::CreateUndoAction(const QString& prefix)
{
    QAction* action = m_undoGroup.createUndoAction(this, prefix);
    m_historyActions.append(action);
    return action;
}

QAction* MdiMainWindow::CreateRedoAction(const QString& prefix)
{
    QAction* action = m_undoGroup.createRedoAction(this, prefix);
    m_historyActions.append(action);
    return action;
}

// Compares the key together with its modifiers against the shortcuts the undo and redo actions
// have at this moment, so a shortcut changed later is respected. Only actions made by
// CreateUndoAction and CreateRedoAction count.
bool MdiMainWindow::IsHistoryKey(const QKeyEvent& key) const
{
    const QKeySequence pressed(key.keyCombination());
    for (const QAction* action : m_historyActions) {
        if (action->shortcuts().contains(pressed))
            return true;
    }
    return false;
}

void MdiMainWindow::DragAcceptFiles(bool accept)
{
    setAcceptDrops(accept);
}

void MdiMainWindow::AddPane(int id, QLabel* pane)
{
    m_bars.AddPane(id, pane);
}

QLabel* MdiMainWindow::GetPane(int id) const
{
    return m_bars.GetPane(id);
}

bool MdiMainWindow::SetPaneText(int id, const QString& text)
{
    return m_bars.SetPaneText(id, text);
}

void MdiMainWindow::SetIdleMessage(const QString& text)
{
    m_bars.SetIdleMessage(text);
}

QString MdiMainWindow::GetMessageText() const
{
    return m_bars.GetMessageText();
}

void MdiMainWindow::ShowTransientMessage(const QString& text)
{
    m_bars.ShowTransientMessage(text);
}

// Opens a further window on the active document, not a copy of it. Nothing happens without an
// active frame, a document or a template, or when the template returns no frame.
void MdiMainWindow::OnWindowNew()
{
    MdiChildWindow* active = MDIGetActive();
    Document* document = active ? active->GetActiveDocument() : nullptr;
    DocTemplate* docTemplate = document ? document->GetDocTemplate() : nullptr;
    if (!docTemplate)
        return;
    if (MdiChildWindow* frame = docTemplate->CreateNewFrame(document))
        docTemplate->InitialUpdateFrame(frame);
}

void MdiMainWindow::OnWindowCascade()
{
    m_arrangement.Cascade();
}

void MdiMainWindow::OnWindowTileHorz()
{
    m_arrangement.TileHorizontally();
}

void MdiMainWindow::OnViewToolBar()
{
    m_bars.ToggleToolBar();
    UpdateCommandUI();
}

void MdiMainWindow::OnViewStatusBar()
{
    m_bars.ToggleStatusBar();
    UpdateCommandUI();
}

bool MdiMainWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::StatusTip:
        m_bars.ShowStatusTip(static_cast<QStatusTipEvent*>(event)->tip());
        // Returning true ends the handling here, so QMainWindow does not write the tip into its
        // status bar as well.
        return true;
    case QEvent::WindowTitleChange:
        // The area rewrites the caption when its windows are maximized or restored; this frame's form wins.
        if (!m_settingTitle && windowTitle() != desiredTitle())
            QTimer::singleShot(0, this, &MdiMainWindow::OnUpdateFrameTitle);
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

bool MdiMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            // Only the items that stand for a file have a tool tip: its full path.
            const auto* help = static_cast<QHelpEvent*>(event);
            QAction* item = menu->actionAt(help->pos());
            const QString path = item ? pathOfItem(item) : QString();
            if (path.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), path, menu, menu->actionGeometry(item));
            // The event counts as handled even when nothing is shown, so the menu does not go on
            // to show a tool tip of its own.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Saving comes first because it can be cancelled, and then the window and all documents stay open.
// The documents are closed only after that, and before the base class decides about the window.
void MdiMainWindow::closeEvent(QCloseEvent* event)
{
    Application* app = Application::instance();
    if (app && !app->SaveAllModified()) {
        event->ignore();
        return;
    }
    if (app)
        app->CloseAllDocuments();
    QMainWindow::closeEvent(event);
    // exit only has an effect on a running event loop, so it is skipped when the window is closed
    // outside one.
    if (event->isAccepted() && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void MdiMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // One local file among the URLs is enough to accept the drag; dropEvent later leaves out the
    // others.
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
    QMainWindow::dragEnterEvent(event);
}

void MdiMainWindow::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    if (paths.isEmpty()) {
        QMainWindow::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    // Opened once the drop has ended, so that a failure message does not hold up the program it came from.
    QTimer::singleShot(0, this, [this, paths] {
        activateWindow();
        raise();
        for (const QString& path : paths) {
            if (Application* app = Application::instance())
                app->OpenDocumentFile(path);
        }
    });
}

void MdiMainWindow::onSubWindowActivated()
{
    MdiChildWindow* frame = MDIGetActive();
    // The signal can come again for the same frame, so the connections and the undo stack are
    // switched only on a real change. The refresh below runs each time.
    if (frame != m_activeFrame) {
        // Without this, titles of windows that are no longer active would keep updating the frame,
        // and returning to a window would connect it twice.
        for (const QMetaObject::Connection& connection : std::as_const(m_titleConnections))
            disconnect(connection);
        m_titleConnections.clear();
        m_activeFrame = frame;
        Document* activeDocument = frame ? frame->GetActiveDocument() : nullptr;
        // A null stack leaves the undo and redo actions disabled while no document is active.
        m_undoGroup.setActiveStack(activeDocument ? &activeDocument->GetUndoStack() : nullptr);
        if (frame) {
            m_titleConnections.append(
                connect(frame, &QWidget::windowTitleChanged, this, &MdiMainWindow::OnUpdateFrameTitle));
            m_titleConnections.append(
                connect(frame, &QMdiSubWindow::windowStateChanged, this, &MdiMainWindow::OnUpdateFrameTitle));
            if (Document* document = frame->GetActiveDocument()) {
                m_titleConnections.append(
                    connect(document, &Document::titleChanged, this, &MdiMainWindow::OnUpdateFrameTitle));
                m_titleConnections.append(
                    connect(document, &Document::modifiedChanged, this, &MdiMainWindow::OnUpdateFrameTitle));
            }
        }
        // Receivers run after the undo stack has been switched, but before the menu set, window
        // list and title are refreshed.
        emit activeFrameChanged(frame);
    }
    showMenuSet();
    updateWindowList();
    OnUpdateFrameTitle();
    UpdateCommandUI();
}

void MdiMainWindow::onMenuAboutToShow()
{
    updateRecentFileItems();
    updateWindowList();
    UpdateCommandUI();
}

void MdiMainWindow::watchMenu(QMenu* menu)
{
    // A menu may be in both sets or be reached again as a submenu; one filter and one set of
    // connections is enough. Submenus are found by recursion, as far as they exist at the time of
    // the call.
    if (!menu || m_watchedMenus.contains(menu))
        return;
    m_watchedMenus.append(menu);
    menu->installEventFilter(this);
    connect(menu, &QMenu::aboutToShow, this, &MdiMainWindow::onMenuAboutToShow);
    connect(menu, &QMenu::aboutToHide, this, [this] { m_bars.ShowIdleMessage(); });
    for (QAction* action : menu->actions()) {
        if (QMenu* subMenu = action->menu())
            watchMenu(subMenu);
    }
}

void MdiMainWindow::showMenuSet()
{
    if (m_noProjectMenus.isEmpty() && m_projectMenus.isEmpty())
        return;
    const MenuSet wanted = MDIGetActive() ? MenuSet::Project : MenuSet::NoProject;
    if (wanted == m_shownMenuSet)
        return;
    m_shownMenuSet = wanted;
    QMenuBar* bar = menuBar();
    // clear takes the menus off the bar without deleting them, so both sets can be shown again
    // later.
    bar->clear();
    for (QMenu* menu : wanted == MenuSet::Project ? m_projectMenus : m_noProjectMenus)
        bar->addMenu(menu);
}

void MdiMainWindow::updateRecentFileItems()
{
    Application* app = Application::instance();
    if (!app)
        return;
    RecentFileList& list = app->GetRecentFileList();
    // This method runs each time a watched menu opens, so the flag keeps the list's signal from
    // being connected again and again.
    if (!m_recentConnected) {
        connect(&list, &RecentFileList::changed, this, &MdiMainWindow::updateRecentFileItems);
        m_recentConnected = true;
    }

    // The number of items is bounded by the ids reserved for them as well as by the size of the
    // list. Items are only ever added; those beyond the current entries are hidden below.
    const int places = std::min(list.GetSize(), ID_FILE_MRU_LAST - ID_FILE_MRU_FILE1 + 1);
    while (m_recentActions.size() < places) {
        const int index = static_cast<int>(m_recentActions.size());
        m_recentActions.append(
            makeFrameworkAction(ID_FILE_MRU_FILE1 + index, QStringLiteral("ID_FILE_MRU_FILE%1").arg(index + 1)));
    }

    const QString currentDir = QDir::currentPath();
    for (int i = 0; i < m_recentActions.size(); ++i) {
        QAction* action = m_recentActions[i];
        action->setText(list.GetMenuLabel(i, currentDir));
        action->setVisible(i < list.count());
    }

    // Each "Recent File" placeholder is followed by the items, and shown (greyed) only while there are none.
    // The items are shared by all File menus and take the prompt of a placeholder that has one.
    QString prompt;
    for (QAction* placeholder : m_actions.values(ID_FILE_MRU_FILE1)) {
        // The first item shares its id with the placeholders, so the items themselves must be left
        // out when looking for one.
        if (!m_recentActions.contains(placeholder) && prompt.isEmpty())
            prompt = placeholder->statusTip();
    }
    for (int i = 0; i < m_recentActions.size(); ++i) {
        const QString path = list.GetPath(i);
        m_recentActions[i]->setStatusTip(withPath(prompt, path));
        m_recentActions[i]->setToolTip(path);
    }
    for (QAction* placeholder : m_actions.values(ID_FILE_MRU_FILE1)) {
        if (m_recentActions.contains(placeholder))
            continue;
        placeholder->setVisible(list.count() == 0);
        for (QObject* object : placeholder->associatedObjects()) {
            auto* menu = qobject_cast<QMenu*>(object);
            // A menu that already holds the first item was filled by an earlier call and must not
            // get the items again.
            if (!menu || m_recentActions.isEmpty() || menu->actions().contains(m_recentActions.first()))
                continue;
            const QList<QAction*> actions = menu->actions();
            // For a placeholder that is the last action of its menu, the index lies past the end
            // and value gives null, which makes insertActions append.
            QAction* before = actions.value(actions.indexOf(placeholder) + 1);
            menu->insertActions(before, m_recentActions);
        }
    }
}

void MdiMainWindow::updateWindowList()
{
    if (!m_windowMenu)
        return;
    const QList<MdiChildWindow*> frames = GetChildFrames();
    QList<MdiChildWindow*> listed;
    for (MdiChildWindow* frame : frames) {
        if (!frame->isHidden())
            listed.append(frame);
    }
    // Actions are created on demand and kept. If three windows shrink to one, the second and third
    // items are hidden and their frames set to null, ready for the next window.
    while (m_windowListActions.size() < listed.size()) {
        const int index = static_cast<int>(m_windowListActions.size());
        QAction* action = new QAction(this);
        action->setObjectName(QStringLiteral("AFX_IDM_FIRST_MDICHILD+%1").arg(index));
        action->setCheckable(true);
        action->setStatusTip(QString::fromLatin1(FrameworkText::ActivateWindowPrompt));
        m_windowGroup->addAction(action);
        m_windowMenu->addAction(action);
        m_windowListActions.append(action);
        m_windowListFrames.append(nullptr);
        // Choosing a window only activates it: it keeps the area's arrangement (maximized while the others are).
        connect(action, &QAction::triggered, this, [this, index] {
            // The item stands for a position, not for a fixed window: the frame is looked up when
            // the item is chosen, because each update may assign another.
            MdiChildWindow* frame = m_windowListFrames.value(index);
            if (!frame)
                return;
            if (frame->isMinimized())
                frame->showNormal();
            m_mdiArea->setActiveSubWindow(frame);
        });
    }
    MdiChildWindow* active = MDIGetActive();
    for (int i = 0; i < m_windowListActions.size(); ++i) {
        QAction* action = m_windowListActions[i];
        const bool used = i < listed.size();
        action->setVisible(used);
        m_windowListFrames[i] = used ? listed[i] : nullptr;
        if (!used)
            continue;
        const QString title = escapeAmpersands(MdiChildWindow::ShownCaption(*listed[i]));
        // Only the first nine items get a number. The title is filled in last, so a "%1" inside it
        // stays as it is.
        action->setText(i < 9 ? QString::fromLatin1(FrameworkText::MenuItemFormat).arg(i + 1).arg(title) : title);
        action->setChecked(listed[i] == active);
        // Two projects of one name in different folders are told apart by their paths.
        const Document* document = listed[i]->GetActiveDocument();
        const QString path = document ? document->GetPathName() : QString();
        action->setStatusTip(withPath(QString::fromLatin1(FrameworkText::ActivateWindowPrompt), path));
        action->setToolTip(path);
    }
    if (m_windowListSeparator)
        m_windowListSeparator->setVisible(!listed.isEmpty());
}

// The item's position in its list finds the entry, so the path is the current one and not a copy
// stored earlier. Any other item, or a window without a document, gives an empty text, which
// eventFilter takes as no tool tip.
QString MdiMainWindow::pathOfItem(const QAction* item) const
{
    if (const qsizetype place = m_recentActions.indexOf(item); place >= 0) {
        Application* app = Application::instance();
        return app ? app->GetRecentFileList().GetPath(static_cast<int>(place)) : QString();
    }
    if (const qsizetype place = m_windowListActions.indexOf(item); place >= 0) {
        const MdiChildWindow* frame = m_windowListFrames.value(place);
        const Document* document = frame ? frame->GetActiveDocument() : nullptr;
        return document ? document->GetPathName() : QString();
    }
    return {};
}

void MdiMainWindow::onActionHovered(QAction* action)
{
    // Menu items get their prompt through the status tip event; a tool button without one shows an empty area.
    if (QApplication::activePopupWidget())
        return;
    m_bars.ShowMessage(action->statusTip());
}

// The result still holds the "[*]" placeholder, which OnUpdateFrameTitle resolves through
// setWindowModified. With the frame title "App" and a document "Plan", a restored window gives
// "App - Plan[*]" and a maximized one "App - [Plan[*]]".
QString MdiMainWindow::desiredTitle() const
{
    MdiChildWindow* frame = MDIGetActive();
    if (!frame)
        return m_frameTitle;
    // A maximized window's caption stands beside the frame title in brackets, in the very form the area
    // writes it itself, so that the two never fight over the caption.
    if (frame->isMaximized()) {
        // The child's own caption is used here, so a window number in it appears too; the form for
        // restored windows below has the document's title alone.
        const QString childTitle = frame->windowTitle();
        if (childTitle.isEmpty())
            return m_frameTitle;
        // The text is looked up in the translation context of QMdiSubWindow, so a translated Qt
        // gives the same form here as in the area.
        return m_frameTitle.isEmpty() ? childTitle : QMdiSubWindow::tr("%1 - [%2]").arg(m_frameTitle, childTitle);
    }
    const Document* document = frame->GetActiveDocument();
    if (!document || document->GetTitle().isEmpty())
        return m_frameTitle;
    return m_frameTitle + QStringLiteral(" - ") + MdiChildWindow::CaptionOf(document->GetTitle());
}

// The new action belongs to this window and goes through the same routing as a registered one, so
// choosing a recent file reaches its handler by id.
QAction* MdiMainWindow::makeFrameworkAction(int id, const QString& name)
{
    auto* action = new QAction(this);
    action->setObjectName(name);
    registerAction(id, action);
    return action;
}
