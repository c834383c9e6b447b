#pragma once

#include "KnowledgeBase.h"

#include <QUndoCommand>

class COrvelProjectEditorDoc;

// The five header texts set at once; the texts that are not in the knowledge base wait here.
class HeaderCommand : public QUndoCommand {
public:
    HeaderCommand(COrvelProjectEditorDoc* document, KbHeader header);

    void undo() override;
    void redo() override;

private:
    COrvelProjectEditorDoc* m_document;
    KbHeader m_header;
};
