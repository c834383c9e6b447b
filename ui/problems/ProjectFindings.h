#pragma once

#include "KnowledgeBase.h"
#include "LintTally.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <vector>

// What the author of one project should look at although the file holds it (the findings), kept up to date
// from every change its document tells. A large project is checked afresh in short slices on the window's
// thread, between which typing, painting and edits go on, as the filter does; the check begins only after the
// window's next pass of events, so that an opened project is painted and answers before any entry is checked.
class ProjectFindings : public QObject {
    Q_OBJECT
public:
    using Finding = LintCheck::Finding;

    // The longest one slice runs before the thread goes back to its events.
    static constexpr std::chrono::milliseconds kSlice { 8 };
    // A project of up to this many entries is checked at once.
    static constexpr int kAtOnce = 20000;

    explicit ProjectFindings(const CKnowledgeBase& knowledgeBase, QObject* parent = nullptr);

    const LintTally& tally() const { return m_tally; }
    // True while a check afresh waits to begin or runs in slices.
    bool isChecking() const { return m_bWaiting || !m_tally.IsComplete(); }
    // Finishes a check under way at once (a fix must see every finding).
    void finishNow();

    // The findings that are lines of the panel; a renumbering of them.
    void setLineMask(LintCheck::Mask mask);

    // The panel's line of a finding: "Запись 12, ключи: ключ «привет» также в записях 40".
    QString lineText(const Finding& finding) const;
    // The entry's findings of the kinds shown, one line each; empty when none.
    QString entryDescription(int entry) const;
    bool entryHasFinding(int entry) const;
    // The mark of a finding: fainter than a problem's.
    static const QIcon& findingIcon();

    // The document's changes, connected to its signals.
    void onEntryChanged(int index, int field);
    // A typed change of field of entry index: at position, length bytes stand where removed stood.
    void onEntrySpliced(int index, int field, std::size_t position, std::size_t length, const std::string& removed);
    // fields, when not empty: for each entry, the fields that changed (bit k for field k).
    void onEntriesChanged(const std::vector<int>& indexes, const std::vector<std::uint8_t>& fields = {});
    void onEntryInserted(int index);
    void onEntryRemoved(int index);
    // A block of entries inserted or removed: only the block's entries are read or left.
    void onEntriesInserted(int first, int count);
    void onEntriesRemoved(int first, int count);
    void onEntriesReset();
    // Entries moved as one block: no text changed, so no entry is checked afresh.
    void onEntriesMoved(const EntryBlockMove& move, bool forward);

signals:
    // The numbers of findings may have changed, or a check afresh went on or ended.
    void countsChanged();
    // The lines changed as tally().LastChanges() tells, or, when tally().Renumbered(), all of them.
    void linesChanged();
    void marksChanged(const QList<int>& entries);
    void marksReset();

private:
    void runSlice();
    // Starts the check afresh that waited, unless a slice or finishNow did.
    void begin();
    // Tells the last update.
    void tell();

    const CKnowledgeBase& m_knowledgeBase;
    LintTally m_tally;
    QTimer m_next;
    // While set, the tally is empty and the check afresh has not begun: changes need no telling, since the
    // check reads every entry as it then is.
    bool m_bWaiting = false;
    // Fires once the events waiting at a reset are handled; the first slice follows on the pass after.
    QTimer m_wait;
};
