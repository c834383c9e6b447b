#include "OrvelProjectEditorDoc.h"

#include "AddRemoveEntryCommand.h"
#include "ContentHash.h"
#include "DocumentFileError.h"
#include "EntryTextCommand.h"
#include "FileErrorText.h"
#include "InsertEntriesCommand.h"
#include "KbFileError.h"
#include "LocalFileName.h"
#include "MarkConflictsCommand.h"
#include "MergeCommand.h"
#include "MoveEntriesCommand.h"
#include "ProjectFileGuard.h"
#include "Prompts.h"
#include "ReloadCommand.h"
#include "Resource.h"
#include "RestoreCommand.h"
#include "RoundTripCheck.h"
#include "TextSplice.h"

#include "Application.h"
#include "MdiMainWindow.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// Sets a value for the life of a scope, also when the scope is left by an exception.
template <typename T> class ValueScope {
public:
    ValueScope(T& value, T scoped)
        : m_value(value)
        , m_old(std::exchange(value, scoped))
    {
    }
    ~ValueScope() { m_value = m_old; }
    ValueScope(const ValueScope&) = delete;
    ValueScope& operator=(const ValueScope&) = delete;

private:
    T& m_value;
    T m_old;
};
using FlagScope = ValueScope<bool>;

// Opens every apply step of a change: it tells undo and redo from a first push, and tells the recovery record
// that a change begins, so that a record begun by it starts from the project as it is before the change and then
// takes every part of the change (a merge tells several).
class ApplyScope {
public:
    ApplyScope(bool& replaying, bool value, RecoveryRecorder& recorder)
        : m_replaying(replaying, value)
    {
        recorder.changeBegins();
    }

private:
    FlagScope m_replaying;
};

// A tally follows a merge as a block of entries that came or went, then as the authors that changed: each step
// reads only entries that exist. A tally that checks in slices checks afresh instead when the merge touched a
// large part of the project: the window waits for one slice, not for half a million entries updated one by one.
template <typename Tally>
void followMerge(Tally& tally, bool inSlices, const CKnowledgeBase& kb, int first, int count, bool appended,
    const std::vector<int>& authorsChanged)
{
    const std::size_t touched = static_cast<std::size_t>(count) + authorsChanged.size();
    if (inSlices && touched > static_cast<std::size_t>(kb.GetCount()) / 4 + 64) {
        tally.onEntriesReset();
        return;
    }
    if (count > 0 && appended)
        tally.onEntriesInserted(first, count);
    else if (count > 0)
        tally.onEntriesRemoved(first, count);
    if (!authorsChanged.empty())
        tally.onEntriesChanged(authorsChanged);
}

std::optional<FileIdentity> statusOf(const QString& path)
{
    return FileIdentity::Stat(LocalFileName::encode(path).toStdString());
}

} // namespace

