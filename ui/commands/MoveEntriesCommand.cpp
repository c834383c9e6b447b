/*
 * The command keeps one description of the move and passes it to the document for both directions,
 * with the flag choosing forward or back.
 */
#include "MoveEntriesCommand.h"

#include "OrvelProjectEditorDoc.h"
#include "Resource.h"

#include <utility>

MoveEntriesCommand::MoveEntriesCommand(COrvelProjectEditorDoc* document, EntryBlockMove move)
    : QUndoCommand(QString::fromUtf8(IDS_UNDO_MOVE_ENTRIES))
    , m_document(document)
    , m_move(std::move(move))
{
}

void MoveEntriesCommand::undo()
{
    m_document->applyMove(m_move, false);
}

void MoveEntriesCommand::redo()
{
    m_document->applyMove(m_move, true);
}
