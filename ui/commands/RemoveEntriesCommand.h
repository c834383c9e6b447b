#pragma once

#include "EntryBlockMove.h"
#include "KbEntry.h"

#include <QUndoCommand>

#include <vector>

class COrvelProjectEditorDoc;

// Removing several entries at once (a selection, the repeated entries a fix deletes): each run of neighbouring
// entries leaves the knowledge base as one block and waits here, so undo puts every block back where it was.
class RemoveEntriesCommand : public QUndoCommand {
public:
    struct Block {
        int first; // in the knowledge base before the removal
        int length;
        std::vector<KbEntry> entries; // while they are out of the knowledge base
    };

    // Removes the entries of runs (ascending, apart, none empty); title names the change in the history.
    RemoveEntriesCommand(
        COrvelProjectEditorDoc* document, const std::vector<EntryBlockMove::Run>& runs, const char* title);

    // The runs of neighbouring entries in indexes (ascending, each once).
    static std::vector<EntryBlockMove::Run> RunsOf(const std::vector<int>& indexes);

    void undo() override;
    void redo() override;

private:
    COrvelProjectEditorDoc* m_document;
    std::vector<Block> m_blocks;
};
