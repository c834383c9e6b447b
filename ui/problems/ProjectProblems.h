#pragma once

#include "KnowledgeBase.h"
#include "RoundTripTally.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

#include <vector>

// The texts of one project that a saved file would not give back, and the notices about its key lists, kept up
// to date from every change its document tells: the counts, the marks of the entry lists and the lines of the
// problem panel, in the panel's words.
class ProjectProblems : public QObject {
    Q_OBJECT
public:
    using Problem = RoundTripCheck::Problem;

    explicit ProjectProblems(const CKnowledgeBase& knowledgeBase, QObject* parent = nullptr);

    const RoundTripTally& tally() const { return m_tally; }
    // Problems: texts that saving would change.
    bool hasProblems() const { return m_tally.ProblemCount() > 0; }

    // The check of a project as Load reads it: beginLoad, entriesRead with each count Load's readAhead is told,
    // finishLoad once Load returned. The reset that the document then tells is already counted.
    void beginLoad();
    void entriesRead(const KbReadProgress& read);
    void finishLoad();
    // Repeated key lists are counted from now on (a list of the notices is shown).
    void countNotices();

    // The panel's line of a problem: "Запись 12, ответы: пустой список ответов склеит эту запись со следующей".
    QString lineText(const Problem& problem) const;
    // What saving would do to entry's texts, one line per problem, notices left aside; empty when nothing.
    QString entryDescription(int entry) const;
    bool entryHasProblem(int entry) const;
    // The marks of a problem and of a notice, made once: the style builds them anew on every request.
    static const QIcon& problemIcon();
    static const QIcon& noticeIcon();

    // The document's changes, connected to its signals.
    void onEntryChanged(int index, int field);
    // Texts of the entries listed (ascending) changed, any of their fields.
    void onEntriesChanged(const std::vector<int>& indexes);
    void onEntryInserted(int index);
    void onEntryRemoved(int index);
    void onHeaderChanged();
    void onEntriesReset();
    // count entries came in at first, or went from first on: only they and the ends are checked.
    void onEntriesInserted(int first, int count);
    void onEntriesRemoved(int first, int count);
    // Entries moved as one block: no text changed, so no entry is checked afresh.
    void onEntriesMoved(const EntryBlockMove& move, bool forward);

signals:
    // The numbers of problems or notices may have changed.
    void countsChanged();
    // The lines changed as tally().LastChanges() tells, or, when tally().Renumbered(), all of them.
    void linesChanged();
    // These entries' marks may look different.
    void marksChanged(const QList<int>& entries);
    // Any entry's mark may look different.
    void marksReset();

private:
    // What a renumbering update tells of the marks: every one, or only those of the entries it lists.
    enum class Marks { All, OfChangedEntries };
    void tell(Marks marks = Marks::All);

    const CKnowledgeBase& m_knowledgeBase;
    RoundTripTally m_tally;
    bool m_bLoadCounted = false;
};
