/*
 * Keeps one mask per entry and one for the header, and derives from them a list in which every set
 * bit is a line, header lines first, then the entries in order. A project is taken in by
 * BeginReading, EntriesRead as entries arrive, and FinishReading; later edits go to the method for
 * their kind, after the knowledge base itself has changed. An edit runs between BeginUpdate and
 * EndUpdate, where rechecked entries adjust the totals and leave a record of how their lines grew
 * or shrank. Notices stay out until CountRepeatedKeys has run.
 */
#include "RoundTripTally.h"

#include <algorithm>
#include <bit>

namespace {

constexpr RoundTripCheck::Mask kNotices = RoundTripCheck::kNoticeBits;
constexpr RoundTripCheck::Mask kRepeatedKeys = RoundTripCheck::Bit(0, RoundTripCheck::Kind::RepeatedKeys);
constexpr RoundTripCheck::Mask kEmptyKeys = RoundTripCheck::Bit(0, RoundTripCheck::Kind::EmptyKeys);

// One set bit is one line: an entry with NoLeadingBar in field 0 (bit 0) and ControlByte in field
// 4 (bit 41) gives two.
int linesOf(RoundTripCheck::Mask mask)
{
    return std::popcount(mask);
}

} // namespace

// A reading in which all entries arrive at once, at the end. If repeats were being counted,
// FinishReading counts them again.
void RoundTripTally::Reset(const CKnowledgeBase& kb)
{
    BeginReading();
    FinishReading(kb);
}

void RoundTripTally::BeginReading()
{
    m_masks.Assign(0);
    m_nRead = 0;
}

// complete is a running total, not an increment: with 100 entries read and complete at 250,
// entries 100 to 249 are checked. A total that has not grown does nothing. The masks are written
// raw, and the totals are made up in FinishReading.
void RoundTripTally::EntriesRead(const CKnowledgeBase& kb, int complete)
{
    if (complete <= m_nRead)
        return;
    // An entry that another follows is never the last.
    m_masks.Resize(complete);
    for (int i = m_nRead; i < complete; ++i)
        m_masks.Raw(i) = Kept(RoundTripCheck::CheckEntry(kb.GetEntry(i), i == 0, false));
    m_nRead = complete;
}

void RoundTripTally::EntriesRead(const CKnowledgeBase& kb, const KbReadProgress& progress)
{
    const int complete = progress.complete;
    if (complete <= m_nRead)
        return;
    m_masks.Resize(complete);
    const std::span<const int> zero = progress.entriesWithZeroBytes;
    // Needs the list in ascending order. Entries below m_nRead were handled by an earlier call, so
    // with {3, 120} and 100 entries read the search starts at 120, and one step forward per match
    // keeps it level with i.
    auto nextZero = std::lower_bound(zero.begin(), zero.end(), m_nRead);
    for (int i = m_nRead; i < complete; ++i) {
        const KbEntry& entry = kb.GetEntry(i);
        Mask mask = 0;
        if (nextZero != zero.end() && *nextZero == i) {
            ++nextZero;
            mask = RoundTripCheck::CheckEntry(entry, i == 0, false);
        } else {
            mask = RoundTripCheck::CheckReadEntry(entry, i == 0, false);
        }
        m_masks.Raw(i) = Kept(mask);
    }
    m_nRead = complete;
}

void RoundTripTally::FinishReading(const CKnowledgeBase& kb)
{
    const int count = kb.GetCount();
    EntriesRead(kb, count);
    // EntriesRead returns early when count is not above what was read, so the size is set here as
    // well.
    m_masks.Resize(count);
    // The last entry was checked as if another followed. A reply list "hi" then counts as
    // JoinsNext, but in the last entry it is NoLeadingBar, so its mask is made again.
    if (count > 0)
        m_masks.Raw(count - 1) = Kept(RoundTripCheck::CheckEntry(kb.GetEntry(count - 1), count == 1, true));
    BeginUpdate(true);
    m_headerMask = RoundTripCheck::CheckHeader(kb.GetHeader());
    // The flag must be down first, or CountRepeatedKeys would return at once. It opens and ends an
    // update of its own, which recounts everything, so this one needs no EndUpdate.
    if (m_bCountRepeats) {
        m_bCountRepeats = false;
        CountRepeatedKeys(kb);
        return;
    }
    EndUpdate();
}

