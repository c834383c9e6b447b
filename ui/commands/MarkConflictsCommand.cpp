/*
 * Both directions make the same call, which works because the document leaves the replaced marks
 * in the list, ready for the next undo or redo.
 */
#include "MarkConflictsCommand.h"

#include "OrvelProjectEditorDoc.h"
#include "Resource.h"

#include <utility>

MarkConflictsCommand::MarkConflictsCommand(COrvelProjectEditorDoc* document, std::vector<MergeConflicts::Mark> marks)
    : QUndoCommand(QString::fromUtf8(IDS_UNDO_RESOLVE_CONFLICT))
    , m_document(document)
    , m_marks(std::move(marks))
{
}

void MarkConflictsCommand::undo()
{
    m_document->applyConflictMarks(m_marks);
}

void MarkConflictsCommand::redo()
{
    m_document->applyConflictMarks(m_marks);
}
