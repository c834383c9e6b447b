#pragma once

#include "KbEntry.h"

#include <QUndoCommand>

#include <vector>

class COrvelProjectEditorDoc;

// Inserting several entries at one place (paste, duplicate): while they are out of the knowledge base they wait
// here, so undo and redo are the same exchange.
class InsertEntriesCommand : public QUndoCommand {
public:
    // title names the change in the history.
    InsertEntriesCommand(COrvelProjectEditorDoc* document, int at, std::vector<KbEntry> entries, const char* title);

    void undo() override;
    void redo() override;

private:
    COrvelProjectEditorDoc* m_document;
    int m_nAt;
    int m_nCount;
    std::vector<KbEntry> m_entries;
};
