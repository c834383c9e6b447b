/*
 * Presents a field's text as list rows without copying it: the model holds a pointer to the string
 * and a table of byte offsets where rows start. Setting or refreshing the field rebuilds that
 * table, and item text, cursor positions and display data are then cut from the string through it.
 * After the string changes, refreshRow or spliceRow must run before rows are read again, or the
 * offsets no longer fit.
 */
#include "ItemListModel.h"

#include "ItemLines.h"
#include "TextCodec.h"

#include <QColor>
#include <QSize>

#include <algorithm>
#include <cstring>

ItemListModel::ItemListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void ItemListModel::setField(const std::string* field, bool isList)
{
    beginResetModel();
    m_field = field;
    m_bList = isList;
    findRows();
    endResetModel();
}

void ItemListModel::refresh(const std::string* field)
{
    refreshRow(field, -1);
}

void ItemListModel::refreshRow(const std::string* field, int row)
{
    const std::size_t before = m_starts.size();
    // Gaining or losing the field altogether takes the full reset.
    if ((field == nullptr) != (m_field == nullptr)) {
        setField(field, m_bList);
        return;
    }
    m_field = field;
    std::vector<std::size_t> old = std::move(m_starts);
    findRows();
    if (m_starts.size() != before) {
        // Rows came or went: the view lays out again, which with rows of one size costs no walk over them.
        m_starts.swap(old);
        // The old offsets are back in place while the reset is announced, so listeners still find
        // the row count they knew; the new ones return before it ends.
        beginResetModel();
        m_starts.swap(old);
        endResetModel();
        return;
    }
    if (row >= 0 && row < rows())
        emit dataChanged(index(row), index(row));
    else if (!m_starts.empty())
        emit dataChanged(index(0), index(rows() - 1));
}

// Valid only when the same string changed by delta bytes inside row, with no bar added or removed.
// One byte typed after a in "|a|bc" turns starts 1, 3 into 1, 4.
void ItemListModel::spliceRow(int row, std::ptrdiff_t delta)
{
    const auto after = static_cast<std::size_t>(row) + 1;
    for (std::size_t r = after; r < m_starts.size(); ++r)
        m_starts[r] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m_starts[r]) + delta);
    emit dataChanged(index(row), index(row));
}

void ItemListModel::findRows()
{
    m_starts.clear();
    if (!m_field) {
        m_bCanonical = false;
        return;
    }
    const std::string& text = *m_field;
    m_bCanonical = ItemLines::IsCanonical(text, m_bList);
    const std::size_t first = base();
    // Even an empty text gets one row, which gives the editor a place to type.
    m_starts.push_back(first);
    if (!m_bList)
        return;
    const char* const begin = text.data();
    const char* at = begin + first;
    const char* const end = begin + text.size();
    while (at < end) {
        const auto* bar = static_cast<const char*>(std::memchr(at, '|', static_cast<std::size_t>(end - at)));
        if (!bar)
            break;
        // After a closing bar this equals the text's size, which makes an empty last row.
        m_starts.push_back(static_cast<std::size_t>(bar - begin) + 1);
        at = bar + 1;
    }
}

int ItemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows();
}

std::string_view ItemListModel::item(int row) const
{
    const auto r = static_cast<std::size_t>(row);
    const std::size_t begin = m_starts[r];
    // The next row's start less its bar: in "|a|bc", row 0 spans bytes 1 to 2.
    const std::size_t end = r + 1 < m_starts.size() ? m_starts[r + 1] - 1 : m_field->size();
    return std::string_view(*m_field).substr(begin, end - begin);
}

std::pair<int, std::size_t> ItemListModel::rowOf(std::size_t p) const
{
    const std::size_t at = p + base();
    // The last start not beyond the position owns it, so a position on a bar is the end of the row
    // before it.
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), at);
    const auto row = static_cast<int>(after - m_starts.begin()) - 1;
    return { std::max(row, 0), at - m_starts[static_cast<std::size_t>(std::max(row, 0))] };
}

bool ItemListModel::hasLeadingPart() const
{
    return m_bList && m_field && ItemLines::HasLeadingPart(*m_field);
}

int ItemListModel::count() const
{
    // An empty text counts no items although it has a row.
    if (!m_field || m_field->empty())
        return 0;
    return m_bList ? rows() : 1;
}

std::string ItemListModel::lines() const
{
    return m_field ? ItemLines::ToLines(*m_field, m_bList) : std::string();
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return TextCodec::toQString(item(index.row()));
    if (role == Qt::BackgroundRole && index.row() == 0 && hasLeadingPart())
        return QColor(255, 220, 220);
    if (role == Qt::SizeHintRole && m_nRowHeight > 0)
        return QSize(1, m_nRowHeight);
    return {};
}
