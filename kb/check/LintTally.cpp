/*
 * Keeps a mask of findings for the checked entries of a knowledge base and brings it up to date as
 * entries change, come, go or move. Texts are reduced to hashes, which put an entry into groups of
 * equal key lists, equal entries and equal key items within one context. An update reads texts,
 * lets the entry's id leave and join groups, gathers in m_touched the ids whose findings that may
 * change, and rechecks their masks, from which the line numbers follow. Checking runs from the
 * front: BeginCompute, then ComputeSome until it returns true, with entries from m_nComputed on
 * still waiting. Calls that read texts expect the base to hold the new ones already.
 */
#include "LintTally.h"

#include "CodePage1251.h"

#include <algorithm>
#include <bit>
#include <thread>

namespace {

using Kind = LintCheck::Kind;
using Mask = LintCheck::Mask;

constexpr std::uint32_t kNone = EntryGroups::kNone;
// The three kinds that compare entries are kept on field 0, as bits 0, 1 and 2; MaskOf adds them
// to the bits an entry's own texts show.
constexpr Mask kSharedKey = LintCheck::Bit(0, Kind::SharedKey);
constexpr Mask kDuplicate = LintCheck::Bit(0, Kind::DuplicateEntry);
constexpr Mask kRepeatedKeys = LintCheck::Bit(0, Kind::RepeatedKeys);
// Findings never shown, however many: a line names at most this many entries and items.
constexpr std::size_t kNamedEntries = 5;
constexpr std::size_t kNamedItems = 3;

// The exact texts, each hash seeding the next: the length ending each text keeps the fields apart.
std::uint64_t exactKey(std::string_view text, std::uint64_t seed)
{
    return LintCheck::Hash(text, false, seed);
}

// Chains the other fields onto the hash of the key list, so a caller that has keysKey need not
// hash the keys again. Each field seeds the next: a change in one of them changes the key, and the
// chain has to be run through from the keys onward.
std::uint64_t entryKeyOf(const KbEntry& entry, std::uint64_t keysKey)
{
    std::uint64_t key = keysKey;
    for (int k = KbEntry::kKeys + 1; k < KbEntry::kFieldCount; ++k)
        key = LintCheck::Hash(entry.GetField(k), false, key);
    return key;
}

// The texts are stored in code page 1251 while messages are UTF-8, so the bytes are converted
// before they are put between the quotes.
std::string quoted(std::string_view bytes)
{
    return "«" + CodePage1251::toUtf8(std::string(bytes)) + "»";
}

// One entry takes the singular word, more take the plural. Seven entries give the first five
// numbers and then "и ещё 2". The caller passes at least one entry; an empty list would give the
// bare plural word.
std::string entryList(const std::vector<int>& entries)
{
    std::string out = entries.size() == 1 ? "записи " : "записях ";
    for (std::size_t i = 0; i < entries.size() && i < kNamedEntries; ++i)
        out += (i > 0 ? ", " : "") + std::to_string(entries[i]);
    if (entries.size() > kNamedEntries)
        out += " и ещё " + std::to_string(entries.size() - kNamedEntries);
    return out;
}

// Five items give three quoted ones and "и ещё 2"; an empty list gives an empty string.
std::string quotedList(const std::vector<std::string>& items)
{
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < kNamedItems; ++i)
        out += (i > 0 ? ", " : "") + quoted(items[i]);
    if (items.size() > kNamedItems)
        out += " и ещё " + std::to_string(items.size() - kNamedItems);
    return out;
}

} // namespace

// ReadApart divides by the entries per thread, so the value is held at 1 or more.
LintTally::LintTally(int entriesPerThread)
    : m_nEntriesPerThread(std::max(1, entriesPerThread))
{
    // Reading waits on memory more than on the checks: a few threads each read a share of a step.
    constexpr int kMostReaders = 4;
    constexpr int kFewestPerReader = 256;
    // hardware_concurrency may return 0 when the number of cores is unknown; that counts as one.
    SetReaders(
        std::min(kMostReaders, static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))), kFewestPerReader);
}

// Runs the whole check in one call. The step is at least 1 even for an empty base, since a step of
// 0 would give ComputeSome no budget to map pages with.
void LintTally::Reset(const CKnowledgeBase& kb)
{
    BeginCompute(kb);
    // A step maps the tables' pages before it reads: a few entries of many key items take several steps.
    while (!ComputeSome(kb, std::max(1, kb.GetCount()))) { }
}

// Drops what was known and sizes the tables for the base, but checks no entry yet: m_nComputed is
// 0 until ComputeSome moves it.
void LintTally::BeginCompute(const CKnowledgeBase& kb)
{
    BeginUpdate(true);
    const auto n = static_cast<std::size_t>(kb.GetCount());
    m_masks.Assign(static_cast<int>(n));
    m_idOf.AssignZeroed(n);
    m_indexOfId.clear();
    m_freeIds.clear();
    m_splicedLists.clear();
    m_states.clear();
    m_itemGroups.clear();
    // Counted before the tables are cleared, because both the table of key items and the list of
    // the entries' groups are sized by it.
    const std::size_t items = ProjectedKeyItems(kb);
    // Headroom for pastes: pages reserved but never touched cost nothing.
    m_indexOfId.reserve(n + n / 4 + 1024);
    m_states.reserve(n + n / 4 + 1024);
    m_itemGroups.reserve(items);
    m_nLiveItems = 0;
    m_keyLists.Clear(n);
    m_entries.Clear(n);
    m_keyItems.Clear(items);
    m_nComputed = 0;
    m_bMapped = false;
    m_readers.reset();
    // Threads pay only when there are at least two shares to hand out: with 256 entries a share,
    // from 512 entries on. Below that m_readers stays null and StartRead reads on the calling
    // thread.
    if (m_nReaders > 1 && n >= 2 * static_cast<std::size_t>(m_nFewestPerReader))
        m_readers = std::make_unique<ShareWorkers>(m_nReaders);
    m_kindCounts.fill(0);
    EndUpdate();
}

