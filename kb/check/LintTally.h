#pragma once

#include "EntryBlockMove.h"
#include "EntryGroups.h"
#include "EntryMasks.h"
#include "FrontGapVector.h"
#include "ItemCounts.h"
#include "KnowledgeBase.h"
#include "LintCheck.h"
#include "ShareWorkers.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The findings of a whole project, kept up to date one change at a time, and listed as lines in file order,
// one line per entry, field and kind, of the kinds a line mask admits. A change of one entry rehashes only
// that entry's texts and looks at the groups it leaves and joins; adding or removing an entry moves the entries
// on its shorter side only: the groups name entries by slot (FrontGapVector), which a front removal keeps. A large
// project is checked afresh in steps (BeginCompute, then ComputeSome until it says done), between which changes may
// come: entries not reached yet have no findings so far.
class LintTally {
public:
    using Mask = LintCheck::Mask;
    using Finding = LintCheck::Finding;
    using Kind = LintCheck::Kind;

    // The lines of one entry changed with the last update, as RoundTripTally tells them.
    struct LineChange {
        int entry;
        std::int64_t firstLine;
        int oldLines;
        int newLines;
    };

    // The entries a thread reads at least when many change at once.
    static constexpr int kEntriesPerThread = 1 << 14;

    explicit LintTally(int entriesPerThread = kEntriesPerThread);
    LintTally(const LintTally&) = delete;
    LintTally& operator=(const LintTally&) = delete;

    // Checks the knowledge base afresh, all at once.
    void Reset(const CKnowledgeBase& kb);
    // Starts checking afresh; nothing is found yet.
    void BeginCompute(const CKnowledgeBase& kb);
    // Checks up to n more entries; true once every entry is checked.
    bool ComputeSome(const CKnowledgeBase& kb, int n);
    bool IsComplete() const { return m_nComputed == GetEntryCount(); }
    // How many threads at most read the texts of a check afresh, taking fewestEach entries of a step at a time;
    // taken by the next BeginCompute. The groups are joined on the calling thread, in order, whatever the
    // number.
    void SetReaders(int threads, int fewestEach);
    int ComputedCount() const { return m_nComputed; }

    // A text of entry i changed.
    void EntryChanged(const CKnowledgeBase& kb, int i);
    // Field of entry i changed by a splice, as typing tells it: at position, length bytes stand where the bytes
    // removed stood. A long list's findings of itself follow the items around the splice from the second
    // splice on; the rest of the entry is read again as for EntryChanged.
    void EntrySpliced(
        const CKnowledgeBase& kb, int i, int field, std::size_t position, std::size_t length, std::string_view removed);
    // Texts of the entries listed changed; beyond a few entries a renumbering update. fields, when not empty,
    // tells for each entry listed the fields that changed (bit k for field k): the others' findings of
    // themselves and their groups are kept. Many entries are read by a few threads, then joined in order.
    void EntriesChanged(
        const CKnowledgeBase& kb, const std::vector<int>& indexes, const std::vector<std::uint8_t>& fields = {});
    // An entry was inserted at i; kb holds GetEntryCount() + 1 entries now.
    void EntryInserted(const CKnowledgeBase& kb, int i);
    // Entry i was removed; kb holds GetEntryCount() - 1 entries now.
    void EntryRemoved(int i);
    // count entries were inserted at first as one block (a paste, a merge taken back again); a renumbering
    // update that reads the new entries only.
    void EntriesInserted(const CKnowledgeBase& kb, int first, int count);
    // The count entries from first were removed as one block; kb no longer holds them. A renumbering update.
    void EntriesRemoved(int first, int count);
    // Entries moved as one block (forward) or back, once every entry is checked: no text changed, so only which
    // entry of a group comes first may; a renumbering update that costs the span and the moved entries' groups.
    void EntriesMoved(const EntryBlockMove& move, bool forward);

    const std::vector<LineChange>& LastChanges() const { return m_changes; }
    // The entries whose findings the last update changed, whatever the line mask (a step of a check afresh too).
    const std::vector<int>& ChangedEntries() const { return m_changedEntries; }
    // After a renumbering update lines may have moved anywhere: they are best read afresh.
    bool Renumbered() const { return m_bRenumbered; }

    // The (field, kind) bits that are lines; a renumbering update.
    void SetLineMask(Mask mask);
    Mask LineMask() const { return m_masks.LineMask(); }
    std::int64_t LineCount() const { return m_masks.TotalLines(); }
    // Line n, 0 <= n < LineCount().
    Finding LineAt(std::int64_t n) const;
    // The first line of entry, or where it would be if it had one.
    std::int64_t FirstLineOf(int entry) const;

