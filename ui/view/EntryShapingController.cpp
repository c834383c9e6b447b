#include "EntryShapingController.h"

#include "ExchangeFileReader.h"
#include "KbJson.h"
#include "KbJsonError.h"
#include "MdiChildWindow.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "Prompts.h"
#include "Resource.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMimeData>
#include <QPointer>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

// The drag of entries under way in this program: its source window and the token its data carries, by which a
// drop knows it (also when the platform does not tell a drop's source).
QPointer<COrvelProjectEditorView> g_dragSource;
QByteArray g_dragToken;
int g_nDrags = 0;

// The selected entries, one index each, in their order.
std::vector<int> entryIndexes(const std::vector<EntryBlockMove::Run>& runs)
{
    std::vector<int> entries;
    for (const EntryBlockMove::Run& run : runs) {
        for (int k = 0; k < run.length; ++k)
            entries.push_back(run.first + k);
    }
    return entries;
}

} // namespace

EntryShapingController::EntryShapingController(COrvelProjectEditorView& view)
    : m_view(view)
{
}

void EntryShapingController::OnEntryMove(MoveKind kind)
{
    std::optional<EntryBlockMove> move = plannedMove(kind);
    if (!move)
        return;
    m_view.GetDocument()->MoveEntries(std::move(*move));
}

std::optional<EntryBlockMove> EntryShapingController::plannedMove(MoveKind kind) const
{
    const std::vector<std::pair<int, int>> rows = m_view.selectedRowRuns();
    if (rows.empty())
        return std::nullopt;
    const EntryListModel& model = m_view.m_model;
    const int total = m_view.knowledgeBase().GetCount();
    const int lines = model.rowCount();
    // Cheap refusals first: the command's state is asked at every menu update.
    if (rows.size() == 1 && !model.isFiltered()) {
        if ((kind == MoveKind::Up || kind == MoveKind::Top) && rows.front().first == 0)
            return std::nullopt;
        if ((kind == MoveKind::Down || kind == MoveKind::End) && rows.front().second == lines - 1)
            return std::nullopt;
    }
    std::vector<EntryBlockMove::Run> runs = m_view.selectedEntryRuns();
    int count = 0;
    for (const EntryBlockMove::Run& run : runs)
        count += run.length;
    int target = 0;
    switch (kind) {
    case MoveKind::Top:
        target = 0;
        break;
    case MoveKind::End:
        target = total - count;
        break;
    case MoveKind::Up: {
        // Before the entry of the shown line above the first selected one; with none, where the block begins.
        const int above = model.entryAt(rows.front().first - 1);
        target = above >= 0 ? above : runs.front().first;
        break;
    }
    case MoveKind::Down: {
        // After the entry of the shown line below the last selected one; every selected entry is before it.
        const int below = model.entryAt(rows.back().second + 1);
        target = below >= 0 ? below - count + 1 : runs.front().first;
        break;
    }
    }
    EntryBlockMove move(std::move(runs), target);
    if (!move.Fits(total) || move.IsIdentity())
        return std::nullopt;
    return move;
}

std::vector<KbEntry> EntryShapingController::selectedEntries() const
{
    std::vector<KbEntry> entries;
    for (const EntryBlockMove::Run& run : m_view.selectedEntryRuns()) {
        for (int i = run.first; i < run.first + run.length; ++i)
            entries.push_back(m_view.knowledgeBase().GetEntry(i));
    }
    return entries;
}

QMimeData* EntryShapingController::entriesData(const CKnowledgeBase& entries)
{
    // Twice the same UTF-8 JSON: in the editor's own format and as text for any other program.
    const std::string json = KbJson::writeEntries(entries);
    // Blank room after the text lets a paste in this program read the clipboard's bytes where they are.
    const auto size = static_cast<qsizetype>(json.size());
    QByteArray bytes(size + static_cast<qsizetype>(KbJson::kReadRoom), ' ');
    std::memcpy(bytes.data(), json.data(), json.size());
    bytes.truncate(size);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(IDS_ENTRIES_MIME_TYPE), bytes);
    data->setText(QString::fromUtf8(bytes));
    return data;
}

