#pragma once

#include "KbDiff.h"
#include "KbEntryMatching.h"
#include "KnowledgeBase.h"
#include "OrvelProjectEditorDoc.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

// The differences of an open project against another version of it (a file, or its own file as saved), kept up
// to date with every change of the project: the other version is the old side, the project the new one. Taking a
// difference over, adding an entry from the other version or deleting one only the project has is one change of
// the document each; the list follows from the document's signals, like every view.
class ProjectComparison : public QObject {
    Q_OBJECT
public:
    // One line of the list: a header text, an entry only one side has, one changed text of an entry, or an
    // entry that only moved (field -1 for the whole entry).
    struct Line {
        int difference = 0;
        int field = -1;
    };

    ProjectComparison(COrvelProjectEditorDoc& document, CKnowledgeBase other, QString otherName,
        QObject* parent = nullptr);

    // The knowledge base of a project file, JSON or CSV at path (by its extension, else by its content), or
    // nothing and why in Russian; an empty project file holds a new project's defaults.
    static std::optional<CKnowledgeBase> readVersion(const QString& path, QString& error);

    COrvelProjectEditorDoc* document() const { return m_document; }
    const CKnowledgeBase& other() const { return m_other; }
    const QString& otherName() const { return m_otherName; }
    const std::vector<KbDifference>& differences() const { return m_differences; }
    const std::vector<Line>& lines() const { return m_lines; }

    // The line as the list shows it, in Russian.
    QString lineText(int line) const;
    // "Различий: 5 (заголовок: 1, только там: 1, ...)", or that there is none.
    QString summary() const;
    // The entry of this project the line is about, or -1 (the header, an entry only the other has).
    int projectEntry(int line) const;
    // The field the line is about (-1 for a whole entry; a header line gives its header text's index).
    int lineField(int line) const;
    // This project's and the other version's text of the line's field ("" where a side has none).
    std::string projectText(int line) const;
    std::string otherText(int line) const;

    // "Взять оттуда": the other version's text of the line's field (or of every changed field and the header text).
    bool canTake(int line) const;
    void take(int line);
    // Every changed text of the line's entry at once.
    bool canTakeEntry(int line) const;
    void takeEntry(int line);
    // "Добавить запись оттуда": an entry only the other version has, after the entry that comes before it there.
    bool canAddEntry(int line) const;
    void addEntry(int line);
    // "Удалить запись": an entry only this project has.
    bool canDeleteEntry(int line) const;
    void deleteEntry(int line);

signals:
    // The lines are about to change, and changed.
    void aboutToRefresh();
    void refreshed();

private:
    void refresh();
    void rebuildLines();
    // Only texts other than the key list of entry j changed: its difference alone is made again.
    void entryTextChanged(int j, int field);
    const KbDifference* differenceOf(int line) const;

    QPointer<COrvelProjectEditorDoc> m_document;
    CKnowledgeBase m_other;
    QString m_otherName;
    KbEntryMatching m_matching;
    std::vector<KbDifference> m_differences;
    std::vector<Line> m_lines;
};
