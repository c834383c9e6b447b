#pragma once

#include "Document.h"
#include "EntryReplacer.h"
#include "FileIdentity.h"
#include "KnowledgeBase.h"
#include "LintCheck.h"
#include "MergeConflicts.h"
#include "ProjectFindings.h"
#include "ProjectSpelling.h"
#include "ProjectProblems.h"
#include "RecoveryRecorder.h"
#include "RemoveEntriesCommand.h"
#include "SetTextsCommand.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ProjectFileGuard;
class QUndoCommand;
class TextSplice;

// The document of one open project: it owns the project's knowledge base, moves it to and from the file, and is
// the only writer of it. Every change is one of the operations below: each is recorded in the history (undo and
// redo) and told by one signal, which the views follow; no view writes the knowledge base or tells another view.
class COrvelProjectEditorDoc : public Document {
    Q_OBJECT
public:
    // A new project's defaults: InitDefaults on the fresh knowledge base.
    COrvelProjectEditorDoc();

    // A new project is exactly the constructed state.
    bool OnNewDocument() override;

    // The project's knowledge base, for reading.
    const CKnowledgeBase& GetKnowledgeBase() const;

    // Field k of entry i becomes text (typing). Keystrokes in one field of one entry make one change, until
    // EndTyping, another change, a save or a pause of more than two seconds ends the run.
    void SetEntryField(int i, int k, const std::string& text);
    // The length bytes at pos of field k of entry i become bytes: typing, as SetEntryField, for an editor that
    // knows what it changed and so need not hand over a whole text of megabytes.
    void ReplaceInEntryField(int i, int k, std::size_t pos, std::size_t length, std::string bytes);
    // Ends the run of typing, so that the next keystroke starts a change of its own.
    void EndTyping();
    // Appends a new entry: one empty key and one empty reply, written by the project's author. Its index.
    int AddEntry();
    // Removes entry i.
    void RemoveEntry(int i);
    // Moves entries as one block (the move commands); nothing when the move changes no place.
    void MoveEntries(EntryBlockMove move);
    // Removes the entries of indexes (ascending, each once) as one change; nothing when they are all of them.
    // title names the change in the history (a delete, a cut).
    void RemoveEntries(const std::vector<int>& indexes, const char* title = nullptr);
    // The same for the entries of runs (ascending, apart, none empty): each run leaves as one block.
    void RemoveEntryRuns(const std::vector<EntryBlockMove::Run>& runs, const char* title = nullptr);
    // Inserts entries at index at, in their order, as one change named title (a paste, a duplicate).
    void InsertEntries(int at, std::vector<KbEntry> entries, const char* title);
    // A new entry with the add command's defaults at index at; its index.
    int InsertNewEntry(int at);
    // Brings in the entries of source (the add-from-file command), as one change.
    void MergeEntries(CKnowledgeBase source);
    // The five header texts become header's (the properties dialog's "Сохранить"); a change even when equal.
    void SetHeader(const KbHeader& header);

    // The content becomes restored's, as one change (the recovery of unsaved changes after a crash).
    void RestoreChanges(CKnowledgeBase restored);
    // The project's file as it is now, read as an open reads it (an empty file holds a new project's defaults)
    // into fresh, whose GetLastFile tells what was read. False, with the reason in Russian, when it cannot be read;
    // a pipe, a socket or a device is never waited on.
    bool ReadFileAgain(CKnowledgeBase& fresh, QString& reason) const;
    // The content becomes fresh, read from the project's file by ReadFileAgain after another program changed it:
    // one change in the history ("загрузку изменённого файла"), whose undo brings back what the window showed.
    // The project is its file afterwards (not modified).
    void ReloadFromFile(CKnowledgeBase fresh);
    // The project's file is gone: its content exists only here now, and its recovery record carries it whole.
    void FileContentLost();
    // Writes the recovery record's pending changes and syncs them now; false when the record cannot be written.
    bool FlushRecovery();
    // The recovery record of the unsaved changes, and the watch on the project's file.
    RecoveryRecorder& GetRecoveryRecorder() { return m_recorder; }
    ProjectFileGuard& GetFileGuard() { return *m_fileGuard; }

