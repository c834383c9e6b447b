/*
 * Runs a main window's tool bar and status bar: showing and hiding, panes found by id, and the
 * message area. Messages pass through ShowMessage, where the latest call wins; the idle text is
 * kept aside and returns when a tip, a tool button's prompt or a timed message ends. Event filters
 * on the tool bar and its buttons notice new buttons and the mouse leaving them.
 */
#include "FrameBars.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

FrameBars::FrameBars(QMainWindow& window)
    : m_window(window)
    , m_transientTimer(new QTimer(this))
{
    m_transientTimer->setSingleShot(true);
    connect(m_transientTimer, &QTimer::timeout, this, [this] {
        // A prompt shown in the meantime stays, because the text no longer matches.
        if (m_window.statusBar()->currentMessage() == m_transientMessage)
            ShowMessage(m_idleMessage);
    });
}

void FrameBars::SetToolBar(QToolBar* toolBar)
{
    if (m_toolBar)
        m_toolBar->removeEventFilter(this);
    m_toolBar = toolBar;
    if (toolBar) {
        toolBar->installEventFilter(this);
        watchToolButtons();
    }
}

QToolBar* FrameBars::GetToolBar() const
{
    return m_toolBar;
}

void FrameBars::ToggleToolBar()
{
    // isHidden reflects the bar's own setting; isVisible would also be false while the main window
    // itself is not shown, and the toggle would go wrong.
    if (m_toolBar)
        m_toolBar->setVisible(m_toolBar->isHidden());
}

void FrameBars::ToggleStatusBar()
{
    QStatusBar* bar = m_window.statusBar();
    bar->setVisible(bar->isHidden());
}

bool FrameBars::IsToolBarShown() const
{
    return m_toolBar && !m_toolBar->isHidden();
}

bool FrameBars::IsStatusBarShown() const
{
    return !m_window.statusBar()->isHidden();
}

void FrameBars::AddPane(int id, QLabel* pane)
{
    if (!pane)
        return;
    m_panes.insert(id, pane);
    // The status bar becomes the label's parent and owner; the hash only finds it by id.
    m_window.statusBar()->addPermanentWidget(pane);
}

QLabel* FrameBars::GetPane(int id) const
{
    return m_panes.value(id);
}

bool FrameBars::SetPaneText(int id, const QString& text)
{
    QLabel* pane = m_panes.value(id);
    if (!pane)
        return false;
    pane->setText(text);
    return true;
}

void FrameBars::SetIdleMessage(const QString& text)
{
    m_idleMessage = text;
    ShowMessage(text);
}

void FrameBars::ShowIdleMessage()
{
    ShowMessage(m_idleMessage);
}

QString FrameBars::GetMessageText() const
{
    return m_window.statusBar()->currentMessage();
}

void FrameBars::ShowMessage(const QString& text)
{
    m_window.statusBar()->showMessage(text);
}

void FrameBars::ShowTransientMessage(const QString& text)
{
    m_transientMessage = text;
    ShowMessage(text);
    // Starting a running timer restarts it: a second message after 3 seconds still gets its full
    // 4.
    m_transientTimer->start(kTransientMessageTime);
}

void FrameBars::ShowStatusTip(const QString& tip)
{
    QString text = tip;
    if (text.isEmpty()) {
        // An empty tip comes both from a menu item without a prompt and from leaving a widget or a menu:
        // the first shows an empty area, the second the idle text.
        const auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // An active item without a prompt yields an empty text here, which clears the area instead
        // of showing the idle text.
        text = popup && popup->activeAction() ? popup->activeAction()->statusTip() : m_idleMessage;
    }
    ShowMessage(text);
}

bool FrameBars::eventFilter(QObject* watched, QEvent* event)
{
    // Deferred to the event loop because a child may be announced while still under construction,
    // when it cannot yet be recognised as a QToolButton.
    if (watched == m_toolBar && (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished))
        QTimer::singleShot(0, this, &FrameBars::watchToolButtons);
    // Leaving a tool button ends its prompt.
    if (event->type() == QEvent::Leave && qobject_cast<QToolButton*>(watched))
        ShowMessage(m_idleMessage);
    return QObject::eventFilter(watched, event);
}

void FrameBars::watchToolButtons()
{
    if (!m_toolBar)
        return;
    for (QToolButton* button : m_toolBar->findChildren<QToolButton*>()) {
        // Each rescan meets known buttons again; removing first leaves one filter per button.
        button->removeEventFilter(this);
        button->installEventFilter(this);
    }
}
