#pragma once

#include <QPlainTextEdit>

// The item editor's text: refuses typed and pasted characters that code page 1251 lacks (nothing is ever
// replaced), keeps no history of its own (the document's history undoes), and in single-line mode takes no
// line breaks.
class ItemTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ItemTextEdit(QWidget* parent = nullptr);

    void setSingleLine(bool singleLine) { m_bSingleLine = singleLine; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool m_bSingleLine = false;
};
