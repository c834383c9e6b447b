#pragma once

#include "MergeConflicts.h"

#include <QUndoCommand>

#include <vector>

class COrvelProjectEditorDoc;

// The marks of merge conflicts that a choice sets: the conflicts' entries and whether they were decided. One
// function swaps the held marks with the present ones for both directions.
class MarkConflictsCommand : public QUndoCommand {
public:
    MarkConflictsCommand(COrvelProjectEditorDoc* document, std::vector<MergeConflicts::Mark> marks);

    void undo() override;
    void redo() override;

private:
    COrvelProjectEditorDoc* m_document;
    std::vector<MergeConflicts::Mark> m_marks;
};