void EntryShapingController::OnEntryCopy()
{
    CKnowledgeBase copied;
    for (KbEntry& entry : selectedEntries())
        copied.AddEntry(std::move(entry));
    if (copied.GetCount() == 0)
        return;
    QGuiApplication::clipboard()->setMimeData(entriesData(copied));
}

void EntryShapingController::OnEntryCut()
{
    OnEntryCopy();
    const std::vector<int> entries = entryIndexes(m_view.selectedEntryRuns());
    if (entries.empty())
        return;
    // The entries stay copied; every entry cannot go, as the last one cannot.
    if (entries.size() >= static_cast<std::size_t>(m_view.knowledgeBase().GetCount())) {
        m_view.ShowTransientMessage(QString::fromUtf8(IDS_LAST_ENTRY_KEPT));
        return;
    }
    const int line = m_view.m_model.lineOf(entries.front());
    if (entries.size() == 1)
        m_view.GetDocument()->RemoveEntry(entries.front());
    else
        m_view.GetDocument()->RemoveEntries(entries, IDS_UNDO_CUT_ENTRIES);
    m_view.showLineAfterRemoval(line);
}

bool EntryShapingController::canPaste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && (data->hasFormat(QString::fromLatin1(IDS_ENTRIES_MIME_TYPE)) || data->hasText());
}

void EntryShapingController::OnEntryPaste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return;
    const QString format = QString::fromLatin1(IDS_ENTRIES_MIME_TYPE);
    const QByteArray bytes = data->hasFormat(format) ? data->data(format) : data->text().toUtf8();
    std::optional<std::vector<KbEntry>> read = readEntries(bytes, IDS_ENTRIES_NOT_PASTED, IDS_NO_ENTRIES_IN_CLIPBOARD);
    if (!read)
        return;
    std::vector<KbEntry> entries = std::move(*read);
    const int current = m_view.m_nCurrent;
    const int at = current < 0 ? m_view.knowledgeBase().GetCount() : current + 1;
    const int count = static_cast<int>(entries.size());
    m_view.GetDocument()->InsertEntries(at, std::move(entries), IDS_UNDO_PASTE_ENTRIES);
    m_view.showInserted(at, count);
}

void EntryShapingController::OnEntryDuplicate()
{
    const std::vector<EntryBlockMove::Run> runs = m_view.selectedEntryRuns();
    if (runs.empty())
        return;
    std::vector<KbEntry> entries = selectedEntries();
    const int at = runs.back().first + runs.back().length;
    const int count = static_cast<int>(entries.size());
    m_view.GetDocument()->InsertEntries(at, std::move(entries), IDS_UNDO_DUPLICATE_ENTRIES);
    m_view.showInserted(at, count);
}

