#include "FocusMemory.h"

#include <QEvent>
#include <QLineEdit>

#include <algorithm>

FocusMemory::FocusMemory(QObject* parent)
    : QObject(parent)
{
}

void FocusMemory::track(QWidget* widget)
{
    m_bHeld = false;
    if (widget == m_widget)
        return;
    if (m_widget)
        m_widget->removeEventFilter(this);
    m_widget = widget;
    m_nCursor = -1;
    m_nSelectionStart = -1;
    m_nSelectionLength = 0;
    if (widget)
        widget->installEventFilter(this);
}

void FocusMemory::capture()
{
    if (m_bHeld)
        return;
    if (m_widget && m_widget->hasFocus())
        takeEditState();
    m_bHeld = true;
}

bool FocusMemory::restore()
{
    QWidget* widget = m_widget;
    if (!widget || !widget->isVisible() || !widget->isEnabled() || widget->focusPolicy() == Qt::NoFocus)
        return false;
    // Any reason but Tab: a line edit given the focus by Tab selects all its text.
    if (!widget->hasFocus())
        widget->setFocus(Qt::OtherFocusReason);
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (edit && m_nCursor >= 0) {
        const int length = static_cast<int>(edit->text().size());
        if (m_nSelectionStart >= 0 && m_nSelectionLength > 0 && m_nSelectionStart + m_nSelectionLength <= length) {
            // The cursor stands at the end the person dragged or shifted to.
            if (m_nCursor == m_nSelectionStart)
                edit->setSelection(m_nSelectionStart + m_nSelectionLength, -m_nSelectionLength);
            else
                edit->setSelection(m_nSelectionStart, m_nSelectionLength);
        } else {
            edit->setCursorPosition(std::min(m_nCursor, length));
        }
    }
    const bool given = widget->hasFocus() || widget == widget->window()->focusWidget();
    if (given)
        m_bHeld = false;
    return given;
}

QWidget* FocusMemory::widget() const
{
    return m_widget;
}

bool FocusMemory::eventFilter(QObject* watched, QEvent* event)
{
    // Seen before the line edit's own handler, which drops the selection on most ways of losing the focus.
    if (event->type() == QEvent::FocusOut && watched == m_widget && !m_bHeld)
        takeEditState();
    return QObject::eventFilter(watched, event);
}

void FocusMemory::takeEditState()
{
    auto* edit = qobject_cast<QLineEdit*>(m_widget.data());
    if (!edit)
        return;
    m_nCursor = edit->cursorPosition();
    m_nSelectionStart = edit->selectionStart();
    m_nSelectionLength = edit->selectionLength();
}
