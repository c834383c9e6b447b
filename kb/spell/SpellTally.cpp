/*
 * Maps each misspelt word to the ascending list of entries that hold it, and each entry to the ids
 * of its words, so that an edit touches only the words it changed. BeginCompute reads the header,
 * then ComputeSome reads entries from the front, m_nComputed of them so far. The update methods
 * that take the project expect it to be changed already. Word lists hold places, not entry
 * indexes: the two differ by the empty places before them until PackPlaces makes them equal.
 * m_lines holds the ids of the words in use, sorted by folded text.
 */
#include "SpellTally.h"

#include "CodePage1251.h"
#include "Cp1251Letters.h"

#include <algorithm>
#include <limits>

namespace {

// A line names at most this many entries.
constexpr std::size_t kNamedEntries = 10;

// Empty places that removals may leave before the lines are renumbered: each look-up of a place walks them.
constexpr std::size_t kEmptyPlaces = 256;

// How far a splice looks for a break byte on either side before it reads the whole entry instead.
constexpr std::size_t kNearBreak = 4096;

std::string folded(std::string_view word)
{
    // The table once, not a call per byte: a long run of letters is folded at each keystroke in it.
    const auto& fold = Cp1251Letters::foldTable();
    std::string out(word);
    // Without the cast to unsigned char, a letter byte from 0x80 up could become a negative index
    // where char is signed.
    for (char& b : out)
        b = static_cast<char>(fold[static_cast<unsigned char>(b)]);
    return out;
}

// "1 запись", "3 записи", "5 записей", "21 запись", "12 записей".
std::string entriesWord(std::size_t n)
{
    // Two digits are needed because 11 to 14 break the rule of the last digit: 111 leaves 11 and 1
    // and gives "записей", while 121 leaves 21 and 1 and gives "запись".
    const std::size_t tens = n % 100;
    const std::size_t ones = n % 10;
    if (ones == 1 && tens != 11)
        return "запись";
    if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        return "записи";
    return "записей";
}

} // namespace

// An entry whose checked fields hold at least countedBytes bytes also gets a table of how often
// each misspelt word stands in it; see Reread.
SpellTally::SpellTally(SpellChecker& checker, std::size_t countedBytes)
    : m_checker(checker)
    , m_nCountedBytes(countedBytes)
{
}

void SpellTally::Reset(const CKnowledgeBase& kb)
{
    BeginCompute(kb);
    ComputeSome(kb, kb.GetCount());
}

void SpellTally::Clear()
{
    BeginUpdate(true);
    m_words.clear();
    m_freeIds.clear();
    m_idOf.clear();
    // This has to be emptied together with m_words, or a number the checker still uses would lead
    // to an id that is gone.
    m_idOfKnown.clear();
    m_entrySpans.clear();
    m_pool.clear();
    m_nWasted = 0;
    m_counts.clear();
    m_freeCounts.clear();
    m_headerWords.clear();
    m_lines.clear();
    m_nComputed = 0;
    m_emptyPlaces.clear();
}

void SpellTally::BeginCompute(const CKnowledgeBase& kb)
{
    Clear();
    m_entrySpans.resize(static_cast<std::size_t>(kb.GetCount()));
    // With recording off, Join only appends new words to m_lines, unsorted, and notes no changes.
    // MergeNewLines puts the lines in order before anything searches them.
    m_bRecording = false;
    Scan(kb, kHeader, m_headerWords);
    for (std::uint32_t id : m_headerWords)
        Join(id, kHeader);
    MergeNewLines(0);
    m_bRecording = true;
}

bool SpellTally::ComputeSome(const CKnowledgeBase& kb, int n)
{
    BeginUpdate(true);
    // Once packed, place and entry index are the same number, so i can go to Join as it is.
    PackPlaces();
    m_bRecording = false;
    const std::size_t sorted = m_lines.size();
    // A negative n reads nothing. With 10 entries, 4 of them read, and n = 3, entries 4, 5 and 6
    // are read and m_nComputed becomes 7.
    const int end = std::min(GetEntryCount(), m_nComputed + std::max(0, n));
    for (int i = m_nComputed; i < end; ++i) {
        Reread(kb, i, m_scan);
        for (std::uint32_t id : m_scan)
            Join(id, i);
        StoreIds(i, m_scan);
    }
    m_nComputed = end;
    MergeNewLines(sorted);
    m_bRecording = true;
    return IsComplete();
}

