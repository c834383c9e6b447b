/*
 * Typing is kept as one splice that undo and redo apply alike, since an applied splice holds the
 * reverse edit. Qt runs redo on a pushed command before offering it to the previous one through
 * mergeWith, so a run of keystrokes becomes one step.
 */
#include "EntryTextCommand.h"

#include "OrvelProjectEditorDoc.h"
#include "Resource.h"

namespace {

// The history's id of typing: only typing merges.
constexpr int kTypingId = 1;

} // namespace

EntryTextCommand::EntryTextCommand(
    COrvelProjectEditorDoc* document, int i, int k, TextSplice splice, Clock::time_point when)
    : QUndoCommand(QString::fromUtf8(IDS_UNDO_TYPING))
    , m_document(document)
    , m_nEntry(i)
    , m_nField(k)
    , m_nRun(document->typingRun())
    , m_splice(std::move(splice))
    , m_lastKeystroke(when)
{
}

int EntryTextCommand::id() const
{
    return kTypingId;
}

void EntryTextCommand::undo()
{
    m_document->applyText(m_nEntry, m_nField, m_splice);
}

void EntryTextCommand::redo()
{
    m_document->applyText(m_nEntry, m_nField, m_splice);
}

bool EntryTextCommand::mergeWith(const QUndoCommand* other)
{
    // Qt offers only commands with an equal id, so the cast holds while no other class returns
    // kTypingId.
    const auto* next = static_cast<const EntryTextCommand*>(other);
    if (next->m_document != m_document || next->m_nEntry != m_nEntry || next->m_nField != m_nField
        || next->m_nRun != m_nRun || next->m_lastKeystroke - m_lastKeystroke > COrvelProjectEditorDoc::kTypingPause)
        return false;
    // The field already holds both edits here: "a" typed at 3 and "b" at 4 become one splice at 3
    // of length 2.
    m_splice.absorb(next->m_splice, m_document->GetKnowledgeBase().GetEntry(m_nEntry).GetField(m_nField));
    // The pause counts from the latest keystroke, not from the start of the run.
    m_lastKeystroke = next->m_lastKeystroke;
    // Typing that put the text back as it was leaves nothing to undo.
    setObsolete(m_splice.isEmpty());
    return true;
}
