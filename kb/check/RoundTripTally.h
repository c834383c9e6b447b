#pragma once

#include "EntryBlockMove.h"
#include "EntryMasks.h"
#include "KbHeader.h"
#include "KbReadProgress.h"
#include "KeyListGroups.h"
#include "KnowledgeBase.h"
#include "RoundTripCheck.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

// The problems and notices of a whole project, kept up to date one change at a time, and listed as lines in
// file order: the header's first, then each entry's, by field. A change of one text costs that entry's length
// and a few steps per line count; adding or removing an entry moves the masks and line sums of the entries on
// its shorter side (EntryMasks).
// The notices (repeated and empty key lists) are counted only once CountRepeatedKeys asked for them: grouping a
// large project's key lists costs about as much as checking all its texts, and the editor lists them among its
// findings instead.
class RoundTripTally {
public:
    using Mask = RoundTripCheck::Mask;
    using Problem = RoundTripCheck::Problem;

    // The lines of one entry (or of the header) changed with the last update.
    struct LineChange {
        int entry; // RoundTripCheck::kHeader for the header
        // Where its lines start once the changes listed before this one are made and the later ones are not:
        // the changes come later entries first, so each can be applied to a list of lines in turn.
        std::int64_t firstLine;
        int oldLines;
        int newLines;
    };

    // Checks the knowledge base afresh; repeated key lists stay counted if they were.
    void Reset(const CKnowledgeBase& kb);
    // The same in steps while a Load reads, so that each entry is checked while its texts are in the caches:
    // BeginReading, EntriesRead with each count that Load's readAhead is told, FinishReading once Load returned.
    void BeginReading();
    void EntriesRead(const CKnowledgeBase& kb, int complete);
    // The same with what the reader tells of the texts: those without a zero byte are not scanned again.
    void EntriesRead(const CKnowledgeBase& kb, const KbReadProgress& progress);
    void FinishReading(const CKnowledgeBase& kb);
    // From now on the notices are counted too; a renumbering update.
    void CountRepeatedKeys(const CKnowledgeBase& kb);
    bool CountsRepeatedKeys() const { return m_bCountRepeats; }

    void HeaderChanged(const KbHeader& header);
    // A text of entry i changed; keysChanged when it was the key list.
    void EntryChanged(const CKnowledgeBase& kb, int i, bool keysChanged);
    // Any texts of the entries listed changed: one update, each entry checked again.
    void EntriesChanged(const CKnowledgeBase& kb, const std::vector<int>& indexes);
    // An entry was inserted at i; kb holds GetEntryCount() + 1 entries now.
    void EntryInserted(const CKnowledgeBase& kb, int i);
    // Entry i was removed; kb holds GetEntryCount() - 1 entries now.
    void EntryRemoved(const CKnowledgeBase& kb, int i);
    // count entries were inserted at first, or removed from first on: only they and the entries that are or
    // were first or last are checked; a renumbering update.
    void EntriesInserted(const CKnowledgeBase& kb, int first, int count);
    void EntriesRemoved(const CKnowledgeBase& kb, int first, int count);
    // Entries moved as one block (forward) or back: no text changed, so only the entries that are or were first
    // or last are checked again; a renumbering update that costs the span of the move.
    void EntriesMoved(const CKnowledgeBase& kb, const EntryBlockMove& move, bool forward);

    // The entries whose lines the last update changed. After Reset, an insertion, a removal or the start of
    // counting repeats, lines after the first change may have moved: Renumbered() is true and the lines are best
    // read afresh. After a move the entries listed are those whose own lines changed.
    const std::vector<LineChange>& LastChanges() const { return m_changes; }
    bool Renumbered() const { return m_bRenumbered; }

    int GetEntryCount() const { return m_masks.size(); }
    // Problems, which change the text on saving, and notices, which do not.
    std::int64_t ProblemCount() const { return m_nProblems; }
    std::int64_t NoticeCount() const { return m_nNotices; }
    std::int64_t LineCount() const { return HeaderLines() + m_masks.TotalLines(); }

    Mask HeaderMask() const { return m_headerMask; }
    // The problems and notices of entry i, RepeatedKeys included once counted.
    Mask EntryMask(int i) const { return m_masks[i]; }
    // The first entry with entry i's key list (i itself unless RepeatedKeys is set); only while counting repeats.
    int FirstWithKeysOf(int i) const { return m_groups.FirstWithKeysOf(i); }

    // Line n, 0 <= n < LineCount().
    Problem LineAt(std::int64_t n) const;
    // The first line of entry (of the header for RoundTripCheck::kHeader), or where it would be if it had one.
    std::int64_t FirstLineOf(int entry) const;
    // The first problem in file order, notices left aside.
    std::optional<Problem> FirstProblem() const;
    // The entries with a problem, notices left aside, in order.
    std::vector<int> EntriesWithProblems() const;
    // The number of texts that hold a problem: the texts that saving would change.
    std::int64_t TextsWithProblems() const;
    // The first problems in file order, notices left aside, at most limit of them.
    std::vector<Problem> FirstProblems(int limit) const;

private:
    int HeaderLines() const;
    // Checks entry i again and records the change of its lines.
    void Recheck(const CKnowledgeBase& kb, int i);
    Mask MaskOf(const CKnowledgeBase& kb, int i) const;
    // The mask without the notices while they are not counted.
    Mask Kept(Mask mask) const;
    void SetMask(int i, Mask mask);
    void Count(Mask mask, int sign);
    void RecountAll();
    // blocksKept: the update keeps the line sums as it goes, so a renumbering needs no recount.
    void BeginUpdate(bool renumbered, bool blocksKept = false);
    void EndUpdate();

    Mask m_headerMask = 0;
    EntryMasks m_masks;
    KeyListGroups m_groups;
    bool m_bCountRepeats = false;
    std::int64_t m_nProblems = 0;
    std::int64_t m_nNotices = 0;
    std::vector<LineChange> m_changes;
    std::unordered_map<int, std::size_t> m_changeAt; // entry -> its place in m_changes
    std::vector<int> m_touched;
    int m_nRead = 0;
    bool m_bRenumbered = false;
    bool m_bBlocksKept = false;
};
