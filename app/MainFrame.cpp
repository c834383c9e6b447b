#include "MainFrame.h"

#include "Artwork.h"
#include "ChildFrame.h"
#include "KeyboardIndicator.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "SpellService.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>
#include <QShowEvent>
#include <QToolButton>
#include <QWindow>

namespace {

// The status-bar prompt of a command: its string up to "\n".
QString promptOf(int id)
{
    const char* text = findString(id);
    return text ? QString::fromUtf8(text).section(QLatin1Char('\n'), 0, 0) : QString();
}

// The tool tip of a command: its string after "\n"; empty when it has none.
QString toolTipOf(int id)
{
    const char* text = findString(id);
    return text ? QString::fromUtf8(text).section(QLatin1Char('\n'), 1) : QString();
}

} // namespace

CMainFrame::CMainFrame(QWidget* parent)
    : MdiMainWindow(parent)
{
}

CMainFrame::~CMainFrame()
{
    // The bars are members and go before the framework's frame: nothing may watch them while they are destroyed.
    for (QObject* button : std::as_const(m_buttonsWithoutTip))
        button->removeEventFilter(this);
    if (m_watchingWindow && windowHandle())
        windowHandle()->removeEventFilter(this);
    SetToolBar(nullptr);
}

bool CMainFrame::LoadFrame(int nIDResource)
{
    const char* title = findString(nIDResource);
    if (!title || !PreCreateWindow())
        return false;
    SetFrameTitle(QString::fromUtf8(title));
    if (OnCreate() == -1)
        return false;
    createMenus();
    createAccelerators();
    createItemPanel();
    addCommand(ID_VIEW_PROBLEMS, [this] { m_problemsDock.toggle(); });
    addCommand(ID_FILE_COMPARE, [this] { m_diffDock.compareWithFile(); }, [this] { return m_diffDock.hasProject(); });
    addCommand(
        ID_FILE_COMPARE_SAVED, [this] { m_diffDock.compareWithSaved(); }, [this] { return m_diffDock.hasSavedFile(); });
    addCommand(ID_DIFF_NEXT, [this] { m_diffDock.step(true); }, [this] { return m_diffDock.isComparing(); });
    addCommand(ID_DIFF_PREV, [this] { m_diffDock.step(false); }, [this] { return m_diffDock.isComparing(); });
    createSpellingCommands();
    UpdateCommandUI();
    m_problemsDock.updateActions();
    return true;
}

bool CMainFrame::PreCreateWindow()
{
    setWindowIcon(Artwork::icon(IDR_MAINFRAME));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);
    setWindowState(windowState() | Qt::WindowMaximized);
    // The bars are fixed parts of the frame: no menu of Qt's own to hide or show them.
    setContextMenuPolicy(Qt::PreventContextMenu);
    return true;
}

int CMainFrame::OnCreate()
{
    if (!createToolBar())
        return -1;
    if (!createCreditBar())
        return -1;
    if (!createStatusBar())
        return -1;
    return 0;
}

bool CMainFrame::createToolBar()
{
    m_wndToolBar.setObjectName(QStringLiteral("AFX_IDW_TOOLBAR"));
    m_wndToolBar.setWindowTitle(QString::fromUtf8(kMainViewItems[0].text).remove(QLatin1Char('&')));
    m_wndToolBar.setMovable(true);
    m_wndToolBar.setFloatable(false);
    m_wndToolBar.setAllowedAreas(Qt::TopToolBarArea);
    m_wndToolBar.setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_wndToolBar.setIconSize(QSize(Artwork::kToolImageWidth, Artwork::kToolImageHeight));
    for (const int id : kToolBarButtons) {
        if (id == ID_SEPARATOR) {
            m_wndToolBar.addSeparator();
            continue;
        }
        const CommandResource* command = findCommand(id);
        const QImage image = command ? Artwork::toolImage(command->image) : QImage();
        if (image.isNull())
            return false;
        QAction* action = commandAction(id, nullptr);
        action->setIcon(QIcon(QPixmap::fromImage(image)));
        m_wndToolBar.addAction(action);
        auto* toolButton = qobject_cast<QToolButton*>(m_wndToolBar.widgetForAction(action));
        if (!toolButton)
            return false;
        // An action's tool tip falls back to its text; a command without a string shows none at all.
        if (toolTipOf(id).isEmpty()) {
            m_buttonsWithoutTip.append(toolButton);
            toolButton->installEventFilter(this);
        }
    }
    addToolBar(Qt::TopToolBarArea, &m_wndToolBar);
    SetToolBar(&m_wndToolBar);
    return true;
}