// Compares the ids stored at the last reading with those of the text now. An entry that has not
// been read yet is left to ComputeSome, which will see its new text anyway.
void SpellTally::EntryChanged(const CKnowledgeBase& kb, int i)
{
    BeginUpdate(false);
    if (i < 0 || i >= m_nComputed)
        return;
    const std::span<const std::uint32_t> stored = IdsOf(i);
    const std::vector<std::uint32_t> old(stored.begin(), stored.end());
    std::vector<std::uint32_t> now;
    Reread(kb, i, now);
    const int place = PlaceOf(i);
    // Typing changes a word or two: only those lines change.
    for (std::uint32_t id : old) {
        if (std::find(now.begin(), now.end(), id) == now.end())
            Leave(id, place);
    }
    for (std::uint32_t id : now) {
        if (std::find(old.begin(), old.end(), id) == old.end())
            Join(id, place);
    }
    StoreIds(i, now);
}

// The entry's text already has inserted bytes at pos where removed stood. Only an entry with a
// table of counts can be handled from the bytes around the splice: without counts, nothing tells
// whether a word taken out still stands elsewhere in the entry. In that case, or when pos and
// inserted do not fit the text, the whole entry is read again.
void SpellTally::EntrySpliced(
    const CKnowledgeBase& kb, int i, int k, std::size_t pos, std::string_view removed, std::size_t inserted)
{
    if (i < 0 || i >= m_nComputed || !ChecksField(k)) {
        BeginUpdate(false);
        return;
    }
    const std::string& text = kb.GetEntry(i).GetField(k);
    const std::uint32_t table = m_entrySpans[static_cast<std::size_t>(i)].counts;
    if (table == kNoCounts || pos > text.size() || inserted > text.size() - pos) {
        EntryChanged(kb, i);
        return;
    }
    BeginUpdate(false);
    // No word runs across a break byte, so the words between the breaks around the splice are all that can
    // differ; the bytes before and after those breaks are the same in the old text and the new one.
    std::size_t first = pos;
    while (first > 0 && pos - first < kNearBreak && !SpellWords::IsBreak(static_cast<unsigned char>(text[first - 1])))
        --first;
    std::size_t last = pos + inserted;
    while (last < text.size() && last - pos - inserted < kNearBreak
        && !SpellWords::IsBreak(static_cast<unsigned char>(text[last])))
        ++last;
    // A run of kilobytes without a break is one long word: reading it twice around the splice costs more than
    // reading the entry once.
    if ((first > 0 && !SpellWords::IsBreak(static_cast<unsigned char>(text[first - 1])))
        || (last < text.size() && !SpellWords::IsBreak(static_cast<unsigned char>(text[last])))) {
        EntryChanged(kb, i);
        return;
    }
    // Rebuilds the old text of the same window. If x was typed into "ab cd ef" to make "ab cxd
    // ef", pos is 4 and inserted 1; with spaces as breaks, first is 3 and last 6, so now is "cxd"
    // and before is "cd".
    const std::string_view now = std::string_view(text).substr(first, last - first);
    std::string before;
    before.reserve(now.size() - inserted + removed.size());
    before.append(now.substr(0, pos - first));
    before.append(removed);
    before.append(now.substr(pos + inserted - first));

    // The new sights count first: a word both taken and typed again never drops to none on the way.
    Counts& counts = m_counts[table];
    std::vector<std::uint32_t> joined;
    std::vector<std::uint32_t> left;
    m_checker.ForEachMisspeltKnown(now, [&](const SpellChecker::Word& w, std::uint32_t known) {
        const std::uint32_t id = IdOfKnown(known, now.substr(w.begin, w.end - w.begin));
        // Only a count rising from 0 means that the word is new to this entry; further sights just
        // raise it.
        if (counts[id]++ == 0)
            joined.push_back(id);
    });
    // A word counted is misspelt and held: the old words need no verdict, only their ids.
    const std::string_view old = before;
    SpellWords::ForEach(old, [&](const SpellWords::Word& w) {
        const auto id = m_idOf.find(old.substr(w.begin, w.end - w.begin));
        const auto at = id == m_idOf.end() ? counts.end() : counts.find(id->second);
        if (at != counts.end() && --at->second == 0) {
            left.push_back(at->first);
            counts.erase(at);
        }
    });
    if (joined.empty() && left.empty())
        return;
    // The ids are copied out because StoreIds may overwrite or reallocate the pool they stand in.
    // Joined words go last, wherever they stand in the text.
    const std::span<const std::uint32_t> stored = IdsOf(i);
    std::vector<std::uint32_t> ids(stored.begin(), stored.end());
    std::erase_if(ids, [&](std::uint32_t id) { return std::find(left.begin(), left.end(), id) != left.end(); });
    ids.insert(ids.end(), joined.begin(), joined.end());
    StoreIds(i, ids);
    const int place = PlaceOf(i);
    for (std::uint32_t id : left)
        Leave(id, place);
    for (std::uint32_t id : joined)
        Join(id, place);
}