// Checks at most n more entries and returns whether the whole base is done. The first calls may
// only map pages and check nothing, so a caller must loop on the result rather than count steps; a
// negative n counts as 0.
bool LintTally::ComputeSome(const CKnowledgeBase& kb, int n)
{
    // Every line after the first entry checked here moves; the line sums follow entry by entry.
    BeginUpdate(true);
    // The fresh tables' pages come first, a share of them for each entry of the step: read at random, they
    // would otherwise all be faulted in by the first few hundred entries, in one long step.
    constexpr std::size_t kMappedPerEntry = 4096;
    if (!m_bMapped) {
        std::size_t budget = static_cast<std::size_t>(std::max(0, n)) * kMappedPerEntry;
        // The && keeps the tables in order: a later one is mapped only once those before it report
        // that they are done. A step of 100 entries starts with a budget of 100 * 4096 = 409600.
        m_bMapped = m_keyLists.MapSome(budget) && m_entries.MapSome(budget) && m_keyItems.MapSome(budget);
        if (!m_bMapped) {
            EndUpdate();
            return IsComplete();
        }
    }
    // The whole numbering is told as changed, so collecting line changes entry by entry would be
    // wasted work.
    m_bRecording = false;
    // A step is read and joined a piece at a time: the readers read the next piece while this thread joins one.
    const int piece = std::max(256, m_nReaders * m_nFewestPerReader);
    // With 4 readers of 256 entries a piece is 1024, so a step of 3000 entries is joined as 1024,
    // 1024 and 952.
    const int stepEnd = std::min(GetEntryCount(), m_nComputed + std::max(0, n));
    // There is nothing to join yet, so the first piece is read to its end before the loop starts.
    if (m_nComputed < stepEnd) {
        StartRead(kb, m_nComputed, std::min(stepEnd, m_nComputed + piece), m_pieces[0]);
        FinishRead();
    }
    // The two buffers take turns: piece p is joined while the other one is filled, so the readers
    // do not write what JoinPiece is reading. JoinPiece moves m_nComputed to end, which is what
    // advances the loop.
    for (int p = 0; m_nComputed < stepEnd; p = 1 - p) {
        const int first = m_nComputed;
        const int end = std::min(stepEnd, first + piece);
        const bool more = end < stepEnd;
        if (more)
            StartRead(kb, end, std::min(stepEnd, end + piece), m_pieces[static_cast<std::size_t>(1 - p)]);
        try {
            JoinPiece(m_pieces[static_cast<std::size_t>(p)], first);
        } catch (...) {
            // The readers are done with the texts before the error leaves, whatever they found: the join's
            // error is the one told.
            if (more) {
                try {
                    FinishRead();
                } catch (...) {
                }
            }
            throw;
        }
        if (more)
            FinishRead();
    }
    // The threads and the buffers serve only the first check; later changes are read by Update,
    // ReadBatch or ReadApart.
    if (IsComplete()) {
        m_readers.reset();
        m_pieces = {};
    }
    m_bRecording = true;
    EndUpdate();
    return IsComplete();
}

// Lets the read entries join the groups one by one, in order, on the calling thread. The groups
// are therefore changed by one thread only and need no lock, and the readers' work stays apart
// from them.
void LintTally::JoinPiece(const PieceRead& piece, int first)
{
    // The groups' tables are far larger than the caches: the slots of the entries a few ahead are fetched while
    // an entry joins.
    constexpr int kAhead = 16;
    const int count = static_cast<int>(piece.reads.size());
    // An entry's item hashes lie in the vector of the share that read it, starting at itemAt;
    // share and itemAt belong together.
    const auto keysOf = [&](const TextsRead& read) { return piece.keys[read.share].data() + read.itemAt; };
    // The hints stay in the loop: a function of hints alone counts as doing nothing, and its calls are dropped.
    for (int j = -kAhead; j < count; ++j) {
        // The loop starts at -16, so its first 16 rounds only fetch the slots of entries 0 to 15;
        // round 0 then fetches those of entry 16 and joins entry 0.
        if (j + kAhead < count) {
            const TextsRead& ahead = piece.reads[static_cast<std::size_t>(j + kAhead)];
            m_keyLists.Prefetch(ahead.keysKey);
            m_entries.Prefetch(ahead.entryKey);
            const std::uint64_t* keys = keysOf(ahead);
            for (std::uint32_t k = 0; k < ahead.itemCount; ++k)
                m_keyItems.Prefetch(keys[k]);
        }
        if (j < 0)
            continue;
        const int i = first + j;
        const std::uint32_t id = NewId(i);
        SetIdAt(i, id);
        const TextsRead& read = piece.reads[static_cast<std::size_t>(j)];
        EntryState& state = m_states[id];
        state.local = read.local;
        state.keysKey = read.keysKey;
        state.entryKey = read.entryKey;
        state.contextKey = read.contextKey;
        state.itemCount = read.itemCount;
        // Raised before the joins, because Recheck passes over entries at or beyond m_nComputed
        // and would skip this one.
        m_nComputed = i + 1;
        Join(id, keysOf(read));
        // The entry is checked even when no group reports a change: the kinds its own texts show
        // still have to reach its mask.
        Recheck(id);
        for (std::uint32_t t : m_touched)
            Recheck(t);
        m_touched.clear();
    }
}

// The worker threads themselves are made in BeginCompute, so a new number of threads holds from
// the next one. Values below 1 count as 1, as the share size is a divisor in StartRead.
void LintTally::SetReaders(int threads, int fewestEach)
{
    m_nReaders = std::max(1, threads);
    m_nFewestPerReader = std::max(1, fewestEach);
}

// Reads entries first to end - 1 into piece, on the workers if there are some, otherwise here
// before returning. With workers, the base must stay unchanged and the piece alive until
// FinishRead. A thousand entries in shares of 256 make (1000 + 255) / 256 = 4 parts, the last one
// with 232 entries.
void LintTally::StartRead(const CKnowledgeBase& kb, int first, int end, PieceRead& piece)
{
    const int count = end - first;
    const int each = m_nFewestPerReader;
    const int parts = m_readers ? (count + each - 1) / each : 1;
    piece.reads.resize(static_cast<std::size_t>(count));
    // The list of vectors only grows, so that a later piece can use their room again. Vectors
    // beyond this piece's parts may hold old hashes, but no read names them as its share.
    if (piece.keys.size() < static_cast<std::size_t>(parts))
        piece.keys.resize(static_cast<std::size_t>(parts));
    // Kept in a member so that the job outlives this call while the workers run it. A part writes
    // only its own key vector and its own places in reads, and reading touches no state of the
    // tally, so the parts need no lock.
    m_readPart = [&kb, &piece, first, count, each, parts](int part) {
        std::vector<std::uint64_t>& keys = piece.keys[static_cast<std::size_t>(part)];
        keys.clear();
        const int from = parts == 1 ? 0 : part * each;
        const int last = parts == 1 ? count : std::min(count, from + each);
        for (int j = from; j < last; ++j) {
            TextsRead& read = piece.reads[static_cast<std::size_t>(j)];
            ReadTexts(kb.GetEntry(first + j), read, keys);
            read.share = static_cast<std::uint32_t>(part);
        }
    };
    if (m_readers)
        m_readers->Start(parts, m_readPart);
    else
        m_readPart(0);
}

// Waits for the read that StartRead began; without workers it was finished there.
void LintTally::FinishRead()
{
    if (m_readers)
        m_readers->Finish();
}

