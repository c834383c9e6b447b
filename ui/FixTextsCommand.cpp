/*
 * Undo and redo make the same call because applying swaps the held texts with the project's, so
 * the two must strictly alternate.
 */
#include "FixTextsCommand.h"

#include "OrvelProjectEditorDoc.h"
#include "Resource.h"

FixTextsCommand::FixTextsCommand(COrvelProjectEditorDoc* document, std::vector<Text> fixed, const char* title)
    : QUndoCommand(QString::fromUtf8(title ? title : IDS_UNDO_FIX_ALL))
    , m_document(document)
    , m_texts(std::move(fixed))
{
}

void FixTextsCommand::undo()
{
    m_document->applyFixes(m_texts);
}

void FixTextsCommand::redo()
{
    m_document->applyFixes(m_texts);
}