// fields[n] has bit k set when field k of entry indexes[n] changed; an empty fields means that
// each listed entry is read. An index given twice does no harm: the second reading finds the ids
// just stored and yields no difference.
void SpellTally::EntriesChanged(
    const CKnowledgeBase& kb, const std::vector<int>& indexes, const std::vector<std::uint8_t>& fields)
{
    BeginUpdate(true);
    PackPlaces();
    unsigned checked = 0;
    for (int k = 0; k < KbEntry::kFieldCount; ++k)
        checked |= ChecksField(k) ? 1u << k : 0u;
    std::vector<std::pair<std::uint32_t, int>> left;
    std::vector<std::pair<std::uint32_t, int>> joined;
    std::vector<std::uint32_t> old;
    for (std::size_t n = 0; n < indexes.size(); ++n) {
        const int i = indexes[n];
        if (i < 0 || i >= m_nComputed || (!fields.empty() && (fields[n] & checked) == 0))
            continue;
        const std::span<const std::uint32_t> stored = IdsOf(i);
        old.assign(stored.begin(), stored.end());
        Reread(kb, i, m_scan);
        for (std::uint32_t id : old) {
            if (std::find(m_scan.begin(), m_scan.end(), id) == m_scan.end())
                left.emplace_back(id, i);
        }
        for (std::uint32_t id : m_scan) {
            if (std::find(old.begin(), old.end(), id) == old.end())
                joined.emplace_back(id, i);
        }
        StoreIds(i, m_scan);
    }
    std::sort(left.begin(), left.end());
    std::sort(joined.begin(), joined.end());
    // One pass over each word's entries: those that left it dropped, those that joined merged in.
    std::vector<std::uint32_t> added;
    std::vector<std::uint32_t> emptied;
    std::vector<int> kept;
    std::vector<int> coming;
    auto l = left.begin();
    auto j = joined.begin();
    while (l != left.end() || j != joined.end()) {
        // Takes the smaller of the next ids on both sides, so a word that some entries left and
        // others joined is handled in one turn.
        const std::uint32_t id = j == joined.end() || (l != left.end() && l->first < j->first) ? l->first : j->first;
        PlaceList& entries = m_words[id].entries;
        const bool wasEmpty = entries.empty();
        kept.clear();
        // Both lists ascend, so one walk is enough: entries 2, 5, 9 with 5 leaving and 7 joining
        // give kept 2, 9 and coming 7, merged to 2, 7, 9. The header's negative place matches no
        // removal and stays in front.
        for (int entry : entries) {
            while (l != left.end() && l->first == id && l->second < entry)
                ++l;
            if (l != left.end() && l->first == id && l->second == entry)
                ++l;
            else
                kept.push_back(entry);
        }
        while (l != left.end() && l->first == id)
            ++l;
        coming.clear();
        for (; j != joined.end() && j->first == id; ++j)
            coming.push_back(j->second);
        entries.resize(kept.size() + coming.size());
        std::merge(kept.begin(), kept.end(), coming.begin(), coming.end(), entries.begin());
        if (wasEmpty && !entries.empty())
            added.push_back(id);
        else if (!wasEmpty && entries.empty())
            emptied.push_back(id);
    }
    // The emptied words must be out of m_lines before Forget clears their texts, since
    // MergeNewLines below compares the texts of the lines. The length of the sorted part is
    // likewise taken only after they have gone.
    if (!emptied.empty()) {
        std::erase_if(m_lines, [this](std::uint32_t id) { return m_words[id].entries.empty(); });
        for (std::uint32_t id : emptied)
            Forget(id);
    }
    const std::size_t sorted = m_lines.size();
    m_lines.insert(m_lines.end(), added.begin(), added.end());
    MergeNewLines(sorted);
}

// The header's words are kept in m_headerWords and not in the pool, and they stand in the word
// lists under the place kHeader.
void SpellTally::HeaderChanged(const CKnowledgeBase& kb)
{
    BeginUpdate(false);
    std::vector<std::uint32_t> now;
    Scan(kb, kHeader, now);
    for (std::uint32_t id : m_headerWords) {
        if (std::find(now.begin(), now.end(), id) == now.end())
            Leave(id, kHeader);
    }
    for (std::uint32_t id : now) {
        if (std::find(m_headerWords.begin(), m_headerWords.end(), id) == m_headerWords.end())
            Join(id, kHeader);
    }
    m_headerWords = std::move(now);
}

