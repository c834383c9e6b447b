#include "RemoveEntriesCommand.h"

#include "OrvelProjectEditorDoc.h"
#include "Resource.h"

RemoveEntriesCommand::RemoveEntriesCommand(
    COrvelProjectEditorDoc* document, const std::vector<int>& indexes, const char* title)
    : QUndoCommand(QString::fromUtf8(title))
    , m_document(document)
{
    m_entries.reserve(indexes.size());
    for (int index : indexes)
        m_entries.push_back({ index, KbEntry() });
}

void RemoveEntriesCommand::undo()
{
    m_document->applyRemovals(m_entries, false);
}

void RemoveEntriesCommand::redo()
{
    m_document->applyRemovals(m_entries, true);
}
