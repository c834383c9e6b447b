#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// The control a person last worked in inside one window, with the cursor and selection of a line edit, so
// that they can be given back after the window system or a rearrangement moved the keyboard elsewhere.
class FocusMemory : public QObject {
    Q_OBJECT
public:
    explicit FocusMemory(QObject* parent = nullptr);

    // Remembers widget as the control in use; its cursor and selection are taken each time it loses the focus.
    void track(QWidget* widget);
    // Takes the cursor and selection of the remembered control now if it has the focus, and keeps them until the
    // next restore: the focus moves that follow are not the person's.
    void capture();
    // Gives the focus back to the remembered control with its cursor and selection; false when it cannot take it.
    bool restore();
    // The remembered control, or null.
    QWidget* widget() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeEditState();

    QPointer<QWidget> m_widget;
    int m_nCursor = -1;
    int m_nSelectionStart = -1;
    int m_nSelectionLength = 0;
    // True from a capture to the next restore that succeeds.
    bool m_bHeld = false;
};