// Estimates the key items of the base by sampling every stride-th entry, then adds a quarter and
// 16. For 10000 entries the stride is 2 and 5000 are sampled; if they hold 15000 bars, the result
// is 15000 * 10000 / 5000 * 1.25 + 16 = 37516.
std::size_t LintTally::ProjectedKeyItems(const CKnowledgeBase& kb)
{
    // The items of entries spread over the whole project tell how many it holds, so that the table of key items
    // is made large enough at once rather than rehashing millions of groups in one step of the check. An item
    // is counted by its "|": an upper bound of the distinct non-empty ones.
    constexpr int kSample = 4096;
    const int n = kb.GetCount();
    if (n == 0)
        return 0;
    const int stride = std::max(1, n / kSample);
    std::size_t bars = 0;
    int sampled = 0;
    for (int i = 0; i < n; i += stride, ++sampled) {
        const std::string& keys = kb.GetEntry(i).m_strKeys;
        bars += static_cast<std::size_t>(std::count(keys.begin(), keys.end(), '|'));
    }
    // The product is taken in double, where bars times n cannot overflow an integer; sampled is at
    // least 1 here because n is not 0.
    return static_cast<std::size_t>(static_cast<double>(bars) * n / sampled * 1.25) + 16;
}

void LintTally::EntryChanged(const CKnowledgeBase& kb, int i)
{
    BeginUpdate(false);
    Update(kb, i);
    EndUpdate();
}

// Takes a change of one stretch of a field: position and length name the stretch in the new text,
// removed holds the bytes that stood there before. For long lists the item counts are carried over
// the change instead of being counted afresh; the hashes are still read in full by Update.
void LintTally::EntrySpliced(
    const CKnowledgeBase& kb, int i, int field, std::size_t position, std::size_t length, std::string_view removed)
{
    // A list this long is worth its items' counts; a few of them are kept, each for its entry's id and field.
    constexpr std::size_t kLongList = 4096;
    constexpr std::size_t kKeptLists = 4;
    BeginUpdate(false);
    // An entry not checked yet has nothing to correct: ComputeSome will read its text as it then
    // stands.
    if (i >= m_nComputed) {
        EndUpdate();
        return;
    }
    const std::uint32_t id = IdAt(i);
    const std::string& text = kb.GetEntry(i).GetField(field);
    const bool list = (LintCheck::Info(Kind::EmptyItem).fields & (1u << field)) != 0;
    auto known = std::find_if(m_splicedLists.begin(), m_splicedLists.end(),
        [&](const SplicedList& s) { return s.id == id && s.counts.Field() == field; });
    // Written as a subtraction because position + length could wrap around; the first comparison
    // keeps the subtraction from going below zero.
    const bool fits = position <= text.size() && length <= text.size() - position;
    // Without local, Update reads the entry in full and forgets its kept counts, which would no
    // longer match the text.
    if (!fits || !list || (known == m_splicedLists.end() && text.size() < kLongList)) {
        Update(kb, i);
        EndUpdate();
        return;
    }
    if (known == m_splicedLists.end()) {
        // The list that was added first gives way, whether or not it was used since.
        if (m_splicedLists.size() >= kKeptLists)
            m_splicedLists.erase(m_splicedLists.begin());
        // Erasing and adding may move the elements, so known is taken again before it is used.
        m_splicedLists.push_back({ id, {} });
        known = m_splicedLists.end() - 1;
        known->counts.Assign(text, field);
    } else {
        known->counts.Splice(text, position, length, removed);
    }
    // The other fields keep the bits they had, and this field's bits are replaced by what the
    // counts show. state.local holds no kinds that compare entries; MaskOf adds those from the
    // groups.
    const Mask local = (m_states[id].local & ~LintCheck::FieldBits(field)) | known->counts.Mask(text);
    Update(kb, i, &local);
    EndUpdate();
}

// Must be called whenever an entry's text changes other than by a splice, and when its id is
// freed: the id may go to a new entry, which would inherit the counts.
void LintTally::ForgetSplicedLists(std::uint32_t id)
{
    std::erase_if(m_splicedLists, [id](const SplicedList& s) { return s.id == id; });
}

// Takes many changed entries at once. fields runs parallel to indexes, with bit k set when field k
// changed; when it is empty, every field counts as changed.
void LintTally::EntriesChanged(
    const CKnowledgeBase& kb, const std::vector<int>& indexes, const std::vector<std::uint8_t>& fields)
{
    // Many changes are told as a renumbering: finding each line's place would cost more than reading afresh.
    constexpr std::size_t kOneByOne = 64;
    BeginUpdate(indexes.size() > kOneByOne);
    // The texts are read first, apart from the groups; then each entry joins in order, as Update would, its
    // groups' places fetched a few entries ahead: the tables are far larger than the caches.
    constexpr std::size_t kAhead = 8;
    const std::vector<ReadShare> shares = ReadApart(kb, indexes, fields);
    for (const ReadShare& share : shares) {
        const std::size_t count = share.indexes.size();
        for (std::size_t n = 0; n < count; ++n) {
            if (n + kAhead < count) {
                const FreshRead& ahead = share.reads[n + kAhead];
                const std::uint32_t id = IdAt(share.indexes[n + kAhead]);
                PrefetchRegroup(id, ahead, share.keys.data() + ahead.keys);
            }
            const FreshRead& fresh = share.reads[n];
            const std::uint32_t id = IdAt(share.indexes[n]);
            ForgetSplicedLists(id);
            m_touched.clear();
            // A copy, because the hashes are overwritten next and Regroup needs the old ones to
            // see which groups to leave.
            const EntryState old = m_states[id];
            // What was read; the groups stay the entry's own until Regroup, should an entry be listed twice.
            EntryState& state = m_states[id];
            state.local = fresh.state.local;
            state.keysKey = fresh.state.keysKey;
            state.entryKey = fresh.state.entryKey;
            state.contextKey = fresh.state.contextKey;
            state.itemCount = fresh.state.itemCount;
            Regroup(id, old, share.keys.data() + fresh.keys, fresh.itemsKept);
            Recheck(id);
            for (std::uint32_t t : m_touched)
                Recheck(t);
            m_touched.clear();
        }
    }
    EndUpdate();
}

