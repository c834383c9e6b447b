#pragma once

#include "EntryFilter.h"
#include "EntryListModel.h"
#include "FilterBar.h"
#include "View.h"

#include "EntryListView.h"
#include "FieldEdit.h"
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class COrvelProjectEditorDoc;
class CKnowledgeBase;
struct ReplaceRequest;
class TextMatcher;
class QKeyEvent;
class QDropEvent;
class QMimeData;

// The form that fills a project window: the entry list showing one field of every entry, five radio buttons
// choosing that field, five edits whose typing goes to the document as changes of the current entry, and the
// search edit. It handles the project commands: add, delete, search, properties and merge from a file, and the
// filter bar above the list, replace and go to. It shows every change the document tells, whichever window made
// it; the active window shows what undo and redo did. Under a filter the list shows some entries only, but every
// index the view keeps or shows is a real entry index.
class COrvelProjectEditorView : public View {
    Q_OBJECT
public:
    explicit COrvelProjectEditorView(COrvelProjectEditorDoc* document, QWidget* parent = nullptr);

    COrvelProjectEditorDoc* GetDocument() const;

    void OnInitialUpdate() override;
    // Lays the controls out for a client area of cx by cy pixels.
    void OnSize(int nType, int cx, int cy);
    // Shows field nField of every entry, selects the first line and loads it.
    void FillList(int nField);
    // Makes the entry at the selected line current, shows its fields and its index in the status bar.
    void LoadSelectedEntry();
    // The first entry after nAfter whose shown field holds text, or -1; under a filter, only among its lines.
    int FindNext(int nAfter, const std::string& text) const;

    void OnSearch();
    void OnEntryAdd();
    // Removes every selected entry (the one current entry when one line is selected).
    void OnEntryDelete();
    // The move commands: the selected entries as one block one shown line up or down, to the top or the end.
    enum class MoveKind { Up, Down, Top, End };
    void OnEntryMove(MoveKind kind);
    // The clipboard of entries: the selected entries copied (and cut) as JSON, pasted after the current entry.
    void OnEntryCopy();
    void OnEntryCut();
    void OnEntryPaste();
    // A drag of the selected lines: dropped on a line of this project's list they move there (as one block,
    // copies with Ctrl held); dropped on another project's list copies of them go in there.
    void OnEntryDrag();
    // Copies of the selected entries right after the last of them.
    void OnEntryDuplicate();
    // A new entry right after the current one.
    void OnEntryInsertAfter();
    void OnProjectProperties();
    void OnAddFromFile();
    // The filter bar: shown, with the keyboard in its text.
    void OnEditFilter();
    // The replace dialog of the window, working on this view.
    void OnEditReplace();
    // Asks for an entry index and makes that entry current.
    void OnEditGoTo();
    // Shows the project's figures ("Вид" > "Статистика...").
    void OnViewStatistics();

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
    // Shows the text of a problem: selects entry and puts the focus into the edit of field, as a click on its
    // line and on the edit would; a header text opens the project properties.
    void ShowProblem(int entry, int field);

    // The view's state, for the shell and for tests.
    int currentEntry() const { return m_nCurrent; }
    int shownField() const { return m_nField; }
    const std::string& lastSearch() const { return m_strLastSearch; }
    // The control with a form id (IDC_...), or null.
    QWidget* control(int id);
    FilterBar& filterBar() { return m_filterBar; }
    // True while a filter is being matched in slices.
    bool isFiltering() const { return m_filter.isRunning(); }
    // How long one slice of the filter's matching may run (EntryFilter::setSlice).
    void setFilterSlice(std::chrono::nanoseconds slice) { m_filter.setSlice(slice); }

signals:
    // The current entry or the shown field changed (currentEntry(), shownField()).
    void currentShown();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The layout's progress: no control is placed before the initial update lays them out.
    enum class LayoutState { BeforeInitialUpdate, InitialLayout, Ready };