    // The file's state is taken before it is read and after it is written, for the watch on it.
    bool OnOpenDocument(const QString& path) override;
    bool OnSaveDocument(const QString& path) override;
    // "Нет" in the save question gives the changes up: their record goes with the answer.
    bool SaveModified() override;
    // A project closed normally leaves no record (the destruction itself comes later).
    void OnCloseDocument() override;
    // Replaces entry texts as one change (find and replace): each change's field takes its new text. title names
    // the change in the history (a replace when null).
    void ReplaceTexts(std::vector<EntryReplacer::FieldChange> changes, const char* title = nullptr);

    // The texts that a saved file would not give back, and the notices about key lists, kept up to date.
    ProjectProblems& GetProblems();
    // Every text that a saved file would not give back becomes one that it does, as one change ("Исправить
    // все"); repeated and empty key lists stay. False when there was nothing to fix.
    bool FixAllProblems();

    // What the author should look at although the file holds it, kept up to date.
    ProjectFindings& GetFindings();
    // The quick fix of a kind of finding, as one change over every entry with it that touches nothing else:
    // repeated, empty and blank-edged items go from their lists, and the repeated entries go (the first of each
    // stays). False when there was nothing to fix, or the kind has no quick fix.
    bool FixFindings(LintCheck::Kind kind);
    // Whether a kind of finding has a quick fix.
    static bool HasQuickFix(LintCheck::Kind kind);
    // The misspelt words of the project, kept up to date while the check is on.
    ProjectSpelling& GetSpelling() { return m_spelling; }

    // True while the history is undoing or redoing a change (not while a change is first made).
    bool IsReplayingHistory() const;

    // A run of typing ends after this pause.
    static constexpr std::chrono::milliseconds kTypingPause { 2000 };
    // The clock that times each keystroke for the pause; a test sets a clock of its own instead of waiting.
    using TypingClock = std::function<std::chrono::steady_clock::time_point()>;
    void SetTypingClock(TypingClock clock) { m_typingClock = std::move(clock); }
    // The content becomes content, with no history before it (an import into a new project); the views show it.
    void ReplaceContent(CKnowledgeBase content);
    // While entryChanged is told: the splice that made the change, as applied (at position(), length() bytes now
    // stand where bytes() stood); null when the text was set whole. Listeners that reread only what changed read it.
    const TextSplice* TellingSplice() const { return m_pTellingSplice; }
    // While entriesChanged is told for texts set: for each entry, the fields that changed (bit k for field k);
    // null when any may have.
    const std::vector<std::uint8_t>* TellingFields() const { return m_pTellingFields; }