// Turns the notices on, once; a second call does nothing. Masks made before this had their notice
// bits dropped by Kept, so both kinds are added here. The first holder of a key list stays
// unmarked: with "|a", "|b", "|a" just entry 2 gets the repeat bit.
void RoundTripTally::CountRepeatedKeys(const CKnowledgeBase& kb)
{
    if (m_bCountRepeats)
        return;
    BeginUpdate(true);
    m_bCountRepeats = true;
    const int count = GetEntryCount();
    std::vector<KeyListGroups::KeyHash> hashes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        hashes[static_cast<std::size_t>(i)] = KeyListGroups::Hash(kb.GetEntry(i).m_strKeys);
    m_groups.Reset(kb, hashes);
    for (int i = 0; i < count; ++i) {
        if (m_groups.FirstWithKeysOf(i) != i)
            m_masks.Raw(i) |= kRepeatedKeys;
        if (kb.GetEntry(i).m_strKeys.empty())
            m_masks.Raw(i) |= kEmptyKeys;
    }
    EndUpdate();
}

// The header's lines come before all entries, so its change is listed under kHeader, and the
// totals move by the difference alone.
void RoundTripTally::HeaderChanged(const KbHeader& header)
{
    BeginUpdate(false);
    const Mask mask = RoundTripCheck::CheckHeader(header);
    if (mask != m_headerMask) {
        Count(m_headerMask, -1);
        Count(mask, 1);
        m_changes.push_back({ RoundTripCheck::kHeader, 0, linesOf(m_headerMask), linesOf(mask) });
        m_headerMask = mask;
    }
    EndUpdate();
}

void RoundTripTally::EntryChanged(const CKnowledgeBase& kb, int i, bool keysChanged)
{
    BeginUpdate(false);
    // The groups come before any Recheck, because MaskOf asks them which entry is first with its
    // keys. They put into m_touched the other entries to look at again.
    if (keysChanged && m_bCountRepeats)
        m_groups.Changed(kb, i, m_touched);
    Recheck(kb, i);
    for (int t : m_touched)
        Recheck(kb, t);
    EndUpdate();
}

void RoundTripTally::EntriesChanged(const CKnowledgeBase& kb, const std::vector<int>& indexes)
{
    BeginUpdate(false);
    if (m_bCountRepeats)
        m_groups.ChangedMany(kb, indexes, m_touched);
    for (int i : indexes)
        Recheck(kb, i);
    for (int t : m_touched)
        Recheck(kb, t);
    EndUpdate();
}

void RoundTripTally::EntryInserted(const CKnowledgeBase& kb, int i)
{
    BeginUpdate(true, true);
    m_masks.Insert(i, 1);
    if (m_bCountRepeats)
        m_groups.Inserted(kb, i, m_touched);
    // Besides the new entry, only the entries that stopped being the first or the last look different.
    const int n = GetEntryCount();
    // In a base that was empty n is 1 and the candidates are 0, 0, 1, -1, 0: the range test drops
    // 1 and -1, and a repeated index finds its mask already set.
    m_touched.insert(m_touched.end(), { i, 0, 1, n - 2, n - 1 });
    for (int t : m_touched) {
        if (t >= 0 && t < n)
            Recheck(kb, t);
    }
    EndUpdate();
}

void RoundTripTally::EntryRemoved(const CKnowledgeBase& kb, int i)
{
    BeginUpdate(true, true);
    // The totals must lose the mask while it can still be read; Erase takes it away. The removed
    // entry itself gets no record in m_changes.
    Count(m_masks[i], -1);
    m_masks.Erase(i, 1);
    if (m_bCountRepeats)
        m_groups.Removed(i, m_touched);
    const int n = GetEntryCount();
    m_touched.insert(m_touched.end(), { 0, n - 1 });
    for (int t : m_touched) {
        if (t >= 0 && t < n)
            Recheck(kb, t);
    }
    EndUpdate();
}

