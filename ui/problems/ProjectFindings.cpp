#include "ProjectFindings.h"

#include "FindingSettings.h"
#include "Resource.h"

#include <QApplication>
#include <QPainter>
#include <QStringList>
#include <QStyle>

namespace {

using Clock = std::chrono::steady_clock;

// Entries checked between two looks at the clock.
constexpr int kStep = 2048;

// What the tally holds while a check afresh waits: nothing, so that no line or mark names an entry that the
// project no longer holds.
const CKnowledgeBase& noEntries()
{
    static const CKnowledgeBase empty;
    return empty;
}

} // namespace

ProjectFindings::ProjectFindings(const CKnowledgeBase& knowledgeBase, QObject* parent)
    : QObject(parent)
    , m_knowledgeBase(knowledgeBase)
{
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &ProjectFindings::runSlice);
    // A timer started while timers fire waits for the next pass: the first slice comes after a full pass of the
    // window's events (its first paint among them).
    m_wait.setSingleShot(true);
    m_wait.setInterval(0);
    connect(&m_wait, &QTimer::timeout, &m_next, qOverload<>(&QTimer::start));
    connect(&FindingSettings::instance(), &FindingSettings::changed, this, &ProjectFindings::marksReset);
    m_tally.Reset(m_knowledgeBase);
}

void ProjectFindings::finishNow()
{
    if (!isChecking())
        return;
    m_wait.stop();
    m_next.stop();
    begin();
    // A step may go to preparing the tables alone: steps follow until every entry is checked.
    while (!m_tally.ComputeSome(m_knowledgeBase, m_knowledgeBase.GetCount())) {
    }
    tell();
}

void ProjectFindings::setLineMask(LintCheck::Mask mask)
{
    if (mask == m_tally.LineMask())
        return;
    m_tally.SetLineMask(mask);
    emit linesChanged();
}

QString ProjectFindings::lineText(const Finding& finding) const
{
    return QString::fromUtf8(IDS_PROBLEM_ENTRY_LINE)
        .arg(QString::number(finding.entry), QString::fromUtf8(kKbFields[static_cast<std::size_t>(finding.field)].name),
            QString::fromStdString(m_tally.Describe(m_knowledgeBase, finding)));
}

QString ProjectFindings::entryDescription(int entry) const
{
    if (entry < 0 || entry >= m_tally.GetEntryCount())
        return {};
    std::vector<Finding> findings;
    LintCheck::AppendFindings(m_tally.EntryMask(entry) & FindingSettings::instance().shownMask(), entry, findings);
    QStringList lines;
    for (const Finding& finding : findings)
        lines.append(lineText(finding));
    return lines.join(QLatin1Char('\n'));
}

bool ProjectFindings::entryHasFinding(int entry) const
{
    if (entry < 0 || entry >= m_tally.GetEntryCount())
        return false;
    return (m_tally.EntryMask(entry) & FindingSettings::instance().shownMask()) != 0;
}

const QIcon& ProjectFindings::findingIcon()
{
    static const QIcon icon = [] {
        const QIcon notice = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
        QIcon faded;
        for (int size : { 16, 24, 32 }) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setOpacity(0.45);
            painter.drawPixmap(0, 0, notice.pixmap(size, size));
            painter.end();
            faded.addPixmap(pixmap);
        }
        return faded;
    }();
    return icon;
}

void ProjectFindings::onEntryChanged(int index, int field)
{
    (void)field;
    if (m_bWaiting)
        return;
    m_tally.EntryChanged(m_knowledgeBase, index);
    tell();
}

void ProjectFindings::onEntrySpliced(
    int index, int field, std::size_t position, std::size_t length, const std::string& removed)
{
    if (m_bWaiting)
        return;
    m_tally.EntrySpliced(m_knowledgeBase, index, field, position, length, removed);
    tell();
}

void ProjectFindings::onEntriesChanged(const std::vector<int>& indexes, const std::vector<std::uint8_t>& fields)
{
    if (m_bWaiting)
        return;
    m_tally.EntriesChanged(m_knowledgeBase, indexes, fields);
    tell();
}

void ProjectFindings::onEntryInserted(int index)
{
    if (m_bWaiting)
        return;
    m_tally.EntryInserted(m_knowledgeBase, index);
    tell();
}

void ProjectFindings::onEntryRemoved(int index)
{
    if (m_bWaiting)
        return;
    m_tally.EntryRemoved(index);
    tell();
}

void ProjectFindings::onEntriesInserted(int first, int count)
{
    if (m_bWaiting)
        return;
    m_tally.EntriesInserted(m_knowledgeBase, first, count);
    tell();
}

void ProjectFindings::onEntriesRemoved(int first, int count)
{
    if (m_bWaiting)
        return;
    m_tally.EntriesRemoved(first, count);
    tell();
}

void ProjectFindings::onEntriesReset()
{
    m_wait.stop();
    m_next.stop();
    if (m_knowledgeBase.GetCount() <= kAtOnce) {
        m_bWaiting = false;
        m_tally.Reset(m_knowledgeBase);
        tell();
        return;
    }
    // Making the tables of a large check costs as much as many slices: it waits with them, and the tally lets
    // go of what it found in the entries before.
    if (!m_bWaiting) {
        m_bWaiting = true;
        m_tally.BeginCompute(noEntries());
    }
    tell();
    m_wait.start();
}

void ProjectFindings::onEntriesMoved(const EntryBlockMove& move, bool forward)
{
    if (m_bWaiting)
        return;
    // A check under way has checked the entries before some place only, which a move mixes: it starts again.
    if (!m_tally.IsComplete()) {
        onEntriesReset();
        return;
    }
    m_tally.EntriesMoved(move, forward);
    tell();
}

void ProjectFindings::begin()
{
    if (!m_bWaiting)
        return;
    m_bWaiting = false;
    m_tally.BeginCompute(m_knowledgeBase);
}

void ProjectFindings::runSlice()
{
    const auto end = Clock::now() + kSlice;
    begin();
    bool done = false;
    while (!done && Clock::now() < end)
        done = m_tally.ComputeSome(m_knowledgeBase, kStep);
    tell();
    if (!done)
        m_next.start();
}

void ProjectFindings::tell()
{
    emit countsChanged();
    emit linesChanged();
    // The marks of the entries that changed, one by one: telling every line costs the list a pass over all of
    // them. Beyond many at once (a small project checked afresh), a pass is the cheaper.
    constexpr std::size_t kOneByOne = 10000;
    const std::vector<int>& changed = m_tally.ChangedEntries();
    if (changed.size() > kOneByOne) {
        emit marksReset();
        return;
    }
    if (!changed.empty())
        emit marksChanged(QList<int>(changed.begin(), changed.end()));
}
