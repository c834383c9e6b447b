#pragma once

#include <QAbstractListModel>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The item panel's rows: the items of one field, read where they stand in the field's text. Only the start of
// each row is kept (found once per change), and only the rows on screen are ever converted, so a list of
// megabytes shows at once. A list is split at each "|" after its leading bar; a leading part before the first
// bar is the first row; an empty list, "|" and the author are one row. The rows joined by '\n' are the item
// editor's lines (ItemLines::ToLines).
class ItemListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ItemListModel(QObject* parent = nullptr);

    // Shows field (nullptr for none), a list or the author. The text must stay where it is until the next call of
    // setField or refresh.
    void setField(const std::string* field, bool isList);
    // The field's text changed in place (or moved, when field is another pointer): the rows are found again. A
    // change that keeps the number of rows repaints them; another resets the model.
    void refresh(const std::string* field);
    // The same, when the change was inside row alone: that row is the one repainted.
    void refreshRow(const std::string* field, int row);
    // A canonical text changed inside row alone, by delta bytes, with no bar or line break written or taken:
    // the rows after it only shift, so none is looked for again.
    void spliceRow(int row, std::ptrdiff_t delta);
    // The same text now stands at field (its entry moved, or another entry holds the same bytes): the rows
    // stay as they are.
    void retarget(const std::string* field) { m_field = field; }
    const std::string* field() const { return m_field; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    bool hasField() const { return m_field != nullptr; }
    bool isList() const { return m_bList; }
    int rows() const { return static_cast<int>(m_starts.size()); }
    std::string_view item(int row) const;
    // Where row starts in the field's text, and where it starts in the lines (the text after the leading bar).
    std::size_t fieldStart(int row) const { return m_starts[static_cast<std::size_t>(row)]; }
    std::size_t lineStart(int row) const { return fieldStart(row) - base(); }
    // The row and column of position p in the lines, for a p of at most the lines' length.
    std::pair<int, std::size_t> rowOf(std::size_t p) const;
    // True when a change in the lines is the same change one bar further on in the field (ItemLines::IsCanonical).
    bool isCanonical() const { return m_bCanonical; }
    bool hasLeadingPart() const;
    // The "Элементы: N" count: the field's items, 0 for an empty text.
    int count() const;
    // The height of every row: the item editor's line, so that it covers the row it edits.
    void setRowHeight(int height) { m_nRowHeight = height; }
    // The rows joined by '\n': converts the whole field, so only for a rewrite of a text that is not canonical.
    std::string lines() const;

private:
    std::size_t base() const { return m_bList && m_field && !m_field->empty() && m_field->front() == '|' ? 1 : 0; }
    void findRows();

    const std::string* m_field = nullptr;
    bool m_bList = true;
    bool m_bCanonical = false;
    int m_nRowHeight = 0;
    std::vector<std::size_t> m_starts;
};