bool CMainFrame::createCreditBar()
{
    m_wndDlgBar.setObjectName(QStringLiteral("AFX_IDW_DIALOGBAR"));
    m_wndDlgBar.setWindowTitle(QString::fromUtf8(kCreditText));
    m_wndDlgBar.setMovable(true);
    m_wndDlgBar.setFloatable(false);
    m_wndDlgBar.setAllowedAreas(Qt::TopToolBarArea);
    m_wndCreditText.setObjectName(QStringLiteral("IDD_CREDIT_BAR"));
    m_wndCreditText.setText(QString::fromUtf8(kCreditText));
    m_wndCreditText.setContentsMargins(6, 0, 6, 0);
    m_wndDlgBar.addWidget(&m_wndCreditText);
    addToolBar(Qt::TopToolBarArea, &m_wndDlgBar);
    return true;
}

bool CMainFrame::createStatusBar()
{
    m_wndStatusBar.setObjectName(QStringLiteral("AFX_IDW_STATUS_BAR"));
    setStatusBar(&m_wndStatusBar);

    // Each indicator's first text comes from the string of its id; without it there is no status bar.
    const char* entryText = findString(ID_INDICATOR_ENTRY);
    const char* capsText = findString(ID_INDICATOR_CAPS);
    const char* idleText = findString(AFX_IDS_IDLEMESSAGE);
    if (!entryText || !capsText || !idleText)
        return false;

    m_problemsDock.addPane();
    m_wndEntryPane.setObjectName(QStringLiteral("ID_INDICATOR_ENTRY"));
    m_wndEntryPane.setText(QString::fromUtf8(entryText));
    // At least the pane's width, and wider when the index needs it: a cut-off number reads as another index.
    m_wndEntryPane.setMinimumWidth(kEntryPaneWidth);
    AddPane(ID_INDICATOR_ENTRY, &m_wndEntryPane);

    // The Caps Lock pane is as wide as "CAP" and keeps that width while it is empty.
    m_wndCapsPane.setObjectName(QStringLiteral("ID_INDICATOR_CAPS"));
    m_wndCapsPane.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_wndCapsPane.setAlignment(Qt::AlignCenter);
    const QFontMetrics metrics(m_wndCapsPane.font());
    m_wndCapsPane.setFixedWidth(metrics.horizontalAdvance(QString::fromUtf8(capsText)) + 2 * m_wndCapsPane.frameWidth()
        + 2 * metrics.averageCharWidth());
    AddPane(ID_INDICATOR_CAPS, &m_wndCapsPane);
    updateCapsLockPane();

    SetIdleMessage(QString::fromUtf8(idleText));
    return true;
}

void CMainFrame::createMenus()
{
    for (const MenuResource& menu : kMainMenu)
        m_mainMenus.append(createMenu(menu));
    for (const MenuResource& menu : kProjectMenu)
        m_projectMenus.append(createMenu(menu));
    SetMenuSets(m_mainMenus, m_projectMenus);
    SetWindowMenu(m_projectMenus.value(kProjectWindowMenuIndex));
}

