/*
 * Blocks start as bare positions and lengths; redo moves the entries into them and undo gives them
 * back.
 */
#include "RemoveEntriesCommand.h"

#include "OrvelProjectEditorDoc.h"

RemoveEntriesCommand::RemoveEntriesCommand(
    COrvelProjectEditorDoc* document, const std::vector<EntryBlockMove::Run>& runs, const char* title)
    : QUndoCommand(QString::fromUtf8(title))
    , m_document(document)
{
    m_blocks.reserve(runs.size());
    for (const EntryBlockMove::Run& run : runs)
        m_blocks.push_back({ run.first, run.length, {} });
}

std::vector<EntryBlockMove::Run> RemoveEntriesCommand::RunsOf(const std::vector<int>& indexes)
{
    // Indexes 2, 3, 4, 7 give the runs {2, 3} and {7, 1}, and no indexes give no runs. A repeated
    // or unsorted index would start a run of its own, breaking the order the constructor needs.
    std::vector<EntryBlockMove::Run> runs;
    for (int i : indexes) {
        if (!runs.empty() && runs.back().first + runs.back().length == i)
            ++runs.back().length;
        else
            runs.push_back({ i, 1 });
    }
    return runs;
}

void RemoveEntriesCommand::undo()
{
    m_document->applyRemovals(m_blocks, false);
}

void RemoveEntriesCommand::redo()
{
    m_document->applyRemovals(m_blocks, true);
}
