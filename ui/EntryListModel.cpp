/*
 * Gives list views one line per knowledge base entry and converts a text only when a view asks for
 * it. The owner changes the knowledge base first and then calls the matching line method. Until
 * that call, rowCount keeps answering with the old count held in m_nRows.
 */
#include "EntryListModel.h"

#include "KnowledgeBase.h"
#include "TextCodec.h"

EntryListModel::EntryListModel(const CKnowledgeBase& knowledgeBase, QObject* parent)
    : QAbstractListModel(parent)
    , m_knowledgeBase(knowledgeBase)
    , m_nRows(knowledgeBase.GetCount())
{
}

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nRows;
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    // While a removal is being announced the last line may already be gone from the knowledge base.
    if (!index.isValid() || index.row() >= m_knowledgeBase.GetCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    return TextCodec::toQString(m_knowledgeBase.GetEntry(index.row()).GetField(m_nField));
}

void EntryListModel::showField(int field)
{
    // The field and the count change inside the reset, so views drop their old rows and selection
    // before they read again.
    beginResetModel();
    m_nField = field;
    m_nRows = m_knowledgeBase.GetCount();
    endResetModel();
}

void EntryListModel::lineChanged(int row)
{
    if (row < 0 || row >= m_nRows)
        return;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, { Qt::DisplayRole });
}

void EntryListModel::lineInserted(int row)
{
    // Qt wants the count to change between begin and end: appending to 3 lines passes row 3, and
    // m_nRows becomes 4.
    beginInsertRows(QModelIndex(), row, row);
    ++m_nRows;
    endInsertRows();
}

void EntryListModel::lineRemoved(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    --m_nRows;
    endRemoveRows();
}