// Reads the changed entries without altering the tally, so the threads can share m_states while
// each fills its own share. The shares keep the order of indexes: going through them one after
// another gives the entries as they were listed.
std::vector<LintTally::ReadShare> LintTally::ReadApart(
    const CKnowledgeBase& kb, const std::vector<int>& indexes, const std::vector<std::uint8_t>& fields) const
{
    constexpr unsigned kAllFields = (1u << KbEntry::kFieldCount) - 1;
    std::vector<std::size_t> checked; // positions in indexes of the entries checked so far
    checked.reserve(indexes.size());
    // Indexes out of range and entries not checked yet are dropped here; the rest have an id,
    // whose state the reading starts from.
    for (std::size_t n = 0; n < indexes.size(); ++n) {
        if (indexes[n] >= 0 && indexes[n] < m_nComputed)
            checked.push_back(n);
    }
    constexpr int kMostThreads = 4;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // A thread must be worth starting: with 100 entries per thread, 250 checked entries give 2
    // parts. Fewer than 100 give 0, which is raised to 1.
    const int parts = std::max(
        1, std::min({ kMostThreads, cores, static_cast<int>(checked.size() / static_cast<std::size_t>(m_nEntriesPerThread)) }));
    std::vector<ReadShare> shares(static_cast<std::size_t>(parts));
    // Cuts the list into nearly equal stretches without gaps or overlaps: 1000 entries in 3 parts
    // are cut at 0, 333, 666 and 1000.
    const auto bound = [&](int part) { return checked.size() * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts); };
    const std::function<void(int)> readPart = [&](int part) {
        ReadShare& share = shares[static_cast<std::size_t>(part)];
        const std::size_t first = bound(part);
        const std::size_t end = bound(part + 1);
        share.indexes.reserve(end - first);
        share.reads.resize(end - first);
        for (std::size_t c = first; c < end; ++c) {
            const std::size_t n = checked[c];
            const int i = indexes[n];
            const unsigned changed = fields.empty() ? kAllFields : fields[n];
            share.indexes.push_back(i);
            const EntryState& old = m_states[IdAt(i)];
            ReadTexts(kb.GetEntry(i), changed, old, share.reads[c - first], share.keys);
        }
    };
    if (parts == 1) {
        readPart(0);
    } else {
        ShareWorkers readers(parts);
        readers.Run(parts, readPart);
    }
    return shares;
}

// Starts from the old state and reads again only what the changed fields can affect. Its hashes
// must be formed exactly as in the other ReadTexts, with the same seeds and folding, since both
// feed the same tables; otherwise equal texts would land in different groups.
void LintTally::ReadTexts(
    const KbEntry& entry, unsigned fields, const EntryState& old, FreshRead& fresh, std::vector<std::uint64_t>& keys)
{
    constexpr unsigned kKeysField = 1u << KbEntry::kKeys;
    constexpr unsigned kContextFields = 0b110;
    EntryState& state = fresh.state;
    state = old;
    Mask local = old.local;
    for (int k = 0; k < KbEntry::kFieldCount; ++k) {
        if (fields & (1u << k))
            local = (local & ~LintCheck::FieldBits(k)) | LintCheck::CheckField(entry.GetField(k), k);
    }
    state.local = local;
    if (fields & kKeysField)
        state.keysKey = exactKey(entry.m_strKeys, 0x6B657973);
    // Needed whichever field changed, as the chain covers them all. When the key list kept its
    // text, its old hash serves as the start.
    state.entryKey = entryKeyOf(entry, state.keysKey);
    if (fields & kContextFields)
        state.contextKey = LintCheck::Hash(entry.m_strList3, true, LintCheck::Hash(entry.m_strList2, true));
    fresh.keys = keys.size();
    // An item's hash depends on the item and the contexts, and its tag on the key list. A change
    // in other fields leaves both alone, so the old groups stand and no item keys are stored.
    fresh.itemsKept = (fields & (kKeysField | kContextFields)) == 0;
    if (fresh.itemsKept)
        return;
    const std::string& text = entry.m_strKeys;
    LintCheck::ForEachItem(text, [&](std::size_t begin, std::size_t end) {
        if (begin < end)
            keys.push_back(LintCheck::Hash(std::string_view(text).substr(begin, end - begin), true, state.contextKey));
    });
    // The vector also holds the hashes of entries read before, so sorting and removing repeats
    // begin at this entry's own part. An item listed twice then joins its group once.
    const auto start = keys.begin() + static_cast<std::ptrdiff_t>(fresh.keys);
    std::sort(start, keys.end());
    keys.erase(std::unique(start, keys.end()), keys.end());
    state.itemCount = static_cast<std::uint32_t>(keys.size() - fresh.keys);
}

// Fetches the places that Regroup is about to visit, and passes over the groups it will keep.
// These are hints: should the state change in between, only time is lost.
void LintTally::PrefetchRegroup(std::uint32_t id, const FreshRead& fresh, const std::uint64_t* itemKeys) const
{
    const EntryState& old = m_states[id];
    if (fresh.state.keysKey != old.keysKey) {
        m_keyLists.PrefetchGroup(old.keysGroup);
        m_keyLists.Prefetch(fresh.state.keysKey);
    }
    if (fresh.state.entryKey != old.entryKey) {
        m_entries.PrefetchGroup(old.entryGroup);
        m_entries.Prefetch(fresh.state.entryKey);
    }
    if (fresh.itemsKept)
        return;
    for (std::uint32_t k = 0; k < old.itemCount; ++k)
        m_keyItems.PrefetchGroup(m_itemGroups[old.itemStart + k]);
    for (std::uint32_t k = 0; k < fresh.state.itemCount; ++k)
        m_keyItems.Prefetch(itemKeys[k]);
}

// Reads one entry again and brings the groups and masks up to date. The callers wrap it in
// BeginUpdate and EndUpdate. A given local mask replaces the check of the texts and keeps the
// spliced counts.
void LintTally::Update(const CKnowledgeBase& kb, int i, const Mask* local)
{
    if (i >= m_nComputed)
        return;
    const std::uint32_t id = IdAt(i);
    if (!local)
        ForgetSplicedLists(id);
    m_touched.clear();
    const EntryState old = m_states[id];
    m_scratchKeys.clear();
    // Overwrites the hashes and the item count but not the groups or itemStart, which still tell
    // Regroup where the entry stands.
    Read(kb, i, id, local);
    Regroup(id, old, m_scratchKeys.data(), false);
    Recheck(id);
    for (std::uint32_t t : m_touched)
        Recheck(t);
    m_touched.clear();
}

// Expects the state to hold the new hashes but still the old groups, and old to be the state from
// before. Touched members are only gathered here; the caller rechecks them.
void LintTally::Regroup(std::uint32_t id, const EntryState& old, const std::uint64_t* itemKeys, bool itemsKept)
{
    // A group whose key the change kept is neither left nor joined again: most changes touch one field, and
    // the tables are far larger than the caches.
    EntryState& state = m_states[id];
    bool changed = false;
    if (state.keysKey != old.keysKey) {
        if (m_keyLists.Leave(old.keysGroup, id))
            Touch(m_keyLists, old.keysGroup);
        state.keysGroup = m_keyLists.Join(state.keysKey, id, 0, changed);
        if (changed)
            Touch(m_keyLists, state.keysGroup);
    }
    if (state.entryKey != old.entryKey) {
        if (m_entries.Leave(old.entryGroup, id))
            Touch(m_entries, old.entryGroup);
        state.entryGroup = m_entries.Join(state.entryKey, id, 0, changed);
        if (changed)
            Touch(m_entries, state.entryGroup);
    }
    // The key items' groups are kept when the items and their tag (the key list) are the same, in order.
    bool sameItems = itemsKept || (state.keysKey == old.keysKey && state.itemCount == old.itemCount);
    // Both sides are sorted and of equal length, so comparing them place by place is enough.
    // Joining stored the groups in the order of the item keys, and compacting keeps that order.
    for (std::uint32_t k = 0; !itemsKept && sameItems && k < old.itemCount; ++k)
        sameItems = m_keyItems.At(m_itemGroups[old.itemStart + k]).key == itemKeys[k];
    if (!sameItems) {
        // LeaveItems works from the state's own range, so the old count and start are put back for
        // it and the new count is set again before joining.
        const std::uint32_t newCount = state.itemCount;
        state.itemCount = old.itemCount;
        state.itemStart = old.itemStart;
        LeaveItems(id);
        state.itemCount = newCount;
        JoinItems(id, itemKeys);
    }
}