QMenu* CMainFrame::createMenu(const MenuResource& resource)
{
    auto* menu = new QMenu(QString::fromUtf8(resource.title), this);
    for (const MenuItemResource& item : resource.items) {
        const CommandResource* command = findCommand(item.id);
        const char* text = item.text ? item.text : command ? command->text : nullptr;
        if (item.id == ID_SEPARATOR) {
            menu->addSeparator();
        } else if (item.id == ID_FILE_MRU_FILE1) {
            // Each File menu has its own place for the recent files, greyed while the list is empty.
            auto* placeholder = new QAction(QString::fromUtf8(text), menu);
            placeholder->setObjectName(QString::fromUtf8(command->name));
            placeholder->setStatusTip(promptOf(item.id));
            menu->addAction(placeholder);
            RegisterCommand(item.id, placeholder);
        } else if (item.id == ID_EDIT_UNDO || item.id == ID_EDIT_REDO) {
            menu->addAction(historyAction(item.id));
        } else {
            menu->addAction(commandAction(item.id, text));
        }
    }
    return menu;
}

QAction* CMainFrame::historyAction(int id)
{
    QAction*& action = id == ID_EDIT_UNDO ? m_undoAction : m_redoAction;
    if (action)
        return action;
    // The group names the change after the prefix, and enables the item while there is one.
    const CommandResource* command = findCommand(id);
    const QString prefix = QString::fromUtf8(command->text);
    action = id == ID_EDIT_UNDO ? CreateUndoAction(prefix) : CreateRedoAction(prefix);
    action->setObjectName(QString::fromUtf8(command->name));
    action->setStatusTip(promptOf(id));
    action->setToolTip(toolTipOf(id));
    return action;
}

QAction* CMainFrame::commandAction(int id, const char* text)
{
    const QString wanted = text ? QString::fromUtf8(text) : QString();
    for (QAction* action : GetActions(id)) {
        if (!m_commandActions.contains(action))
            continue;
        // An action made for the tool bar or a key takes its text from the first menu that shows it.
        if (action->text().isEmpty())
            action->setText(wanted);
        if (wanted.isEmpty() || action->text() == wanted)
            return action;
    }
    // The two View menus name the status bar toggle differently, so that command has an action per text.
    auto* action = new QAction(wanted, this);
    const CommandResource* command = findCommand(id);
    action->setObjectName(QString::fromUtf8(command ? command->name : nullptr));
    action->setStatusTip(promptOf(id));
    const QString tip = toolTipOf(id);
    if (!tip.isEmpty())
        action->setToolTip(tip);
    m_commandActions.append(action);
    RegisterCommand(id, action);
    return action;
}

void CMainFrame::createAccelerators()
{
    // The keys of each command, in the table's order: the first is the one its menu item shows.
    QList<int> ids;
    QHash<int, QList<QKeySequence>> keys;
    for (const Accelerator& accelerator : kAccelerators) {
        if (!keys.contains(accelerator.id))
            ids.append(accelerator.id);
        keys[accelerator.id].append(QKeySequence(QString::fromLatin1(accelerator.keys)));
    }
    for (const int id : std::as_const(ids)) {
        const bool history = id == ID_EDIT_UNDO || id == ID_EDIT_REDO;
        QAction* action = history ? historyAction(id) : commandAction(id, nullptr);
        action->setShortcuts(keys.value(id));
        action->setShortcutContext(Qt::WindowShortcut);
        // Bound to the frame itself, so that the key works whichever menu set or bar is shown.
        addAction(action);
    }
    for (const Accelerator& accelerator : kListAccelerators) {
        // Shown wherever the command is listed; a widget context that no focused widget has keeps the key
        // itself with the entry list, which issues the command.
        QAction* action = commandAction(accelerator.id, nullptr);
        action->setShortcut(QKeySequence(QString::fromLatin1(accelerator.keys)));
        action->setShortcutContext(Qt::WidgetShortcut);
    }
}

namespace {

// Whether the item editor was shown when the editor last ran; off at the first start.
const QString kItemPanelSetting = QStringLiteral("Panels/Items");

} // namespace

