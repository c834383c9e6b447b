#pragma once

#include "KbThreeWayMerge.h"
#include "KnowledgeBase.h"

#include <QObject>
#include <QString>

#include <string>
#include <vector>

class COrvelProjectEditorDoc;
class EntryBlockMove;

// The conflicts of a three-way merge whose result a project holds, kept up to date with every change of the
// project: where each conflict's entry is now, and whether it is resolved. A conflict is resolved once a choice
// was made for it ("Наше", "Их", "Оба", each one change of the document together with its mark) or once its
// text no longer is the one the merge left (ours), typed by hand; an entry changed on one side and removed on the
// other is resolved as a whole, by keeping or dropping it.
class MergeConflicts : public QObject {
    Q_OBJECT
public:
    enum class Choice { Ours, Theirs, Both };

    // What a choice changes besides the texts: the conflict's entry (-1 when the project has none) and its mark.
    struct Mark {
        int conflict = 0;
        int entry = -1;
        bool chosen = false;
    };

    // conflicts as the merge found them, their mergedIndex the entry's index in document's project; base and
    // theirs are the versions merged, for the entries only theirs kept and where they belong.
    MergeConflicts(COrvelProjectEditorDoc& document, std::vector<KbMergeConflict> conflicts, CKnowledgeBase base,
        CKnowledgeBase theirs);

    int count() const { return static_cast<int>(m_conflicts.size()); }
    const KbMergeConflict& conflict(int c) const { return m_conflicts[static_cast<std::size_t>(c)]; }
    // The conflict's entry in the project now, -1 for the header or an entry the project does not have.
    int entryOf(int c) const { return m_marks[static_cast<std::size_t>(c)].entry; }
    bool isResolved(int c) const;
    int unresolvedCount() const;

    // The line as the panel lists it, in Russian.
    QString lineText(int c) const;
    // The three versions of the conflict's text; an entry a side removed has none (isRemoved).
    const std::string& baseText(int c) const { return conflict(c).base; }
    const std::string& oursText(int c) const { return conflict(c).ours; }
    const std::string& theirsText(int c) const { return conflict(c).theirs; }
    bool oursRemoved(int c) const;
    bool theirsRemoved(int c) const;

    // Whether the choice applies to the conflict now, and makes it: one change of the document.
    bool canChoose(int c, Choice choice) const;
    void choose(int c, Choice choice);
    // The items of both lists, ours first, each item once.
    static std::string bothLists(const std::string& ours, const std::string& theirs);

    // The document's apply step of a choice's mark: the marks held take their places and the old ones are held.
    void swapMarks(std::vector<Mark>& held);

signals:
    // A conflict may have changed: its entry, its mark or its text.
    void changed();

private:
    bool isRemoval(int c) const;
    bool isList(int c) const;
    // The conflict and the other conflicts of the same entry when it is one a side removed: decided together.
    std::vector<int> group(int c) const;
    std::string currentText(int c) const;
    void shift(int first, int count);
    void drop(int first, int count);
    void move(const EntryBlockMove& move, bool forward);
    void clampToCount();

    COrvelProjectEditorDoc& m_document;
    std::vector<KbMergeConflict> m_conflicts;
    CKnowledgeBase m_base;
    CKnowledgeBase m_theirs;
    std::vector<Mark> m_marks;
};
