#include "ProblemListModel.h"

#include "ProjectProblems.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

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
    // While rows are being removed the views may still ask for lines that the project no longer has.
    if (!m_problems || !index.isValid() || index.row() >= m_nRows || index.row() >= m_problems->tally().LineCount())
        return {};
    const RoundTripCheck::Problem problem = m_problems->tally().LineAt(index.row());
    const bool notice = RoundTripCheck::IsNotice(problem.kind);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_problems->lineText(problem);
    case Qt::DecorationRole:
        return QApplication::style()->standardIcon(
            notice ? QStyle::SP_MessageBoxInformation : QStyle::SP_MessageBoxWarning);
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

void ProblemListModel::onLinesChanged()
{
    const RoundTripTally& tally = m_problems->tally();
    if (tally.Renumbered() || tally.LineCount() > std::numeric_limits<int>::max()) {
        beginResetModel();
        m_nRows = shownLines(m_problems);
        endResetModel();
        return;
    }
    // Later lines first, each at its place before the earlier changes: the rows told stay right as they go.
    for (const RoundTripTally::LineChange& change : tally.LastChanges()) {
        const auto first = static_cast<int>(change.firstLine);
        const int kept = std::min(change.oldLines, change.newLines);
        if (change.newLines < change.oldLines) {
            beginRemoveRows({}, first + kept, first + change.oldLines - 1);
            m_nRows -= change.oldLines - kept;
            endRemoveRows();
        } else if (change.newLines > change.oldLines) {
            beginInsertRows({}, first + kept, first + change.newLines - 1);
            m_nRows += change.newLines - kept;
            endInsertRows();
        }
        if (kept > 0)
            emit dataChanged(index(first), index(first + kept - 1));
    }
}
