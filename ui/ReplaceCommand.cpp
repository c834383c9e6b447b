/*
 * Undo and redo hand the document the same list of changes, and only the flag tells it whether to
 * put in the old or the new texts.
 */
#include "ReplaceCommand.h"

#include "OrvelProjectEditorDoc.h"
#include "Resource.h"

ReplaceCommand::ReplaceCommand(
    COrvelProjectEditorDoc* document, std::vector<EntryReplacer::FieldChange> changes, const char* title)
    : QUndoCommand(QString::fromUtf8(title ? title : IDS_UNDO_REPLACE))
    , m_document(document)
    , m_changes(std::move(changes))
{
}

void ReplaceCommand::undo()
{
    m_document->applyReplace(m_changes, false);
}

void ReplaceCommand::redo()
{
    m_document->applyReplace(m_changes, true);
}
