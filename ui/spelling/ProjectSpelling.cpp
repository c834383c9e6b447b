/*
 * Passes the document's changes on to a tally of misspelt words and announces the result with
 * linesChanged. The tally exists only after onEntriesReset has run with the check enabled; until
 * then the change handlers return at once. A reset counts a small project in one call and a larger
 * one in slices: m_wait starts m_next, and runSlice starts m_next again until the tally is
 * complete. nextPlace goes the other way, from a word in the tally to its bytes in the project.
 */
#include "ProjectSpelling.h"

#include "SpellService.h"

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

// Entries checked between two looks at the clock.
constexpr int kStep = 256;

// Beyond this many entries changed at once (a replace over the project), the lines are read afresh rather than
// told one change at a time.
constexpr std::size_t kOneByOne = 64;

} // namespace

ProjectSpelling::ProjectSpelling(const CKnowledgeBase& knowledgeBase, QObject* parent)
    : QObject(parent)
    , m_knowledgeBase(knowledgeBase)
    , m_service(&SpellService::instance())
{
    // Single shot with no delay: a slice runs when the event loop comes round, and the next one
    // only if runSlice asks for it.
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &ProjectSpelling::runSlice);
    // A timer started while timers fire waits for the next pass of the events.
    m_wait.setSingleShot(true);
    m_wait.setInterval(0);
    connect(&m_wait, &QTimer::timeout, &m_next, qOverload<>(&QTimer::start));
    // A switch of the View menu: everything is read afresh, or the lines go.
    connect(m_service, &SpellService::settingsChanged, this, &ProjectSpelling::onEntriesReset);
    connect(m_service, &SpellService::wordsAccepted, this, [this] {
        if (!m_tally)
            return;
        m_tally->Recheck();
        tell();
    });
}

ProjectSpelling::~ProjectSpelling() = default;

// Place is written while searching, so after false its contents mean nothing and callers must go
// by the result.
bool ProjectSpelling::nextPlace(const std::string& word, int after, Place& place) const
{
    const std::int64_t line = m_tally ? m_tally->LineOf(word) : -1;
    if (line < 0)
        return false;
    place.entry = m_tally->EntryAfter(line, after);
    // No entry after the given one: ask again from the start. With the word in entries 3 and 9, 5
    // leads to 9 and 9 leads back to 3. If the answer is still kHeader, the header is searched.
    if (place.entry == SpellTally::kHeader)
        place.entry = m_tally->EntryAfter(line, SpellTally::kHeader);
    for (int k = 0; k < 5; ++k) {
        place.field = k;
        if (place.entry == SpellTally::kHeader) {
            if (findIn(m_knowledgeBase.GetHeader().GetField(k), word, place))
                return true;
        } else if (m_tally->ChecksField(k) && findIn(m_knowledgeBase.GetEntry(place.entry).GetField(k), word, place)) {
            return true;
        }
    }
    return false;
}

// Compares whole words byte for byte, so "cat" is not found inside "catalog" or as "Cat". The
// visitor cannot stop the walk; the flag keeps the first match.
bool ProjectSpelling::findIn(const std::string& text, const std::string& word, Place& place) const
{
    bool found = false;
    SpellWords::ForEach(text, [&](const SpellWords::Word& w) {
        if (!found && std::string_view(text).substr(w.begin, w.end - w.begin) == word) {
            place.begin = w.begin;
            place.end = w.end;
            found = true;
        }
    });
    return found;
}

void ProjectSpelling::onEntryChanged(int index)
{
    if (!m_tally)
        return;
    m_tally->EntryChanged(m_knowledgeBase, index);
    tell();
}

void ProjectSpelling::onEntrySpliced(
    int index, int field, std::size_t pos, const std::string& removed, std::size_t inserted)
{
    if (!m_tally)
        return;
    m_tally->EntrySpliced(m_knowledgeBase, index, field, pos, removed, inserted);
    tell();
}

