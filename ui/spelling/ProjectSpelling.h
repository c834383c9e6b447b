#pragma once

#include "KnowledgeBase.h"
#include "SpellTally.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class SpellService;

// The misspelt words of one project for the problem panel, kept up to date from every change its document
// tells and from the View menu's switches. A project beyond a few thousand entries is checked afresh in short
// slices on the window's thread, as the findings are: the dictionary's first look at a word is slow.
class ProjectSpelling : public QObject {
    Q_OBJECT
public:
    // The longest one slice runs before the thread goes back to its events.
    static constexpr std::chrono::milliseconds kSlice { 8 };
    // A project of up to this many entries is checked at once.
    static constexpr int kAtOnce = 2000;

    explicit ProjectSpelling(const CKnowledgeBase& knowledgeBase, QObject* parent = nullptr);
    ~ProjectSpelling() override;

    // Null while the check is off.
    const SpellTally* tally() const { return m_tally.get(); }
    std::int64_t lineCount() const { return m_tally ? m_tally->LineCount() : 0; }
    // True while a check afresh runs in slices.
    bool isChecking() const { return m_tally && !m_tally->IsComplete(); }
    // Whether the views should read every line afresh after the last linesChanged.
    bool linesRenumbered() const { return m_bAllLines || !m_tally || m_tally->Renumbered(); }

    // Where a misspelt word stands: field of entry (SpellTally::kHeader for the header), bytes begin to end.
    struct Place {
        int entry = SpellTally::kHeader;
        int field = 0;
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    // The first entry after entry after that holds word, from the first one again past the last; the header
    // only when no entry holds it. False when the word is not misspelt anywhere.
    bool nextPlace(const std::string& word, int after, Place& place) const;

    // The document's changes, connected to its signals.
    void onEntryChanged(int index);
    // Field field of entry index changed by a splice: at pos, inserted bytes now stand where removed stood.
    void onEntrySpliced(int index, int field, std::size_t pos, const std::string& removed, std::size_t inserted);
    // fields, when not empty: for each entry, the fields that changed (bit k for field k).
    void onEntriesChanged(const std::vector<int>& indexes, const std::vector<std::uint8_t>& fields = {});
    void onEntryInserted(int index);
    void onEntryRemoved(int index);
    void onEntriesInserted(int first, int count);
    void onEntriesRemoved(int first, int count);
    void onEntriesMoved(const EntryBlockMove& move, bool forward);
    void onHeaderChanged();
    void onEntriesReset();
    // While held back, a check afresh waits between its slices: another check of the same window goes first,
    // whose results then come in about half the time, while both are done no later than when they share the
    // thread slice by slice.
    void holdBack(bool held);
    bool isHeldBack() const { return m_bHeld; }

signals:
    // The lines changed as tally()->LastChanges() tells, or, when linesRenumbered(), all of them; the counts with
    // them.
    void linesChanged();

private:
    void runSlice();
    void tell(bool allLines = false);
    // Field k's place of word in text, when the check finds it misspelt there.
    bool findIn(const std::string& text, const std::string& word, Place& place) const;

    const CKnowledgeBase& m_knowledgeBase;
    QPointer<SpellService> m_service;
    std::unique_ptr<SpellTally> m_tally;
    QTimer m_next;
    // Fires once the events waiting at a reset are handled: the first slice follows on the pass after, so that
    // an opened project is painted and answers first.
    QTimer m_wait;
    bool m_bAllLines = false;
    bool m_bHeld = false;
};