    const CKnowledgeBase& knowledgeBase() const;
    FieldEdit& fieldEdit(int k);
    QRadioButton& fieldRadio(int k);
    std::string& editBuffer(int k);
    // Shows text in edit k, unless the edit shows it already; the cursor goes to cursor (clamped).
    void showFieldText(int k, const std::string& text, int cursor);
    void writeBack(int k);
    // The text a long field edit shows and the door its changes go through.
    std::string_view currentField(int k) const;
    bool writeSplice(int k, qsizetype pos, qsizetype length, std::string bytes);
    // Tells that a text did not fit in memory; the project stays as it was.
    void showOutOfMemory();
    // True when this view is the active window's (or stands alone).
    bool isActiveView() const;
    // True when key is one of the window's undo or redo keys, which edit boxes leave to the history.
    bool isHistoryKey(const QKeyEvent& key) const;
    void showContextMenu(QLineEdit& edit, const QPoint& globalPos);
    int selectedLine() const;
    // The selected lines as ascending, disjoint (first, last) row runs; cheap for any number of lines.
    std::vector<std::pair<int, int>> selectedRowRuns() const;
    // The entries of the selected lines, as runs of entry indexes.
    std::vector<EntryBlockMove::Run> selectedEntryRuns() const;
    // The move a move command would make, or none.
    std::optional<EntryBlockMove> plannedMove(MoveKind kind) const;
    // Selects the lines of the entries of runs, the current entry staying the list's current line.
    void selectEntryRuns(const std::vector<EntryBlockMove::Run>& runs);
    // The entry pane's text: the current entry, and the number of selected lines while there are several.
    QString entryPaneText() const;
    // The entries of the selected lines, in their order.
    std::vector<KbEntry> selectedEntries() const;
    // Entries just inserted at at (a paste, a duplicate): the first is current and all of them are selected.
    void showInserted(int at, int count);
    void showStatusMessage(const QString& message);
    // The entries of clipboard or drag data, or nothing with the status message that says why.
    std::optional<std::vector<KbEntry>> readEntries(const QByteArray& bytes, const char* notHeld, const char* noEntries);
    // The data of copied or dragged entries: their JSON, as the editor's own type and as text.
    static QMimeData* entriesData(const CKnowledgeBase& entries);
    // The entry a drop before line row goes in front of (the number of entries after the last one).
    int entryBeforeLine(int row) const;
    // The action a drag over the list takes, decided from what it carries and where it comes from.
    Qt::DropAction dropActionOf(const QDropEvent& event) const;
    void onDragOver(QDropEvent* event, int row);
    void onDropped(QDropEvent* event, int row);
    void showEntryPane();
    // Selects a line from code: no user handler runs.
    void selectLine(int row);
    void loadEntry(int i, bool showIndex);
    void setCommandsUp();
    void setControlsUp();
    void issueSearchCommand();
    void issueCommand(int id);
    QString promptMergeSource();

    void onListSelectionChanged();
    void onEntryChanged(int index, int field, int changeEnd);
    void onEntryInserted(int index);
    void onEntryRemoved(int index);
    void onEntriesReset();
    void onEntriesChanged(const std::vector<int>& indexes);
    void onEntriesMoved(const EntryBlockMove& move, bool forward);
    void onEntriesInserted(int first, int count);
    void onEntriesRemoved(int first, int count);

    // The field a field choice stands for: the shown one, one of the five or all of them.
    int resolveField(int fieldChoice) const;
    // Matches the filter bar's text anew, or shows every entry when it is empty.
    void applyFilter();
    void onFilterFinished();
    void showEveryEntry();
    // The list has no line: the edits show nothing and take no typing.
    void showNoEntry();
    void updateFilterCount();
    // The first shown entry after entry whose chosen field(s) the matcher matches, or -1.
    int nextMatchAfter(int entry, const TextMatcher& matcher, int field) const;
    void onProblemToShow(int entry, int field);

    EntryListModel m_model;
    QButtonGroup m_radioGroup;
    // True while code sets texts or selections, so that no user handler runs.
    bool m_bUpdating = false;
    // True from the press on a radio to its release: the click that follows fills the list.
    bool m_bRadioPressed = false;

    std::string m_strLastSearch;
    LayoutState m_nLayoutState = LayoutState::BeforeInitialUpdate;
    int m_nLastCy = 0;
    QLineEdit m_editSearch;
    QPushButton m_btnSearch;
    // Declared in the order the form binds them, 1007, 1008, 1010, 1009, 1011. The order shows nowhere: the five
    // radios are one tab stop, and the arrow keys go from one to the next by their place.
    QRadioButton m_radioField0;
    QRadioButton m_radioField1;
    QRadioButton m_radioField3;
    QRadioButton m_radioField2;
    QRadioButton m_radioField4;
    FieldEdit m_editField0;
    FieldEdit m_editField1;
    EntryListView m_listEntries;
    FieldEdit m_editField2;
    FieldEdit m_editField3;
    FieldEdit m_editField4;
    std::string m_strEdit4;
    std::string m_strEdit3;
    std::string m_strEdit2;
    std::string m_strEdit1;
    std::string m_strEdit0;
    int m_nCurrent = 0;
    int m_nField = 0;
    FilterBar m_filterBar;
    EntryFilter m_filter;
};