COrvelProjectEditorDoc::COrvelProjectEditorDoc()
    : m_fileGuard(new ProjectFileGuard(*this))
{
    m_knowledgeBase.InitDefaults();
    // The findings of a large project are checked before its spelling: they are the cheaper and come first.
    connect(&m_findings, &ProjectFindings::countsChanged, &m_spelling,
        [this] { m_spelling.holdBack(m_findings.isChecking()); });
    m_problems.onEntriesReset();
    m_findings.onEntriesReset();
    m_spelling.onEntriesReset();
    // Connected before any view, so that the problems are counted by the time a view hears of a change.
    connect(this, &COrvelProjectEditorDoc::entryChanged, &m_problems, &ProjectProblems::onEntryChanged);
    connect(this, &COrvelProjectEditorDoc::entryInserted, &m_problems, &ProjectProblems::onEntryInserted);
    connect(this, &COrvelProjectEditorDoc::entryRemoved, &m_problems, &ProjectProblems::onEntryRemoved);
    connect(this, &COrvelProjectEditorDoc::headerChanged, &m_problems, &ProjectProblems::onHeaderChanged);
    connect(this, &COrvelProjectEditorDoc::entriesChanged, &m_problems, &ProjectProblems::onEntriesChanged);
    connect(this, &COrvelProjectEditorDoc::entriesReset, &m_problems, &ProjectProblems::onEntriesReset);
    // A typed change gives the findings its splice, as the spelling below, so a long list costs the items around it.
    connect(this, &COrvelProjectEditorDoc::entryChanged, &m_findings, [this](int index, int field) {
        if (m_pTellingSplice)
            m_findings.onEntrySpliced(index, field, m_pTellingSplice->position(), m_pTellingSplice->length(),
                m_pTellingSplice->bytes());
        else
            m_findings.onEntryChanged(index, field);
    });
    connect(this, &COrvelProjectEditorDoc::entryInserted, &m_findings, &ProjectFindings::onEntryInserted);
    connect(this, &COrvelProjectEditorDoc::entryRemoved, &m_findings, &ProjectFindings::onEntryRemoved);
    // A replace tells which fields changed: the tallies keep what the others' texts show.
    connect(this, &COrvelProjectEditorDoc::entriesChanged, &m_findings, [this](const std::vector<int>& indexes) {
        m_findings.onEntriesChanged(indexes, m_pTellingFields ? *m_pTellingFields : std::vector<std::uint8_t> {});
    });
    connect(this, &COrvelProjectEditorDoc::entriesReset, &m_findings, &ProjectFindings::onEntriesReset);
    // A move changes no text: the tallies rearrange what they found.
    connect(this, &COrvelProjectEditorDoc::entriesMoved, &m_problems, &ProjectProblems::onEntriesMoved);
    connect(this, &COrvelProjectEditorDoc::entriesMoved, &m_findings, &ProjectFindings::onEntriesMoved);
    connect(this, &COrvelProjectEditorDoc::entryChanged, &m_spelling, [this](int index, int field) {
        if (m_pTellingSplice)
            m_spelling.onEntrySpliced(index, field, m_pTellingSplice->position(), m_pTellingSplice->bytes(),
                m_pTellingSplice->length());
        else
            m_spelling.onEntryChanged(index);
    });
    connect(this, &COrvelProjectEditorDoc::entryInserted, &m_spelling, &ProjectSpelling::onEntryInserted);
    connect(this, &COrvelProjectEditorDoc::entryRemoved, &m_spelling, &ProjectSpelling::onEntryRemoved);
    connect(this, &COrvelProjectEditorDoc::headerChanged, &m_spelling, &ProjectSpelling::onHeaderChanged);
    connect(this, &COrvelProjectEditorDoc::entriesChanged, &m_spelling, [this](const std::vector<int>& indexes) {
        m_spelling.onEntriesChanged(indexes, m_pTellingFields ? *m_pTellingFields : std::vector<std::uint8_t> {});
    });
    connect(this, &COrvelProjectEditorDoc::entriesReset, &m_spelling, &ProjectSpelling::onEntriesReset);
    connect(this, &COrvelProjectEditorDoc::entriesMoved, &m_spelling, &ProjectSpelling::onEntriesMoved);
    connect(this, &COrvelProjectEditorDoc::entriesInserted, &m_spelling, &ProjectSpelling::onEntriesInserted);
    connect(this, &COrvelProjectEditorDoc::entriesRemoved, &m_spelling, &ProjectSpelling::onEntriesRemoved);
    connect(this, &COrvelProjectEditorDoc::entriesInserted, &m_problems, &ProjectProblems::onEntriesInserted);
    connect(this, &COrvelProjectEditorDoc::entriesRemoved, &m_problems, &ProjectProblems::onEntriesRemoved);
    connect(this, &COrvelProjectEditorDoc::entriesInserted, &m_findings, &ProjectFindings::onEntriesInserted);
    connect(this, &COrvelProjectEditorDoc::entriesRemoved, &m_findings, &ProjectFindings::onEntriesRemoved);
    connect(this, &COrvelProjectEditorDoc::entriesMerged, &m_problems,
        [this](int first, int count, bool appended, const std::vector<int>& authors) {
            // A blank at the front of an author is no byte that a saved file loses or misreads: only the entries
            // that have a problem or notice already are checked again, so that their lines show the new text.
            std::vector<int> flagged;
            for (int i : authors) {
                if (m_problems.tally().EntryMask(i) != 0)
                    flagged.push_back(i);
            }
            followMerge(m_problems, false, m_knowledgeBase, first, count, appended, flagged);
        });
    connect(this, &COrvelProjectEditorDoc::entriesMerged, &m_findings,
        [this](int first, int count, bool appended, const std::vector<int>& authors) {
            followMerge(m_findings, true, m_knowledgeBase, first, count, appended, authors);
        });
    connect(this, &COrvelProjectEditorDoc::entriesMerged, &m_spelling,
        [this](int first, int count, bool appended, const std::vector<int>& authors) {
            followMerge(m_spelling, true, m_knowledgeBase, first, count, appended, authors);
        });
    // Every change reaches the recovery record; a merge and a restore tell it from their apply steps.
    connect(this, &COrvelProjectEditorDoc::entryChanged, &m_recorder, &RecoveryRecorder::fieldChanged);
    connect(this, &COrvelProjectEditorDoc::entryInserted, &m_recorder, &RecoveryRecorder::entryInserted);
    connect(this, &COrvelProjectEditorDoc::entryRemoved, &m_recorder, &RecoveryRecorder::entryRemoved);
    connect(this, &COrvelProjectEditorDoc::headerChanged, &m_recorder, &RecoveryRecorder::headerChanged);
    // Back at the saved point (a save, an undo, a reload) the project is its file again and needs no record.
    connect(this, &Document::modifiedChanged, &m_recorder, [this](bool modified) {
        if (!modified)
            m_recorder.discard();
    });
    connect(this, &Document::titleChanged, &m_recorder, &RecoveryRecorder::setTitle);
    connect(&m_recorder, &RecoveryRecorder::recordingFailed, this, [this](const QString& reason) {
        m_fileGuard->showStatus(QString::fromUtf8(IDS_RECOVERY_NOT_RECORDING).arg(reason));
    });
}

