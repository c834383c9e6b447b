#pragma once

#include "EntryBlockMove.h"
#include "KnowledgeBase.h"

#include <QByteArray>
#include <QObject>

#include <optional>
#include <vector>

class COrvelProjectEditorView;
class QDropEvent;
class QMimeData;

// The commands of a project window that reshape its entry list as blocks of the selected entries: moving them,
// the clipboard of entries (copy, cut, paste), duplicating them, and dragging them within the list or to another
// project's list. Every change goes to the view's document; the view shows the result.
class EntryShapingController : public QObject {
    Q_OBJECT
public:
    explicit EntryShapingController(COrvelProjectEditorView& view);

    // The move commands: the selected entries as one block one shown line up or down, to the top or the end.
    enum class MoveKind { Up, Down, Top, End };
    void OnEntryMove(MoveKind kind);
    // True when a move command would move something.
    bool canMove(MoveKind kind) const { return plannedMove(kind).has_value(); }
    // The clipboard of entries: the selected entries copied (and cut) as JSON, pasted after the current entry.
    void OnEntryCopy();
    void OnEntryCut();
    void OnEntryPaste();
    // True when the clipboard holds something a paste could read entries from.
    static bool canPaste();
    // A drag of the selected lines: dropped on a line of this project's list they move there (as one block,
    // copies with Ctrl held); dropped on another project's list copies of them go in there.
    void OnEntryDrag();
    // Copies of the selected entries right after the last of them.
    void OnEntryDuplicate();

    void onDragOver(QDropEvent* event, int row);
    void onDropped(QDropEvent* event, int row);

private:
    // The move a move command would make, or none.
    std::optional<EntryBlockMove> plannedMove(MoveKind kind) const;
    // The entries of the selected lines, in their order.
    std::vector<KbEntry> selectedEntries() const;
    // The entries of clipboard or drag data, or nothing with the status message that says why.
    std::optional<std::vector<KbEntry>> readEntries(
        const QByteArray& bytes, const char* notHeld, const char* noEntries);
    // The data of copied or dragged entries: their JSON, as the editor's own type and as text.
    static QMimeData* entriesData(const CKnowledgeBase& entries);
    // The entry a drop before line row goes in front of (the number of entries after the last one).
    int entryBeforeLine(int row) const;
    // The action a drag over the list takes, decided from what it carries and where it comes from.
    Qt::DropAction dropActionOf(const QDropEvent& event) const;

    COrvelProjectEditorView& m_view;
};
