/*
 * Adding and removing are one toggle: the flag says whether the entry is held here, and each undo
 * or redo passes it across and flips the flag.
 */
#include "AddRemoveEntryCommand.h"

#include "OrvelProjectEditorDoc.h"
#include "Resource.h"

AddRemoveEntryCommand::AddRemoveEntryCommand(COrvelProjectEditorDoc* document, int i, KbEntry entry)
    : QUndoCommand(QString::fromUtf8(IDS_UNDO_ENTRY_ADD))
    , m_document(document)
    , m_nIndex(i)
    , m_entry(std::move(entry))
    , m_bHeld(true)
{
}

// Nothing is held until the first redo, which QUndoStack::push runs, takes the entry out.
AddRemoveEntryCommand::AddRemoveEntryCommand(COrvelProjectEditorDoc* document, int i)
    : QUndoCommand(QString::fromUtf8(IDS_UNDO_ENTRY_DELETE))
    , m_document(document)
    , m_nIndex(i)
    , m_bHeld(false)
{
}

void AddRemoveEntryCommand::undo()
{
    swap();
}

void AddRemoveEntryCommand::redo()
{
    swap();
}

void AddRemoveEntryCommand::swap()
{
    // An add starts with true, so its first swap inserts and the next one removes.
    m_document->applyPresence(m_nIndex, m_entry, m_bHeld);
    m_bHeld = !m_bHeld;
}
