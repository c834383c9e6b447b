#pragma once

#include "EntryBlockMove.h"

#include <QUndoCommand>

class COrvelProjectEditorDoc;

// Moving entries as one block: redo makes the move, undo takes the block back to its places.
class MoveEntriesCommand : public QUndoCommand {
public:
    MoveEntriesCommand(COrvelProjectEditorDoc* document, EntryBlockMove move);

    void undo() override;
    void redo() override;

private:
    COrvelProjectEditorDoc* m_document;
    EntryBlockMove m_move;
};