    // The content becomes a three-way merge's result, with no history before it, and the project keeps its
    // conflicts until it closes; base and theirs are versions it merged. Closing asks while a conflict is unresolved.
    void ReplaceWithMerge(KbThreeWayMerge::Result merge, CKnowledgeBase base, CKnowledgeBase theirs);
    // The conflicts of the merge the project holds; null for every other project.
    MergeConflicts* GetMergeConflicts() const { return m_conflicts.get(); }
    // The marks of a choice made for merge conflicts, as one change (within the choice's change of the texts).
    void MarkConflicts(std::vector<MergeConflicts::Mark> marks);

signals:
    // Field k of entry i has a new text; the bytes that changed end at changeEnd of it.
    void entryChanged(int index, int field, int changeEnd);
    // An entry came in at index; the later ones moved up one.
    void entryInserted(int index);
    // The entry at index went; the later ones moved down one.
    void entryRemoved(int index);
    // The five header texts changed.
    void headerChanged();
    // Texts of the entries listed (ascending, each once) changed; no entry came or went.
    void entriesChanged(const std::vector<int>& indexes);
    // count entries came in at first, or went from first on; the later ones moved by count.
    void entriesInserted(int first, int count);
    void entriesRemoved(int first, int count);
    // Entries moved as one block (forward) or went back to their places; no text changed.
    void entriesMoved(const EntryBlockMove& move, bool forward);
    // A merge appended count entries from first on (appended), or its undo took the count entries from first on
    // back; the entries of authorsChanged (ascending, each once, all before first) lost a leading blank of their
    // author or got it back.
    void entriesMerged(int first, int count, bool appended, const std::vector<int>& authorsChanged);
    // Anything may have changed, but entries keep their indexes as far as they still exist (a load, a restore).
    void entriesReset();
    // The project was written to path.
    void fileSaved(const QString& path);
    // A save was cancelled so that this text could be mended: field of entry (RoundTripCheck::kHeader: header).
    void problemToShow(int entry, int field);

protected:
    // A save over a file that another program changed asks first.
    SaveCheck checkSaveTarget(const QString& path) override;
    // Load and Save report a file they cannot open by false, and a failure after the open by KbFileError: both
    // are a failed open or save here, thrown as a DocumentFileError with the system's reason.
    bool loadFromPath(const QString& path) override;
    // With texts that a saved file would not give back, asks first: fix them, save as they are, or cancel.
    bool prepareSave() override;
    bool saveToPath(const QString& path) override;

private:
    friend class EntryTextCommand;
    friend class AddRemoveEntryCommand;
    friend class MergeCommand;
    friend class RestoreCommand;
    friend class ReloadCommand;
    friend class SetTextsCommand;
    friend class RemoveEntriesCommand;
    friend class MoveEntriesCommand;
    friend class InsertEntriesCommand;
    friend class MarkConflictsCommand;

    // The one apply step of each kind of change, for the commands' undo and redo: it changes the knowledge base
    // and emits the signal that tells the change.
    // Tells the listeners of a change already made; one that runs out of memory does not undo the change.
    template <typename Tell> void tell(Tell tellListeners);
    void applyText(int i, int k, TextSplice& splice);
    void applyPresence(int i, KbEntry& held, bool insert);
    void applyMerge(CKnowledgeBase* source, KbMergeStats& stats, std::vector<KbEntry>& held, bool redo);
    void applyTexts(std::vector<SetTextsCommand::Text>& held, SetTextsCommand::Telling telling);
    // Removes the held entries (ascending indexes) into held, or puts them back.
    void applyRemovals(std::vector<RemoveEntriesCommand::Block>& held, bool remove);
    void applyContent(CKnowledgeBase& held);
    void applyMove(const EntryBlockMove& move, bool forward);
    // Inserts the held entries at at, or takes the count entries there back into held.
    void applyInsertion(int at, int count, std::vector<KbEntry>& held, bool insert);
    void applyConflictMarks(std::vector<MergeConflicts::Mark>& held);
    KbEntry newEntry() const;
    void fileMatched(const QString& path, const std::optional<FileIdentity>& status, bool contentIsFile = true);
    void push(QUndoCommand* command);
    int typingRun() const { return m_nTypingRun; }

    CKnowledgeBase m_knowledgeBase;
    RecoveryRecorder m_recorder { m_knowledgeBase };
    ProjectProblems m_problems { m_knowledgeBase };
    ProjectFindings m_findings { m_knowledgeBase };
    ProjectSpelling m_spelling { m_knowledgeBase };
    ProjectFileGuard* m_fileGuard;
    std::unique_ptr<MergeConflicts> m_conflicts;
    int m_nTypingRun = 0;
    TypingClock m_typingClock = &std::chrono::steady_clock::now;
    bool m_bPushing = false;
    bool m_bReplaying = false;
    const TextSplice* m_pTellingSplice = nullptr;
    const std::vector<std::uint8_t>* m_pTellingFields = nullptr;
    // The present open read the file (an empty one is not read).
    bool m_bLoadedNow = false;
    // A reload is being made: its content is the file's, which needs no recovery record.
    bool m_bReloading = false;

    // Why Load or Save gave false, from the error number they left behind.
    static QString reasonOfFalse(int errorNumber, const QString& path);
};
