/*
 * Joins three sources into one flat list: problems first, then findings, then misspelt words. The
 * sources keep the lines; the model keeps only the number of rows it last told the views for each
 * section. A request for data turns the row into a source and a line through lineOfRow. When a
 * source reports a change, its handler either resets the model or has tellChanges announce the
 * rows removed, inserted and repainted.
 */
#include "ProblemListModel.h"

#include "ProjectFindings.h"
#include "ProjectProblems.h"
#include "ProjectSpelling.h"

#include <QByteArray>
#include <QIcon>

#include <algorithm>
#include <limits>

namespace {

// A view lists at most this many lines of each; a project with more than that is beyond helping line by line.
constexpr std::int64_t kMostLines = std::numeric_limits<int>::max() / 2;

int shown(std::int64_t lines)
{
    // Cut before the cast, so that a larger count cannot overflow an int: 3000000000 lines show as
    // 1073741823 rows.
    return static_cast<int>(std::min(lines, kMostLines));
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
    disconnect(m_problemConnection);
    m_problems = problems;
    if (problems)
        m_problemConnection
            = connect(problems, &ProjectProblems::linesChanged, this, &ProblemListModel::onProblemLinesChanged);
    // The counts must be taken after the new source is set and before endResetModel, when the
    // views ask for the rows again.
    m_nProblemRows = problemLines();
    m_nFindingRows = findingLines();
    m_nSpellingRows = spellingLines();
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
    m_nSpellingRows = spellingLines();
    endResetModel();
}

void ProblemListModel::setSpelling(ProjectSpelling* spelling)
{
    if (spelling == m_spelling)
        return;
    beginResetModel();
    disconnect(m_spellingConnection);
    m_spelling = spelling;
    if (spelling)
        m_spellingConnection
            = connect(spelling, &ProjectSpelling::linesChanged, this, &ProblemListModel::onSpellingLinesChanged);
    m_nProblemRows = problemLines();
    m_nFindingRows = findingLines();
    m_nSpellingRows = spellingLines();
    endResetModel();
}

void ProblemListModel::setShowSpelling(bool show)
{
    if (show == m_bShowSpelling)
        return;
    m_bShowSpelling = show;
    reset();
}

void ProblemListModel::setShowProblems(bool show)
{
    if (show == m_bShowProblems)
        return;
    m_bShowProblems = show;
    reset();
}

void ProblemListModel::reset()
{
    beginResetModel();
    m_nProblemRows = problemLines();
    m_nFindingRows = findingLines();
    m_nSpellingRows = spellingLines();
    endResetModel();
}

int ProblemListModel::rowCount(const QModelIndex& parent) const
{
    // Answers from the stored counts, not the live tallies: a tally has already changed when its
    // signal arrives, while the views must see the old count until the change is announced.
    return parent.isValid() ? 0 : m_nProblemRows + m_nFindingRows + m_nSpellingRows;
}

QVariant ProblemListModel::data(const QModelIndex& index, int role) const
{
    Source source = Source::Problem;
    std::int64_t line = 0;
    if (!index.isValid() || !lineOfRow(index.row(), source, line))
        return {};
    if (source == Source::Spelling)
        return spellingData(line, role);
    if (source == Source::Problem) {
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

QVariant ProblemListModel::spellingData(std::int64_t line, int role) const
{
    // Reached only for a row that lineOfRow placed among the spelling lines, so m_spelling is set.
    const SpellTally& tally = *m_spelling->tally();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return QString::fromStdString(tally.Describe(line));
    case Qt::DecorationRole:
        return ProjectFindings::findingIcon();
    case EntryRole: {
        // The first entry holding the word, the header only when no entry does.
        return tally.EntryAfter(line, SpellTally::kHeader);
    }
    case FieldRole:
        return 4;
    case NoticeRole:
        return true;
    case KindRole:
        return SpellingKind;
    case WordRole: {
        const std::string& word = tally.LineWord(line);
        return QByteArray(word.data(), static_cast<qsizetype>(word.size()));
    }
    default:
        return {};
    }
}

bool ProblemListModel::lineOfRow(int row, Source& source, std::int64_t& line) const
{
    std::int64_t r = row;
    if (m_nPendingRow >= 0 && row >= m_nPendingRow) {
        // A row that is going has no line any more.
        if (m_nPendingShift < 0 && row < m_nPendingRow - m_nPendingShift)
            return false;
        r = static_cast<std::int64_t>(row) + m_nPendingShift;
    }
    // The live counts are used here, since r is now in the new numbering.
    const int problems = problemLines();
    if (r < problems) {
        source = Source::Problem;
        line = r;
        return true;
    }
    r -= problems;
    const int findings = findingLines();
    if (r < findings) {
        source = Source::Finding;
        line = r;
        return true;
    }
    r -= findings;
    if (r < spellingLines()) {
        source = Source::Spelling;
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

int ProblemListModel::spellingLines() const
{
    return m_spelling && m_bShowSpelling ? shown(m_spelling->lineCount()) : 0;
}

// Expects the tally to hold the new lines already. offset is the number of rows in the sections
// before this one, and rows is the stored count of the section that changed.
template <typename Changes> void ProblemListModel::tellChanges(const Changes& changes, int offset, int& rows)
{
    for (const auto& change : changes) {
        const int first = offset + static_cast<int>(change.firstLine);
        // Lines present before and after count as changed in place, and only the difference is
        // removed or inserted behind them. From row 10, 5 old lines and 3 new ones keep rows 10 to
        // 12 and remove 13 to 14; 3 old and 5 new insert 13 to 14.
        const int kept = std::min(change.oldLines, change.newLines);
        const int gone = change.oldLines - kept;
        const int come = change.newLines - kept;
        if (gone > 0) {
            m_nPendingRow = first + kept;
            m_nPendingShift = -gone;
            beginRemoveRows({}, first + kept, first + change.oldLines - 1);
            // The count drops and the pending shift ends before endRemoveRows, because the views
            // then ask by new row numbers. The insertion below keeps the same order.
            rows -= gone;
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
        // With nothing kept the range would end before it starts, so no repaint is sent.
        if (kept > 0)
            emit dataChanged(index(first), index(first + kept - 1));
    }
}

void ProblemListModel::onProblemLinesChanged()
{
    // Hidden problems have no rows to update; setShowProblems counts them afresh when they are
    // shown.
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

void ProblemListModel::onSpellingLinesChanged()
{
    if (!m_bShowSpelling)
        return;
    if (m_spelling->linesRenumbered() || m_spelling->tally()->LastChanges().size() > 1
        || m_spelling->lineCount() > kMostLines) {
        reset();
        return;
    }
    // The misspelt words come last, so both earlier sections make up their offset.
    tellChanges(m_spelling->tally()->LastChanges(), m_nProblemRows + m_nFindingRows, m_nSpellingRows);
}
