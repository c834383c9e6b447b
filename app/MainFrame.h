#pragma once

// The framework's frame of the same file name.
#include "MdiMainWindow.h"

#include "AppResource.h"
#include "DiffDock.h"
#include "ElidedLabel.h"
#include "ItemEditorPanel.h"
#include "ProblemsDock.h"
#include "StatusPane.h"

#include <QLabel>
#include <QList>
#include <QStatusBar>
#include <QToolBar>

class QAction;
class QMenu;

// The main window of the editor: the area of project windows, the tool bar with the credit bar beside it,
// the status bar with its message area, entry-index pane and Caps Lock pane, and menus 128 and 129; the
// problem panel docked below the project windows.
class CMainFrame : public MdiMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Creates the frame from resource nIDResource (IDR_MAINFRAME): maximized, titled, with its bars, menus and
    // accelerators. False when a part cannot be made; the frame must then not be shown.
    bool LoadFrame(int nIDResource);
    // The problem panel and its status pane.
    ProblemsDock& GetProblemsDock() { return m_problemsDock; }
    // The panel of differences with another version of a project, and its commands.
    DiffDock& GetDiffDock() { return m_diffDock; }

protected:
    // Sets the frame's style: caption, system menu, sizing border, the two boxes, maximized, the program icon.
    // False refuses the frame.
    bool PreCreateWindow();
    // Builds the bars, in the order the frame has always made them; -1 when one cannot be made.
    int OnCreate();

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool createToolBar();
    bool createCreditBar();
    bool createStatusBar();
    void createMenus();
    QMenu* createMenu(const MenuResource& resource);
    QAction* commandAction(int id, const char* text);
    // The undo or redo item of the active project's history.
    QAction* historyAction(int id);
    void createAccelerators();
    void updateCapsLockPane();
    // The item editor follows the active project window's current entry and shown field.
    void createItemPanel();
    // "Проверять орфографию" and "в ключах" in the View menus: switches of every window, remembered.
    void createSpellingCommands();
    void followActiveView();
    void showItemPanel(bool shown);

    QStatusBar m_wndStatusBar;
    QToolBar m_wndToolBar;
    // No rebar: the frame's top tool bar area holds the tool bar and the credit bar as two movable bands.
    QToolBar m_wndDlgBar;
    // The credit gives way before the tool bar folds its buttons away.
    ElidedLabel m_wndCreditText;
    StatusPane m_wndEntryPane;
    QLabel m_wndCapsPane;
    ItemEditorPanel m_wndItems;
    QMetaObject::Connection m_itemsViewConnection;

    QList<QMenu*> m_mainMenus;
    QList<QMenu*> m_projectMenus;
    // One action per command shared by the menus and the tool bar, so one shortcut never fires twice.
    QList<QAction*> m_commandActions;
    QList<QObject*> m_buttonsWithoutTip;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    bool m_watchingWindow = false;
    ProblemsDock m_problemsDock { *this };
    DiffDock m_diffDock { *this };
};
