/*
 * Keeps one tally of problems and notices in step with a knowledge base and passes on what changed
 * as signals. The change handlers update the tally from the already changed knowledge base first
 * and emit afterwards, mostly through tell(), which reads the tally's record of its last update. A
 * load is counted while it is read, between beginLoad and finishLoad, and m_bLoadCounted then lets
 * the reset that follows pass without a second count. Texts are not stored: they are put together
 * on request from the entry masks and the current fields.
 */
#include "ProjectProblems.h"

#include "Resource.h"

#include <QApplication>
#include <QStyle>

ProjectProblems::ProjectProblems(const CKnowledgeBase& knowledgeBase, QObject* parent)
    : QObject(parent)
    , m_knowledgeBase(knowledgeBase)
{
    // Counts what the knowledge base already holds. No signal is emitted, since nothing can be
    // connected to this object yet.
    m_tally.Reset(m_knowledgeBase);
}

void ProjectProblems::beginLoad()
{
    m_tally.BeginReading();
}

void ProjectProblems::entriesRead(const KbReadProgress& read)
{
    m_tally.EntriesRead(m_knowledgeBase, read);
}

void ProjectProblems::finishLoad()
{
    m_tally.FinishReading(m_knowledgeBase);
    // Holds for the very next change only: a reset uses it up, and another change clears it, so
    // that a later reset counts everything again.
    m_bLoadCounted = true;
    tell();
}

void ProjectProblems::countNotices()
{
    // Already counted: return without signals, so asking again costs the views no refresh.
    if (m_tally.CountsRepeatedKeys())
        return;
    m_tally.CountRepeatedKeys(m_knowledgeBase);
    tell();
}

QString ProjectProblems::lineText(const Problem& problem) const
{
    using Kind = RoundTripCheck::Kind;
    // A header problem carries kHeader in place of an entry number, and its field then indexes the
    // header's names instead of kKbFields. Neither number is checked here, so the problem must
    // belong to the knowledge base as it is now.
    const bool header = problem.entry == RoundTripCheck::kHeader;
    const std::string& text = header ? m_knowledgeBase.GetHeader().GetField(problem.field)
                                     : m_knowledgeBase.GetEntry(problem.entry).GetField(problem.field);
    QString what;
    switch (problem.kind) {
    case Kind::NoLeadingBar:
        what = QString::fromUtf8(IDS_PROBLEM_NO_LEADING_BAR);
        break;
    case Kind::JoinsPrevious:
        // One kind covers two causes, an empty list and a list without its bar; the current text
        // tells which words fit.
        what = QString::fromUtf8(text.empty() ? IDS_PROBLEM_EMPTY_KEYS_JOIN : IDS_PROBLEM_KEYS_WITHOUT_BAR);
        break;
    case Kind::JoinsNext:
        what = QString::fromUtf8(text.empty() ? IDS_PROBLEM_EMPTY_REPLIES_JOIN : IDS_PROBLEM_REPLIES_WITHOUT_BAR);
        break;
    case Kind::BarInAuthor:
        what = QString::fromUtf8(IDS_PROBLEM_BAR_IN_AUTHOR);
        break;
    case Kind::BarInHeader:
        what = QString::fromUtf8(IDS_PROBLEM_BAR_IN_HEADER);
        break;
    case Kind::ControlByte:
        // Two hexadecimal digits: a value of 10 becomes "a", then "A", then "0A".
        what = QString::fromUtf8(IDS_PROBLEM_CONTROL_BYTE)
                   .arg(QString::number(RoundTripCheck::FirstControlByte(text), 16).toUpper().rightJustified(2, u'0'));
        break;
    case Kind::ZeroByte:
        what = QString::fromUtf8(IDS_PROBLEM_ZERO_BYTE);
        break;
    case Kind::RepeatedKeys:
        what = QString::fromUtf8(IDS_NOTICE_REPEATED_KEYS).arg(m_tally.FirstWithKeysOf(problem.entry));
        break;
    case Kind::EmptyKeys:
        what = QString::fromUtf8(IDS_NOTICE_EMPTY_KEYS);
        break;
    }
    if (header)
        return QString::fromUtf8(IDS_PROBLEM_HEADER_LINE)
            .arg(QString::fromUtf8(IDS_PROBLEM_HEADER_FIELDS[problem.field]), what);
    // The number becomes a string so that one arg() call fills all three places. Chained calls
    // would take a "%1" inside an inserted text for a place to fill.
    return QString::fromUtf8(IDS_PROBLEM_ENTRY_LINE)
        .arg(QString::number(problem.entry), QString::fromUtf8(kKbFields[static_cast<std::size_t>(problem.field)].name), what);
}