ProjectProblems& COrvelProjectEditorDoc::GetProblems()
{
    return m_problems;
}

bool COrvelProjectEditorDoc::FixAllProblems()
{
    const RoundTripTally& tally = m_problems.tally();
    const int count = m_knowledgeBase.GetCount();
    std::vector<SetTextsCommand::Text> fixed;
    auto fixField = [&](int entry, int k) {
        const bool header = entry == RoundTripCheck::kHeader;
        const std::string& text
            = header ? m_knowledgeBase.GetHeader().GetField(k) : m_knowledgeBase.GetEntry(entry).GetField(k);
        std::string fix = header ? RoundTripCheck::FixedHeaderText(text)
                                 : RoundTripCheck::FixedEntryText(text, k, entry == 0, entry + 1 == count);
        if (fix != text)
            fixed.push_back({ entry, k, std::move(fix) });
    };
    for (int k = 0; k < KbHeader::kFieldCount; ++k)
        fixField(RoundTripCheck::kHeader, k);
    for (int i : tally.EntriesWithProblems()) {
        for (int k = 0; k < KbEntry::kFieldCount; ++k)
            fixField(i, k);
    }
    if (fixed.empty())
        return false;
    push(new SetTextsCommand(this, std::move(fixed), IDS_UNDO_FIX_ALL));
    return true;
}

ProjectFindings& COrvelProjectEditorDoc::GetFindings()
{
    return m_findings;
}

bool COrvelProjectEditorDoc::HasQuickFix(LintCheck::Kind kind)
{
    using Kind = LintCheck::Kind;
    return kind == Kind::RepeatedItem || kind == Kind::EmptyItem || kind == Kind::EdgeSpaces
        || kind == Kind::DuplicateEntry;
}

bool COrvelProjectEditorDoc::FixFindings(LintCheck::Kind kind)
{
    using Kind = LintCheck::Kind;
    if (!HasQuickFix(kind))
        return false;
    // A fix reaches every entry with the finding, also those a check under way has not come to.
    m_findings.finishNow();
    const LintTally& tally = m_findings.tally();
    const std::vector<int> entries = tally.EntriesWith(kind);
    if (entries.empty())
        return false;
    if (kind == Kind::DuplicateEntry) {
        // Groups are told apart by a hash: only an entry whose five texts equal its group's first one goes, so a
        // collision can never delete an entry that is not a copy.
        std::vector<int> copies;
        for (int i : entries) {
            const int first = tally.FirstEqualTo(i);
            if (first == i)
                continue;
            const KbEntry& entry = m_knowledgeBase.GetEntry(i);
            const KbEntry& original = m_knowledgeBase.GetEntry(first);
            bool equal = true;
            for (int k = 0; k < KbEntry::kFieldCount && equal; ++k)
                equal = entry.GetField(k) == original.GetField(k);
            if (equal)
                copies.push_back(i);
        }
        if (copies.empty())
            return false;
        push(new RemoveEntriesCommand(this, RemoveEntriesCommand::RunsOf(copies), IDS_UNDO_REMOVE_REPEATED_ENTRIES));
        return true;
    }
    std::vector<SetTextsCommand::Text> fixed;
    for (int i : entries) {
        for (int k = 0; k < KbEntry::kFieldCount; ++k) {
            if ((tally.EntryMask(i) & LintCheck::Bit(k, kind)) == 0)
                continue;
            const std::string& text = m_knowledgeBase.GetEntry(i).GetField(k);
            std::string fix = kind == Kind::RepeatedItem ? LintCheck::WithoutRepeatedItems(text, k)
                : kind == Kind::EmptyItem                ? LintCheck::WithoutEmptyItems(text, k)
                                                         : LintCheck::WithTrimmedItems(text);
            if (fix != text)
                fixed.push_back({ i, k, std::move(fix) });
        }
    }
    if (fixed.empty())
        return false;
    const char* title = kind == Kind::RepeatedItem ? IDS_UNDO_REMOVE_REPEATED_ITEMS
        : kind == Kind::EmptyItem                  ? IDS_UNDO_REMOVE_EMPTY_ITEMS
                                                   : IDS_UNDO_TRIM_ITEMS;
    push(new SetTextsCommand(this, std::move(fixed), title));
    return true;
}