void EntryShapingController::OnEntryDrag()
{
    CKnowledgeBase dragged;
    for (KbEntry& entry : selectedEntries())
        dragged.AddEntry(std::move(entry));
    if (dragged.GetCount() == 0)
        return;
    m_view.GetDocument()->EndTyping();
    QMimeData* data = entriesData(dragged);
    g_dragToken = QByteArray::number(QCoreApplication::applicationPid()) + ':' + QByteArray::number(++g_nDrags);
    data->setData(QString::fromLatin1(IDS_DRAG_SOURCE_MIME_TYPE), g_dragToken);
    g_dragSource = &m_view;
    auto* drag = new QDrag(&m_view.m_listEntries);
    drag->setMimeData(data);
    // The drop does the move or the copy; the source never removes anything afterwards.
    Prompts::instance().runDrag(*drag, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    drag->deleteLater();
    g_dragSource = nullptr;
    g_dragToken.clear();
}

int EntryShapingController::entryBeforeLine(int row) const
{
    const EntryListModel& model = m_view.m_model;
    if (row < model.rowCount())
        return model.entryAt(row);
    // After the last line: after its entry, which under a filter need not be the last one.
    const int last = model.entryAt(model.rowCount() - 1);
    return last >= 0 ? last + 1 : m_view.knowledgeBase().GetCount();
}

Qt::DropAction EntryShapingController::dropActionOf(const QDropEvent& event) const
{
    const QMimeData* data = event.mimeData();
    if (!data || !data->hasFormat(QString::fromLatin1(IDS_ENTRIES_MIME_TYPE)))
        return Qt::IgnoreAction;
    // Entries of this project move, unless Ctrl is held; entries of another project, or of another program, are
    // copied.
    const bool ours = g_dragSource && !g_dragToken.isEmpty()
        && data->data(QString::fromLatin1(IDS_DRAG_SOURCE_MIME_TYPE)) == g_dragToken
        && g_dragSource->GetDocument() == m_view.GetDocument();
    const bool copy = !ours || (event.modifiers() & Qt::ControlModifier);
    const Qt::DropAction action = copy ? Qt::CopyAction : Qt::MoveAction;
    return event.possibleActions().testFlag(action) ? action : Qt::IgnoreAction;
}

void EntryShapingController::onDragOver(QDropEvent* event, int)
{
    const Qt::DropAction action = dropActionOf(*event);
    if (action == Qt::IgnoreAction)
        return;
    event->setDropAction(action);
    event->accept();
}

std::optional<std::vector<KbEntry>> EntryShapingController::readEntries(
    const QByteArray& bytes, const char* notHeld, const char* noEntries)
{
    CKnowledgeBase read;
    try {
        read = KbJson::readEntries(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            static_cast<std::size_t>(bytes.capacity()));
    } catch (const KbJsonError& error) {
        // Entries with a character the project cannot hold are named; any other text holds no entries.
        m_view.showStatusMessage(error.missingCharacter() != 0
                ? QString::fromUtf8(notHeld).arg(ExchangeFileReader::describe(error))
                : QString::fromUtf8(noEntries));
        return std::nullopt;
    }
    std::vector<KbEntry> entries;
    entries.reserve(static_cast<std::size_t>(read.GetCount()));
    for (int i = 0; i < read.GetCount(); ++i)
        entries.push_back(std::move(read.GetEntry(i)));
    return entries;
}

void EntryShapingController::onDropped(QDropEvent* event, int row)
{
    const Qt::DropAction action = dropActionOf(*event);
    if (action == Qt::IgnoreAction)
        return;
    // The drop is taken once it can be; the window that takes it becomes the active one, so that its undo takes
    // the change back.
    const auto take = [&] {
        event->setDropAction(action);
        event->accept();
        if (MdiChildWindow* frame = m_view.GetParentFrame(); frame && !m_view.isActiveView())
            frame->mdiArea()->setActiveSubWindow(frame);
    };
    const int before = entryBeforeLine(row);
    if (action == Qt::MoveAction) {
        std::vector<EntryBlockMove::Run> runs = g_dragSource->selectedEntryRuns();
        // The block goes in front of the entry before the drop line, among the entries that stay.
        int movedBefore = 0;
        for (const EntryBlockMove::Run& run : runs)
            movedBefore += std::clamp(before - run.first, 0, run.length);
        EntryBlockMove move(std::move(runs), before - movedBefore);
        take();
        if (move.Fits(m_view.knowledgeBase().GetCount()) && !move.IsIdentity())
            m_view.GetDocument()->MoveEntries(std::move(move));
        return;
    }
    const QByteArray bytes = event->mimeData()->data(QString::fromLatin1(IDS_ENTRIES_MIME_TYPE));
    std::optional<std::vector<KbEntry>> read = readEntries(bytes, IDS_ENTRIES_NOT_DROPPED, IDS_NO_ENTRIES_DROPPED);
    if (!read)
        return;
    std::vector<KbEntry> entries = std::move(*read);
    const int count = static_cast<int>(entries.size());
    if (count == 0) {
        m_view.showStatusMessage(QString::fromUtf8(IDS_NO_ENTRIES_DROPPED));
        return;
    }
    take();
    m_view.GetDocument()->InsertEntries(before, std::move(entries), IDS_UNDO_COPY_ENTRIES);
    m_view.showInserted(before, count);
}
