/*
 * The held texts change with every call, so undo and redo need no flag; the way of telling stays
 * the same in both directions.
 */
#include "SetTextsCommand.h"

#include "OrvelProjectEditorDoc.h"

SetTextsCommand::SetTextsCommand(
    COrvelProjectEditorDoc* document, std::vector<Text> texts, const char* title, Telling telling)
    : QUndoCommand(QString::fromUtf8(title))
    , m_document(document)
    , m_texts(std::move(texts))
    , m_telling(telling)
{
}

void SetTextsCommand::undo()
{
    m_document->applyTexts(m_texts, m_telling);
}

void SetTextsCommand::redo()
{
    m_document->applyTexts(m_texts, m_telling);
}
