#pragma once

#include <QAbstractListModel>
#include <QPointer>

#include <cstdint>

class ProjectFindings;
class ProjectProblems;
class ProjectSpelling;

// The lines of the problem panel: a project's problems first, then its findings, then its misspelt words, each
// line made when asked, so
// a project with a million of them lists at once; a change of one text changes only its own lines.
class ProblemListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The entry (RoundTripCheck::kHeader for the header) and the field of a line.
    static constexpr int EntryRole = Qt::UserRole;
    static constexpr int FieldRole = Qt::UserRole + 1;
    // True for a finding, false for a problem.
    static constexpr int NoticeRole = Qt::UserRole + 2;
    // The LintCheck::Kind of a finding, -1 for a problem.
    static constexpr int KindRole = Qt::UserRole + 3;
    // The misspelt word of a spelling line (code page bytes, as a QByteArray); KindRole gives SpellingKind.
    static constexpr int WordRole = Qt::UserRole + 4;
    static constexpr int SpellingKind = -2;

    explicit ProblemListModel(QObject* parent = nullptr);

    // The project whose lines are listed; null lists none.
    void setProblems(ProjectProblems* problems);
    ProjectProblems* problems() const { return m_problems; }
    // The project's findings, listed after its problems (as many as their line mask lets through); null for none.
    void setFindings(ProjectFindings* findings);
    ProjectFindings* findings() const { return m_findings; }
    // The project's misspelt words, listed last; null for none.
    void setSpelling(ProjectSpelling* spelling);
    ProjectSpelling* spelling() const { return m_spelling; }
    // Whether the problems are listed.
    void setShowProblems(bool show);
    // Whether the misspelt words are listed.
    void setShowSpelling(bool show);
    // The row of the first line of the findings.
    int firstFindingRow() const { return m_nProblemRows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Reads every line afresh.
    void reset();

private:
    void onProblemLinesChanged();
    void onFindingLinesChanged();
    void onSpellingLinesChanged();
    enum class Source { Problem, Finding, Spelling };
    // Tells the views of the changes of one source, whose lines start at row offset.
    template <typename Changes> void tellChanges(const Changes& changes, int offset, int& rows);
    // What view row row shows: a problem's line, a finding's or a misspelt word's; false for a row that is going.
    bool lineOfRow(int row, Source& source, std::int64_t& line) const;
    QVariant spellingData(std::int64_t line, int role) const;
    int problemLines() const;
    int findingLines() const;
    int spellingLines() const;

    QPointer<ProjectProblems> m_problems;
    QPointer<ProjectFindings> m_findings;
    QMetaObject::Connection m_problemConnection;
    QPointer<ProjectSpelling> m_spelling;
    QMetaObject::Connection m_findingConnection;
    QMetaObject::Connection m_spellingConnection;
    bool m_bShowProblems = true;
    bool m_bShowSpelling = true;
    // The line counts the views were last told of.
    int m_nProblemRows = 0;
    int m_nFindingRows = 0;
    int m_nSpellingRows = 0;
    // While the views hear of rows coming or going, the lines are already the new ones: rows from m_nPendingRow
    // on are m_nPendingShift lines further on (negative while rows go).
    int m_nPendingRow = -1;
    int m_nPendingShift = 0;
};