void CMainFrame::createItemPanel()
{
    m_wndItems.setAllowedAreas(Qt::AllDockWidgetAreas);
    addDockWidget(Qt::RightDockWidgetArea, &m_wndItems);
    m_wndItems.hide();
    for (QAction* action : GetActions(ID_VIEW_ITEMS))
        action->setCheckable(true);
    addCommand(
        ID_VIEW_ITEMS, [this] { showItemPanel(m_wndItems.isHidden()); }, [this] { return MDIGetActive() != nullptr; });
    // The panel's own close button is the same as unchecking its item.
    connect(m_wndItems.toggleViewAction(), &QAction::toggled, this, [this](bool shown) {
        if (!shown && MDIGetActive())
            showItemPanel(false);
    });
    // The frame decides once which window is active; every panel follows that decision.
    connect(this, &MdiMainWindow::activeFrameChanged, this, &CMainFrame::followActiveView);
    followActiveView();
}

void CMainFrame::createSpellingCommands()
{
    SpellService& spelling = SpellService::instance();
    auto showState = [this] {
        SpellService& service = SpellService::instance();
        for (QAction* action : GetActions(ID_VIEW_SPELLING)) {
            action->setCheckable(true);
            action->setChecked(service.isEnabled());
        }
        for (QAction* action : GetActions(ID_VIEW_SPELLING_KEYS)) {
            action->setCheckable(true);
            action->setChecked(service.checksKeys());
        }
    };
    addCommand(ID_VIEW_SPELLING, [] { SpellService::instance().setEnabled(!SpellService::instance().isEnabled()); });
    // The keys' switch means something only while the check is on.
    addCommand(
        ID_VIEW_SPELLING_KEYS, [] { SpellService::instance().setChecksKeys(!SpellService::instance().checksKeys()); },
        [] { return SpellService::instance().isEnabled(); });
    connect(&spelling, &SpellService::settingsChanged, this, showState);
    showState();
}

void CMainFrame::showItemPanel(bool shown)
{
    QSettings().setValue(kItemPanelSetting, shown);
    for (QAction* action : GetActions(ID_VIEW_ITEMS))
        action->setChecked(shown);
    followActiveView();
}

void CMainFrame::followActiveView()
{
    disconnect(m_itemsViewConnection);
    auto* view = qobject_cast<COrvelProjectEditorView*>(GetActiveView());
    const bool wanted = QSettings().value(kItemPanelSetting, false).toBool();
    for (QAction* action : GetActions(ID_VIEW_ITEMS))
        action->setChecked(wanted);
    // Without a project window there is nothing to show: the panel waits for the next one.
    m_wndItems.setVisible(wanted && view);
    if (!view) {
        m_wndItems.ShowField(nullptr, -1, 0);
        return;
    }
    auto show = [this, view] { m_wndItems.ShowField(view->GetDocument(), view->currentEntry(), view->shownField()); };
    m_itemsViewConnection = connect(view, &COrvelProjectEditorView::currentShown, &m_wndItems, show);
    show();
}

void CMainFrame::updateCapsLockPane()
{
    const bool on = KeyboardIndicator::capsLock().value_or(false);
    const QString text = on ? QString::fromUtf8(findString(ID_INDICATOR_CAPS)) : QString();
    if (m_wndCapsPane.text() != text)
        SetPaneText(ID_INDICATOR_CAPS, text);
}

bool CMainFrame::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        updateCapsLockPane();
    return MdiMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_buttonsWithoutTip.contains(watched))
        return true;
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched == windowHandle())
        updateCapsLockPane();
    return MdiMainWindow::eventFilter(watched, event);
}

void CMainFrame::showEvent(QShowEvent* event)
{
    MdiMainWindow::showEvent(event);
    // Every key of this window passes its native window first, whichever child has the focus.
    if (!m_watchingWindow && windowHandle()) {
        windowHandle()->installEventFilter(this);
        m_watchingWindow = true;
    }
    updateCapsLockPane();
}
