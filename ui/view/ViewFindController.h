#pragma once

#include "EntryFilter.h"
#include "FilterBar.h"

#include <QObject>

#include <chrono>

class COrvelProjectEditorView;
class TextMatcher;
struct ReplaceRequest;

// The finding of a project window: the filter bar above its entry list and the matching behind it, the replace
// dialog's work on the window's entries, and going to an entry by its index. It makes entries current only
// through the view, so a line it selects is shown and loaded as a click would do it.
class ViewFindController : public QObject {
    Q_OBJECT
public:
    explicit ViewFindController(COrvelProjectEditorView& view);

    FilterBar& filterBar() { return m_filterBar; }
    // True while a filter is being matched in slices.
    bool isFiltering() const { return m_filter.isRunning(); }
    // How long one slice of the filter's matching may run (EntryFilter::setSlice).
    void setFilterSlice(std::chrono::nanoseconds slice) { m_filter.setSlice(slice); }

    // The filter bar: shown, with the keyboard in its text.
    void OnEditFilter();
    // The replace dialog of the window, working on this view.
    void OnEditReplace();
    // Asks for an entry index and makes that entry current.
    void OnEditGoTo();

    struct ReplaceOutcome {
        int replacements = 0; // matches replaced in the current entry
        bool movedToNext = false; // a next matching entry became current
    };
    // Replaces the matches in the current entry (if it has any) as one change, then makes the next entry below
    // it with a match current.
    ReplaceOutcome ReplaceCurrent(const ReplaceRequest& request);
    // Replaces every match in the project, or in the filter's lines while a filter is on, as one change; the
    // number of matches replaced.
    int ReplaceAll(const ReplaceRequest& request);
    // Makes the next entry below the current one with a match current, replacing nothing; false when there is none.
    bool SkipToNext(const ReplaceRequest& request);

    // What the view tells of its entries, so that the filter's lines and count follow them.
    // The list shows another field: a filter on the shown field looks at the new one.
    void shownFieldChanged();
    // One entry came or went: the filter's matches move with the entries after it.
    void entryInserted(int entry);
    void entryRemoved(int entry);
    // Entries came, went or moved as blocks: a filter under way matches them anew.
    void entriesShifted();
    // Any entry may have changed: a filter matches them all again.
    void entriesReset();
    // The bar's count of shown lines, or that the filter is still matching.
    void updateFilterCount();

private:
    // The field a field choice stands for: the shown one, one of the five or all of them.
    int resolveField(int fieldChoice) const;
    // Matches the filter bar's text anew, or shows every entry when it is empty.
    void applyFilter();
    void onFilterFinished();
    void showEveryEntry();
    // The first shown entry after entry whose chosen field(s) the matcher matches, or -1.
    int nextMatchAfter(int entry, const TextMatcher& matcher, int field) const;

    COrvelProjectEditorView& m_view;
    FilterBar m_filterBar;
    EntryFilter m_filter;
};
