#include "MergeCommand.h"

#include "OrvelProjectEditorDoc.h"
#include "Resource.h"

MergeCommand::MergeCommand(COrvelProjectEditorDoc* document, CKnowledgeBase source)
    : QUndoCommand(QString::fromUtf8(IDS_UNDO_ADD_FROM_FILE))
    , m_document(document)
    , m_source(std::move(source))
{
}

void MergeCommand::undo()
{
    m_document->applyMerge(nullptr, m_stats, m_appended, false);
}

void MergeCommand::redo()
{
    // The source is needed once: later redos put back what the first one did.
    m_document->applyMerge(m_source ? &*m_source : nullptr, m_stats, m_appended, true);
    m_source.reset();
}
