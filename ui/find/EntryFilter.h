#pragma once

#include "EntryIndexList.h"
#include "EntryScan.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class CKnowledgeBase;
class TextMatcher;

// Finds the entries a filter shows without holding up the window: the scan runs in short slices on the
// window's thread, between which typing, painting and edits of the project go on. Edits that insert or remove
// entries are told here, so the found indexes stay right; a newer filter drops the running one.
class EntryFilter : public QObject {
    Q_OBJECT
public:
    // The longest one slice runs before the thread goes back to its events, unless setSlice chose another.
    static constexpr std::chrono::milliseconds kSlice { 8 };

    explicit EntryFilter(const CKnowledgeBase& knowledgeBase, QObject* parent = nullptr);

    // Starts finding the entries matcher matches in field (0 to 4, or EntryScan::kAllFields), dropping any
    // scan under way. The first slice runs at once, so a small project is done when this returns.
    void start(std::shared_ptr<const TextMatcher> matcher, int field);
    // Drops the scan under way, if any.
    void cancel();
    bool isRunning() const { return m_scan.has_value(); }
    // How long one slice may run. With none, a slice examines the few hundred entries between two looks at the
    // clock, so that a test decides how many slices a scan takes instead of racing the machine's speed.
    void setSlice(std::chrono::nanoseconds slice) { m_slice = slice; }
    // The entries found by the scan that finished last.
    EntryIndexList takeMatches();

    // An entry was inserted at index entry, or the entry there was removed.
    void entryInserted(int entry);
    void entryRemoved(int entry);

signals:
    // The scan is done; takeMatches gives its result.
    void finished();

private:
    void runSlice();

    const CKnowledgeBase& m_knowledgeBase;
    std::optional<EntryScan> m_scan;
    EntryIndexList m_result;
    std::chrono::nanoseconds m_slice = kSlice;
    QTimer m_next;
};
