#pragma once

#include "ItemTextEdit.h"

#include <QDockWidget>
#include <QPointer>

#include <string>

class COrvelProjectEditorDoc;

// The dockable "Элементы" panel: the current entry's shown field of the active project window, one item per
// line. Typing here is typing into the field: it goes through the document as one typing change, and every view
// follows; changes made elsewhere come back here with the cursor kept where it was.
class ItemEditorPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit ItemEditorPanel(QWidget* parent = nullptr);

    // Shows field k of entry i of document; a null document (no project window) leaves the panel empty.
    void ShowField(COrvelProjectEditorDoc* document, int i, int k);

    ItemTextEdit& editor() { return m_edit; }
    int shownEntry() const { return m_nEntry; }
    int shownField() const { return m_nField; }

private:
    bool isList() const { return m_nField != 3; }
    const std::string* fieldText() const;
    // Shows the field's text again; keepCursor keeps the cursor's line and column as far as they still exist.
    void reload(bool keepCursor);
    void updateTitle(const std::string& field);
    void markLeadingPart(const std::string& field);
    void onContentsChange(int position, int removed, int added);
    void onEntryChanged(int index, int field);
    void onEntriesMoved();

    ItemTextEdit m_edit;
    QPointer<COrvelProjectEditorDoc> m_document;
    int m_nEntry = -1;
    int m_nField = 0;
    // True while the panel writes its text or the document's, so that neither echoes back.
    bool m_bUpdating = false;
};
