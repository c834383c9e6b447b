/*
 * Keeps a live index of misspelt words: one sorted line per word, with the ascending numbers of
 * the entries that hold it. Scan turns texts into word ids, Join and Leave put an entry into a
 * word's list or take it out, and StoreIds keeps the same ids per entry in a shared pool, so both
 * directions must change together. BeginCompute reads the header and ComputeSome reads the entries
 * in steps, after which the index follows edits. Text edits record line changes; bulk steps switch
 * recording off and set the renumbered flag instead.
 */
#include "SpellTally.h"

#include "CodePage1251.h"
#include "Cp1251Letters.h"

#include <algorithm>

namespace {

// A line names at most this many entries.
constexpr std::size_t kNamedEntries = 10;

std::string folded(std::string_view word)
{
    std::string out(word);
    for (char& b : out)
        b = static_cast<char>(Cp1251Letters::fold(static_cast<unsigned char>(b)));
    return out;
}

// "1 запись", "3 записи", "5 записей", "21 запись", "12 записей".
std::string entriesWord(std::size_t n)
{
    // Holds the last two digits, to set the teens apart: 112 gives 12 and 2, hence "записей",
    // while 22 gives "записи".
    const std::size_t tens = n % 100;
    const std::size_t ones = n % 10;
    if (ones == 1 && tens != 11)
        return "запись";
    if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        return "записи";
    return "записей";
}

} // namespace

SpellTally::SpellTally(SpellChecker& checker)
    : m_checker(checker)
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
    // Ids are indexes into m_words, so everything that holds ids is emptied with it.
    m_words.clear();
    m_idOf.clear();
    m_idOfKnown.clear();
    m_entrySpans.clear();
    m_pool.clear();
    m_nWasted = 0;
    m_headerWords.clear();
    m_lines.clear();
    m_nComputed = 0;
}

void SpellTally::BeginCompute(const CKnowledgeBase& kb)
{
    Clear();
    m_entrySpans.resize(static_cast<std::size_t>(kb.GetCount()));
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
    m_bRecording = false;
    // Lines before this position are in order; Join appends new words behind it, and MergeNewLines
    // needs the boundary.
    const std::size_t sorted = m_lines.size();
    // With 10 entries, 8 of them read and n = 5, end is 10; a negative n reads nothing.
    const int end = std::min(GetEntryCount(), m_nComputed + std::max(0, n));
    for (int i = m_nComputed; i < end; ++i) {
        Scan(kb, i, m_scan);
        for (std::uint32_t id : m_scan)
            Join(id, i);
        StoreIds(i, m_scan);
    }
    m_nComputed = end;
    MergeNewLines(sorted);
    m_bRecording = true;
    return IsComplete();
}

void SpellTally::EntryChanged(const CKnowledgeBase& kb, int i)
{
    BeginUpdate(false);
    // An entry not yet read has no words in the lines; ComputeSome will read its text as it then
    // stands.
    if (i < 0 || i >= m_nComputed)
        return;
    const std::span<const std::uint32_t> stored = IdsOf(i);
    const std::vector<std::uint32_t> old(stored.begin(), stored.end());
    std::vector<std::uint32_t> now;
    Scan(kb, i, now);
    // Typing changes a word or two: only those lines change.
    for (std::uint32_t id : old) {
        if (std::find(now.begin(), now.end(), id) == now.end())
            Leave(id, i);
    }
    for (std::uint32_t id : now) {
        if (std::find(old.begin(), old.end(), id) == old.end())
            Join(id, i);
    }
    StoreIds(i, now);
}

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
    m_entrySpans.insert(m_entrySpans.begin() + i, Span {});
    // An entry landing in the unread part waits for ComputeSome. When all had been read, even one
    // appended at the end is read now, so the tally stays complete: with 10 of 10 read and i = 10,
    // the second test fails.
    if (i >= m_nComputed && m_nComputed < GetEntryCount() - 1)
        return;
    // Later entries move up before the new one joins; otherwise its own number would be shifted
    // too.
    Renumber(i, 1);
    ++m_nComputed;
    m_bRecording = false;
    const std::size_t sorted = m_lines.size();
    Scan(kb, i, m_scan);
    for (std::uint32_t id : m_scan)
        Join(id, i);
    StoreIds(i, m_scan);
    MergeNewLines(sorted);
    m_bRecording = true;
}