void RoundTripTally::EntriesInserted(const CKnowledgeBase& kb, int first, int count)
{
    // One block can change the first holder of many key lists, so all is rebuilt: with the flag
    // down Reset finds the problems, then CountRepeatedKeys adds the notices. No line changes are
    // listed afterwards.
    if (m_bCountRepeats) {
        m_bCountRepeats = false;
        Reset(kb);
        CountRepeatedKeys(kb);
        return;
    }
    // The new entries are counted as they are read and their lines summed once; only the entries that are or
    // were first or last are checked again.
    BeginUpdate(true, true);
    m_masks.Insert(first, count);
    const int n = GetEntryCount();
    for (int i = first; i < first + count; ++i) {
        const Mask mask = MaskOf(kb, i);
        Count(mask, 1);
        m_masks.Raw(i) = mask;
    }
    m_masks.RecountEntries(first, first + count);
    // Three entries put in at 0 make the old first entry number 3, which is first + count; a block
    // added at the end leaves the old last entry at first - 1.
    for (int t : { 0, first - 1, first + count, n - 1 }) {
        if (t >= 0 && t < n)
            Recheck(kb, t);
    }
    EndUpdate();
}

void RoundTripTally::EntriesRemoved(const CKnowledgeBase& kb, int first, int count)
{
    if (m_bCountRepeats) {
        m_bCountRepeats = false;
        Reset(kb);
        CountRepeatedKeys(kb);
        return;
    }
    BeginUpdate(true, true);
    for (int i = first; i < first + count; ++i)
        Count(m_masks[i], -1);
    m_masks.Erase(first, count);
    const int n = GetEntryCount();
    // The two entries that now meet at the gap are first - 1 and first; either may have become the
    // last or the first.
    for (int t : { 0, first - 1, first, n - 1 }) {
        if (t >= 0 && t < n)
            Recheck(kb, t);
    }
    EndUpdate();
}

void RoundTripTally::EntriesMoved(const CKnowledgeBase& kb, const EntryBlockMove& move, bool forward)
{
    // Which entry repeats another's key list follows the order: counted repeats are counted afresh.
    if (m_bCountRepeats) {
        m_bCountRepeats = false;
        Reset(kb);
        CountRepeatedKeys(kb);
        return;
    }
    // Lines are summed as they go, not recounted: only the blocks of the span change their sums.
    BeginUpdate(false);
    m_masks.Move(move, forward);
    // The first and the last entry are checked apart: the entries there now and those that were there.
    const int n = GetEntryCount();
    for (int t : { 0, n - 1, move.Map(0, forward), move.Map(n - 1, forward) }) {
        if (t >= 0 && t < n)
            Recheck(kb, t);
    }
    // m_bRenumbered is raised after this call, since EndUpdate would otherwise recount every
    // entry.
    EndUpdate();
    // The changes stay listed, for the marks of their entries; the lines moved and are best read afresh.
    m_bRenumbered = true;
}

RoundTripTally::Problem RoundTripTally::LineAt(std::int64_t n) const
{
    const int headerLines = HeaderLines();
    if (n < headerLines)
        return RoundTripCheck::NthProblem(m_headerMask, static_cast<int>(n), RoundTripCheck::kHeader);
    const auto [entry, r] = m_masks.EntryOfLine(n - headerLines);
    return RoundTripCheck::NthProblem(m_masks[entry], r, entry);
}

// For an entry without lines this is the place where its lines would begin.
std::int64_t RoundTripTally::FirstLineOf(int entry) const
{
    if (entry == RoundTripCheck::kHeader)
        return 0;
    return HeaderLines() + m_masks.LinesBefore(entry);
}

std::optional<RoundTripTally::Problem> RoundTripTally::FirstProblem() const
{
    const std::vector<Problem> first = FirstProblems(1);
    if (first.empty())
        return std::nullopt;
    return first.front();
}

std::vector<int> RoundTripTally::EntriesWithProblems() const
{
    std::vector<int> entries;
    for (int i = 0; i < m_masks.size(); ++i) {
        if ((m_masks[i] & ~kNotices) != 0)
            entries.push_back(i);
    }
    return entries;
}

// A text counts once however many problems it has: a reply list with a control byte and no leading
// "|" fills two lines but is one text.
std::int64_t RoundTripTally::TextsWithProblems() const
{
    std::int64_t texts = RoundTripCheck::TextsIn(m_headerMask);
    for (Mask mask : m_masks) {
        if (mask != 0)
            texts += RoundTripCheck::TextsIn(mask);
    }
    return texts;
}