void SpellTally::EntryInserted(const CKnowledgeBase& kb, int i)
{
    BeginUpdate(true);
    const int count = GetEntryCount();
    const bool complete = IsComplete();
    // The new entry takes an empty place between its neighbours (an undone removal) or a new one at the end;
    // only elsewhere do the later entries move up a place.
    const int before = i > 0 ? PlaceOf(i - 1) : -1;
    // With place 3 empty after a removal, inserting at 3 finds before = 2 and after = 4, so the
    // entry takes place 3 and no list is shifted. At the end, after is set beyond the next free
    // place, so that there is always room.
    const int after = i < count ? PlaceOf(i) : count + static_cast<int>(m_emptyPlaces.size()) + 1;
    m_entrySpans.insert(m_entrySpans.begin() + i, Span {});
    // An entry in the unread tail only needs its span, as ComputeSome reads it later. If all was
    // read before the insertion, even an entry at the very end is read now, which keeps the tally
    // complete.
    if (i >= m_nComputed && !complete)
        return;
    int place = before + 1;
    if (after - before > 1) {
        const auto empty = std::lower_bound(m_emptyPlaces.begin(), m_emptyPlaces.end(), place);
        if (empty != m_emptyPlaces.end() && *empty == place)
            m_emptyPlaces.erase(empty);
    } else {
        // Renumber works on entry indexes, so the places are packed first; after that the new
        // entry's place is simply i.
        PackPlaces();
        Renumber(i, 1);
        place = i;
    }
    ++m_nComputed;
    m_bRecording = false;
    const std::size_t sorted = m_lines.size();
    Reread(kb, i, m_scan);
    for (std::uint32_t id : m_scan)
        Join(id, place);
    StoreIds(i, m_scan);
    MergeNewLines(sorted);
    m_bRecording = true;
}

// Works from the stored ids alone, without the text. Later entries keep their places and the
// removed one's place is noted as empty, so that one removal does not rewrite the list of every
// word.
void SpellTally::EntryRemoved(int i)
{
    BeginUpdate(true);
    const int place = PlaceOf(i);
    if (i < m_nComputed) {
        m_bRecording = false;
        for (std::uint32_t id : IdsOf(i))
            Leave(id, place);
        m_bRecording = true;
        --m_nComputed;
    }
    m_nWasted += m_entrySpans[static_cast<std::size_t>(i)].count;
    DropCounts(i);
    m_entrySpans.erase(m_entrySpans.begin() + i);
    m_emptyPlaces.insert(std::lower_bound(m_emptyPlaces.begin(), m_emptyPlaces.end(), place), place);
    if (m_emptyPlaces.size() > kEmptyPlaces)
        PackPlaces();
}

void SpellTally::EntriesInserted(const CKnowledgeBase& kb, int first, int count)
{
    BeginUpdate(true);
    PackPlaces();
    const bool complete = IsComplete();
    m_entrySpans.insert(m_entrySpans.begin() + first, static_cast<std::size_t>(count), Span {});
    if (first >= m_nComputed && !complete)
        return;
    // The later entries must move up before the new ones are added, or old and new places would
    // overlap in the lists.
    Renumber(first, count);
    m_nComputed += count;
    // Each word takes all its new entries in one insertion, not one at a time into a long line.
    std::vector<std::pair<std::uint32_t, int>> found;
    for (int i = first; i < first + count; ++i) {
        Reread(kb, i, m_scan);
        for (std::uint32_t id : m_scan)
            found.emplace_back(id, i);
        StoreIds(i, m_scan);
    }
    std::sort(found.begin(), found.end());
    const std::size_t sorted = m_lines.size();
    std::vector<int> added;
    for (std::size_t k = 0; k < found.size();) {
        const std::uint32_t id = found[k].first;
        added.clear();
        for (; k < found.size() && found[k].first == id; ++k)
            added.push_back(found[k].second);
        PlaceList& entries = m_words[id].entries;
        if (entries.empty())
            m_lines.push_back(id);
        // After Renumber the places first to first + count - 1 are free, so a word's new entries
        // fit in at a single point: 1, 4, 6 with two entries inserted at 3 becomes 1, 6, 8, and 3,
        // 4 go in before the 6.
        entries.insert(std::lower_bound(entries.begin(), entries.end(), first), added.begin(), added.end());
    }
    MergeNewLines(sorted);
}

void SpellTally::EntriesRemoved(int first, int count)
{
    BeginUpdate(true);
    PackPlaces();
    const int end = first + count;
    // Only entries already read have ids and count in m_nComputed. With 6 read, removing 5 entries
    // from 4 gives end 9 and checkedEnd 6, so m_nComputed falls by 2 to 4.
    const int checkedEnd = std::min(end, m_nComputed);
    // Each word loses all the removed entries in one cut; the lines left empty go in one pass.
    std::vector<std::uint32_t> emptied;
    for (std::uint32_t id : WordsIn(first, checkedEnd - 1)) {
        PlaceList& entries = m_words[id].entries;
        entries.erase(std::lower_bound(entries.begin(), entries.end(), first),
            std::lower_bound(entries.begin(), entries.end(), end));
        if (entries.empty())
            emptied.push_back(id);
    }
    if (!emptied.empty()) {
        std::erase_if(m_lines, [this](std::uint32_t id) { return m_words[id].entries.empty(); });
        for (std::uint32_t id : emptied)
            Forget(id);
    }
    // Runs after the cut, so the places that come down by count land in the range just vacated and
    // the lists stay ascending.
    Renumber(end, -count);
    m_nComputed -= std::max(0, checkedEnd - first);
    for (int i = first; i < end; ++i) {
        m_nWasted += m_entrySpans[static_cast<std::size_t>(i)].count;
        DropCounts(i);
    }
    m_entrySpans.erase(m_entrySpans.begin() + first, m_entrySpans.begin() + end);
}

