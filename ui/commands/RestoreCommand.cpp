/*
 * The restored content goes in with the first redo, and from then on each call exchanges it with
 * what the document holds.
 */
#include "RestoreCommand.h"

#include "OrvelProjectEditorDoc.h"
#include "Resource.h"

RestoreCommand::RestoreCommand(COrvelProjectEditorDoc* document, CKnowledgeBase restored)
    : QUndoCommand(QString::fromUtf8(IDS_UNDO_RESTORE))
    , m_document(document)
    , m_held(std::move(restored))
{
}

void RestoreCommand::undo()
{
    m_document->applyContent(m_held);
}

void RestoreCommand::redo()
{
    m_document->applyContent(m_held);
}
