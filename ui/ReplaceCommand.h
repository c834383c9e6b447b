#pragma once

#include "EntryReplacer.h"

#include <QUndoCommand>

#include <vector>

class COrvelProjectEditorDoc;

// Texts of entries replaced at once (a replace or a replace-all); each change keeps its old and new text.
class ReplaceCommand : public QUndoCommand {
public:
    // title names the change in the history; a replace when null.
    ReplaceCommand(COrvelProjectEditorDoc* document, std::vector<EntryReplacer::FieldChange> changes,
        const char* title = nullptr);

    void undo() override;
    void redo() override;

private:
    COrvelProjectEditorDoc* m_document;
    std::vector<EntryReplacer::FieldChange> m_changes;
};