    int GetEntryCount() const { return m_masks.size(); }
    // Every finding of entry i, whatever the line mask.
    Mask EntryMask(int i) const { return m_masks[i]; }
    // The findings of a kind, in any field, whatever the line mask; and of every kind.
    std::int64_t KindCount(Kind kind) const { return m_kindCounts[static_cast<std::size_t>(kind)]; }
    std::int64_t FindingCount() const;
    // The entries with a finding of kind, ascending.
    std::vector<int> EntriesWith(Kind kind) const;

    // The first entry with entry i's key list, and the first equal to it in all five texts (i itself if none).
    int FirstWithKeysOf(int i) const;
    int FirstEqualTo(int i) const;
    // The other entries that hold entry i's key item (folded) with the same context lists and another key list,
    // ascending.
    std::vector<int> EntriesSharingKey(const CKnowledgeBase& kb, int i, std::string_view item) const;

    // The finding in words (UTF-8): "ключ «привет» также в записях 12, 40".
    std::string Describe(const CKnowledgeBase& kb, const Finding& finding) const;
    // Every finding of a checked knowledge base, in file order.
    std::vector<Finding> AllFindings() const;

private:
    struct EntryState {
        Mask local = 0;
        std::uint64_t keysKey = 0;
        std::uint64_t entryKey = 0;
        std::uint64_t contextKey = 0;
        std::uint32_t keysGroup = 0;
        std::uint32_t entryGroup = 0;
        std::uint32_t itemStart = 0; // in m_itemGroups
        std::uint32_t itemCount = 0;
    };

    // What reading one entry's texts gives before its groups are joined: its findings of itself, its keys,
    // and where its key items' keys stand among those of its share.
    struct TextsRead {
        Mask local = 0;
        std::uint64_t keysKey = 0;
        std::uint64_t entryKey = 0;
        std::uint64_t contextKey = 0;
        std::uint32_t itemAt = 0;
        std::uint32_t itemCount = 0;
        std::uint32_t share = 0;
    };
    // Reads an entry's texts; its distinct non-empty key items' keys, each with the context lists, are
    // appended to itemKeys. local, when given, is the entry's findings of itself, known without reading its lists.
    static void ReadTexts(
        const KbEntry& entry, TextsRead& read, std::vector<std::uint64_t>& itemKeys, const Mask* local = nullptr);
    // The texts read of a piece of a step, each part's keys apart: parts of m_nFewestPerReader entries that the
    // readers take, each writing its own entries' rows and its own keys only.
    struct PieceRead {
        std::vector<TextsRead> reads;
        std::vector<std::vector<std::uint64_t>> keys;
    };
    // Has entries first..end (one past) read into piece: by the readers, which go on while this thread joins
    // the piece before (FinishRead waits for them), or at once without readers.
    void StartRead(const CKnowledgeBase& kb, int first, int end, PieceRead& piece);
    void FinishRead();
    // Joins the entries read into piece, from first on, in order.
    void JoinPiece(const PieceRead& piece, int first);
    // About how many key items the project holds, from a sample of its entries.
    static std::size_t ProjectedKeyItems(const CKnowledgeBase& kb);
    // Entries read together before their groups are joined, so that the groups' slots are fetched meanwhile.
    static constexpr int kBatch = 16;
    using BatchStarts = std::array<std::size_t, kBatch + 1>;
    std::uint32_t NewId(int index);
    // Room for more ids beyond the free ones, in large steps: the states are tens of megabytes, and each
    // growth copies them into fresh pages.
    void ReserveIds(std::size_t more);
    // Gives entries first..last (at most kBatch) fresh ids and reads them, their groups' slots fetched;
    // starts[i - first] is where entry i's key items' keys begin in m_scratchKeys.
    void ReadBatch(const CKnowledgeBase& kb, int first, int last, BatchStarts& starts);
    // Reads entry i's texts into its state and joins its groups; the ids whose findings may have changed go to
    // m_touched.
    void Enter(const CKnowledgeBase& kb, int i, std::uint32_t id);
    // The two halves of Enter: the texts read (the key items' keys appended to m_scratchKeys), then the groups
    // joined, the key items' from itemKeys.
    // local, when given, is the entry's findings of itself, known without reading its lists.
    void Read(const CKnowledgeBase& kb, int i, std::uint32_t id, const Mask* local = nullptr);
    // What Read finds of an entry, from its texts alone: the fields (bits) not changed since old was read are
    // taken from old. The key items' keys go to keys unless the key and context lists are unchanged; then
    // fresh keeps old's items and itemsKept says so.
    struct FreshRead {
        EntryState state;
        std::size_t keys = 0; // where its items' keys begin
        bool itemsKept = false;
    };
    static void ReadTexts(const KbEntry& entry, unsigned fields, const EntryState& old, FreshRead& fresh,
        std::vector<std::uint64_t>& keys);
    // One share of the entries EntriesChanged reads apart, by one thread.
    struct ReadShare {
        std::vector<int> indexes;
        std::vector<FreshRead> reads;
        std::vector<std::uint64_t> keys;
    };
    // Reads the checked entries of indexes (fields as EntriesChanged has them) into shares, in order; touches
    // nothing of the tally, so that a few threads read at once.
    std::vector<ReadShare> ReadApart(
        const CKnowledgeBase& kb, const std::vector<int>& indexes, const std::vector<std::uint8_t>& fields) const;
    // The groups of entry id follow its state read anew from old: a group whose key is kept is left alone, and
    // the key items' groups too when the items were kept or itemKeys holds the same ones.
    void Regroup(std::uint32_t id, const EntryState& old, const std::uint64_t* itemKeys, bool itemsKept);
    // Hints that entry id is regrouped soon: its groups' places and the new keys' slots are fetched meanwhile.
    void PrefetchRegroup(std::uint32_t id, const FreshRead& fresh, const std::uint64_t* itemKeys) const;
    void Join(std::uint32_t id, const std::uint64_t* itemKeys);
    void Leave(std::uint32_t id);
    // The key items' halves of Join and Leave.
    void JoinItems(std::uint32_t id, const std::uint64_t* itemKeys);
    void LeaveItems(std::uint32_t id);
    void Touch(const EntryGroups& groups, std::uint32_t group);
    Mask MaskOf(std::uint32_t id) const;
    void Recheck(std::uint32_t id);
    void SetMask(int i, Mask mask);
    void Count(Mask mask, int sign);
    void RecountLines();
    // An entry's slot from its index, and an id's index from its slot (negative for an id let go).
    int SlotOf(int index) const;
    int IndexOf(std::uint32_t id) const;
    // The ids of the entries a change moved to other slots follow them.
    void FollowSlots(const FrontGapVector<std::uint32_t>::Moved& moved);
    void BeginUpdate(bool renumbered);
    void EndUpdate();
    // Reads entry i again, its groups and the entries they touch included.
    void Update(const CKnowledgeBase& kb, int i, const Mask* local = nullptr);
    // The long lists being typed in forget what they counted of an entry whose id goes or whose texts changed
    // otherwise.
    void ForgetSplicedLists(std::uint32_t id);
    void CompactItems();
    int LinesOf(Mask mask) const;