void COrvelProjectEditorDoc::MoveEntries(EntryBlockMove move)
{
    if (!move.Fits(m_knowledgeBase.GetCount()) || move.IsIdentity())
        return;
    push(new MoveEntriesCommand(this, std::move(move)));
}

void COrvelProjectEditorDoc::RemoveEntries(const std::vector<int>& indexes, const char* title)
{
    RemoveEntryRuns(RemoveEntriesCommand::RunsOf(indexes), title);
}

void COrvelProjectEditorDoc::RemoveEntryRuns(const std::vector<EntryBlockMove::Run>& runs, const char* title)
{
    std::int64_t count = 0;
    for (const EntryBlockMove::Run& run : runs)
        count += run.length;
    // Every entry cannot go: a project keeps at least one.
    if (count == 0 || count >= m_knowledgeBase.GetCount())
        return;
    if (count == 1) {
        RemoveEntry(runs.front().first);
        return;
    }
    push(new RemoveEntriesCommand(this, runs, title ? title : IDS_UNDO_REMOVE_ENTRIES));
}

template <typename Tell> void COrvelProjectEditorDoc::tell(Tell tellListeners)
{
    try {
        tellListeners();
    } catch (const std::bad_alloc&) {
        // The change is made; a listener that ran out of memory half way has a wrong picture of the project, so
        // every listener starts over from the project as it is, the recovery record with a whole copy.
        m_recorder.entriesReset();
        emit entriesReset();
    }
}

void COrvelProjectEditorDoc::applyMove(const EntryBlockMove& move, bool forward)
{
    const ApplyScope apply(m_bReplaying, !m_bPushing, m_recorder);
    if (m_bReplaying)
        EndTyping();
    m_knowledgeBase.MoveEntries(move, forward);
    m_recorder.entriesMoved(move, forward);
    tell([&] { emit entriesMoved(move, forward); });
}

void COrvelProjectEditorDoc::applyRemovals(std::vector<RemoveEntriesCommand::Block>& held, bool remove)
{
    const FlagScope replaying(m_bReplaying, !m_bPushing);
    EndTyping();
    // A few entries are told one by one; many at once, as a merge tells its entries.
    constexpr std::int64_t kToldOneByOne = 64;
    std::int64_t count = 0;
    for (const RemoveEntriesCommand::Block& block : held)
        count += block.length;
    const bool oneByOne = count <= kToldOneByOne;
    if (remove) {
        // From the last block, so that the indexes of the others stay; the entries' texts move, never copy.
        // Each listener told of one entry sees the knowledge base as it is just after that entry went.
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            it->entries.reserve(static_cast<std::size_t>(it->length));
            for (int i = it->first; i < it->first + it->length; ++i)
                it->entries.push_back(std::move(m_knowledgeBase.GetEntry(i)));
            if (!oneByOne) {
                m_knowledgeBase.RemoveEntries(it->first, it->length);
                continue;
            }
            for (int i = it->first + it->length - 1; i >= it->first; --i) {
                m_knowledgeBase.RemoveEntry(i);
                tell([&] { emit entryRemoved(i); });
            }
        }
    } else {
        for (RemoveEntriesCommand::Block& block : held) {
            if (!oneByOne) {
                m_knowledgeBase.InsertEntries(block.first, std::move(block.entries));
            } else {
                for (int k = 0; k < block.length; ++k) {
                    const int i = block.first + k;
                    m_knowledgeBase.InsertEntry(i, std::move(block.entries[static_cast<std::size_t>(k)]));
                    tell([&] { emit entryInserted(i); });
                }
            }
            block.entries = std::vector<KbEntry>();
        }
    }
    if (!oneByOne) {
        m_recorder.entriesReset();
        emit entriesReset();
    }
}

bool COrvelProjectEditorDoc::OnNewDocument()
{
    return true;
}

const CKnowledgeBase& COrvelProjectEditorDoc::GetKnowledgeBase() const
{
    return m_knowledgeBase;
}

void COrvelProjectEditorDoc::SetEntryField(int i, int k, const std::string& text)
{
    const std::string& current = m_knowledgeBase.GetEntry(i).GetField(k);
    // Held the other way round: the splice stands for the present text and holds the typed bytes.
    TextSplice splice = TextSplice::between(text, current);
    if (splice.isEmpty())
        return;
    push(new EntryTextCommand(this, i, k, std::move(splice), m_typingClock()));
}

void COrvelProjectEditorDoc::ReplaceInEntryField(int i, int k, std::size_t pos, std::size_t length, std::string bytes)
{
    const std::string& current = m_knowledgeBase.GetEntry(i).GetField(k);
    if (pos > current.size() || length > current.size() - pos)
        throw std::out_of_range("replacing past the end of a field");
    if (length == 0 && bytes.empty())
        return;
    push(new EntryTextCommand(this, i, k, TextSplice::replacing(pos, length, std::move(bytes)), m_typingClock()));
}

