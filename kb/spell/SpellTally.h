#pragma once

#include "EntryBlockMove.h"
#include "KnowledgeBase.h"
#include "PlaceList.h"
#include "SpellChecker.h"

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// The misspelt words of a whole project, one line per distinct word in alphabetical order (letter case aside),
// each with the entries that hold it. Checked are the reply lists and the header, and the key, second and third
// lists when asked. A change of one entry rereads that entry alone. A removed entry leaves its place empty
// rather than renumbering every later entry of every line (the places are packed away once a few hundred are
// empty); a block inserted or removed reads or drops only its entries, and a move rearranges only its span. A
// large project is checked afresh in steps (BeginCompute, then ComputeSome until it says done); entries not
// reached yet hold no words so far.
class SpellTally {
public:
    // The entry number of the header in EntriesOf().
    static constexpr int kHeader = -1;

    struct LineChange {
        std::int64_t firstLine;
        int oldLines;
        int newLines;
    };

    // An entry whose checked texts hold countedBytes or more keeps the count of each of its words, so that a
    // keystroke in it rereads only the words around the splice.
    static constexpr std::size_t kCountedBytes = 8192;

    explicit SpellTally(SpellChecker& checker, std::size_t countedBytes = kCountedBytes);
    SpellTally(const SpellTally&) = delete;
    SpellTally& operator=(const SpellTally&) = delete;

    // Whether the key, second and third lists are checked; takes effect with the next check afresh.
    void SetCheckKeys(bool checkKeys) { m_bCheckKeys = checkKeys; }
    bool ChecksField(int field) const { return field == 4 || (m_bCheckKeys && field >= 0 && field <= 2); }

    // Checks the knowledge base afresh, all at once.
    void Reset(const CKnowledgeBase& kb);
    // Forgets every word: a project not checked at all.
    void Clear();
    // Starts checking afresh (the header at once); no entry is checked yet.
    void BeginCompute(const CKnowledgeBase& kb);
    // Checks up to n more entries; true once every entry is checked.
    bool ComputeSome(const CKnowledgeBase& kb, int n);
    bool IsComplete() const { return m_nComputed == GetEntryCount(); }
    int ComputedCount() const { return m_nComputed; }
    int GetEntryCount() const { return static_cast<int>(m_entrySpans.size()); }

    void EntryChanged(const CKnowledgeBase& kb, int i);
    // Field k of entry i changed by a splice: at pos, inserted bytes (kb holds them) stand where removed stood.
    // A large entry rereads only the words around the splice; a small one is read whole.
    void EntrySpliced(const CKnowledgeBase& kb, int i, int k, std::size_t pos, std::string_view removed,
        std::size_t inserted);
    // Texts of the entries listed changed (a replace over the project): each word's line changes once, however
    // many of its entries changed; a renumbering update. fields, when not empty, tells for each entry listed the
    // fields that changed (bit k for field k): an entry none of whose checked fields changed is not read.
    void EntriesChanged(
        const CKnowledgeBase& kb, const std::vector<int>& indexes, const std::vector<std::uint8_t>& fields = {});
    void HeaderChanged(const CKnowledgeBase& kb);
    // An entry was inserted at i; kb holds GetEntryCount() + 1 entries now.
    void EntryInserted(const CKnowledgeBase& kb, int i);
    // Entry i was removed.
    void EntryRemoved(int i);
    // count entries were inserted at first (kb holds them), or removed from first on.
    void EntriesInserted(const CKnowledgeBase& kb, int first, int count);
    void EntriesRemoved(int first, int count);
    // Entries moved as one block (forward) or back, once every entry is checked: no text changed.
    void EntriesMoved(const EntryBlockMove& move, bool forward);
    // The checker accepts more words than before (the personal dictionary, a skipped word): their lines go.
    void Recheck();

    const std::vector<LineChange>& LastChanges() const { return m_changes; }
    // After a renumbering update every line may read otherwise: they are best read afresh.
    bool Renumbered() const { return m_bRenumbered; }

