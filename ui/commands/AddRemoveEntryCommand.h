#pragma once

#include "KnowledgeBase.h"

#include <QUndoCommand>

class COrvelProjectEditorDoc;

// Adding an entry at index i, or removing entry i: the entry that is not in the knowledge base waits here, so
// undo and redo are the same swap.
class AddRemoveEntryCommand : public QUndoCommand {
public:
    // Adds entry at i.
    AddRemoveEntryCommand(COrvelProjectEditorDoc* document, int i, KbEntry entry);
    // Removes entry i.
    AddRemoveEntryCommand(COrvelProjectEditorDoc* document, int i);

    void undo() override;
    void redo() override;

private:
    void swap();

    COrvelProjectEditorDoc* m_document;
    int m_nIndex;
    // The entry, while it is out of the knowledge base.
    KbEntry m_entry;
    bool m_bHeld;
};
