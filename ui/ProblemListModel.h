#pragma once

#include <QAbstractListModel>
#include <QPointer>

#include <cstdint>

class ProjectProblems;

// The lines of the problem panel: line n is line n of a project's problems and notices, made when asked, so a
// project with a million of them lists at once; a change of one text changes only its own lines.
class ProblemListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The entry (RoundTripCheck::kHeader for the header) and the field of a line.
    static constexpr int EntryRole = Qt::UserRole;
    static constexpr int FieldRole = Qt::UserRole + 1;
    // True for a notice, false for a problem.
    static constexpr int NoticeRole = Qt::UserRole + 2;

    explicit ProblemListModel(QObject* parent = nullptr);

    // The project whose lines are listed; null lists none.
    void setProblems(ProjectProblems* problems);
    ProjectProblems* problems() const { return m_problems; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void onLinesChanged();
    // The project's line that view row row shows.
    std::int64_t lineOfRow(int row) const;

    QPointer<ProjectProblems> m_problems;
    QMetaObject::Connection m_connection;
    // The line count the views were last told of.
    int m_nRows = 0;
    // While the views hear of rows coming or going, the project's lines are already the new ones: rows from
    // m_nPendingRow on are m_nPendingShift lines further on (negative while rows go).
    int m_nPendingRow = -1;
    int m_nPendingShift = 0;
};
