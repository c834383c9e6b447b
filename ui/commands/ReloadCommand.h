#pragma once

#include "KnowledgeBase.h"

#include <QUndoCommand>

class COrvelProjectEditorDoc;

// The project's content replaced by its file as another program left it; undone, the content that the window
// showed before comes back, so that a reload never costs the author their copy. The other content waits here.
class ReloadCommand : public QUndoCommand {
public:
    ReloadCommand(COrvelProjectEditorDoc* document, CKnowledgeBase fromFile);

    void undo() override;
    void redo() override;

private:
    COrvelProjectEditorDoc* m_document;
    CKnowledgeBase m_held;
};