void ProjectSpelling::onEntriesChanged(const std::vector<int>& indexes, const std::vector<std::uint8_t>& fields)
{
    if (!m_tally)
        return;
    // 64 entries still go one by one, 65 go together. Only the joint call makes use of fields.
    if (indexes.size() > kOneByOne) {
        m_tally->EntriesChanged(m_knowledgeBase, indexes, fields);
        tell(true);
        return;
    }
    for (int i : indexes)
        m_tally->EntryChanged(m_knowledgeBase, i);
    tell(true);
}

void ProjectSpelling::onEntryInserted(int index)
{
    if (!m_tally)
        return;
    m_tally->EntryInserted(m_knowledgeBase, index);
    tell();
}

void ProjectSpelling::onEntryRemoved(int index)
{
    if (!m_tally)
        return;
    m_tally->EntryRemoved(index);
    tell();
}

void ProjectSpelling::onEntriesInserted(int first, int count)
{
    if (!m_tally)
        return;
    m_tally->EntriesInserted(m_knowledgeBase, first, count);
    tell();
}

void ProjectSpelling::onEntriesRemoved(int first, int count)
{
    if (!m_tally)
        return;
    m_tally->EntriesRemoved(first, count);
    tell();
}

void ProjectSpelling::onEntriesMoved(const EntryBlockMove& move, bool forward)
{
    if (!m_tally)
        return;
    // Entries not reached yet hold no words, so a move across them cannot be followed: it is read afresh.
    if (!m_tally->IsComplete()) {
        onEntriesReset();
        // The reset has already told the views.
        return;
    }
    m_tally->EntriesMoved(move, forward);
    tell();
}

void ProjectSpelling::onHeaderChanged()
{
    if (!m_tally)
        return;
    m_tally->HeaderChanged(m_knowledgeBase);
    tell();
}

// Brings the tally in line with the current switches and entries. It may come in the middle of a
// sliced check, so both timers are stopped before anything is begun again.
void ProjectSpelling::onEntriesReset()
{
    m_wait.stop();
    m_next.stop();
    if (!m_service || !m_service->isEnabled()) {
        const bool had = m_tally != nullptr;
        m_tally.reset();
        // With no tally before, there were no lines to take away and nothing to tell.
        if (had)
            tell(true);
        return;
    }
    if (!m_tally)
        m_tally = std::make_unique<SpellTally>(m_service->checker());
    // Set before the count begins, so that one choice of fields holds for all its slices.
    m_tally->SetCheckKeys(m_service->checksKeys());
    m_tally->BeginCompute(m_knowledgeBase);
    // 2000 entries are finished within this call; from 2001 on the slices take over.
    if (m_knowledgeBase.GetCount() <= kAtOnce)
        m_tally->ComputeSome(m_knowledgeBase, m_knowledgeBase.GetCount());
    else
        m_wait.start();
    tell(true);
}

// Holding stops no timer: the next slice sees the flag and returns without starting another. On
// release a timer still active brings the slice by itself, so m_next is started only when neither
// is.
void ProjectSpelling::holdBack(bool held)
{
    if (held == m_bHeld)
        return;
    m_bHeld = held;
    // A slice that came while held did nothing: the check goes on from where it stood.
    if (!held && isChecking() && !m_wait.isActive() && !m_next.isActive())
        m_next.start();
}

void ProjectSpelling::runSlice()
{
    if (!m_tally || m_bHeld)
        return;
    const auto end = Clock::now() + kSlice;
    bool done = false;
    // The clock is read once per step, so a slice can run past its limit by up to one step.
    while (!done && Clock::now() < end)
        done = m_tally->ComputeSome(m_knowledgeBase, kStep);
    // Told after each slice, so the views fill up while the check goes on.
    tell();
    if (!done)
        m_next.start();
}

// The flag is up only while the signal is being delivered: a slot must ask linesRenumbered()
// directly, as a queued one would find it lowered.
void ProjectSpelling::tell(bool allLines)
{
    m_bAllLines = allLines;
    emit linesChanged();
    m_bAllLines = false;
}
