#pragma once

#include <QAccessibleWidget>

class FieldEdit;

// What assistive technology reads of a field edit: its text, cursor and selection, from the edit's own state, so
// that a long text (which the edit does not copy) reads as a short one does.
class FieldEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit FieldEditAccessible(FieldEdit* edit);

    // Registers the interface for every field edit; once per process.
    static void install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString& text) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    FieldEdit* edit() const;
};