void LintTally::EntryInserted(const CKnowledgeBase& kb, int i)
{
    BeginUpdate(true);
    // Asked before the insertion: the new place would otherwise make a finished check look
    // unfinished. An entry added at the end of a finished base is thus checked at once, while one
    // in the unchecked part waits.
    const bool checked = i < m_nComputed || IsComplete();
    m_masks.Insert(i, 1);
    const FrontGapVector<std::uint32_t>::Moved moved = m_idOf.insert(i, 1, 0);
    // Comes before FollowSlots, which stops at m_nComputed. With 10 checked entries and an
    // insertion at 3, old entry 9 now stands at 10 and would be missed under the old bound.
    if (checked)
        ++m_nComputed;
    FollowSlots(moved);
    if (checked) {
        // Taken after the places have moved, because NewId stores the slot that belongs to the
        // index as it is now.
        const std::uint32_t id = NewId(i);
        SetIdAt(i, id);
        Enter(kb, i, id);
        Recheck(id);
        for (std::uint32_t t : m_touched)
            Recheck(t);
    }
    EndUpdate();
}

void LintTally::EntryRemoved(int i)
{
    BeginUpdate(true);
    const std::uint32_t id = IdAt(i);
    // The counts must lose the mask while it can still be read; the erasure below drops it.
    Count(m_masks[i], -1);
    if (id != kNone)
        Leave(id);
    m_masks.Erase(i, 1);
    const FrontGapVector<std::uint32_t>::Moved moved = m_idOf.erase(i, 1);
    if (id != kNone) {
        --m_nComputed;
        // A place of -1 makes Recheck pass over the id until NewId hands it out again.
        m_indexOfId[id] = -1;
        m_freeIds.push_back(id);
        ForgetSplicedLists(id);
    }
    FollowSlots(moved);
    if (id != kNone) {
        // Done after the places have followed the erasure, so that the new masks land on the
        // entries' new indexes.
        for (std::uint32_t t : m_touched) {
            if (t != id)
                Recheck(t);
        }
    }
    EndUpdate();
}

// Inserts a block whose texts the base already holds at first and after. All new entries join
// before any is rechecked, which spares checking a group's members again for each entry that joins
// it.
void LintTally::EntriesInserted(const CKnowledgeBase& kb, int first, int count)
{
    BeginUpdate(true);
    const bool checked = first < m_nComputed || IsComplete();
    m_masks.Insert(first, count);
    const FrontGapVector<std::uint32_t>::Moved moved = m_idOf.insert(first, count, 0);
    if (checked)
        m_nComputed += count;
    FollowSlots(moved);
    if (checked) {
        // The findings depend only on the groups as they end: every new entry and every one a join touched is
        // checked once, after the whole block has joined.
        ReserveIds(static_cast<std::size_t>(count));
        BatchStarts starts {};
        // Each batch is read whole before it joins, so that the slots fetched in ReadBatch have
        // time to arrive.
        for (int batch = first; batch < first + count; batch += kBatch) {
            const int last = std::min(first + count, batch + kBatch);
            ReadBatch(kb, batch, last, starts);
            for (int i = batch; i < last; ++i) {
                const std::uint32_t id = IdAt(i);
                Join(id, m_scratchKeys.data() + starts[static_cast<std::size_t>(i - batch)]);
                // Added by hand, because a join that changes no group does not report the entry,
                // and it still needs its first mask.
                m_touched.push_back(id);
            }
        }
        std::sort(m_touched.begin(), m_touched.end());
        m_touched.erase(std::unique(m_touched.begin(), m_touched.end()), m_touched.end());
        for (std::uint32_t t : m_touched)
            Recheck(t);
        m_touched.clear();
    }
    EndUpdate();
}

void LintTally::EntriesRemoved(int first, int count)
{
    BeginUpdate(true);
    // Each entry leaves its groups while the others still stand where they stood, so that the entries it
    // touches are checked again at their old places; a removed one is out of reach of that check once left.
    int computedRemoved = 0;
    for (int i = first; i < first + count; ++i) {
        const std::uint32_t id = IdAt(i);
        if (id == kNone)
            continue;
        Leave(id);
        m_indexOfId[id] = -1;
        m_freeIds.push_back(id);
        ForgetSplicedLists(id);
        ++computedRemoved;
        for (std::uint32_t t : m_touched)
            Recheck(t);
        m_touched.clear();
    }
    // Follows the loop above because the rechecks there can still change masks inside the block.
    // What is taken from the counts must be the mask as it stands last.
    for (int i = first; i < first + count; ++i)
        Count(m_masks[i], -1);
    m_masks.Erase(first, count);
    const FrontGapVector<std::uint32_t>::Moved moved = m_idOf.erase(first, count);
    // Lowered only now: the rechecks above worked with the old numbering and needed the old bound.
    m_nComputed -= computedRemoved;
    FollowSlots(moved);
    // The entries told as changed were numbered as before the removal.
    std::erase_if(m_changedEntries, [&](int i) { return i >= first && i < first + count; });
    // After removing entries 3 to 5, a change told for entry 7 belongs to entry 4.
    for (int& i : m_changedEntries) {
        if (i >= first + count)
            i -= count;
    }
    EndUpdate();
}

// Follows a move of entries, or its reversal when forward is false. No text changed, so no hash is
// read again; only which member of a group comes first can differ. The moved entries must be
// checked ones, since their ids are used directly to find their states.
void LintTally::EntriesMoved(const EntryBlockMove& move, bool forward)
{
    BeginUpdate(true);
    const auto [first, last] = move.Span();
    m_masks.Move(move, forward);
    move.ApplyToSpan(m_idOf, forward);
    FollowSlots({ first, last + 1, false });
    // Only a group with a moved entry can have another first entry now: the entries it passes keep their order
    // among themselves. Those groups look for their first entry again, each once.
    std::vector<int> moved;
    // After a forward move the block stands together at the target; after a reversal its entries
    // are back in the runs they came from.
    if (forward) {
        for (int j = move.Target(); j < move.Target() + move.Count(); ++j)
            moved.push_back(j);
    } else {
        for (const EntryBlockMove::Run& run : move.Runs()) {
            for (int j = run.first; j < run.first + run.length; ++j)
                moved.push_back(j);
        }
    }
    // The upper half picks the table and the lower half the group: group 5 of m_entries becomes 1
    // << 32 | 5. Sorting then brings repeats together, so a group shared by several moved entries
    // is looked at once.
    std::vector<std::uint64_t> groups; // kind << 32 | group
    for (int j : moved) {
        const EntryState& state = m_states[IdAt(j)];
        groups.push_back(state.keysGroup);
        groups.push_back((std::uint64_t { 1 } << 32) | state.entryGroup);
        for (std::uint32_t k = 0; k < state.itemCount; ++k)
            groups.push_back((std::uint64_t { 2 } << 32) | m_itemGroups[state.itemStart + k]);
    }
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    EntryGroups* const kinds[3] = { &m_keyLists, &m_entries, &m_keyItems };
    for (std::uint64_t g : groups) {
        EntryGroups& kind = *kinds[g >> 32];
        const auto group = static_cast<std::uint32_t>(g);
        // The duplicate and repeated-keys findings depend on who is first, so a new first entry
        // puts the whole group up for a recheck.
        if (kind.RefindFirst(group))
            Touch(kind, group);
    }
    for (std::uint32_t t : m_touched)
        Recheck(t);
    EndUpdate();
}

