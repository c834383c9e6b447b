#pragma once

#include "EntryBlockMove.h"
#include "EntryIndexList.h"

#include <QAbstractListModel>
#include <QList>

#include <cstddef>
#include <vector>

class CKnowledgeBase;
class ProjectFindings;
class ProjectProblems;

// The lines of an entry list: line i is field m_nField of entry i, read from the knowledge base when asked.
// Under a filter the lines are those of the filter's entries only, in their order, and every function that
// takes an entry index maps it to its line. It copies no texts; the owner tells it of every change.
class EntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    EntryListModel(const CKnowledgeBase& knowledgeBase, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // How much of a field a line shows at most, in bytes (one character each).
    static constexpr std::size_t kShownBytes = 4096;

    // Rebuilds every line from the knowledge base, showing field.
    void showField(int field);
    // The line of entry shows a changed text.
    void lineChanged(int entry);
    // Lines of the entries listed (ascending) show changed texts.
    void linesChanged(const std::vector<int>& entries);
    // An entry was inserted at index entry (appended when it is the old count); a filter shows it too, so that
    // a new entry is never hidden.
    void lineInserted(int entry);
    // The entry at index entry was removed.
    void lineRemoved(int entry);
    // count entries were inserted at first (a filter shows them too), or removed from first on.
    void linesInserted(int first, int count);
    void linesRemoved(int first, int count);
    // Entries moved as a block (or went back): the lines between show their new entries; a filter keeps its
    // entries, in their new order.
    void linesMoved(const EntryBlockMove& move, bool forward);

    // Shows only the listed entries, in their order.
    void setFilter(EntryIndexList entries);
    // Shows every entry again.
    void clearFilter();
    bool isFiltered() const { return m_bFiltered; }
    // Adds entry to the lines of the filter (going to an entry the filter hides); its line.
    int showEntry(int entry);
    // The entries the filter shows (meaningful while filtered).
    const EntryIndexList& filterEntries() const { return m_filter; }

    // The entry index of line row, or -1.
    int entryAt(int row) const;
    // The line of entry, or -1 when the filter hides it.
    int lineOf(int entry) const;
    // The first line whose entry index is entry or more; rowCount() when there is none.
    int firstLineFrom(int entry) const;

    // Marks the lines of the entries that hold a text the saved file would not give back: an icon, and the
    // problems as the line's tool tip and accessible description.
    void setProblems(const ProjectProblems* problems);
    // Marks the lines of the entries with findings of the kinds shown: a fainter icon, and the findings after
    // the problems in the tool tip and the accessible description.
    void setFindings(const ProjectFindings* findings);

private:
    void marksChanged(const QList<int>& entries);
    void marksReset();

    const CKnowledgeBase& m_knowledgeBase;
    const ProjectProblems* m_problems = nullptr;
    const ProjectFindings* m_findings = nullptr;
    int m_nField = 0;
    // The line count the views were last told of; the knowledge base changes before the model hears of it.
    int m_nRows = 0;
    bool m_bFiltered = false;
    EntryIndexList m_filter;
};
