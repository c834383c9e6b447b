#pragma once

#include <QSyntaxHighlighter>

// The spelling check of the item panel: a red wave under each misspelt word of each line (an item), for the field
// the panel shows.
class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit SpellHighlighter(QTextDocument* document);

    // Checks the text as field k of an entry; -1 for none.
    void setField(int k);
    // The misspelt word at position in block, as its first position and length in the block; length 0 if none.
    QPair<int, int> misspeltAt(const QString& block, int position) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    int m_nField = -1;
};