// Changes which kinds make lines. The masks keep their findings and the kind counts stay as they
// are, so no entry is read or checked again.
void LintTally::SetLineMask(Mask mask)
{
    BeginUpdate(true);
    m_masks.SetLineMask(mask);
    EndUpdate();
}

// Finds the entry that holds line n and the line's rank within it. The rank counts only kinds that
// make lines, so the mask has to be cut down by the same line mask before the finding is picked.
LintTally::Finding LintTally::LineAt(std::int64_t n) const
{
    const auto [entry, r] = m_masks.EntryOfLine(n);
    return LintCheck::NthFinding(m_masks[entry] & m_masks.LineMask(), r, entry);
}

// An index past the end is brought back to the size, which gives the total number of lines.
std::int64_t LintTally::FirstLineOf(int entry) const
{
    return m_masks.LinesBefore(std::min(entry, m_masks.size()));
}

// Counts findings of every kind, including those the line mask hides, so it can exceed the number
// of lines. A kind found in two fields of one entry counts twice.
std::int64_t LintTally::FindingCount() const
{
    std::int64_t total = 0;
    for (std::int64_t count : m_kindCounts)
        total += count;
    return total;
}

// Looks at the full masks, not at what the line mask shows; the indexes come out in ascending
// order.
std::vector<int> LintTally::EntriesWith(Kind kind) const
{
    const Mask bits = LintCheck::KindBits(kind);
    std::vector<int> entries;
    for (int i = 0; i < m_masks.size(); ++i) {
        if ((m_masks[i] & bits) != 0)
            entries.push_back(i);
    }
    return entries;
}

// Gives i itself when the entry has the first such key list or is not checked yet.
int LintTally::FirstWithKeysOf(int i) const
{
    const std::uint32_t id = IdAt(i);
    if (id == kNone)
        return i;
    return IndexOf(m_keyLists.At(m_states[id].keysGroup).first);
}

int LintTally::FirstEqualTo(int i) const
{
    const std::uint32_t id = IdAt(i);
    if (id == kNone)
        return i;
    return IndexOf(m_entries.At(m_states[id].entryGroup).first);
}

