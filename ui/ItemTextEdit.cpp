/*
 * A plain text edit that checks input before it reaches the text. Keys, input method commits and
 * pasted or dropped data each have their own entry point, and each applies the same encodability
 * test, refusing the whole input if it fails.
 */
#include "ItemTextEdit.h"

#include "TextCodec.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>

ItemTextEdit::ItemTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
}

bool ItemTextEdit::event(QEvent* event)
{
    // The undo and redo keys belong to the document's history: the edit lets them pass to the window's actions.
    if (event->type() == QEvent::ShortcutOverride) {
        // An ignored override lets Qt go on to look for a matching shortcut; the base class could
        // claim the key for itself. Alt+Backspace is the old Windows undo key.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
            || (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::AltModifier)) {
            event->ignore();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void ItemTextEdit::keyPressEvent(QKeyEvent* event)
{
    const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keys without text, such as the arrows, skip the encoding test. Refused keys are accepted so
    // that they do not travel on to the parent widget.
    if ((lineBreak && m_bSingleLine) || (!event->text().isEmpty() && !TextCodec::isEncodable(event->text()))) {
        event->accept();
        return;
    }
    if (lineBreak && !isReadOnly()) {
        // A new item is a plain line break, never a soft one.
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ItemTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (!TextCodec::isEncodable(event->commitString())) {
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

bool ItemTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText() && TextCodec::isEncodable(source->text());
}

void ItemTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!canInsertFromMimeData(source))
        return;
    QString text = source->text();
    // Breaks become spaces so that words stay apart: "a", a break and "b" give "a b".
    if (m_bSingleLine)
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    insertPlainText(text);
}
