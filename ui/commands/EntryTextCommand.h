#pragma once

#include "TextSplice.h"

#include <QUndoCommand>

#include <chrono>

class COrvelProjectEditorDoc;

// Typing into field k of entry i: a run of keystrokes in that one field is one change.
class EntryTextCommand : public QUndoCommand {
public:
    using Clock = std::chrono::steady_clock;

    // splice turns the field's present text into the typed one.
    EntryTextCommand(COrvelProjectEditorDoc* document, int i, int k, TextSplice splice, Clock::time_point when);

    int id() const override;
    void undo() override;
    void redo() override;
    // Takes in the next keystroke of the same run: same entry and field, no pause, no other change between.
    bool mergeWith(const QUndoCommand* other) override;

private:
    COrvelProjectEditorDoc* m_document;
    int m_nEntry;
    int m_nField;
    int m_nRun;
    TextSplice m_splice;
    Clock::time_point m_lastKeystroke;
};
