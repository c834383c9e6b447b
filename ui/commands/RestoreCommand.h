#pragma once

#include "KnowledgeBase.h"

#include <QUndoCommand>

class COrvelProjectEditorDoc;

// The project's content replaced by the one restored from a recovery record; undone, the content as opened
// comes back. The other content waits here.
class RestoreCommand : public QUndoCommand {
public:
    RestoreCommand(COrvelProjectEditorDoc* document, CKnowledgeBase restored);

    void undo() override;
    void redo() override;

private:
    COrvelProjectEditorDoc* m_document;
    CKnowledgeBase m_held;
};