void COrvelProjectEditorDoc::EndTyping()
{
    ++m_nTypingRun;
}

KbEntry COrvelProjectEditorDoc::newEntry() const
{
    KbEntry entry;
    entry.m_strKeys.assign(1, '|');
    entry.m_strAuthor = m_knowledgeBase.GetHeader().m_strAuthor;
    entry.m_strReplies.assign(1, '|');
    return entry;
}

int COrvelProjectEditorDoc::AddEntry()
{
    const int index = m_knowledgeBase.GetCount();
    push(new AddRemoveEntryCommand(this, index, newEntry()));
    return index;
}

int COrvelProjectEditorDoc::InsertNewEntry(int at)
{
    push(new AddRemoveEntryCommand(this, at, newEntry()));
    return at;
}

void COrvelProjectEditorDoc::InsertEntries(int at, std::vector<KbEntry> entries, const char* title)
{
    if (entries.empty() || at < 0 || at > m_knowledgeBase.GetCount())
        return;
    push(new InsertEntriesCommand(this, at, std::move(entries), title));
}

void COrvelProjectEditorDoc::applyInsertion(int at, int count, std::vector<KbEntry>& held, bool insert)
{
    const ApplyScope apply(m_bReplaying, !m_bPushing, m_recorder);
    if (m_bReplaying)
        EndTyping();
    if (insert) {
        m_knowledgeBase.InsertEntries(at, std::move(held));
        held = std::vector<KbEntry>();
        m_recorder.entriesInserted(at, count);
        tell([&] { emit entriesInserted(at, count); });
    } else {
        held.reserve(static_cast<std::size_t>(count));
        for (int i = at; i < at + count; ++i)
            held.push_back(std::move(m_knowledgeBase.GetEntry(i)));
        m_knowledgeBase.RemoveEntries(at, count);
        m_recorder.entriesRemoved(at, count);
        tell([&] { emit entriesRemoved(at, count); });
    }
}

void COrvelProjectEditorDoc::RemoveEntry(int i)
{
    push(new AddRemoveEntryCommand(this, i));
}

void COrvelProjectEditorDoc::MergeEntries(CKnowledgeBase source)
{
    push(new MergeCommand(this, std::move(source)));
}

void COrvelProjectEditorDoc::SetHeader(const KbHeader& header)
{
    std::vector<SetTextsCommand::Text> texts;
    for (int k = 0; k < KbHeader::kFieldCount; ++k)
        texts.push_back({ RoundTripCheck::kHeader, k, header.GetField(k) });
    push(new SetTextsCommand(this, std::move(texts), IDS_UNDO_PROPERTIES));
}

void COrvelProjectEditorDoc::RestoreChanges(CKnowledgeBase restored)
{
    push(new RestoreCommand(this, std::move(restored)));
}

bool COrvelProjectEditorDoc::ReadFileAgain(CKnowledgeBase& fresh, QString& reason) const
{
    const QString path = GetPathName();
    try {
        errno = 0;
        if (path.isEmpty() || !fresh.Load(LocalFileName::encode(path).toStdString())) {
            reason = reasonOfFalse(errno, path);
            return false;
        }
    } catch (const std::exception& error) {
        reason = FileErrorText::reason(error);
        return false;
    }
    // An empty file holds the defaults of a new project, as when it is opened.
    if (fresh.GetLastSize() == 0)
        fresh.InitDefaults();
    return true;
}

void COrvelProjectEditorDoc::ReloadFromFile(CKnowledgeBase fresh)
{
    EndTyping();
    // The file's content is the new saved point; the history keeps what led to the content the window showed.
    fileMatched(GetPathName(), fresh.GetLastFile());
    {
        const FlagScope reloading(m_bReloading, true);
        push(new ReloadCommand(this, std::move(fresh)));
    }
    SetModifiedFlag(false);
}

void COrvelProjectEditorDoc::FileContentLost()
{
    m_recorder.fileGone();
}

bool COrvelProjectEditorDoc::FlushRecovery()
{
    return m_recorder.flushNow();
}

bool COrvelProjectEditorDoc::OnOpenDocument(const QString& path)
{
    // Taken before the read: a write while it is read shows as a change.
    std::optional<FileIdentity> status = statusOf(path);
    m_bLoadedNow = false;
    if (!Document::OnOpenDocument(path))
        return false;
    if (m_bLoadedNow) {
        status = m_knowledgeBase.GetLastFile();
    } else if (status && status->regular && status->size == 0) {
        // An empty file is not read: its bytes are known all the same.
        status->hash = ContentHash::Of({});
        status->hashed = true;
    }
    fileMatched(path, status);
    return true;
}

