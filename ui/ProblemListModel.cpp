/*
 * Presents a project's problem lines, followed by its finding lines, as the rows of a flat Qt
 * model whose content is made only when data() asks for it. Views go by stored row counts, while
 * content comes from the live tallies, which have already changed when a linesChanged signal
 * arrives. tellChanges() bridges that gap by announcing removed, inserted and altered rows;
 * changes too broad for that become a full reset. The stored counts therefore change only between
 * a begin call and its matching end call.
 */
#include "ProblemListModel.h"

#include "ProjectFindings.h"
#include "ProjectProblems.h"

#include <QIcon>

#include <limits>

namespace {

// A view lists at most this many lines of each; a project with more than that is beyond helping line by line.
constexpr std::int64_t kMostLines = std::numeric_limits<int>::max() / 2;

// Capping each part at 1073741823 keeps the sum of both, at most 2147483646, within the int that
// rowCount() returns.
int shown(std::int64_t lines)
{
    return static_cast<int>(std::min(lines, kMostLines));
}

} // namespace

ProblemListModel::ProblemListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void ProblemListModel::setProblems(ProjectProblems* problems)
{
    // Setting the same project again must not reset the model, since a reset costs the views their
    // selection.
    if (problems == m_problems)
        return;
    beginResetModel();
    disconnect(m_problemConnection);
    m_problems = problems;
    if (problems)
        m_problemConnection
            = connect(problems, &ProjectProblems::linesChanged, this, &ProblemListModel::onProblemLinesChanged);
    m_nProblemRows = problemLines();
    m_nFindingRows = findingLines();
    endResetModel();
}

void ProblemListModel::setFindings(ProjectFindings* findings)
{
    if (findings == m_findings)
        return;
    beginResetModel();
    disconnect(m_findingConnection);
    m_findings = findings;
    if (findings)
        m_findingConnection
            = connect(findings, &ProjectFindings::linesChanged, this, &ProblemListModel::onFindingLinesChanged);
    m_nProblemRows = problemLines();
    m_nFindingRows = findingLines();
    endResetModel();
}

void ProblemListModel::setShowProblems(bool show)
{
    if (show == m_bShowProblems)
        return;
    m_bShowProblems = show;
    // Hidden problems count as zero lines, so the findings move up to row 0 or back down; a reset
    // tells the views of both.
    reset();
}

void ProblemListModel::reset()
{
    beginResetModel();
    m_nProblemRows = problemLines();
    m_nFindingRows = findingLines();
    endResetModel();
}

int ProblemListModel::rowCount(const QModelIndex& parent) const
{
    // The stored counts answer here, not the tallies: until a begin/end pair has run, views must
    // still see the old number of rows.
    return parent.isValid() ? 0 : m_nProblemRows + m_nFindingRows;
}

QVariant ProblemListModel::data(const QModelIndex& index, int role) const
{
    bool problem = false;
    std::int64_t line = 0;
    if (!index.isValid() || !lineOfRow(index.row(), problem, line))
        return {};
    if (problem) {
        // m_problems cannot be null here: lineOfRow() reports a problem only if problemLines() is
        // above zero, which needs a project.
        const RoundTripCheck::Problem p = m_problems->tally().LineAt(line);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return m_problems->lineText(p);
        case Qt::DecorationRole:
            return ProjectProblems::problemIcon();
        case EntryRole:
            return p.entry;
        case FieldRole:
            return p.field;
        case NoticeRole:
            return false;
        case KindRole:
            return -1;
        default:
            return {};
        }
    }
    const LintCheck::Finding f = m_findings->tally().LineAt(line);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_findings->lineText(f);
    case Qt::DecorationRole:
        return ProjectFindings::findingIcon();
    case EntryRole:
        return f.entry;
    case FieldRole:
        return f.field;
    case NoticeRole:
        return true;
    case KindRole:
        return static_cast<int>(f.kind);
    default:
        return {};
    }
}

bool ProblemListModel::lineOfRow(int row, bool& problem, std::int64_t& line) const
{
    std::int64_t r = row;
    if (m_nPendingRow >= 0 && row >= m_nPendingRow) {
        // A row that is going has no line any more.
        if (m_nPendingShift < 0 && row < m_nPendingRow - m_nPendingShift)
            return false;
        r = static_cast<std::int64_t>(row) + m_nPendingShift;
    }
    const int problems = problemLines();
    if (r < problems) {
        problem = true;
        line = r;
        return true;
    }
    r -= problems;
    if (r < findingLines()) {
        problem = false;
        line = r;
        return true;
    }
    return false;
}

int ProblemListModel::problemLines() const
{
    return m_problems && m_bShowProblems ? shown(m_problems->tally().LineCount()) : 0;
}

int ProblemListModel::findingLines() const
{
    return m_findings ? shown(m_findings->tally().LineCount()) : 0;
}

// Announces changes of one part, whose first row is offset and whose stored count is rows. Lines
// present before and after are reported as altered; the surplus behind them is removed or
// inserted. With first 10, 5 old lines and 2 new ones, rows 12 to 14 go and rows 10 and 11 are
// refreshed.
template <typename Changes> void ProblemListModel::tellChanges(const Changes& changes, int offset, int& rows)
{
    for (const auto& change : changes) {
        const int first = offset + static_cast<int>(change.firstLine);
        const int kept = std::min(change.oldLines, change.newLines);
        const int gone = change.oldLines - kept;
        const int come = change.newLines - kept;
        if (gone > 0) {
            // Set before beginRemoveRows(), because views may read old rows from inside that call
            // although the tally already holds the new lines.
            m_nPendingRow = first + kept;
            m_nPendingShift = -gone;
            beginRemoveRows({}, first + kept, first + change.oldLines - 1);
            rows -= gone;
            // Cleared before endRemoveRows(), since views that read from then on use the new
            // numbering.
            m_nPendingRow = -1;
            endRemoveRows();
        } else if (come > 0) {
            m_nPendingRow = first + kept;
            m_nPendingShift = come;
            beginInsertRows({}, first + kept, first + change.newLines - 1);
            rows += come;
            m_nPendingRow = -1;
            endInsertRows();
        }
        m_nPendingRow = -1;
        if (kept > 0)
            emit dataChanged(index(first), index(first + kept - 1));
    }
}

void ProblemListModel::onProblemLinesChanged()
{
    // The stored problem count is 0 while problems are hidden, and setShowProblems() counts afresh
    // when they return.
    if (!m_bShowProblems)
        return;
    const RoundTripTally& tally = m_problems->tally();
    // Several entries' lines at once (a key list that another entry shares) are rare: the views read afresh.
    if (tally.Renumbered() || tally.LastChanges().size() > 1 || tally.LineCount() > kMostLines) {
        reset();
        return;
    }
    tellChanges(tally.LastChanges(), 0, m_nProblemRows);
}

void ProblemListModel::onFindingLinesChanged()
{
    const LintTally& tally = m_findings->tally();
    if (tally.Renumbered() || tally.LastChanges().size() > 1 || tally.LineCount() > kMostLines) {
        reset();
        return;
    }
    tellChanges(tally.LastChanges(), m_nProblemRows, m_nFindingRows);
}
