#include "ProblemListModel.h"

#include "ProjectProblems.h"

#include <QIcon>

#include <limits>

namespace {

// A view lists at most this many lines; a project with more problems than that is beyond helping line by line.
int shownLines(const ProjectProblems* problems)
{
    if (!problems)
        return 0;
    return static_cast<int>(std::min<std::int64_t>(problems->tally().LineCount(), std::numeric_limits<int>::max()));
}

} // namespace

ProblemListModel::ProblemListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void ProblemListModel::setProblems(ProjectProblems* problems)
{
    if (problems == m_problems)
        return;
    beginResetModel();
    disconnect(m_connection);
    m_problems = problems;
    m_nRows = shownLines(problems);
    if (problems)
        m_connection = connect(problems, &ProjectProblems::linesChanged, this, &ProblemListModel::onLinesChanged);
    endResetModel();
}

int ProblemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nRows;
}

QVariant ProblemListModel::data(const QModelIndex& index, int role) const
{
    if (!m_problems || !index.isValid() || index.row() >= m_nRows)
        return {};
    const std::int64_t line = lineOfRow(index.row());
    if (line < 0 || line >= m_problems->tally().LineCount())
        return {};
    const RoundTripCheck::Problem problem = m_problems->tally().LineAt(line);
    const bool notice = RoundTripCheck::IsNotice(problem.kind);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_problems->lineText(problem);
    case Qt::DecorationRole:
        return notice ? ProjectProblems::noticeIcon() : ProjectProblems::problemIcon();
    case EntryRole:
        return problem.entry;
    case FieldRole:
        return problem.field;
    case NoticeRole:
        return notice;
    default:
        return {};
    }
}

std::int64_t ProblemListModel::lineOfRow(int row) const
{
    if (m_nPendingRow < 0 || row < m_nPendingRow)
        return row;
    // A row that is going has no line any more.
    if (m_nPendingShift < 0 && row < m_nPendingRow - m_nPendingShift)
        return -1;
    return static_cast<std::int64_t>(row) + m_nPendingShift;
}

void ProblemListModel::onLinesChanged()
{
    const RoundTripTally& tally = m_problems->tally();
    // Several entries' lines at once (a key list that another entry shares) are rare: the views read afresh.
    if (tally.Renumbered() || tally.LastChanges().size() > 1 || tally.LineCount() > std::numeric_limits<int>::max()) {
        beginResetModel();
        m_nRows = shownLines(m_problems);
        endResetModel();
        return;
    }
    for (const RoundTripTally::LineChange& change : tally.LastChanges()) {
        const auto first = static_cast<int>(change.firstLine);
        const int kept = std::min(change.oldLines, change.newLines);
        const int gone = change.oldLines - kept;
        const int come = change.newLines - kept;
        m_nPendingRow = first + kept;
        if (gone > 0) {
            m_nPendingShift = -gone;
            beginRemoveRows({}, first + kept, first + change.oldLines - 1);
            m_nRows -= gone;
            m_nPendingRow = -1;
            endRemoveRows();
        } else if (come > 0) {
            m_nPendingShift = come;
            beginInsertRows({}, first + kept, first + change.newLines - 1);
            m_nRows += come;
            m_nPendingRow = -1;
            endInsertRows();
        }
        m_nPendingRow = -1;
        if (kept > 0)
            emit dataChanged(index(first), index(first + kept - 1));
    }
}
