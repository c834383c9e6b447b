#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

class QEvent;
class QLabel;
class QMainWindow;
class QTimer;
class QToolBar;

// The bars of a main window: the tool bar that can be shown and hidden, and the status bar with its message area
// (the idle text, prompts, short-lived messages) and its permanent panes.
class FrameBars : public QObject {
    Q_OBJECT
public:
    explicit FrameBars(QMainWindow& window);

    // The tool bar that the tool bar toggle shows and hides, or null.
    void SetToolBar(QToolBar* toolBar);
    QToolBar* GetToolBar() const;
    // Shows the bar if hidden, hides it if shown.
    void ToggleToolBar();
    void ToggleStatusBar();
    bool IsToolBarShown() const;
    bool IsStatusBarShown() const;

    // Adds a permanent status bar pane known by id, after the ones added before.
    void AddPane(int id, QLabel* pane);
    // The pane added under id, or null.
    QLabel* GetPane(int id) const;
    // Sets the text of pane id; false when there is no such pane.
    bool SetPaneText(int id, const QString& text);

    // The message area's text while no prompt is shown, and showing it.
    void SetIdleMessage(const QString& text);
    void ShowIdleMessage();
    QString GetMessageText() const;
    void ShowMessage(const QString& text);
    // Shows text for a few seconds, then the idle text (unless something else came meanwhile).
    void ShowTransientMessage(const QString& text);
    static constexpr std::chrono::milliseconds kTransientMessageTime { 4000 };
    // Shows the prompt of a status tip event; an empty one is the active menu item's prompt, or the idle text.
    void ShowStatusTip(const QString& tip);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchToolButtons();

    QMainWindow& m_window;
    QPointer<QToolBar> m_toolBar;
    QHash<int, QLabel*> m_panes;
    QString m_idleMessage;
    QTimer* m_transientTimer;
    QString m_transientMessage;
};
