#pragma once

#include <QAbstractListModel>

class CKnowledgeBase;

// The lines of an entry list: line i is field m_nField of entry i, read from the knowledge base when asked.
// It copies no texts; the owner tells it of every change so that the views stay in step.
class EntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    EntryListModel(const CKnowledgeBase& knowledgeBase, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Rebuilds every line from the knowledge base, showing field.
    void showField(int field);
    // Line row shows a changed text.
    void lineChanged(int row);
    // An entry was inserted at row (appended when row is the old count).
    void lineInserted(int row);
    // The entry at row was removed.
    void lineRemoved(int row);

private:
    const CKnowledgeBase& m_knowledgeBase;
    int m_nField = 0;
    // The line count the views were last told of; the knowledge base changes before the model hears of it.
    int m_nRows = 0;
};
