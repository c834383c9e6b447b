#pragma once

#include "CommandTarget.h"
#include "FrameBars.h"
#include "MdiArrangement.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QUndoGroup>

#include <chrono>

class MdiChildWindow;
class Document;
class QAction;
class QActionGroup;
class QKeyEvent;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class View;

// The main window: a multiple-document area of child frames, the command route, the enabled state of every
// registered action, menu switching, the window list, recent-file items and caption. The arrangement of the
// child frames is MdiArrangement's, the tool bar and status bar are FrameBars'.
class MdiMainWindow : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit MdiMainWindow(QWidget* parent = nullptr);
    ~MdiMainWindow() override;

    // The area that holds the child frames (the central widget).
    QMdiArea* GetMdiArea() const;
    // The active child frame, its view and its document; null when no project window is active.
    MdiChildWindow* MDIGetActive() const;
    View* GetActiveView() const;
    Document* GetActiveDocument() const;
    // Every child frame in the area, in creation order.
    QList<MdiChildWindow*> GetChildFrames() const;

    // The frame's own title. The caption adds " - " and the active document's title, or, while the active
    // window is maximized, " - [" its caption "]".
    void SetFrameTitle(const QString& title);
    // Recomputes the caption from the frame title and the active document.
    void OnUpdateFrameTitle();

    // Makes action issue command id when triggered; its enabled state then follows the route. Several actions
    // may share an id. Register each "Recent File" placeholder of a File menu with ID_FILE_MRU_FILE1.
    void RegisterCommand(int id, QAction* action);
    // The actions registered for id, including the framework's own recent-file and window-list items.
    QList<QAction*> GetActions(int id) const;
    // Offers id to the active view, its document, its frame, this frame and the application; the first that
    // has the command runs it. False when none has.
    bool RouteCommand(int id);
    // True when some target on the route has command id.
    bool IsCommandEnabled(int id) const;
    // Enables every registered action by the route and sets the bar toggles' check marks.
    void UpdateCommandUI();

    // The menu bar's menus while no project window is active, and while one is.
    void SetMenuSets(const QList<QMenu*>& noProjectMenus, const QList<QMenu*>& projectMenus);
    // The menu at whose end the project windows are listed.
    void SetWindowMenu(QMenu* menu);
    // The bar that ID_VIEW_TOOLBAR shows and hides (ID_VIEW_STATUS_BAR works on statusBar()).
    void SetToolBar(QToolBar* toolBar);

    // Adds a permanent status bar pane known by id, after the ones added before.
    void AddPane(int id, QLabel* pane);
    // The pane added under id, or null.
    QLabel* GetPane(int id) const;
    // Sets the text of pane id; false when there is no such pane.
    bool SetPaneText(int id, const QString& text);
    // The message area's text while no prompt is shown ("Готов").
    void SetIdleMessage(const QString& text);
    // The message area's current text.
    QString GetMessageText() const;
    // Shows text in the message area for a few seconds, then the idle text (unless something else came meanwhile).
    void ShowTransientMessage(const QString& text);
    static constexpr std::chrono::milliseconds kTransientMessageTime = FrameBars::kTransientMessageTime;

    // The histories of the open documents; the active one is the active window's document's.
    QUndoGroup& GetUndoGroup();
    // The undo and redo actions of the active document's history, texts led by prefix and followed by the
    // change's name. The group enables and names them; they stay off the command route.
    QAction* CreateUndoAction(const QString& prefix);
    QAction* CreateRedoAction(const QString& prefix);
    // True when key is a shortcut of those actions.
    bool IsHistoryKey(const QKeyEvent& key) const;

    // Accepts dropped file URLs (each opened by path) when accept is true.
    void DragAcceptFiles(bool accept = true);

    // Window and bar commands (also reached through the route).
    void OnWindowNew();
    void OnWindowCascade();
    void OnWindowTileHorz();
    void OnViewToolBar();
    void OnViewStatusBar();

signals:
    // The active child frame changed (null: none active).
    void activeFrameChanged(MdiChildWindow* frame);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void onSubWindowActivated();
    void onMenuAboutToShow();
    void watchMenu(QMenu* menu);
    void showMenuSet();
    void updateRecentFileItems();
    void updateWindowList();
    // The full path of the file behind a recent-file or window-list item; empty for any other item.
    QString pathOfItem(const QAction* item) const;
    void onActionHovered(QAction* action);
    QString desiredTitle() const;
    void registerAction(int id, QAction* action);
    QAction* makeFrameworkAction(int id, const QString& name);

    // Which of the two menu sets the menu bar shows.
    enum class MenuSet { Unset, NoProject, Project };

    QMdiArea* m_mdiArea;
    MdiArrangement m_arrangement;
    FrameBars m_bars;
    QUndoGroup m_undoGroup;
    QString m_frameTitle;
    bool m_settingTitle = false;
    QMultiHash<int, QAction*> m_actions;
    QList<QAction*> m_historyActions;
    QList<QMenu*> m_noProjectMenus;
    QList<QMenu*> m_projectMenus;
    MenuSet m_shownMenuSet = MenuSet::Unset;
    QList<QPointer<QMenu>> m_watchedMenus;
    QPointer<QMenu> m_windowMenu;
    QAction* m_windowListSeparator = nullptr;
    QList<QAction*> m_windowListActions;
    QList<QPointer<MdiChildWindow>> m_windowListFrames;
    QActionGroup* m_windowGroup;
    QList<QAction*> m_recentActions;
    bool m_recentConnected = false;
    bool m_idleUpdatePending = true;
    QPointer<MdiChildWindow> m_activeFrame;
    QList<QMetaObject::Connection> m_titleConnections;
};