    std::int64_t LineCount() const { return static_cast<std::int64_t>(m_lines.size()); }
    // The word of line n (code page bytes), and the entries holding it, ascending, kHeader first.
    const std::string& LineWord(std::int64_t n) const { return m_words[m_lines[static_cast<std::size_t>(n)]].text; }
    std::vector<int> LineEntries(std::int64_t n) const;
    // The first entry after entry after (kHeader: the first entry) that holds the word of line n; kHeader when
    // none does.
    int EntryAfter(std::int64_t n, int after) const;
    // The line of the word, or -1.
    std::int64_t LineOf(std::string_view word) const;
    // Line n in words (UTF-8): "«превет» — 3 записи: 12, 40, 77".
    std::string Describe(std::int64_t n) const;
    // The misspelt words of entry i, distinct, in no order.
    std::vector<std::string> WordsOf(int i) const;

private:
    static constexpr std::uint32_t kNoCounts = 0xFFFFFFFF;
    struct WordInfo {
        std::string text;
        std::string key; // folded, for the order of the lines
        PlaceList entries; // places, ascending (see m_emptyPlaces)
        std::uint32_t known = SpellChecker::kNotKnown;
    };

    void BeginUpdate(bool renumbered);
    std::uint32_t IdOf(std::string_view word);
    // A word that no entry holds any more is forgotten and its id used again: typing a word letter by letter
    // would otherwise keep every stage of it.
    void Forget(std::uint32_t id);
    // The id of a word the checker knows by its index: one hash look-up per distinct word, not per sight.
    std::uint32_t IdOfKnown(std::uint32_t known, std::string_view word);
    // The distinct misspelt words of the checked fields of entry i (or of the header) into ids.
    void Scan(const CKnowledgeBase& kb, int i, std::vector<std::uint32_t>& ids);
    // Scan for an entry; a large one also counts how often each word stands in it, for later splices.
    void Reread(const CKnowledgeBase& kb, int i, std::vector<std::uint32_t>& ids);
    // Entry i keeps no counts any more.
    void DropCounts(int i);
    std::span<const std::uint32_t> IdsOf(int i) const;
    void StoreIds(int i, const std::vector<std::uint32_t>& ids);
    void RemoveId(int i, std::uint32_t id);
    // Packs the ids of every entry anew, leaving out the room that changes left behind.
    void Compact();
    void Join(std::uint32_t id, int entry);
    void Leave(std::uint32_t id, int entry);
    std::size_t LinePosition(std::uint32_t id) const;
    // Sorts the lines from sorted on and merges them with those before.
    void MergeNewLines(std::size_t sorted);
    // Adds delta to every place from on; no place may be empty.
    void Renumber(int from, int delta);
    // The place of entry i, and the entry at a place that is not empty.
    int PlaceOf(int i) const;
    int EntryAt(int place) const;
    // Renumbers every line so that no place is empty: the place of each entry is its number again.
    void PackPlaces();
    // The ids of the words of entries first to last (checked ones), each once.
    std::vector<std::uint32_t> WordsIn(int first, int last) const;

    SpellChecker& m_checker;
    std::size_t m_nCountedBytes;
    bool m_bCheckKeys = false;
    std::vector<WordInfo> m_words; // per id
    std::vector<std::uint32_t> m_freeIds;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
    };
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> m_idOf;
    std::vector<std::uint32_t> m_idOfKnown; // the checker's known index: id + 1, 0 for none yet
    // The ids of every entry side by side in one pool, rather than a vector per entry: a million entries cost
    // no million allocations. A change that needs more room appends; the room left behind is packed away later.
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t count = 0;
        std::uint32_t counts = kNoCounts; // in m_counts, for a large entry
    };
    // Per entry; a deque, so that removing the first of a million entries moves none of the others.
    std::deque<Span> m_entrySpans;
    std::vector<std::uint32_t> m_pool;
    // Of each large entry, how many times each of its words stands in it: a word leaves the entry only when a
    // splice takes its last sight.
    using Counts = std::unordered_map<std::uint32_t, std::uint32_t>;
    std::vector<Counts> m_counts;
    std::vector<std::uint32_t> m_freeCounts;
    std::size_t m_nWasted = 0;
    std::vector<std::uint32_t> m_scan;
    std::vector<std::uint32_t> m_headerWords;
    std::vector<std::uint32_t> m_lines; // ids with entries, in order of key then text
    int m_nComputed = 0;
    // The lines name entries by place: an entry's number plus the empty places before it, which removed entries
    // left behind. Ascending; none most of the time, and then a place is the entry's number.
    std::vector<int> m_emptyPlaces;
    std::vector<LineChange> m_changes;
    bool m_bRenumbered = false;
    bool m_bRecording = true;
};