void SpellTally::EntryRemoved(int i)
{
    BeginUpdate(true);
    if (i < m_nComputed) {
        m_bRecording = false;
        // The words leave under the old number before later entries move down; the other way
        // round, entry i + 1 would already share the number i.
        for (std::uint32_t id : IdsOf(i))
            Leave(id, i);
        m_bRecording = true;
        Renumber(i + 1, -1);
        --m_nComputed;
    }
    // The ids stay in the pool as waste until Compact; an unread entry has count 0 and adds none.
    m_nWasted += m_entrySpans[static_cast<std::size_t>(i)].count;
    m_entrySpans.erase(m_entrySpans.begin() + i);
}

// Drops the lines whose words the checker now accepts. It looks at existing lines alone, which
// suits a checker whose verdicts change from misspelt to accepted and not back.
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
        // Copied because Leave erases from this very list.
        const std::vector<int> entries = m_words[id].entries;
        for (int entry : entries) {
            if (entry == kHeader)
                m_headerWords.erase(std::find(m_headerWords.begin(), m_headerWords.end(), id));
            else
                RemoveId(entry, id);
            Leave(id, entry);
        }
    }
    m_bRecording = true;
}

const std::vector<int>& SpellTally::LineEntries(std::int64_t n) const
{
    return m_words[m_lines[static_cast<std::size_t>(n)]].entries;
}

std::int64_t SpellTally::LineOf(std::string_view word) const
{
    const auto found = m_idOf.find(word);
    // A word keeps its id after its last entry has left, so an empty list also means no line.
    if (found == m_idOf.end() || m_words[found->second].entries.empty())
        return -1;
    return static_cast<std::int64_t>(LinePosition(found->second));
}

// Relies on kHeader sorting below the entry numbers, so that the header can only be the first
// element. A word in the header and in entries 3 and 7 ends in "заголовок, 2 записи: 3, 7".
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
        out += (k > 0 ? ", " : "") + std::to_string(first[static_cast<std::ptrdiff_t>(k)]);
    if (count > kNamedEntries)
        out += ", …";
    return out;
}

std::vector<std::string> SpellTally::WordsOf(int i) const
{
    std::vector<std::string> out;
    const std::span<const std::uint32_t> ids = i == kHeader ? std::span<const std::uint32_t>(m_headerWords) : IdsOf(i);
    for (std::uint32_t id : ids)
        out.push_back(m_words[id].text);
    return out;
}

// Empties the change list, so that it describes the latest update alone. Callers that pass true
// record no changes: the flag stands for their effect.
void SpellTally::BeginUpdate(bool renumbered)
{
    m_changes.clear();
    m_bRenumbered = renumbered;
}

std::uint32_t SpellTally::IdOf(std::string_view word)
{
    auto found = m_idOf.find(word);
    if (found != m_idOf.end())
        return found->second;
    // Words are appended and stay until Clear, so an id held in the pool or the lines remains
    // valid.
    const auto id = static_cast<std::uint32_t>(m_words.size());
    m_words.push_back({ std::string(word), folded(word), {} });
    m_idOf.emplace(std::string(word), id);
    return id;
}

// Remembers the id under the checker's number for the word, which spares a hash lookup on repeats.
// Ids are stored plus one so that 0 can mean not seen yet: id 0 is kept as 1.
std::uint32_t SpellTally::IdOfKnown(std::uint32_t known, std::string_view word)
{
    if (known >= m_idOfKnown.size())
        m_idOfKnown.resize(known + 1, 0);
    if (m_idOfKnown[known] == 0)
        m_idOfKnown[known] = IdOf(word) + 1;
    return m_idOfKnown[known] - 1;
}

// Collects each misspelt word's id once, in order of first appearance. Join relies on this, as it
// does not check whether the entry is already listed.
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

// The result points into m_pool, so it must not be used after StoreIds or Compact has changed the
// pool.
std::span<const std::uint32_t> SpellTally::IdsOf(int i) const
{
    const Span& span = m_entrySpans[static_cast<std::size_t>(i)];
    if (span.count == 0)
        return {};
    return { m_pool.data() + span.offset, span.count };
}