// Only places change here: the entries keep their words, so no line appears, goes or changes its
// position. The span from first to last includes both the block and the entries it passes.
void SpellTally::EntriesMoved(const EntryBlockMove& move, bool forward)
{
    BeginUpdate(true);
    PackPlaces();
    const auto [first, last] = move.Span();
    const int blockFirst = move.Target();
    const int blockEnd = blockFirst + move.Count();
    // The moved entries keep their order among themselves, and so do those they pass: each word's entries in
    // the span are two ascending runs once mapped, merged back into place.
    std::vector<int> moved;
    std::vector<int> staying;
    for (std::uint32_t id : WordsIn(first, last)) {
        PlaceList& entries = m_words[id].entries;
        const auto from = std::lower_bound(entries.begin(), entries.end(), first);
        const auto to = std::upper_bound(from, entries.end(), last);
        moved.clear();
        staying.clear();
        for (auto at = from; at != to; ++at) {
            const int mapped = move.Map(*at, forward);
            // The block's range is that of its target, so going forward the mapped place is
            // tested, and going back the place before mapping.
            const int inBlock = forward ? mapped : *at;
            (inBlock >= blockFirst && inBlock < blockEnd ? moved : staying).push_back(mapped);
        }
        // Merging straight into the list is possible because moved and staying are copies and
        // together have as many places as were read.
        std::merge(moved.begin(), moved.end(), staying.begin(), staying.end(), from);
    }
    move.ApplyToSpan(m_entrySpans, forward);
}

// Drops the words that the checker has come to accept. A change the other way would go unnoticed,
// as accepted words are not held here. The accepted ids are gathered first because Leave takes
// lines out of m_lines.
void SpellTally::Recheck()
{
    BeginUpdate(true);
    std::vector<std::uint32_t> accepted;
    for (std::uint32_t id : m_lines) {
        if (!m_checker.IsMisspelt(m_words[id].text))
            accepted.push_back(id);
    }
    if (accepted.empty())
        return;
    m_bRecording = false;
    for (std::uint32_t id : accepted) {
        // A copy, since Leave erases from this very list, and on the last entry clears the word
        // altogether.
        const std::vector<int> entries = m_words[id].entries.ToVector();
        for (int entry : entries) {
            if (entry == kHeader)
                m_headerWords.erase(std::find(m_headerWords.begin(), m_headerWords.end(), id));
            else
                RemoveId(EntryAt(entry), id);
            Leave(id, entry);
        }
    }
    m_bRecording = true;
}

// n must be an existing line. Places are turned into entry indexes, and the header, if it holds
// the word, comes first as a negative number.
std::vector<int> SpellTally::LineEntries(std::int64_t n) const
{
    std::vector<int> entries = m_words[m_lines[static_cast<std::size_t>(n)]].entries.ToVector();
    if (!m_emptyPlaces.empty()) {
        for (int& entry : entries)
            entry = EntryAt(entry);
    }
    return entries;
}

// Finds the next entry of line n behind entry after, and returns kHeader when there is none. A
// negative after starts before the first entry, so the header itself is never the answer; an after
// beyond the last entry finds nothing.
int SpellTally::EntryAfter(std::int64_t n, int after) const
{
    const PlaceList& entries = m_words[m_lines[static_cast<std::size_t>(n)]].entries;
    // Places keep the order of the entries: the place of entry after, or of the entry before it, bounds the
    // search.
    const int bound = after < 0 ? kHeader : after >= GetEntryCount() ? std::numeric_limits<int>::max() : PlaceOf(after);
    const auto next = std::upper_bound(entries.begin(), entries.end(), bound);
    return next == entries.end() ? kHeader : EntryAt(*next);
}

// The word is matched by its exact bytes, not folded. Returns -1 for a word that no entry or
// header holds.
std::int64_t SpellTally::LineOf(std::string_view word) const
{
    const auto found = m_idOf.find(word);
    if (found == m_idOf.end() || m_words[found->second].entries.empty())
        return -1;
    return static_cast<std::int64_t>(LinePosition(found->second));
}