bool COrvelProjectEditorDoc::OnSaveDocument(const QString& path)
{
    if (!Document::OnSaveDocument(path))
        return false;
    // What Save wrote and hashed, so that nothing has to read the file again to know it. Texts saved as they are
    // although the file does not keep them: the file is not the project's content.
    fileMatched(path, m_knowledgeBase.GetLastFile(), !m_problems.hasProblems());
    emit fileSaved(path);
    return true;
}

bool COrvelProjectEditorDoc::SaveModified()
{
    // A merge closed with conflicts left is a merge that did not end: asked before the save question.
    if (const int left = m_conflicts ? m_conflicts->unresolvedCount() : 0; left > 0) {
        const QString question = QString::fromUtf8(IDS_CONFLICT_CLOSE_QUESTION).arg(left).arg(GetTitle());
        Application* app = Application::instance();
        const int answer = Prompts::instance().askChoice(app ? app->GetMainWnd() : nullptr, question,
            { QString::fromUtf8(IDS_CONFLICT_CLOSE), QString::fromUtf8(IDS_CONFLICT_CANCEL) });
        if (answer != 0)
            return false;
    }
    if (!Document::SaveModified())
        return false;
    m_recorder.discard(!IsModified());
    return true;
}

void COrvelProjectEditorDoc::OnCloseDocument()
{
    m_recorder.discard();
    m_fileGuard->fileMatched(QString(), std::nullopt);
    Document::OnCloseDocument();
}

Document::SaveCheck COrvelProjectEditorDoc::checkSaveTarget(const QString& path)
{
    return m_fileGuard->checkSave(path);
}

void COrvelProjectEditorDoc::ReplaceTexts(std::vector<EntryReplacer::FieldChange> changes, const char* title)
{
    if (changes.empty())
        return;
    std::vector<SetTextsCommand::Text> texts;
    texts.reserve(changes.size());
    for (EntryReplacer::FieldChange& change : changes)
        texts.push_back({ change.entry, change.field, std::move(change.newText) });
    push(new SetTextsCommand(
        this, std::move(texts), title ? title : IDS_UNDO_REPLACE, SetTextsCommand::Telling::EntriesAtOnce));
}

bool COrvelProjectEditorDoc::IsReplayingHistory() const
{
    return m_bReplaying;
}

void COrvelProjectEditorDoc::ReplaceContent(CKnowledgeBase content)
{
    m_knowledgeBase = std::move(content);
    GetUndoStack().clear();
    // The content is no file's: its recovery record carries it whole from now on.
    m_recorder.setBaseLost();
    emit entriesReset();
}

void COrvelProjectEditorDoc::ReplaceWithMerge(KbThreeWayMerge::Result merge, CKnowledgeBase base, CKnowledgeBase theirs)
{
    m_conflicts.reset();
    ReplaceContent(std::move(merge.merged));
    m_conflicts = std::make_unique<MergeConflicts>(*this, std::move(merge.conflicts), std::move(base), std::move(theirs));
}

void COrvelProjectEditorDoc::MarkConflicts(std::vector<MergeConflicts::Mark> marks)
{
    if (m_conflicts && !marks.empty())
        push(new MarkConflictsCommand(this, std::move(marks)));
}

void COrvelProjectEditorDoc::applyConflictMarks(std::vector<MergeConflicts::Mark>& held)
{
    const FlagScope replaying(m_bReplaying, !m_bPushing);
    m_conflicts->swapMarks(held);
}

bool COrvelProjectEditorDoc::loadFromPath(const QString& path)
{
    // Load empties the entries before it reads, also when it then fails or throws: the views must never keep
    // showing rows that no longer exist, so they hear of the load whatever its outcome.
    struct ResetViews {
        COrvelProjectEditorDoc* doc;
        ~ResetViews() { emit doc->entriesReset(); }
    } resetViews { this };
    // Each entry is checked as Load reads it, while its texts are still in the caches.
    m_problems.beginLoad();
    try {
        errno = 0;
        if (!m_knowledgeBase.Load(LocalFileName::encode(path).toStdString(),
                [this](const KbReadProgress& read) { m_problems.entriesRead(read); }))
            throw DocumentFileError(reasonOfFalse(errno, path));
    } catch (const KbFileError& error) {
        throw DocumentFileError(FileErrorText::reason(error));
    }
    m_bLoadedNow = true;
    m_problems.finishLoad();
    return true;
}

bool COrvelProjectEditorDoc::saveToPath(const QString& path)
{
    try {
        errno = 0;
        if (m_knowledgeBase.GetCount() == 0)
            throw DocumentFileError(QString::fromLatin1(IDS_NO_ENTRIES_REASON));
        if (!m_knowledgeBase.Save(LocalFileName::encode(path).toStdString()))
            throw DocumentFileError(reasonOfFalse(errno, path));
    } catch (const KbFileError& error) {
        // A write in place that failed names the backup of the old content.
        throw DocumentFileError(FileErrorText::reason(error));
    }
    return true;
}