void SpellTally::StoreIds(int i, const std::vector<std::uint32_t>& ids)
{
    Span& span = m_entrySpans[static_cast<std::size_t>(i)];
    // A list that fits overwrites the old one: 2 ids over 3 leave count 2 and one wasted slot.
    if (ids.size() <= span.count) {
        std::copy(ids.begin(), ids.end(), m_pool.begin() + span.offset);
        m_nWasted += span.count - ids.size();
        span.count = static_cast<std::uint32_t>(ids.size());
        return;
    }
    m_nWasted += span.count;
    // Emptied before Compact, so that the old ids, already counted as waste, are not copied along.
    span.count = 0;
    constexpr std::size_t kLittleWaste = 64;
    // Rebuilding waits until more than half the pool is waste: a pool of 200 is compacted at 101
    // wasted slots, not at 100.
    if (m_nWasted > kLittleWaste && m_nWasted * 2 > m_pool.size())
        Compact();
    span.offset = static_cast<std::uint32_t>(m_pool.size());
    span.count = static_cast<std::uint32_t>(ids.size());
    m_pool.insert(m_pool.end(), ids.begin(), ids.end());
}

void SpellTally::RemoveId(int i, std::uint32_t id)
{
    Span& span = m_entrySpans[static_cast<std::size_t>(i)];
    const auto first = m_pool.begin() + span.offset;
    const auto last = first + span.count;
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
        // Empty spans get a new offset too, as the old one could lie beyond the end of the shorter
        // pool.
        span.offset = static_cast<std::uint32_t>(pool.size());
        pool.insert(pool.end(), first, first + span.count);
    }
    m_pool = std::move(pool);
    m_nWasted = 0;
}

// Gives the line of a listed word, or the place to insert an unlisted one. Ordering by folded key
// and then by exact text keeps "Слово" next to "слово". The search needs m_lines in order, and
// MergeNewLines must compare in the same way.
std::size_t SpellTally::LinePosition(std::uint32_t id) const
{
    const WordInfo& word = m_words[id];
    const auto at = std::lower_bound(m_lines.begin(), m_lines.end(), id, [&](std::uint32_t a, std::uint32_t) {
        const WordInfo& other = m_words[a];
        return other.key != word.key ? other.key < word.key : other.text < word.text;
    });
    return static_cast<std::size_t>(at - m_lines.begin());
}

void SpellTally::Join(std::uint32_t id, int entry)
{
    std::vector<int>& entries = m_words[id].entries;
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
    // Tells that 0 or 1 old lines at this position became 1. The position is the one at this
    // moment, so the changes must be followed in order.
    m_changes.push_back({ static_cast<std::int64_t>(line), first ? 0 : 1, 1 });
}

void SpellTally::MergeNewLines(std::size_t sorted)
{
    auto less = [this](std::uint32_t a, std::uint32_t b) {
        const WordInfo& x = m_words[a];
        const WordInfo& y = m_words[b];
        return x.key != y.key ? x.key < y.key : x.text < y.text;
    };
    // Sorting the new tail and merging it in avoids sorting the ordered front again.
    const auto middle = m_lines.begin() + static_cast<std::ptrdiff_t>(sorted);
    std::sort(middle, m_lines.end(), less);
    std::inplace_merge(m_lines.begin(), middle, m_lines.end(), less);
}

// Searches the lines by order, so it must not run between a Join without recording and the
// MergeNewLines that follows.
void SpellTally::Leave(std::uint32_t id, int entry)
{
    std::vector<int>& entries = m_words[id].entries;
    const auto at = std::lower_bound(entries.begin(), entries.end(), entry);
    if (at == entries.end() || *at != entry)
        return;
    const std::size_t line = LinePosition(id);
    entries.erase(at);
    if (entries.empty())
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(line));
    if (m_bRecording)
        m_changes.push_back({ static_cast<std::int64_t>(line), 1, entries.empty() ? 0 : 1 });
}

// Shifts the entry numbers from the given one on, in the word lists but not in m_entrySpans. {2,
// 5, 9} from 5 by 1 becomes {2, 6, 10}. For -1 the number from - 1 must already be free, or a list
// could hold it twice.
void SpellTally::Renumber(int from, int delta)
{
    for (std::uint32_t id : m_lines) {
        std::vector<int>& entries = m_words[id].entries;
        for (auto at = std::lower_bound(entries.begin(), entries.end(), from); at != entries.end(); ++at)
            *at += delta;
    }
}