    // Per entry index, laid out alike: the two take the same insertions and removals.
    EntryMasks m_masks;
    // Each entry's id plus one, 0 (kNone + 1) beyond the entries checked: a fresh check's zeroed pages need no
    // writing.
    FrontGapVector<std::uint32_t> m_idOf;
    std::uint32_t IdAt(int i) const { return m_idOf[static_cast<std::size_t>(i)] - 1; }
    void SetIdAt(int i, std::uint32_t id) { m_idOf[static_cast<std::size_t>(i)] = id + 1; }
    std::vector<int> m_indexOfId; // the slot of each id's entry, -1 once let go
    std::vector<std::uint32_t> m_freeIds;
    std::vector<EntryState> m_states; // per id
    std::vector<std::uint32_t> m_itemGroups; // the key items' groups of every id, each id's together
    std::vector<std::uint64_t> m_scratchKeys; // the key items' keys of the entries being read
    std::size_t m_nLiveItems = 0;
    EntryGroups m_keyLists { m_indexOfId };
    EntryGroups m_entries { m_indexOfId };
    EntryGroups m_keyItems { m_indexOfId };
    struct SplicedList {
        std::uint32_t id;
        ItemCounts counts;
    };
    std::vector<SplicedList> m_splicedLists; // the few long lists typed in last
    int m_nEntriesPerThread;
    int m_nComputed = 0;
    int m_nReaders = 1;
    int m_nFewestPerReader = 1;
    // Kept from BeginCompute until the check is complete, so that no step starts threads.
    std::unique_ptr<ShareWorkers> m_readers;
    // Two pieces: the one joined and the one the readers read meanwhile.
    std::array<PieceRead, 2> m_pieces;
    std::function<void(int)> m_readPart;
    bool m_bMapped = false; // the pages of a fresh check's tables are all mapped

    std::array<std::int64_t, LintCheck::kKinds> m_kindCounts {};
    std::vector<LineChange> m_changes;
    std::vector<int> m_changedEntries;
    std::vector<std::uint32_t> m_touched;
    bool m_bRenumbered = false;
    bool m_bRecount = false;
    bool m_bRecording = true;
};
