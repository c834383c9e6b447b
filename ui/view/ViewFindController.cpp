/*
 * Connects a filter bar, a background matcher and the replace and go-to dialogs to one project
 * view. A change in the bar runs applyFilter, which starts the matcher; when that finishes,
 * onFilterFinished hands the matches to the view's list model and settles which entry is current.
 * Replacing compiles the request into a pattern, plans the changes over the knowledge base and
 * passes them to the document in one call. The current entry, the shown field and the list model
 * belong to the view and are read from it on each use, so the view has to report changes to its
 * entries through the notification methods.
 */
#include "ViewFindController.h"

#include "EntryReplacer.h"
#include "EntryScan.h"
#include "GoToEntryDlg.h"
#include "MatchPattern.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "Prompts.h"
#include "ReplaceDlg.h"
#include "TextCodec.h"
#include "TextMatcher.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

ViewFindController::ViewFindController(COrvelProjectEditorView& view)
    : m_view(view)
    , m_filterBar(&view)
    , m_filter(view.knowledgeBase())
{
    connect(&m_filterBar, &FilterBar::changed, this, &ViewFindController::applyFilter);
    // Closing the bar frees room without resizing the view, so the layout is run by hand with the
    // unchanged size.
    connect(&m_filterBar, &FilterBar::dismissed, this, [this] {
        m_view.OnSize(0, m_view.width(), m_view.height());
        m_view.m_listEntries.setFocus();
    });
    connect(&m_filter, &EntryFilter::finished, this, &ViewFindController::onFilterFinished);
}

void ViewFindController::OnEditFilter()
{
    // Has to be read before open() shows the bar; a bar that was already there needs no new
    // layout.
    const bool wasShown = m_filterBar.isVisibleTo(&m_view);
    m_filterBar.open();
    if (!wasShown)
        m_view.OnSize(0, m_view.width(), m_view.height());
}

void ViewFindController::OnEditReplace()
{
    m_view.GetDocument()->EndTyping();
    ReplaceDlg* dlg = ReplaceDlg::of(&m_view);
    dlg->setView(&m_view);
    // A filter's text is what the user looks at: it is the first thing to replace.
    if (dlg->m_editFind.text().isEmpty() && !m_filterBar.text().isEmpty()) {
        dlg->m_controls.setFieldChoice(m_filterBar.fieldChoice());
        dlg->m_controls.setOptions(m_filterBar.options());
        dlg->m_editFind.setText(m_filterBar.text());
    }
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
    dlg->m_editFind.setFocus(Qt::ShortcutFocusReason);
    dlg->m_editFind.selectAll();
}

void ViewFindController::OnEditGoTo()
{
    m_view.GetDocument()->EndTyping();
    // With no current entry m_nCurrent is negative, and the dialog then starts from 0.
    GoToEntryDlg dlg(m_view.knowledgeBase().GetCount(), std::max(0, m_view.m_nCurrent), &m_view);
    if (Prompts::instance().runDialog(dlg) != QDialog::Accepted)
        return;
    const int entry = dlg.entry();
    if (entry < 0)
        return;
    m_view.selectLine(entry);
    m_view.LoadSelectedEntry();
    m_view.m_listEntries.setFocus();
}

// Returns an empty outcome, with nothing touched, when the search text is empty, the pattern is
// invalid or the replacement has a character outside the code page. Example: entry 4 is current
// with two matches and entry 7 is the next one that matches; the result is 2 replacements and
// movedToNext true, and entry 7 is current with its own matches still in place for the next call.
ViewFindController::ReplaceOutcome ViewFindController::ReplaceCurrent(const ReplaceRequest& request)
{
    const MatchPattern pattern = MatchPattern::compile(request.findText, request.options);
    const std::optional<std::string> replacement = TextCodec::fromQString(request.replacement);
    if (request.findText.isEmpty() || !pattern.isValid() || !replacement)
        return {};
    m_view.GetDocument()->EndTyping();
    const int field = resolveField(request.fieldChoice);
    const int current = m_view.m_nCurrent;
    ReplaceOutcome outcome;
    // A current entry that the filter hides is left unchanged, but the search for the next match
    // still starts from it.
    if (current >= 0 && m_view.m_model.lineOf(current) >= 0) {
        EntryReplacer::Plan plan
            = EntryReplacer(*pattern.matcher(), field, *replacement).planEntry(m_view.knowledgeBase(), current);
        outcome.replacements = static_cast<int>(plan.replacements);
        m_view.GetDocument()->ReplaceTexts(std::move(plan.changes));
    }
    const int next = nextMatchAfter(m_view.m_nCurrent, *pattern.matcher(), field);
    if (next >= 0) {
        m_view.selectLine(next);
        m_view.LoadSelectedEntry();
        outcome.movedToNext = true;
    }
    return outcome;
}

int ViewFindController::ReplaceAll(const ReplaceRequest& request)
{
    const MatchPattern pattern = MatchPattern::compile(request.findText, request.options);
    const std::optional<std::string> replacement = TextCodec::fromQString(request.replacement);
    if (request.findText.isEmpty() || !pattern.isValid() || !replacement)
        return 0;
    m_view.GetDocument()->EndTyping();
    const EntryReplacer replacer(*pattern.matcher(), resolveField(request.fieldChoice), *replacement);
    const EntryListModel& model = m_view.m_model;
    // The plan is complete before the document changes, so replaced text is not searched again
    // within the same run.
    EntryReplacer::Plan plan = model.isFiltered() ? replacer.planWithin(m_view.knowledgeBase(), model.filterEntries())
                                                  : replacer.planAll(m_view.knowledgeBase());
    m_view.GetDocument()->ReplaceTexts(std::move(plan.changes));
    return static_cast<int>(plan.replacements);
}

