#pragma once

#include "KbEntry.h"

#include <QUndoCommand>

#include <vector>

class COrvelProjectEditorDoc;

// Removing several entries at once (the repeated entries a fix deletes): the entries that are out of the
// knowledge base wait here with their indexes, so undo puts each back where it was.
class RemoveEntriesCommand : public QUndoCommand {
public:
    struct Held {
        int index; // in the knowledge base before the removal
        KbEntry entry;
    };

    // Removes the entries of indexes (ascending, each once); title names the change in the history.
    RemoveEntriesCommand(COrvelProjectEditorDoc* document, const std::vector<int>& indexes, const char* title);

    void undo() override;
    void redo() override;

private:
    COrvelProjectEditorDoc* m_document;
    std::vector<Held> m_entries;
};