// Whole masks are appended and the surplus cut at the end: with limit 3, two header problems and
// four in the next entry, six are gathered and three kept.
std::vector<RoundTripTally::Problem> RoundTripTally::FirstProblems(int limit) const
{
    std::vector<Problem> problems;
    RoundTripCheck::AppendProblems(m_headerMask & ~kNotices, RoundTripCheck::kHeader, problems);
    for (int i = 0; i < m_masks.size() && problems.size() < static_cast<std::size_t>(limit); ++i) {
        if ((m_masks[i] & ~kNotices) != 0)
            RoundTripCheck::AppendProblems(m_masks[i] & ~kNotices, i, problems);
    }
    if (problems.size() > static_cast<std::size_t>(limit))
        problems.resize(static_cast<std::size_t>(limit));
    return problems;
}

// Empty key lists are held back together with repeated ones, so the two notices appear at the same
// time.
RoundTripTally::Mask RoundTripTally::Kept(Mask mask) const
{
    return m_bCountRepeats ? mask : mask & ~kNotices;
}

int RoundTripTally::HeaderLines() const
{
    return linesOf(m_headerMask);
}

void RoundTripTally::Recheck(const CKnowledgeBase& kb, int i)
{
    SetMask(i, MaskOf(kb, i));
}

// Position is judged by the number of masks, so m_masks must already have its new size. CheckEntry
// never sets RepeatedKeys; that bit comes from the groups.
RoundTripTally::Mask RoundTripTally::MaskOf(const CKnowledgeBase& kb, int i) const
{
    const Mask mask = Kept(RoundTripCheck::CheckEntry(kb.GetEntry(i), i == 0, i + 1 == GetEntryCount()));
    return m_bCountRepeats && m_groups.FirstWithKeysOf(i) != i ? mask | kRepeatedKeys : mask;
}

void RoundTripTally::SetMask(int i, Mask mask)
{
    const Mask old = m_masks[i];
    if (old == mask)
        return;
    Count(old, -1);
    Count(mask, 1);
    // Line sums are kept up mask by mask unless EndUpdate is going to recount them all anyway.
    if (!m_bRenumbered || m_bBlocksKept)
        m_masks.Set(i, mask);
    else
        m_masks.Raw(i) = mask;
    // An update of many entries may touch one twice (a text and its group's first); it keeps one change.
    const auto [known, added] = m_changeAt.try_emplace(i, m_changes.size());
    // oldLines stays as first recorded, so a mask going from two lines to three and then to one is
    // listed as two becoming one.
    if (!added)
        m_changes[known->second].newLines = linesOf(mask);
    else
        m_changes.push_back({ i, 0, linesOf(old), linesOf(mask) });
}

void RoundTripTally::Count(Mask mask, int sign)
{
    m_nProblems += sign * linesOf(mask & ~kNotices);
    m_nNotices += sign * linesOf(mask & kNotices);
}

void RoundTripTally::RecountAll()
{
    m_nProblems = 0;
    m_nNotices = 0;
    Count(m_headerMask, 1);
    for (Mask mask : m_masks) {
        if (mask != 0)
            Count(mask, 1);
    }
    m_masks.Recount();
}

// The changes of an update stay readable until the next one begins. blocksKept says that the line
// sums are maintained during a renumbering, which spares EndUpdate the full recount.
void RoundTripTally::BeginUpdate(bool renumbered, bool blocksKept)
{
    m_changes.clear();
    m_changeAt.clear();
    m_touched.clear();
    m_bRenumbered = renumbered;
    m_bBlocksKept = blocksKept;
}

void RoundTripTally::EndUpdate()
{
    if (m_bRenumbered && !m_bBlocksKept)
        RecountAll();
    // Later entries first; each change's start counts the lines before it as they were.
    std::sort(
        m_changes.begin(), m_changes.end(), [](const LineChange& a, const LineChange& b) { return a.entry > b.entry; });
    std::int64_t growthBefore = 0;
    for (auto c = m_changes.rbegin(); c != m_changes.rend(); ++c) {
        c->firstLine = FirstLineOf(c->entry) - growthBefore;
        growthBefore += c->newLines - c->oldLines;
    }
}