bool ViewFindController::SkipToNext(const ReplaceRequest& request)
{
    // The replacement text is not checked here, so one that cannot be encoded does not prevent
    // skipping.
    const MatchPattern pattern = MatchPattern::compile(request.findText, request.options);
    if (request.findText.isEmpty() || !pattern.isValid())
        return false;
    m_view.GetDocument()->EndTyping();
    const int next = nextMatchAfter(m_view.m_nCurrent, *pattern.matcher(), resolveField(request.fieldChoice));
    if (next < 0)
        return false;
    m_view.selectLine(next);
    m_view.LoadSelectedEntry();
    return true;
}

void ViewFindController::shownFieldChanged()
{
    if (m_filterBar.fieldChoice() == MatchControls::kShownField && !m_filterBar.text().isEmpty())
        applyFilter();
}

void ViewFindController::entryInserted(int entry)
{
    // The matcher adjusts its own entry numbers, while the count below is read from the view's
    // model and knowledge base, which must already reflect the insertion.
    m_filter.entryInserted(entry);
    updateFilterCount();
}

void ViewFindController::entryRemoved(int entry)
{
    m_filter.entryRemoved(entry);
    updateFilterCount();
}

void ViewFindController::entriesShifted()
{
    // A finished filter is not matched again here; entriesReset is the call that covers that case.
    if (m_filter.isRunning())
        applyFilter();
}

void ViewFindController::entriesReset()
{
    if (m_view.m_model.isFiltered() || m_filter.isRunning())
        applyFilter();
}

void ViewFindController::updateFilterCount()
{
    // Tested first because the model can still hold the lines of an earlier filter while a new one
    // is being matched, and their count would be out of date.
    if (m_filter.isRunning())
        m_filterBar.setSearching();
    else if (m_view.m_model.isFiltered())
        m_filterBar.setCount(m_view.m_model.rowCount(), m_view.knowledgeBase().GetCount());
    else
        m_filterBar.clearCount();
}

int ViewFindController::resolveField(int fieldChoice) const
{
    // The shown field is turned into its number at the moment of the call. A filter already
    // started keeps that number, which is why shownFieldChanged has to apply it again.
    return fieldChoice == MatchControls::kShownField ? m_view.m_nField : fieldChoice;
}

void ViewFindController::applyFilter()
{
    const QString text = m_filterBar.text();
    if (text.isEmpty()) {
        // Stops a matching under way, so that its result does not filter the list again after
        // every entry is shown.
        m_filter.cancel();
        m_filterBar.clearError();
        showEveryEntry();
        return;
    }
    const MatchPattern pattern = MatchPattern::compile(text, m_filterBar.options());
    if (!pattern.isValid()) {
        // The list stays as it was until the text can be matched.
        m_filter.cancel();
        m_filterBar.setError(pattern.error());
        return;
    }
    m_filterBar.clearError();
    m_filter.start(pattern.matcher(), resolveField(m_filterBar.fieldChoice()));
    // Matching may already be over when start returns; marking the bar as searching then would
    // hide the final count.
    if (m_filter.isRunning())
        m_filterBar.setSearching();
}

void ViewFindController::onFilterFinished()
{
    EntryListModel& model = m_view.m_model;
    {
        // The view's updating flag is set while the lines are exchanged, and its former value
        // comes back at the end of the block, before an entry is selected below.
        const QScopedValueRollback quiet(m_view.m_bUpdating, true);
        model.setFilter(m_filter.takeMatches());
    }
    updateFilterCount();
    if (!m_view.isLaidOut())
        return;
    // The current entry stays current if the filter shows it; otherwise the first line's entry becomes current.
    const int current = m_view.m_nCurrent;
    if (current >= 0 && model.lineOf(current) >= 0) {
        m_view.selectLine(current);
    } else if (model.rowCount() > 0) {
        m_view.GetDocument()->EndTyping();
        const int first = model.entryAt(0);
        m_view.selectLine(first);
        m_view.loadEntry(first, m_view.isActiveView());
    } else {
        m_view.showNoEntry();
    }
}

void ViewFindController::showEveryEntry()
{
    if (m_view.m_model.isFiltered()) {
        const QScopedValueRollback quiet(m_view.m_bUpdating, true);
        m_view.m_model.clearFilter();
    }
    m_filterBar.clearCount();
    // An empty knowledge base has no entry 0 to select or load.
    if (!m_view.isLaidOut() || m_view.knowledgeBase().GetCount() == 0)
        return;
    if (m_view.m_nCurrent >= 0) {
        m_view.selectLine(m_view.m_nCurrent);
        return;
    }
    // No entry was current (the filter showed none): the first one is.
    m_view.selectLine(0);
    m_view.loadEntry(0, m_view.isActiveView());
}

int ViewFindController::nextMatchAfter(int entry, const TextMatcher& matcher, int field) const
{
    const CKnowledgeBase& kb = m_view.knowledgeBase();
    const EntryListModel& model = m_view.m_model;
    const int lines = model.rowCount();
    // Lines and entries are numbered apart while a filter is on, so the walk goes by line and
    // translates each one. An entry of -1 starts the search at entry 0. There is no wrap to the
    // top: past the last line the result is -1.
    for (int line = model.firstLineFrom(entry + 1); line < lines; ++line) {
        const int j = model.entryAt(line);
        // The range check comes before GetEntry, so a line whose entry number is not below the
        // count is skipped and not read.
        if (j > entry && j < kb.GetCount() && EntryScan::entryMatches(kb.GetEntry(j), matcher, field))
            return j;
    }
    return -1;
}
