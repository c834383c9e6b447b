/*
 * Undo and redo are the same exchange of whole contents, so they must strictly alternate, as the
 * undo stack makes them do.
 */
#include "ReloadCommand.h"

#include "OrvelProjectEditorDoc.h"
#include "Resource.h"

ReloadCommand::ReloadCommand(COrvelProjectEditorDoc* document, CKnowledgeBase fromFile)
    : QUndoCommand(QString::fromUtf8(IDS_UNDO_RELOAD))
    , m_document(document)
    , m_held(std::move(fromFile))
{
}

void ReloadCommand::undo()
{
    m_document->applyContent(m_held);
}

void ReloadCommand::redo()
{
    m_document->applyContent(m_held);
}
