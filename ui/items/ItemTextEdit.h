#pragma once

#include <QPlainTextEdit>

class SpellHighlighter;

// The item editor's text: refuses typed and pasted characters that code page 1251 lacks (nothing is ever
// replaced), keeps no history of its own (the document's history undoes), and in single-line mode takes no
// line breaks.
class ItemTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ItemTextEdit(QWidget* parent = nullptr);

    void setSingleLine(bool singleLine) { m_bSingleLine = singleLine; }
    // Checks the spelling of the lines as field k of an entry; -1 checks none.
    void setSpellField(int k);
    SpellHighlighter& spelling() { return *m_spelling; }
    // The context menu at pos (in the viewport): the edit's own, after the spelling of a misspelt word there.
    QMenu* createMenuAt(const QPoint& pos);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool m_bSingleLine = false;
    SpellHighlighter* m_spelling;
};