// A word held by the header and by entries 3 and 7 ends in "заголовок, 2 записи: 3, 7". The
// numbers are zero-based entry indexes, and the count leaves the header out.
std::string SpellTally::Describe(std::int64_t n) const
{
    const WordInfo& word = m_words[m_lines[static_cast<std::size_t>(n)]];
    std::string out = "«" + CodePage1251::toUtf8(word.text) + "» — ";
    auto first = word.entries.begin();
    if (first != word.entries.end() && *first == kHeader) {
        out += "заголовок";
        ++first;
        if (first == word.entries.end())
            return out;
        out += ", ";
    }
    const auto count = static_cast<std::size_t>(word.entries.end() - first);
    out += std::to_string(count) + " " + entriesWord(count) + ": ";
    for (std::size_t k = 0; k < count && k < kNamedEntries; ++k)
        out += (k > 0 ? ", " : "") + std::to_string(EntryAt(first[static_cast<std::ptrdiff_t>(k)]));
    if (count > kNamedEntries)
        out += ", …";
    return out;
}

// The words come in the order of the stored ids, which after a splice need not be that of the
// text.
std::vector<std::string> SpellTally::WordsOf(int i) const
{
    std::vector<std::string> out;
    const std::span<const std::uint32_t> ids = i == kHeader ? std::span<const std::uint32_t>(m_headerWords) : IdsOf(i);
    for (std::uint32_t id : ids)
        out.push_back(m_words[id].text);
    return out;
}

// Each update starts here, so m_changes holds the latest update only. Where renumbered is true,
// single changes are not to be relied on: most such updates record none.
void SpellTally::BeginUpdate(bool renumbered)
{
    m_changes.clear();
    m_bRenumbered = renumbered;
}

// Returns the word's id, making one when it is new and reusing a forgotten number first. A new id
// has no entries and no line until Join or a bulk merge gives it some.
std::uint32_t SpellTally::IdOf(std::string_view word)
{
    auto found = m_idOf.find(word);
    if (found != m_idOf.end())
        return found->second;
    std::uint32_t id = 0;
    if (m_freeIds.empty()) {
        id = static_cast<std::uint32_t>(m_words.size());
        m_words.push_back({ std::string(word), folded(word), {} });
    } else {
        id = m_freeIds.back();
        m_freeIds.pop_back();
        m_words[id] = { std::string(word), folded(word), {} };
    }
    m_idOf.emplace(std::string(word), id);
    return id;
}

// Gives the id free for another word. It must already be out of m_lines and have no entries left.
void SpellTally::Forget(std::uint32_t id)
{
    WordInfo& word = m_words[id];
    m_idOf.erase(m_idOf.find(std::string_view(word.text)));
    // If this link stayed, the next sight of the word would get the id of whichever word had taken
    // it over.
    if (word.known != SpellChecker::kNotKnown)
        m_idOfKnown[word.known] = 0;
    word = {};
    m_freeIds.push_back(id);
}

// Maps the checker's own number of a word to the id here, so a word seen again costs an array
// access and no hashing. Values are id + 1, with 0 for none. Words the checker does not number are
// looked up by their text.
std::uint32_t SpellTally::IdOfKnown(std::uint32_t known, std::string_view word)
{
    if (known == SpellChecker::kNotKnown)
        return IdOf(word);
    if (known >= m_idOfKnown.size())
        m_idOfKnown.resize(known + 1, 0);
    if (m_idOfKnown[known] == 0) {
        const std::uint32_t id = IdOf(word);
        m_words[id].known = known;
        m_idOfKnown[known] = id + 1;
    }
    return m_idOfKnown[known] - 1;
}

// Collects each misspelt word once, in order of first sight, by a linear search of ids. The header
// has all its five fields checked, an entry only those ChecksField admits.
void SpellTally::Scan(const CKnowledgeBase& kb, int i, std::vector<std::uint32_t>& ids)
{
    ids.clear();
    for (int k = 0; k < 5; ++k) {
        if (i != kHeader && !ChecksField(k))
            continue;
        const std::string& text = i == kHeader ? kb.GetHeader().GetField(k) : kb.GetEntry(i).GetField(k);
        m_checker.ForEachMisspeltKnown(text, [&](const SpellChecker::Word& w, std::uint32_t known) {
            const std::uint32_t id = IdOfKnown(known, std::string_view(text).substr(w.begin, w.end - w.begin));
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        });
    }
}