QString ProjectProblems::entryDescription(int entry) const
{
    // The bound is the tally's own count, because the mask is looked up there and not in the
    // knowledge base.
    if (entry < 0 || entry >= m_tally.GetEntryCount())
        return {};
    std::vector<Problem> problems;
    // With the notice bits cleared, an entry that has only notices yields no lines, and the join
    // gives an empty string.
    RoundTripCheck::AppendProblems(m_tally.EntryMask(entry) & ~RoundTripCheck::kNoticeBits, entry, problems);
    QStringList lines;
    for (const Problem& problem : problems)
        lines.append(lineText(problem));
    return lines.join(QLatin1Char('\n'));
}

bool ProjectProblems::entryHasProblem(int entry) const
{
    if (entry < 0 || entry >= m_tally.GetEntryCount())
        return false;
    return (m_tally.EntryMask(entry) & ~RoundTripCheck::kNoticeBits) != 0;
}

const QIcon& ProjectProblems::problemIcon()
{
    // Built at the first call, which needs the application object to exist, and returned by
    // reference ever after.
    static const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    return icon;
}

const QIcon& ProjectProblems::noticeIcon()
{
    static const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    return icon;
}

void ProjectProblems::onEntryChanged(int index, int field)
{
    m_bLoadCounted = false;
    m_tally.EntryChanged(m_knowledgeBase, index, field == 0);
    tell();
}

void ProjectProblems::onEntriesChanged(const std::vector<int>& indexes)
{
    m_bLoadCounted = false;
    // Only the entries listed are checked again, however many: a replace in a tenth of a million entries must
    // not cost a check of all of them, nor must its undo.
    m_tally.EntriesChanged(m_knowledgeBase, indexes);
    tell();
}

void ProjectProblems::onEntryInserted(int index)
{
    m_bLoadCounted = false;
    m_tally.EntryInserted(m_knowledgeBase, index);
    tell(Marks::OfChangedEntries);
}

void ProjectProblems::onEntryRemoved(int index)
{
    m_bLoadCounted = false;
    m_tally.EntryRemoved(m_knowledgeBase, index);
    tell(Marks::OfChangedEntries);
}

void ProjectProblems::onHeaderChanged()
{
    m_bLoadCounted = false;
    m_tally.HeaderChanged(m_knowledgeBase.GetHeader());
    tell();
}

void ProjectProblems::onEntriesReset()
{
    // A load checked its entries as it read them.
    if (m_bLoadCounted) {
        // finishLoad has already emitted the signals for these entries, so this one reset ends
        // silently.
        m_bLoadCounted = false;
        return;
    }
    m_tally.Reset(m_knowledgeBase);
    tell();
}

void ProjectProblems::onEntriesInserted(int first, int count)
{
    m_bLoadCounted = false;
    m_tally.EntriesInserted(m_knowledgeBase, first, count);
    // With the default Marks::All, a renumbering ends in marksReset, unlike the insertion of a
    // single entry.
    tell();
}

void ProjectProblems::onEntriesRemoved(int first, int count)
{
    m_bLoadCounted = false;
    m_tally.EntriesRemoved(m_knowledgeBase, first, count);
    tell();
}

void ProjectProblems::onEntriesMoved(const EntryBlockMove& move, bool forward)
{
    m_bLoadCounted = false;
    m_tally.EntriesMoved(m_knowledgeBase, move, forward);
    // Emitted here and not through tell(), whose default would answer a renumbering with
    // marksReset.
    emit countsChanged();
    emit linesChanged();
    // The marks go with their lines; only the entries whose own problems changed (the first, the last) are told.
    QList<int> entries;
    for (const RoundTripTally::LineChange& change : m_tally.LastChanges())
        entries.append(change.entry);
    if (!entries.isEmpty())
        emit marksChanged(entries);
}

void ProjectProblems::tell(Marks marks)
{
    emit countsChanged();
    emit linesChanged();
    // An insertion or a removal renumbers the lines, but the list moves its rows itself: only the entries whose
    // masks changed look different.
    if (m_tally.Renumbered() && marks == Marks::All) {
        // Covers every entry, so the list of single changes is not sent as well.
        emit marksReset();
        return;
    }
    // The header is no entry and is left out: when it alone changed, the list stays empty and
    // marksChanged is not emitted.
    QList<int> entries;
    for (const RoundTripTally::LineChange& change : m_tally.LastChanges()) {
        if (change.entry != RoundTripCheck::kHeader)
            entries.append(change.entry);
    }
    if (!entries.isEmpty())
        emit marksChanged(entries);
}
