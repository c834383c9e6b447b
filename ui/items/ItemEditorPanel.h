#pragma once

#include "ItemListModel.h"
#include "ItemListView.h"
#include "ItemRowDelegate.h"
#include "ItemTextEdit.h"

#include <QDockWidget>
#include <QPointer>

#include <string>

class COrvelProjectEditorDoc;

// The dockable "Элементы" panel: the current entry's shown field of the active project window, one item per
// row. The rows read the field where it stands; the row of the cursor is edited in a one-line editor laid over
// it. Typing here is typing into the field: it goes through the document as one typing change, and every view
// follows; changes made elsewhere come back here with the cursor kept where it was.
class ItemEditorPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit ItemEditorPanel(QWidget* parent = nullptr);

    // Shows field k of entry i of document; a null document (no project window) leaves the panel empty.
    void ShowField(COrvelProjectEditorDoc* document, int i, int k);

    // The editor of the cursor's row.
    ItemTextEdit& editor() { return m_edit; }
    ItemListView& list() { return m_list; }
    const ItemListModel& items() const { return m_items; }
    int shownEntry() const { return m_nEntry; }
    int shownField() const { return m_nField; }

    // The cursor: its row, and its column in the row's editor.
    int cursorRow() const { return m_nRow; }
    void setCursorPosition(int row, int column);
    void moveCursorToEnd();
    // Selects every item (Ctrl+A): Delete then removes them, a typed character takes their place.
    void selectAllItems();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isList() const { return m_nField != 3; }
    const std::string* fieldText() const { return fieldAt(m_nEntry); }
    // The shown field of entry i, null when there is no such entry.
    const std::string* fieldAt(int i) const;
    // True when entry i is the very entry whose text the rows show.
    bool isShownAt(int i) const;
    // Shows the field's text again; keepCursor keeps the cursor's row and column as far as they still exist.
    void reload(bool keepCursor);
    // Shows the rows as the model has them now, the cursor at the top or kept.
    void arrange(bool keepCursor);
    // Puts the cursor at column of row: the editor takes that item's text and lies over its row.
    void showRow(int row, int column);
    void placeEditor();
    void updateTitle();
    void markLeadingPart();
    void onEditorChange();
    // The length bytes at p of the lines become bytes (lines joined by '\n'), as one typing change of the field;
    // then the cursor goes to position cursorAfter of the new lines.
    void replaceInLines(std::size_t p, std::size_t length, const std::string& bytes, std::size_t cursorAfter);
    bool handleKey(QKeyEvent* key);
    bool handleClick(QMouseEvent* click);
    // The selected items' rows, first and last; Delete removes them, wholly so when dropRows.
    void removeSelectedItems(bool dropRows);
    void selectItems(int anchor, int row);
    void clearItemSelection();
    void onEntryChanged(int index, int field);
    // Entries came, went or moved: mapped is where they put the shown entry's index (-1: it went).
    void followEntry(int mapped);
    void onEntriesReset();

    ItemListModel m_items;
    ItemRowDelegate m_rows;
    ItemListView m_list;
    ItemTextEdit m_edit;
    // The list's viewport, known apart from the list: its events still come while the list is destroyed.
    QWidget* m_rowsArea = nullptr;
    QPointer<COrvelProjectEditorDoc> m_document;
    int m_nEntry = -1;
    int m_nField = 0;
    int m_nRow = 0;
    // The rows selected as whole items (Ctrl+A, Shift with the arrows or a click), from m_nAnchor to m_nRow.
    bool m_bItemsSelected = false;
    int m_nAnchor = 0;
    // True while the panel writes its text or the document's, so that neither echoes back.
    bool m_bUpdating = false;
};
