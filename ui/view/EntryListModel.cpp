/*
 * Presents the entries of a knowledge base as the rows of a Qt list, either all of them or the
 * ascending selection held in a filter. A view's request goes from row to entry index through
 * entryAt(), and the text is then read directly from the knowledge base, while icons and tool tips
 * come from the attached problems and findings. Row notices go the other way, from entry index to
 * row. The row count is kept apart from the knowledge base and changes only inside a begin/end
 * pair, so views never see a count they were not told of.
 */
#include "EntryListModel.h"

#include "KnowledgeBase.h"
#include "ProjectFindings.h"
#include "ProjectProblems.h"
#include "TextCodec.h"

#include <QIcon>

#include <algorithm>
#include <string_view>

// Starts unfiltered, one line for each entry. The knowledge base is held by reference and must
// outlive the model.
EntryListModel::EntryListModel(const CKnowledgeBase& knowledgeBase, QObject* parent)
    : QAbstractListModel(parent)
    , m_knowledgeBase(knowledgeBase)
    , m_nRows(knowledgeBase.GetCount())
{
}

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    // A list has no tree below its lines, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_nRows;
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int entry = entryAt(index.row());
    // While a removal is being announced the last line may already be gone from the knowledge base.
    if (entry < 0 || entry >= m_knowledgeBase.GetCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        // A line shows no more than the start of a long text: a field of megabytes is converted only as far as
        // the widest screen could show it.
        const std::string& text = m_knowledgeBase.GetEntry(entry).GetField(m_nField);
        return TextCodec::toQString(std::string_view(text).substr(0, kShownBytes));
    }
    case Qt::DecorationRole:
        // There is room for one icon: a problem hides the mark of a finding on the same entry.
        if (m_problems && m_problems->entryHasProblem(entry))
            return ProjectProblems::problemIcon();
        if (m_findings && m_findings->entryHasFinding(entry))
            return ProjectFindings::findingIcon();
        return {};
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: {
        QString description;
        if (m_problems && m_problems->entryHasProblem(entry))
            description = m_problems->entryDescription(entry);
        if (m_findings && m_findings->entryHasFinding(entry))
            description
                += (description.isEmpty() ? QString() : QStringLiteral("\n")) + m_findings->entryDescription(entry);
        if (description.isEmpty())
            return {};
        return description;
    }
    default:
        return {};
    }
}

void EntryListModel::showField(int field)
{
    // A reset, not a data change, because the row count may differ afterwards. Views drop their
    // selection and current line on it.
    beginResetModel();
    m_nField = field;
    if (m_bFiltered) {
        // Entries that went while the lines were not told (a load, an undone merge) leave the filter.
        const int count = m_knowledgeBase.GetCount();
        std::vector<int> kept = m_filter.indexes();
        // The filter is ascending, so everything from the first index at or above count goes: with
        // 5 entries, a filter of 1, 4, 5, 8 keeps 1 and 4.
        kept.erase(std::lower_bound(kept.begin(), kept.end(), count), kept.end());
        m_filter = EntryIndexList(std::move(kept));
        m_nRows = static_cast<int>(m_filter.size());
    } else {
        m_nRows = m_knowledgeBase.GetCount();
    }
    endResetModel();
}

void EntryListModel::lineChanged(int entry)
{
    const int row = lineOf(entry);
    if (row < 0 || row >= m_nRows)
        return;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, { Qt::DisplayRole });
}

void EntryListModel::linesChanged(const std::vector<int>& entries)
{
    if (entries.empty())
        return;
    // One notice for the span of changed lines: the list repaints what it shows of it.
    const int first = firstLineFrom(entries.front());
    const int last = std::min(m_nRows, firstLineFrom(entries.back() + 1)) - 1;
    if (first > last)
        return;
    emit dataChanged(index(first), index(last), { Qt::DisplayRole });
}