QString COrvelProjectEditorDoc::reasonOfFalse(int errorNumber, const QString& path)
{
    // Load and Save say "false" without an error number for a folder (it opens, but is no file).
    if (errorNumber == 0 && QFileInfo(path).isDir())
        errorNumber = EISDIR;
    return errorNumber != 0 ? DocumentFileError::systemReason(errorNumber) : QString();
}

bool COrvelProjectEditorDoc::prepareSave()
{
    if (!m_problems.hasProblems())
        return true;
    // The first few texts that would change, one line each.
    constexpr int kShownTexts = 5;
    const RoundTripTally& tally = m_problems.tally();
    QStringList lines;
    QSet<std::pair<int, int>> texts;
    for (const RoundTripCheck::Problem& problem : tally.FirstProblems(4 * kShownTexts)) {
        if (texts.size() == kShownTexts || texts.contains({ problem.entry, problem.field }))
            continue;
        texts.insert({ problem.entry, problem.field });
        lines.append(m_problems.lineText(problem));
    }
    const std::int64_t changing = tally.TextsWithProblems();
    if (changing > lines.size())
        lines.append(QString::fromUtf8(IDS_SAVE_PROBLEMS_MORE).arg(changing - lines.size()));
    const QString question
        = QString::fromUtf8(IDS_SAVE_PROBLEMS_QUESTION).arg(changing).arg(lines.join(QLatin1Char('\n')));
    const QStringList answers { QString::fromUtf8(IDS_SAVE_FIX_AND_SAVE), QString::fromUtf8(IDS_SAVE_AS_IT_IS),
        QString::fromUtf8(IDS_SAVE_CANCEL) };
    Application* app = Application::instance();
    // The first answer is the default (Enter), the last the one that changes nothing (Escape).
    switch (Prompts::instance().askChoice(app ? app->GetMainWnd() : nullptr, question, answers)) {
    case 0:
        FixAllProblems();
        return true;
    case 1:
        return true;
    default:
        break;
    }
    if (const auto first = tally.FirstProblem())
        emit problemToShow(first->entry, first->field);
    return false;
}

void COrvelProjectEditorDoc::applyTexts(std::vector<SetTextsCommand::Text>& held, SetTextsCommand::Telling telling)
{
    const ApplyScope apply(m_bReplaying, !m_bPushing, m_recorder);
    EndTyping();
    bool header = false;
    for (SetTextsCommand::Text& change : held) {
        header = header || change.entry == RoundTripCheck::kHeader;
        std::string& text = change.entry == RoundTripCheck::kHeader
            ? m_knowledgeBase.GetHeader().GetField(change.field)
            : m_knowledgeBase.GetEntry(change.entry).GetField(change.field);
        std::swap(text, change.text);
    }
    if (header)
        tell([&] { emit headerChanged(); });
    // A few texts are told one by one; many at once, as a replace tells its entries.
    constexpr std::size_t kToldOneByOne = 64;
    if (telling == SetTextsCommand::Telling::EntriesAtOnce || held.size() > kToldOneByOne) {
        std::vector<int> indexes;
        std::vector<std::uint8_t> fields; // of each entry of indexes
        for (const SetTextsCommand::Text& change : held) {
            if (change.entry == RoundTripCheck::kHeader)
                continue;
            // The recovery record hears of each text all the same.
            m_recorder.fieldChanged(change.entry, change.field);
            const auto bit = static_cast<std::uint8_t>(1u << change.field);
            if (indexes.empty() || indexes.back() != change.entry) {
                indexes.push_back(change.entry);
                fields.push_back(bit);
            } else {
                fields.back() |= bit;
            }
        }
        if (!std::is_sorted(indexes.begin(), indexes.end())) {
            // Each entry once, with every field it changed in.
            std::vector<std::pair<int, std::uint8_t>> byEntry;
            for (std::size_t n = 0; n < indexes.size(); ++n)
                byEntry.emplace_back(indexes[n], fields[n]);
            std::sort(byEntry.begin(), byEntry.end());
            indexes.clear();
            fields.clear();
            for (const auto& [entry, bits] : byEntry) {
                if (!indexes.empty() && indexes.back() == entry) {
                    fields.back() |= bits;
                    continue;
                }
                indexes.push_back(entry);
                fields.push_back(bits);
            }
        }
        const ValueScope<const std::vector<std::uint8_t>*> telling(m_pTellingFields, &fields);
        if (!indexes.empty())
            tell([&] { emit entriesChanged(indexes); });
        return;
    }
    for (const SetTextsCommand::Text& change : held) {
        if (change.entry != RoundTripCheck::kHeader) {
            const std::string& text = m_knowledgeBase.GetEntry(change.entry).GetField(change.field);
            tell([&] { emit entryChanged(change.entry, change.field, static_cast<int>(text.size())); });
        }
    }
}

