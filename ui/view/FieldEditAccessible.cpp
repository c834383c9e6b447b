/*
 * Answers assistive technology's questions about a FieldEdit, and carries out its requests,
 * through Qt's accessibility interfaces. Once the factory is installed, Qt gets one of these
 * objects for an edit and reaches the text methods through interface_cast. The object keeps no
 * text or cursor of its own: each call goes to the edit, so short and long texts are answered
 * alike. Offsets are the edit's text positions, narrowed to the int that Qt's interface uses.
 */
#include "FieldEditAccessible.h"

#include "FieldEdit.h"

#include <algorithm>

namespace {

QAccessibleInterface* fieldEditFactory(const QString& className, QObject* object)
{
    // The class name is what makes the static_cast below valid; returning null leaves the object
    // to other factories.
    if (className == QLatin1String("FieldEdit") && object && object->isWidgetType())
        return new FieldEditAccessible(static_cast<FieldEdit*>(object));
    return nullptr;
}

} // namespace

FieldEditAccessible::FieldEditAccessible(FieldEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText)
{
}

void FieldEditAccessible::install()
{
    // The static's initializer runs once, so repeated calls register the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(fieldEditFactory);
        return true;
    }();
    (void)installed;
}

FieldEdit* FieldEditAccessible::edit() const
{
    return static_cast<FieldEdit*>(widget());
}

void* FieldEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast to the text base comes before the conversion to void*, because that base may lie at
    // a different address than this.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString FieldEditAccessible::text(QAccessible::Text type) const
{
    // For a long text this converts all of it, while text(startOffset, endOffset) fetches just a
    // piece.
    if (type == QAccessible::Value)
        return edit()->wholeText();
    return QAccessibleWidget::text(type);
}

void FieldEditAccessible::setText(QAccessible::Text type, const QString& text)
{
    if (type != QAccessible::Value)
        return QAccessibleWidget::setText(type, text);
    // As if the user typed it over the whole text: the change goes to the document.
    edit()->selectRange(0, edit()->length());
    edit()->typeText(text);
}

QAccessible::State FieldEditAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !edit()->isReadOnly();
    state.readOnly = edit()->isReadOnly();
    state.selectableText = true;
    return state;
}

void FieldEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // The cursor may stand before the anchor: cursor 3 and anchor 8 give 3 to 8. Without a
    // selection both offsets stay 0.
    if (selectionIndex != 0 || !edit()->hasSelection())
        return;
    *startOffset = static_cast<int>(std::min(edit()->cursor(), edit()->anchor()));
    *endOffset = static_cast<int>(std::max(edit()->cursor(), edit()->anchor()));
}

int FieldEditAccessible::selectionCount() const
{
    return edit()->hasSelection() ? 1 : 0;
}

void FieldEditAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void FieldEditAccessible::removeSelection(int selectionIndex)
{
    // Moving the cursor to its own place without marking drops the selection and leaves the cursor
    // there.
    if (selectionIndex == 0)
        edit()->moveCursorTo(edit()->cursor());
}

void FieldEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        edit()->selectRange(startOffset, endOffset - startOffset);
}

int FieldEditAccessible::cursorPosition() const
{
    return static_cast<int>(edit()->cursor());
}

void FieldEditAccessible::setCursorPosition(int position)
{
    edit()->moveCursorTo(position);
}

QString FieldEditAccessible::text(int startOffset, int endOffset) const
{
    if (startOffset > endOffset)
        return QString();
    return edit()->piece(startOffset, endOffset - startOffset);
}

int FieldEditAccessible::characterCount() const
{
    return static_cast<int>(edit()->length());
}

QRect FieldEditAccessible::characterRect(int offset) const
{
    // The width is the distance to the next position, at least one pixel: 40 and 47 give 7, 40 and
    // 40 give 1.
    const int x = edit()->xOf(offset);
    const int right = edit()->xOf(offset + 1);
    const QRect local(x, 0, std::max(1, right - x), edit()->height());
    return QRect(edit()->mapToGlobal(local.topLeft()), local.size());
}

int FieldEditAccessible::offsetAtPoint(const QPoint& point) const
{
    return static_cast<int>(edit()->positionAt(edit()->mapFromGlobal(point)));
}

void FieldEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    (void)endIndex;
    edit()->moveCursorTo(startIndex);
}

QString FieldEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return QString();
}