// Reads the entry in one of two ways. Below m_nCountedBytes, Scan is enough and a table left from
// a longer text is dropped. From that size on, a table counts every sight, which finds repeats
// without a linear search and lets EntrySpliced work later. ids comes out the same either way.
void SpellTally::Reread(const CKnowledgeBase& kb, int i, std::vector<std::uint32_t>& ids)
{
    std::size_t size = 0;
    for (int k = 0; k < 5; ++k) {
        if (ChecksField(k))
            size += kb.GetEntry(i).GetField(k).size();
    }
    if (size < m_nCountedBytes) {
        DropCounts(i);
        Scan(kb, i, ids);
        return;
    }
    Span& span = m_entrySpans[static_cast<std::size_t>(i)];
    if (span.counts == kNoCounts) {
        if (m_freeCounts.empty()) {
            span.counts = static_cast<std::uint32_t>(m_counts.size());
            m_counts.emplace_back();
        } else {
            span.counts = m_freeCounts.back();
            m_freeCounts.pop_back();
        }
    }
    // The reference is taken only after emplace_back, which may move the tables.
    Counts& counts = m_counts[span.counts];
    counts.clear();
    ids.clear();
    for (int k = 0; k < 5; ++k) {
        if (!ChecksField(k))
            continue;
        const std::string& text = kb.GetEntry(i).GetField(k);
        m_checker.ForEachMisspeltKnown(text, [&](const SpellChecker::Word& w, std::uint32_t known) {
            const std::uint32_t id = IdOfKnown(known, std::string_view(text).substr(w.begin, w.end - w.begin));
            if (counts[id]++ == 0)
                ids.push_back(id);
        });
    }
}

// Releases the entry's table, if it has one, and keeps its number for the next large entry.
void SpellTally::DropCounts(int i)
{
    Span& span = m_entrySpans[static_cast<std::size_t>(i)];
    if (span.counts == kNoCounts)
        return;
    // The table goes with its memory: the next large entry may be a small one's size.
    m_counts[span.counts] = Counts {};
    m_freeCounts.push_back(span.counts);
    span.counts = kNoCounts;
}

// The result points into m_pool, so it holds only until StoreIds or Compact runs.
std::span<const std::uint32_t> SpellTally::IdsOf(int i) const
{
    const Span& span = m_entrySpans[static_cast<std::size_t>(i)];
    if (span.count == 0)
        return {};
    return { m_pool.data() + span.offset, span.count };
}

// Writes the ids over the old ones when they fit, and otherwise at the end of the pool. m_nWasted
// counts the pool's unused elements, so the pool's size less m_nWasted is the sum of all span
// counts.
void SpellTally::StoreIds(int i, const std::vector<std::uint32_t>& ids)
{
    Span& span = m_entrySpans[static_cast<std::size_t>(i)];
    if (ids.size() <= span.count) {
        std::copy(ids.begin(), ids.end(), m_pool.begin() + span.offset);
        m_nWasted += span.count - ids.size();
        span.count = static_cast<std::uint32_t>(ids.size());
        return;
    }
    m_nWasted += span.count;
    // Set to 0 before Compact may run, so that the ids about to be replaced are not copied along.
    span.count = 0;
    constexpr std::size_t kLittleWaste = 64;
    // Compacts once more than half the pool is waste: with 200 elements, 101 wasted ones trigger
    // it and 100 do not. Waste of 64 or less is left alone.
    if (m_nWasted > kLittleWaste && m_nWasted * 2 > m_pool.size())
        Compact();
    span.offset = static_cast<std::uint32_t>(m_pool.size());
    span.count = static_cast<std::uint32_t>(ids.size());
    m_pool.insert(m_pool.end(), ids.begin(), ids.end());
}

// Takes one id out in place, keeping the order of the rest, and out of the counts too, so that a
// later splice does not find the word still counted.
void SpellTally::RemoveId(int i, std::uint32_t id)
{
    Span& span = m_entrySpans[static_cast<std::size_t>(i)];
    const auto first = m_pool.begin() + span.offset;
    const auto last = first + span.count;
    if (span.counts != kNoCounts)
        m_counts[span.counts].erase(id);
    const auto at = std::find(first, last, id);
    if (at == last)
        return;
    std::copy(at + 1, last, at);
    --span.count;
    ++m_nWasted;
}

void SpellTally::Compact()
{
    std::vector<std::uint32_t> pool;
    pool.reserve(m_pool.size() - m_nWasted);
    for (Span& span : m_entrySpans) {
        const auto first = m_pool.begin() + span.offset;
        // Empty spans get a new offset as well, or theirs could point past the end of the shorter
        // pool.
        span.offset = static_cast<std::uint32_t>(pool.size());
        pool.insert(pool.end(), first, first + span.count);
    }
    m_pool = std::move(pool);
    m_nWasted = 0;
}

// Finds the line of id, or where it would go if it has none. m_lines must be fully sorted, so this
// cannot be used while Join is appending with recording off.
std::size_t SpellTally::LinePosition(std::uint32_t id) const
{
    const WordInfo& word = m_words[id];
    const auto at = std::lower_bound(m_lines.begin(), m_lines.end(), id, [&](std::uint32_t a, std::uint32_t) {
        const WordInfo& other = m_words[a];
        return other.key != word.key ? other.key < word.key : other.text < word.text;
    });
    return static_cast<std::size_t>(at - m_lines.begin());
}