void COrvelProjectEditorDoc::push(QUndoCommand* command)
{
    // The history owns the command once pushed; if its first redo throws, it was never taken.
    std::unique_ptr<QUndoCommand> owned(command);
    // Any other change ends a run of typing; typing ends it only when it does not merge.
    if (command->id() == -1)
        EndTyping();
    const FlagScope pushing(m_bPushing, true);
    GetUndoStack().push(owned.get());
    owned.release();
}

void COrvelProjectEditorDoc::applyText(int i, int k, TextSplice& splice)
{
    const ApplyScope apply(m_bReplaying, !m_bPushing, m_recorder);
    if (m_bReplaying)
        EndTyping();
    splice.applyTo(m_knowledgeBase.GetEntry(i).GetField(k));
    const ValueScope<const TextSplice*> telling(m_pTellingSplice, &splice);
    tell([&] { emit entryChanged(i, k, static_cast<int>(splice.position() + splice.length())); });
}

void COrvelProjectEditorDoc::applyPresence(int i, KbEntry& held, bool insert)
{
    const ApplyScope apply(m_bReplaying, !m_bPushing, m_recorder);
    if (m_bReplaying)
        EndTyping();
    if (insert) {
        m_knowledgeBase.InsertEntry(i, std::move(held));
        held = KbEntry();
        tell([&] { emit entryInserted(i); });
    } else {
        held = std::move(m_knowledgeBase.GetEntry(i));
        m_knowledgeBase.RemoveEntry(i);
        tell([&] { emit entryRemoved(i); });
    }
}

void COrvelProjectEditorDoc::applyMerge(
    CKnowledgeBase* source, KbMergeStats& stats, std::vector<KbEntry>& held, bool redo)
{
    const ApplyScope apply(m_bReplaying, !m_bPushing, m_recorder);
    if (m_bReplaying)
        EndTyping();
    if (source) {
        // The source is the command's own and is thrown away after this: its new entries move over.
        m_knowledgeBase.MergeEntries(std::move(*source), &stats);
    } else if (redo) {
        // The appended entries first, then the blanks in the order taken: a blank may have gone from an entry
        // that this merge appended.
        m_knowledgeBase.InsertEntries(m_knowledgeBase.GetCount(), std::move(held));
        held = std::vector<KbEntry>();
        for (int index : stats.blankTakenFrom)
            m_knowledgeBase.GetEntry(index).m_strAuthor.erase(0, 1);
    } else {
        for (auto it = stats.blankTakenFrom.rbegin(); it != stats.blankTakenFrom.rend(); ++it)
            m_knowledgeBase.GetEntry(*it).m_strAuthor.insert(0, 1, ' ');
        const int first = m_knowledgeBase.GetCount() - stats.appended;
        held.reserve(static_cast<std::size_t>(stats.appended));
        for (int i = first; i < m_knowledgeBase.GetCount(); ++i)
            held.push_back(std::move(m_knowledgeBase.GetEntry(i)));
        m_knowledgeBase.RemoveLastEntries(stats.appended);
    }
    for (int index : stats.blankTakenFrom)
        m_recorder.fieldChanged(index, 3);
    const bool appended = source || redo;
    const int first = m_knowledgeBase.GetCount() - (appended ? stats.appended : 0);
    if (stats.appended > 0) {
        if (appended)
            m_recorder.entriesAppended(first);
        else
            m_recorder.lastEntriesRemoved(stats.appended);
    }
    // An appended entry that lost a blank is told as it is now, with the block.
    std::vector<int> authors;
    for (int index : stats.blankTakenFrom) {
        if (index < first)
            authors.push_back(index);
    }
    std::sort(authors.begin(), authors.end());
    authors.erase(std::unique(authors.begin(), authors.end()), authors.end());
    tell([&] { emit entriesMerged(first, stats.appended, appended, authors); });
}

void COrvelProjectEditorDoc::applyContent(CKnowledgeBase& held)
{
    if (m_bReloading) {
        // The first redo of a reload makes the project its file: the recovery record has nothing to begin or take.
        const FlagScope replaying(m_bReplaying, false);
        EndTyping();
        std::swap(m_knowledgeBase, held);
        emit entriesReset();
        return;
    }
    const ApplyScope apply(m_bReplaying, !m_bPushing, m_recorder);
    EndTyping();
    std::swap(m_knowledgeBase, held);
    m_recorder.entriesReset();
    emit entriesReset();
}

void COrvelProjectEditorDoc::fileMatched(
    const QString& path, const std::optional<FileIdentity>& status, bool contentIsFile)
{
    m_recorder.setBase(path, status, QFileInfo(path).fileName(), contentIsFile);
    m_fileGuard->fileMatched(path, status);
}
