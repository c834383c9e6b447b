/*
 * Drives one scan through the event loop: a slice that ends unfinished arms a zero-interval timer,
 * whose timeout runs the next slice. The scan object exists just while a search is under way, so
 * its presence is the running state.
 */
#include "EntryFilter.h"

#include "KnowledgeBase.h"

EntryFilter::EntryFilter(const CKnowledgeBase& knowledgeBase, QObject* parent)
    : QObject(parent)
    , m_knowledgeBase(knowledgeBase)
{
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &EntryFilter::runSlice);
}

void EntryFilter::start(std::shared_ptr<const TextMatcher> matcher, int field)
{
    m_next.stop();
    m_scan.emplace(std::move(matcher), field);
    runSlice();
}

void EntryFilter::cancel()
{
    m_next.stop();
    m_scan.reset();
}

EntryIndexList EntryFilter::takeMatches()
{
    return std::move(m_result);
}

void EntryFilter::entryInserted(int entry)
{
    if (m_scan)
        m_scan->entryInserted(entry);
}

void EntryFilter::entryRemoved(int entry)
{
    if (m_scan)
        m_scan->entryRemoved(entry);
}

void EntryFilter::runSlice()
{
    if (!m_scan)
        return;
    if (!m_scan->run(m_knowledgeBase, EntryScan::Clock::now() + m_slice)) {
        m_next.start();
        return;
    }
    m_result = m_scan->takeMatches();
    // The scan is dropped before the signal, so a slot that asks isRunning() gets false and may
    // call start() again.
    m_scan.reset();
    emit finished();
}
