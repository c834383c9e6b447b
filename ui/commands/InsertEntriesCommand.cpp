/*
 * The entries pass back and forth between this command and the document, with the flag giving the
 * direction.
 */
#include "InsertEntriesCommand.h"

#include "OrvelProjectEditorDoc.h"

#include <utility>

// The count is kept apart because the list is empty while the entries are in the project. It is
// declared before the list, so it is read before the move empties the argument.
InsertEntriesCommand::InsertEntriesCommand(
    COrvelProjectEditorDoc* document, int at, std::vector<KbEntry> entries, const char* title)
    : QUndoCommand(QString::fromUtf8(title))
    , m_document(document)
    , m_nAt(at)
    , m_nCount(static_cast<int>(entries.size()))
    , m_entries(std::move(entries))
{
}

void InsertEntriesCommand::undo()
{
    m_document->applyInsertion(m_nAt, m_nCount, m_entries, false);
}

void InsertEntriesCommand::redo()
{
    m_document->applyInsertion(m_nAt, m_nCount, m_entries, true);
}
