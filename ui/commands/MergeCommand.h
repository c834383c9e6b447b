#pragma once

#include "KnowledgeBase.h"

#include <QUndoCommand>

#include <optional>
#include <vector>

class COrvelProjectEditorDoc;

// The entries of another knowledge base brought in, as one change. The first redo merges; after that the
// change is kept as what it did: the appended entries (held here while undone) and the entries that lost a blank.
class MergeCommand : public QUndoCommand {
public:
    MergeCommand(COrvelProjectEditorDoc* document, CKnowledgeBase source);

    void undo() override;
    void redo() override;

private:
    COrvelProjectEditorDoc* m_document;
    std::optional<CKnowledgeBase> m_source;
    KbMergeStats m_stats;
    std::vector<KbEntry> m_appended;
};