void EntryListModel::setProblems(const ProjectProblems* problems)
{
    // Without this the former source would go on sending its marks here after being replaced.
    if (m_problems)
        disconnect(m_problems, nullptr, this, nullptr);
    m_problems = problems;
    if (problems) {
        connect(problems, &ProjectProblems::marksChanged, this, &EntryListModel::marksChanged);
        connect(problems, &ProjectProblems::marksReset, this, &EntryListModel::marksReset);
    }
    // Also needed when the source becomes null, so that the old icons are painted away.
    marksReset();
}

void EntryListModel::setFindings(const ProjectFindings* findings)
{
    if (m_findings)
        disconnect(m_findings, nullptr, this, nullptr);
    m_findings = findings;
    if (findings) {
        connect(findings, &ProjectFindings::marksChanged, this, &EntryListModel::marksChanged);
        connect(findings, &ProjectFindings::marksReset, this, &EntryListModel::marksReset);
    }
    marksReset();
}

void EntryListModel::marksChanged(const QList<int>& entries)
{
    // Many marks at once go as one range, which the list cuts to what it shows.
    constexpr qsizetype kOneByOne = 64;
    if (entries.size() > kOneByOne) {
        // An empty span to begin with: if the filter hides every entry, first stays above last and
        // no notice goes out. The entries may come in any order.
        int first = m_nRows;
        int last = -1;
        for (int entry : entries) {
            const int row = lineOf(entry);
            if (row >= 0 && row < m_nRows) {
                first = std::min(first, row);
                last = std::max(last, row);
            }
        }
        if (first <= last)
            emit dataChanged(
                index(first), index(last), { Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole });
        return;
    }
    for (int entry : entries) {
        const int row = lineOf(entry);
        if (row >= 0 && row < m_nRows)
            emit dataChanged(
                index(row), index(row), { Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole });
    }
}

void EntryListModel::marksReset()
{
    // With no rows there is no valid last index to report.
    if (m_nRows > 0)
        emit dataChanged(
            index(0), index(m_nRows - 1), { Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole });
}

void EntryListModel::lineInserted(int entry)
{
    // The line is worked out before the filter takes the entry in, as the views must hear of the
    // row first.
    const int row = m_bFiltered ? static_cast<int>(m_filter.lowerBound(entry)) : entry;
    beginInsertRows(QModelIndex(), row, row);
    if (m_bFiltered)
        m_filter.entryInserted(entry, true);
    ++m_nRows;
    endInsertRows();
}

void EntryListModel::lineRemoved(int entry)
{
    if (m_bFiltered) {
        const int row = m_filter.lineOf(entry);
        if (row < 0) {
            // A hidden entry takes no line with it, but the filter must still learn of the
            // removal, since the indexes after it go down by one.
            m_filter.entryRemoved(entry);
            return;
        }
        beginRemoveRows(QModelIndex(), row, row);
        m_filter.entryRemoved(entry);
    } else {
        beginRemoveRows(QModelIndex(), entry, entry);
    }
    --m_nRows;
    endRemoveRows();
}

