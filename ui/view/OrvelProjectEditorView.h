#pragma once

#include "EntryListModel.h"
#include "EntryShapingController.h"
#include "View.h"
#include "ViewFindController.h"

#include "EntryListView.h"
#include "FieldEdit.h"
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

class COrvelProjectEditorDoc;
class CKnowledgeBase;
struct ReplaceRequest;
class QKeyEvent;

// The form that fills a project window: the entry list showing one field of every entry, five radio buttons
// choosing that field, five edits whose typing goes to the document as changes of the current entry, and the
// search edit. It handles the project commands: add, delete, search, properties and merge from a file; the
// filter, replace and go to are its find controller's, the block commands on entries its shaping controller's.
// It shows every change the document tells, whichever window made it; the active window shows what undo and
// redo did. Under a filter the list shows some entries only, but every index the view keeps or shows is a real
// entry index.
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
    // The block commands on the selected entries (EntryShapingController).
    using MoveKind = EntryShapingController::MoveKind;
    void OnEntryMove(MoveKind kind) { m_shaping.OnEntryMove(kind); }
    void OnEntryCopy() { m_shaping.OnEntryCopy(); }
    void OnEntryCut() { m_shaping.OnEntryCut(); }
    void OnEntryPaste() { m_shaping.OnEntryPaste(); }
    void OnEntryDrag() { m_shaping.OnEntryDrag(); }
    void OnEntryDuplicate() { m_shaping.OnEntryDuplicate(); }
    // A new entry right after the current one.
    void OnEntryInsertAfter();
    void OnProjectProperties();
    void OnAddFromFile();
    // The filter bar, replace and go to (ViewFindController).
    void OnEditFilter() { m_find.OnEditFilter(); }
    void OnEditReplace() { m_find.OnEditReplace(); }
    void OnEditGoTo() { m_find.OnEditGoTo(); }
    // Shows the project's figures ("Вид" > "Статистика...").
    void OnViewStatistics();

    // The replace dialog's steps on this view's entries.
    using ReplaceOutcome = ViewFindController::ReplaceOutcome;
    ReplaceOutcome ReplaceCurrent(const ReplaceRequest& request) { return m_find.ReplaceCurrent(request); }
    int ReplaceAll(const ReplaceRequest& request) { return m_find.ReplaceAll(request); }
    bool SkipToNext(const ReplaceRequest& request) { return m_find.SkipToNext(request); }
    // Shows the text of a problem: selects entry and puts the focus into the edit of field, as a click on its
    // line and on the edit would; a header text opens the project properties.
    void ShowProblem(int entry, int field);

    // The view's state, for the shell and for tests.
    int currentEntry() const { return m_nCurrent; }
    int shownField() const { return m_nField; }
    const std::string& lastSearch() const { return m_strLastSearch; }
    // The control with a form id (IDC_...), or null.
    QWidget* control(int id);
    FilterBar& filterBar() { return m_find.filterBar(); }
    bool isFiltering() const { return m_find.isFiltering(); }
    void setFilterSlice(std::chrono::nanoseconds slice) { m_find.setFilterSlice(slice); }

signals:
    // The current entry or the shown field changed (currentEntry(), shownField()).
    void currentShown();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controllers work on the form through its private parts: they are pieces of this view, kept apart by job.
    friend class ViewFindController;
    friend class EntryShapingController;

    // The layout's progress: no control is placed before the initial update lays them out.
    enum class LayoutState { BeforeInitialUpdate, InitialLayout, Ready };

    const CKnowledgeBase& knowledgeBase() const;
    // True once the initial update has laid the controls out.
    bool isLaidOut() const { return m_nLayoutState == LayoutState::Ready; }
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
    // Selects the lines of the entries of runs, the current entry staying the list's current line.
    void selectEntryRuns(const std::vector<EntryBlockMove::Run>& runs);
    // The entry pane's text: the current entry, and the number of selected lines while there are several.
    QString entryPaneText() const;
    // After entries were removed at line: the entry of the line that took their place (or of the new last line)
    // is current; with no line left, none is.
    void showLineAfterRemoval(int line);
    // Entries just inserted at at (a paste, a duplicate): the first is current and all of them are selected.
    void showInserted(int at, int count);
    void showStatusMessage(const QString& message);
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
    void onEntriesMerged(int first, int count, bool appended, const std::vector<int>& authorsChanged);
    void onEntriesChanged(const std::vector<int>& indexes);
    void onEntriesMoved(const EntryBlockMove& move, bool forward);
    void onEntriesInserted(int first, int count);
    void onEntriesRemoved(int first, int count);

    // The list has no line: the edits show nothing and take no typing.
    void showNoEntry();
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
    // Last: the filter bar they make is the form's last child, after the list in the focus chain.
    ViewFindController m_find;
    EntryShapingController m_shaping;
};