// Lists, in ascending order, the entries of the same context that hold the item under another key
// list. The result is empty for an unchecked entry or an empty item.
std::vector<int> LintTally::EntriesSharingKey(const CKnowledgeBase& kb, int i, std::string_view item) const
{
    (void)kb;
    std::vector<int> entries;
    const std::uint32_t id = IdAt(i);
    if (id == kNone || item.empty())
        return entries;
    const EntryState& state = m_states[id];
    // Must be hashed as the items were when read, folded and seeded with the entry's contexts;
    // otherwise the group would not be found.
    const EntryGroups::Group* group = m_keyItems.Find(LintCheck::Hash(item, true, state.contextKey));
    if (!group || !group->mixed)
        return entries;
    std::vector<std::uint32_t> ids;
    m_keyItems.AppendMembersNotTagged(*group, state.keysKey, ids);
    for (std::uint32_t other : ids)
        entries.push_back(IndexOf(other));
    // The members come as ids, which are reused and do not follow the order of the entries.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Builds the message from the entry's present text and the groups, so the finding should come from
// the present masks.
std::string LintTally::Describe(const CKnowledgeBase& kb, const Finding& finding) const
{
    const std::string& text = kb.GetEntry(finding.entry).GetField(finding.field);
    switch (finding.kind) {
    case Kind::SharedKey: {
        std::string out;
        std::vector<std::string> seen;
        int more = 0;
        LintCheck::ForEachItem(text, [&](std::size_t begin, std::size_t end) {
            const std::string item = text.substr(begin, end - begin);
            const std::vector<int> others = EntriesSharingKey(kb, finding.entry, item);
            if (others.empty())
                return;
            // Hashed without the contexts, as it only serves to tell an item repeated within this
            // one list, whatever its letter case.
            const std::uint64_t folded = LintCheck::Hash(item, true);
            for (const std::string& s : seen) {
                if (LintCheck::Hash(s, true) == folded)
                    return;
            }
            seen.push_back(item);
            // With five shared keys, three are described and the closing words name the other 2.
            if (seen.size() > kNamedItems) {
                ++more;
                return;
            }
            out += (out.empty() ? "" : "; ") + std::string("ключ ") + quoted(item) + " также в " + entryList(others);
        });
        if (more > 0)
            out += "; и ещё ключей: " + std::to_string(more);
        return out;
    }
    case Kind::DuplicateEntry:
        return "запись целиком повторяет запись " + std::to_string(FirstEqualTo(finding.entry));
    case Kind::RepeatedKeys:
        return "тот же список ключей, что у записи " + std::to_string(FirstWithKeysOf(finding.entry))
            + "; бот и слияние находят только ту";
    case Kind::EmptyKeys:
        // An empty text gets the first message, a list such as "||" the second.
        return text.empty() ? "пустой список ключей" : "в списке ключей только пустые элементы";
    case Kind::RepeatedItem:
        return "повторяются элементы " + quotedList(LintCheck::RepeatedItems(text, finding.field));
    case Kind::EmptyItem: {
        const int empty = LintCheck::EmptyItems(text);
        return empty == 1 ? "пустой элемент" : "пустые элементы: " + std::to_string(empty);
    }
    case Kind::EdgeSpaces:
        return "пробелы по краям элементов " + quotedList(LintCheck::ItemsWithEdgeBlanks(text));
    case Kind::Placeholder:
        return quotedList(LintCheck::MisspeltPlaceholders(text)) + " вместо «_NAME_»";
    case Kind::EmptyReplies:
        return text.empty() ? "нет ни одного ответа" : "в списке ответов только пустые элементы";
    }
    return {};
}

std::vector<LintTally::Finding> LintTally::AllFindings() const
{
    std::vector<Finding> findings;
    for (int i = 0; i < m_masks.size(); ++i) {
        if (m_masks[i] != 0)
            LintCheck::AppendFindings(m_masks[i], i, findings);
    }
    return findings;
}

// Gives out freed ids before new ones, with their state wiped. An id is the position in both
// m_indexOfId and m_states, so the two must grow together. Adding may move m_states: take
// references to states after this call. The caller still has to set the id at its index.
std::uint32_t LintTally::NewId(int index)
{
    if (!m_freeIds.empty()) {
        const std::uint32_t id = m_freeIds.back();
        m_freeIds.pop_back();
        m_indexOfId[id] = SlotOf(index);
        m_states[id] = EntryState();
        return id;
    }
    m_indexOfId.push_back(SlotOf(index));
    m_states.emplace_back();
    return static_cast<std::uint32_t>(m_indexOfId.size() - 1);
}

// Makes room for a block at once, less what freed ids will cover. Growing by at least half keeps
// repeated small pastes from copying the states each time: from a full 1000 with 100 more, need is
// 1100 and room becomes max(1375, 1500) = 1500.
void LintTally::ReserveIds(std::size_t more)
{
    const std::size_t fresh = more > m_freeIds.size() ? more - m_freeIds.size() : 0;
    const std::size_t need = m_states.size() + fresh;
    if (need <= m_states.capacity())
        return;
    const std::size_t room = std::max(need + need / 4, m_states.capacity() + m_states.capacity() / 2);
    m_states.reserve(room);
    m_indexOfId.reserve(room);
}

// Gives the entries their ids and reads them, their item hashes back to back in m_scratchKeys.
// starts gets one value more than there are entries, the last being the end. The item slots are
// fetched once the whole batch is read.
void LintTally::ReadBatch(const CKnowledgeBase& kb, int first, int last, BatchStarts& starts)
{
    m_scratchKeys.clear();
    for (int i = first; i < last; ++i) {
        const std::uint32_t id = NewId(i);
        SetIdAt(i, id);
        starts[static_cast<std::size_t>(i - first)] = m_scratchKeys.size();
        Read(kb, i, id);
        const EntryState& state = m_states[id];
        m_keyLists.Prefetch(state.keysKey);
        m_entries.Prefetch(state.entryKey);
    }
    starts[static_cast<std::size_t>(last - first)] = m_scratchKeys.size();
    for (std::uint64_t key : m_scratchKeys)
        m_keyItems.Prefetch(key);
}

void LintTally::Enter(const CKnowledgeBase& kb, int i, std::uint32_t id)
{
    m_scratchKeys.clear();
    Read(kb, i, id);
    Join(id, m_scratchKeys.data());
}

// Reads an entry in full without touching the tally, which is what lets the workers call it. The
// hashes are appended to itemKeys; share is left for the caller to set. Keys of "||a|A|b" give two
// hashes: the empty item is skipped, and "a" and "A" are equal when folded.
void LintTally::ReadTexts(
    const KbEntry& entry, TextsRead& read, std::vector<std::uint64_t>& itemKeys, const Mask* local)
{
    read.local = local ? *local : LintCheck::CheckEntry(entry);
    read.keysKey = exactKey(entry.m_strKeys, 0x6B657973);
    read.entryKey = entryKeyOf(entry, read.keysKey);
    read.contextKey = LintCheck::Hash(entry.m_strList3, true, LintCheck::Hash(entry.m_strList2, true));
    const std::size_t start = itemKeys.size();
    const std::string& keys = entry.m_strKeys;
    LintCheck::ForEachItem(keys, [&](std::size_t begin, std::size_t end) {
        if (begin < end)
            itemKeys.push_back(
                LintCheck::Hash(std::string_view(keys).substr(begin, end - begin), true, read.contextKey));
    });
    std::sort(itemKeys.begin() + static_cast<std::ptrdiff_t>(start), itemKeys.end());
    itemKeys.erase(std::unique(itemKeys.begin() + static_cast<std::ptrdiff_t>(start), itemKeys.end()), itemKeys.end());
    read.itemAt = static_cast<std::uint32_t>(start);
    read.itemCount = static_cast<std::uint32_t>(itemKeys.size() - start);
}

// Appends to m_scratchKeys without clearing it, so that ReadBatch can gather several entries;
// other callers clear it first.
void LintTally::Read(const CKnowledgeBase& kb, int i, std::uint32_t id, const Mask* local)
{
    TextsRead read;
    ReadTexts(kb.GetEntry(i), read, m_scratchKeys, local);
    EntryState& state = m_states[id];
    state.local = read.local;
    state.keysKey = read.keysKey;
    state.entryKey = read.entryKey;
    state.contextKey = read.contextKey;
    state.itemCount = read.itemCount;
}

// Puts an entry whose hashes are set into its groups and gathers the members whose findings may
// differ now. It rechecks nothing. Key lists and whole entries join with tag 0, while items carry
// a tag, since only there does it matter which key list a member has.
void LintTally::Join(std::uint32_t id, const std::uint64_t* itemKeys)
{
    EntryState& state = m_states[id];
    bool changed = false;
    state.keysGroup = m_keyLists.Join(state.keysKey, id, 0, changed);
    if (changed)
        Touch(m_keyLists, state.keysGroup);
    state.entryGroup = m_entries.Join(state.entryKey, id, 0, changed);
    if (changed)
        Touch(m_entries, state.entryGroup);
    JoinItems(id, itemKeys);
}

void LintTally::JoinItems(std::uint32_t id, const std::uint64_t* itemKeys)
{
    // Compacting moves every id's items but this one's, which has none there yet.
    const std::uint32_t count = m_states[id].itemCount;
    m_states[id].itemCount = 0;
    // Leaving items leaves dead places behind in m_itemGroups. Compacting waits until they
    // outweigh the live ones by about a million: with 3000000 live items, until the list passes
    // 7048576. The cost is thus spread over many changes.
    if (m_itemGroups.size() > 2 * m_nLiveItems + (1u << 20))
        CompactItems();
    EntryState& state = m_states[id];
    state.itemCount = count;
    bool changed = false;
    state.itemStart = static_cast<std::uint32_t>(m_itemGroups.size());
    for (std::uint32_t k = 0; k < state.itemCount; ++k) {
        // The tag lets a group tell entries with equal key lists from entries with different ones;
        // sharing a key counts as a finding only between the latter.
        const std::uint32_t group = m_keyItems.Join(itemKeys[k], id, state.keysKey, changed);
        m_itemGroups.push_back(group);
        if (changed)
            Touch(m_keyItems, group);
    }
    m_nLiveItems += state.itemCount;
}

void LintTally::Leave(std::uint32_t id)
{
    EntryState& state = m_states[id];
    if (m_keyLists.Leave(state.keysGroup, id))
        Touch(m_keyLists, state.keysGroup);
    if (m_entries.Leave(state.entryGroup, id))
        Touch(m_entries, state.entryGroup);
    LeaveItems(id);
}

// Clears the item count, so nothing refers to the old places in m_itemGroups and CompactItems will
// drop them. Regroup and JoinItems set the count afresh afterwards.
void LintTally::LeaveItems(std::uint32_t id)
{
    EntryState& state = m_states[id];
    for (std::uint32_t k = 0; k < state.itemCount; ++k) {
        const std::uint32_t group = m_itemGroups[state.itemStart + k];
        if (m_keyItems.Leave(group, id))
            Touch(m_keyItems, group);
    }
    m_nLiveItems -= state.itemCount;
    state.itemCount = 0;
}

// Appends the group's present members, so an id that has just left is not among them. An id may be
// added more than once; a second recheck finds its mask unchanged and stops.
void LintTally::Touch(const EntryGroups& groups, std::uint32_t group)
{
    groups.AppendMembers(groups.At(group), m_touched);
}

// Joins what the entry's own texts show with what its groups show. Say entries 2, 5, 8 and 9 have
// one key list, 8 copies 5 and 9 copies 2. Then 5 is told for repeated keys, 9 only as a
// duplicate, and 8 as both, since its original is not the first with those keys.
LintTally::Mask LintTally::MaskOf(std::uint32_t id) const
{
    const EntryState& state = m_states[id];
    Mask mask = state.local;
    const std::uint32_t firstWithKeys = m_keyLists.At(state.keysGroup).first;
    const std::uint32_t firstEqual = m_entries.At(state.entryGroup).first;
    if (firstEqual != id)
        mask |= kDuplicate;
    // A copy of an entry is told as such; that it also repeats its key list says nothing more.
    if (firstWithKeys != id && firstEqual != firstWithKeys)
        mask |= kRepeatedKeys;
    // The finding is one bit for the whole entry, so the first shared item settles it.
    for (std::uint32_t k = 0; k < state.itemCount; ++k) {
        if (m_keyItems.At(m_itemGroups[state.itemStart + k]).mixed) {
            mask |= kSharedKey;
            break;
        }
    }
    return mask;
}

// Passes over ids that have been freed, whose index is negative, and places not checked yet.
void LintTally::Recheck(std::uint32_t id)
{
    const int index = IndexOf(id);
    if (index >= 0 && index < m_nComputed)
        SetMask(index, MaskOf(id));
}

// Masks change through here so that the kind counts, the line sums and the recorded changes stay
// in step; writing a mask elsewhere would leave them behind.
void LintTally::SetMask(int i, Mask mask)
{
    const Mask old = m_masks[i];
    if (old == mask)
        return;
    Count(old, -1);
    Count(mask, 1);
    const int oldLines = LinesOf(old);
    const int newLines = LinesOf(mask);
    if (m_bRecount)
        m_masks.Raw(i) = mask;
    else
        m_masks.Set(i, mask);
    m_changedEntries.push_back(i);
    // An entry that had no lines and still has none moves nothing. Equal numbers above zero are
    // recorded all the same, since the lines may now tell something else.
    if (!m_bRecording || m_bRenumbered || oldLines + newLines == 0)
        return;
    // An entry rechecked twice in one update keeps its first oldLines and takes the latest
    // newLines: 2, then 0, then 1 is told as one change from 2 to 1.
    const auto known
        = std::find_if(m_changes.begin(), m_changes.end(), [i](const LineChange& c) { return c.entry == i; });
    if (known != m_changes.end())
        known->newLines = newLines;
    else
        m_changes.push_back({ i, 0, oldLines, newLines });
}

// Adds sign to the count of each kind in the mask, once per field. Each round clears the lowest
// set bit; bit 41, for example, is field 4 and kind 41 % 9 = 5, an empty item.
void LintTally::Count(Mask mask, int sign)
{
    for (; mask != 0; mask &= mask - 1)
        m_kindCounts[static_cast<std::size_t>(std::countr_zero(mask) % LintCheck::kKinds)] += sign;
}

int LintTally::LinesOf(Mask mask) const
{
    return m_masks.LinesOf(mask);
}

// Ids remember slots, the index plus Front(), rather than indexes. With Front() at 100, entry 7
// has slot 107; if Front() becomes 99, the same slot reads as index 8 without a write.
int LintTally::SlotOf(int index) const
{
    return index + static_cast<int>(m_idOf.Front());
}

// A freed id has a negative slot, which is passed on as it is and not shifted.
int LintTally::IndexOf(std::uint32_t id) const
{
    const int slot = m_indexOfId[id];
    return slot < 0 ? slot : slot - static_cast<int>(m_idOf.Front());
}

// Rewrites the slots of the entries that moved in storage. It must run after m_nComputed has taken
// its new value and before IndexOf is asked about one of them. Places just inserted have no id yet
// and are skipped.
void LintTally::FollowSlots(const FrontGapVector<std::uint32_t>::Moved& moved)
{
    // Only checked entries have ids, and they come first.
    const int last = std::min(moved.last, m_nComputed);
    for (int j = moved.first; j < last; ++j) {
        const std::uint32_t id = IdAt(j);
        if (id != kNone)
            m_indexOfId[id] = SlotOf(j);
    }
}

void LintTally::RecountLines()
{
    m_masks.Recount();
}

// Starts a new record of changes, so what the last update told must be read before the next one
// begins. When renumbered is set, single line changes are not recorded, though the changed entries
// still are.
void LintTally::BeginUpdate(bool renumbered)
{
    m_changes.clear();
    m_changedEntries.clear();
    m_touched.clear();
    m_bRenumbered = renumbered;
    m_bRecount = false;
}

// Finishes the record: a renumbering drops the line changes, otherwise each gets its first line.
// Told from the last entry to the first, one change does not shift the place of those still to
// come.
void LintTally::EndUpdate()
{
    m_touched.clear();
    if (m_bRecount) {
        RecountLines();
        m_bRecount = false;
    }
    if (m_bRenumbered) {
        m_changes.clear();
        return;
    }
    // Later entries first; each change's start counts the lines before it as they were.
    std::sort(
        m_changes.begin(), m_changes.end(), [](const LineChange& a, const LineChange& b) { return a.entry > b.entry; });
    std::int64_t growthBefore = 0;
    for (auto c = m_changes.rbegin(); c != m_changes.rend(); ++c) {
        c->firstLine = FirstLineOf(c->entry) - growthBefore;
        growthBefore += c->newLines - c->oldLines;
    }
}

// Copies the live ranges of all ids into a new list and points the states there. Freed ids have no
// items and copy nothing. The order within a range is kept, which Regroup needs when it compares
// items place by place.
void LintTally::CompactItems()
{
    std::vector<std::uint32_t> compact;
    compact.reserve(m_nLiveItems + (1u << 16));
    for (EntryState& state : m_states) {
        const std::size_t start = compact.size();
        compact.insert(compact.end(), m_itemGroups.begin() + state.itemStart,
            m_itemGroups.begin() + state.itemStart + state.itemCount);
        state.itemStart = static_cast<std::uint32_t>(start);
    }
    m_itemGroups = std::move(compact);
}