void EntryListModel::linesInserted(int first, int count)
{
    if (count <= 0)
        return;
    if (!m_bFiltered) {
        beginInsertRows(QModelIndex(), first, first + count - 1);
        m_nRows += count;
        endInsertRows();
        return;
    }
    const int row = static_cast<int>(m_filter.lowerBound(first));
    beginInsertRows(QModelIndex(), row, row + count - 1);
    std::vector<int> entries = m_filter.indexes();
    // The tail moves up before the new entries go in, which keeps the list ascending. With a
    // filter of 2, 5, 9 and 3 entries inserted at 5, row is 1, the tail becomes 8, 12, and the
    // result is 2, 5, 6, 7, 8, 12.
    for (auto it = entries.begin() + row; it != entries.end(); ++it)
        *it += count;
    std::vector<int> added(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        added[static_cast<std::size_t>(k)] = first + k;
    entries.insert(entries.begin() + row, added.begin(), added.end());
    m_filter = EntryIndexList(std::move(entries));
    m_nRows += count;
    endInsertRows();
}

void EntryListModel::linesRemoved(int first, int count)
{
    if (count <= 0)
        return;
    if (!m_bFiltered) {
        beginRemoveRows(QModelIndex(), first, first + count - 1);
        m_nRows -= count;
        endRemoveRows();
        return;
    }
    // Lines top to end - 1 show removed entries. With a filter of 2, 5, 6, 9 and 3 entries removed
    // from 5, top is 1 and end is 3; 9 becomes 6, and 2, 6 remain.
    const int top = static_cast<int>(m_filter.lowerBound(first));
    const int end = static_cast<int>(m_filter.lowerBound(first + count));
    std::vector<int> entries = m_filter.indexes();
    for (auto it = entries.begin() + end; it != entries.end(); ++it)
        *it -= count;
    // None of the removed entries was shown: the later indexes shift, but the views have no row to
    // drop.
    if (top == end) {
        m_filter = EntryIndexList(std::move(entries));
        return;
    }
    beginRemoveRows(QModelIndex(), top, end - 1);
    entries.erase(entries.begin() + top, entries.begin() + end);
    m_filter = EntryIndexList(std::move(entries));
    m_nRows -= end - top;
    endRemoveRows();
}

void EntryListModel::linesMoved(const EntryBlockMove& move, bool forward)
{
    if (m_nRows == 0)
        return;
    if (!m_bFiltered) {
        const auto [first, last] = move.Span();
        // No roles are named, which tells views that all may have changed: icons and tool tips
        // move with the entries as well as texts.
        emit dataChanged(index(first), index(std::min(last, m_nRows - 1)));
        return;
    }
    std::vector<int> moved = m_filter.indexes();
    for (int& entry : moved)
        entry = move.Map(entry, forward);
    // Mapping can break the ascending order that lowerBound() searches rely on. The number of
    // lines stays the same, so a data change is enough, and persistent indexes keep their row
    // numbers.
    std::sort(moved.begin(), moved.end());
    m_filter = EntryIndexList(std::move(moved));
    emit dataChanged(index(0), index(m_nRows - 1));
}

void EntryListModel::setFilter(EntryIndexList entries)
{
    beginResetModel();
    // An empty list still counts as a filter and shows no lines; only clearFilter() brings all
    // entries back.
    m_bFiltered = true;
    m_filter = std::move(entries);
    m_nRows = static_cast<int>(m_filter.size());
    endResetModel();
}

void EntryListModel::clearFilter()
{
    // Leaving early spares the views a reset, and with it the loss of their selection.
    if (!m_bFiltered)
        return;
    beginResetModel();
    m_bFiltered = false;
    m_filter = EntryIndexList();
    m_nRows = m_knowledgeBase.GetCount();
    endResetModel();
}

int EntryListModel::showEntry(int entry)
{
    if (!m_bFiltered || m_filter.lineOf(entry) >= 0)
        return lineOf(entry);
    // The place is found before adding and is still the entry's line afterwards, because only
    // smaller indexes stand above it.
    const int row = static_cast<int>(m_filter.lowerBound(entry));
    beginInsertRows(QModelIndex(), row, row);
    m_filter.add(entry);
    ++m_nRows;
    endInsertRows();
    return row;
}

int EntryListModel::entryAt(int row) const
{
    if (row < 0 || row >= m_nRows)
        return -1;
    return m_bFiltered ? m_filter.at(static_cast<std::size_t>(row)) : row;
}

int EntryListModel::lineOf(int entry) const
{
    if (!m_bFiltered)
        return entry >= 0 && entry < m_nRows ? entry : -1;
    return m_filter.lineOf(entry);
}

int EntryListModel::firstLineFrom(int entry) const
{
    // Clamped so that an index past the end gives the row count, which linesChanged() needs to
    // reach the last line.
    if (!m_bFiltered)
        return std::clamp(entry, 0, m_nRows);
    return static_cast<int>(m_filter.lowerBound(entry));
}
