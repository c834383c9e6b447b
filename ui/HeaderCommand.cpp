/*
 * Undo and redo both hand over m_header, which after each call holds the texts needed for the way
 * back.
 */
#include "HeaderCommand.h"

#include "OrvelProjectEditorDoc.h"
#include "Resource.h"

HeaderCommand::HeaderCommand(COrvelProjectEditorDoc* document, KbHeader header)
    : QUndoCommand(QString::fromUtf8(IDS_UNDO_PROPERTIES))
    , m_document(document)
    , m_header(std::move(header))
{
}

void HeaderCommand::undo()
{
    m_document->applyHeader(m_header);
}

void HeaderCommand::redo()
{
    m_document->applyHeader(m_header);
}