// Adds a place to the word's list, and a line if it is the word's first. The place must not be in
// the list yet, as no check is made for a duplicate.
void SpellTally::Join(std::uint32_t id, int entry)
{
    PlaceList& entries = m_words[id].entries;
    const bool first = entries.empty();
    // Entries mostly come in ascending order: the end is the usual place.
    if (entries.empty() || entries.back() < entry)
        entries.push_back(entry);
    else
        entries.insert(std::lower_bound(entries.begin(), entries.end(), entry), entry);
    if (!m_bRecording) {
        // Reading afresh finds new words in any order: they are merged into the lines when the step ends.
        if (first)
            m_lines.push_back(id);
        return;
    }
    const std::size_t line = LinePosition(id);
    if (first)
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(line), id);
    // Stands for lines taken and lines put at a position: 0 and 1 for a new line, 1 and 1 for one
    // whose entries changed, and 1 and 0 from Leave for one gone. Positions count the earlier
    // changes of the same update as done, so they have to be applied in order.
    m_changes.push_back({ static_cast<std::int64_t>(line), first ? 0 : 1, 1 });
}

// The first sorted lines are in order already, so only the appended ones are sorted and then
// merged in. Words that fold alike stand side by side, ordered by their exact bytes.
void SpellTally::MergeNewLines(std::size_t sorted)
{
    auto less = [this](std::uint32_t a, std::uint32_t b) {
        const WordInfo& x = m_words[a];
        const WordInfo& y = m_words[b];
        return x.key != y.key ? x.key < y.key : x.text < y.text;
    };
    const auto middle = m_lines.begin() + static_cast<std::ptrdiff_t>(sorted);
    std::sort(middle, m_lines.end(), less);
    std::inplace_merge(m_lines.begin(), middle, m_lines.end(), less);
}

// The opposite of Join; a place that the list does not hold is ignored.
void SpellTally::Leave(std::uint32_t id, int entry)
{
    PlaceList& entries = m_words[id].entries;
    const auto at = std::lower_bound(entries.begin(), entries.end(), entry);
    if (at == entries.end() || *at != entry)
        return;
    // The line has to be found before Forget, which clears the text it is searched by.
    const std::size_t line = LinePosition(id);
    entries.erase(at);
    const bool gone = entries.empty();
    if (gone)
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(line));
    if (m_bRecording)
        m_changes.push_back({ static_cast<std::int64_t>(line), 1, gone ? 0 : 1 });
    if (gone)
        Forget(id);
}

// Each empty place at or below the current one pushes the entry one further. With places 2 and 3
// empty, entry 2 goes from 2 to 3 and on to 4, while entry 1 stays at 1.
int SpellTally::PlaceOf(int i) const
{
    int place = i;
    for (int empty : m_emptyPlaces) {
        if (empty > place)
            break;
        ++place;
    }
    return place;
}

// Undoes PlaceOf by subtracting the empty places before this one: with 2 and 3 empty, place 4 is
// entry 4 - 2 = 2. Negative places, such as the header's, pass unchanged.
int SpellTally::EntryAt(int place) const
{
    if (place < 0)
        return place;
    return place
        - static_cast<int>(std::lower_bound(m_emptyPlaces.begin(), m_emptyPlaces.end(), place) - m_emptyPlaces.begin());
}

void SpellTally::PackPlaces()
{
    if (m_emptyPlaces.empty())
        return;
    for (std::uint32_t id : m_lines) {
        // List and empty places both ascend, so emptyBefore only grows and each list takes one
        // pass. It is compared with the old place, before the subtraction.
        std::size_t emptyBefore = 0;
        for (int& entry : m_words[id].entries) {
            if (entry < 0)
                continue;
            while (emptyBefore < m_emptyPlaces.size() && m_emptyPlaces[emptyBefore] < entry)
                ++emptyBefore;
            entry -= static_cast<int>(emptyBefore);
        }
    }
    m_emptyPlaces.clear();
}

// Collects the distinct words of the read entries from first to last, both included; a last below
// first gives none.
std::vector<std::uint32_t> SpellTally::WordsIn(int first, int last) const
{
    std::vector<std::uint32_t> ids;
    std::vector<bool> seen(m_words.size());
    for (int i = std::max(first, 0); i <= last && i < m_nComputed; ++i) {
        for (std::uint32_t id : IdsOf(i)) {
            if (!seen[id]) {
                seen[id] = true;
                ids.push_back(id);
            }
        }
    }
    return ids;
}

// Shifts all places from from on by delta, with the places packed beforehand. When delta is
// negative, the range they move into must have been emptied, or the lists would lose their order.
void SpellTally::Renumber(int from, int delta)
{
    for (std::uint32_t id : m_lines) {
        PlaceList& entries = m_words[id].entries;
        for (auto at = std::lower_bound(entries.begin(), entries.end(), from); at != entries.end(); ++at)
            *at += delta;
    }
}
