#include "ItemEditorPanel.h"

#include "ItemLines.h"
#include "KnowledgeBase.h"
#include "OrvelProjectEditorDoc.h"
#include "SpellService.h"
#include "TextCodec.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// The editor's text as a line joined by '\n': the document keeps paragraph and line separators instead.
QString rawLines(QString text)
{
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}

} // namespace

ItemEditorPanel::ItemEditorPanel(QWidget* parent)
    : QDockWidget(parent)
    , m_list(this)
    , m_edit(m_list.viewport())
{
    setObjectName(QStringLiteral("ItemEditorPanel"));
    setWidget(&m_list);
    m_list.setObjectName(QStringLiteral("ItemEditorList"));
    m_list.setModel(&m_items);
    m_list.setItemDelegate(&m_rows);
    m_list.setAccessibleName(QStringLiteral("Элементы"));
    m_list.setFocusProxy(&m_edit);
    m_rowsArea = m_list.viewport();
    m_rowsArea->installEventFilter(this);
    m_edit.setObjectName(QStringLiteral("ItemEditorText"));
    m_edit.setAccessibleName(QStringLiteral("Элементы"));
    m_edit.setFrameShape(QFrame::NoFrame);
    m_edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit.document()->setDocumentMargin(1);
    m_edit.installEventFilter(this);
    // Every row is as high as the editor's one line, so that the editor covers the row it edits.
    m_items.setRowHeight(m_edit.fontMetrics().height() + 4);
    updateTitle();
    m_edit.setEnabled(false);
    m_list.setEnabled(false);
    connect(m_edit.document(), &QTextDocument::contentsChanged, this, &ItemEditorPanel::onEditorChange);
    connect(&m_list, &ItemListView::rowsMoved, this, &ItemEditorPanel::placeEditor);
    SpellService& spelling = SpellService::instance();
    connect(&spelling, &SpellService::settingsChanged, m_list.viewport(), qOverload<>(&QWidget::update));
    connect(&spelling, &SpellService::wordsAccepted, m_list.viewport(), qOverload<>(&QWidget::update));
}

void ItemEditorPanel::ShowField(COrvelProjectEditorDoc* document, int i, int k)
{
    // The same index may hold another entry by now (an undone delete put one back there): the entry itself is
    // what must be the same.
    const bool sameDocument = document == m_document;
    if (sameDocument && i == m_nEntry && k == m_nField && !m_items.hasField() && !fieldAt(i))
        return;
    if (!sameDocument) {
        if (m_document)
            disconnect(m_document, nullptr, this, nullptr);
        m_document = document;
        if (document) {
            connect(document, &COrvelProjectEditorDoc::entryChanged, this, &ItemEditorPanel::onEntryChanged);
            // An entry keeps its place in memory wherever it moves in the order: the panel finds the one it shows
            // where the change put it.
            connect(document, &COrvelProjectEditorDoc::entryInserted, this,
                [this](int index) { followEntry(index <= m_nEntry ? m_nEntry + 1 : m_nEntry); });
            connect(document, &COrvelProjectEditorDoc::entryRemoved, this, [this](int index) {
                followEntry(index < m_nEntry ? m_nEntry - 1 : index == m_nEntry ? -1 : m_nEntry);
            });
            connect(document, &COrvelProjectEditorDoc::entriesInserted, this,
                [this](int first, int count) { followEntry(first <= m_nEntry ? m_nEntry + count : m_nEntry); });
            connect(document, &COrvelProjectEditorDoc::entriesRemoved, this, [this](int first, int count) {
                followEntry(first + count <= m_nEntry ? m_nEntry - count : first <= m_nEntry ? -1 : m_nEntry);
            });
            connect(document, &COrvelProjectEditorDoc::entriesMoved, this,
                [this](const EntryBlockMove& move, bool forward) {
                    followEntry(m_nEntry >= 0 ? move.Map(m_nEntry, forward) : -1);
                });
            connect(document, &COrvelProjectEditorDoc::entriesReset, this, &ItemEditorPanel::onEntriesReset);
            // A merge appends after every entry or takes its entries back; the authors it changed lie before them.
            connect(document, &COrvelProjectEditorDoc::entriesMerged, this,
                [this](int first, int, bool appended, const std::vector<int>& authorsChanged) {
                    if (!appended && m_nEntry >= first)
                        followEntry(-1);
                    else if (std::binary_search(authorsChanged.begin(), authorsChanged.end(), m_nEntry))
                        onEntriesReset();
                });
            // A replace changes the texts of many entries at once.
            connect(document, &COrvelProjectEditorDoc::entriesChanged, this, [this](const std::vector<int>& indexes) {
                if (!m_bUpdating && std::binary_search(indexes.begin(), indexes.end(), m_nEntry))
                    reload(true);
            });
        }
    }
    if (document && sameDocument && k == m_nField && m_items.hasField()) {
        if (isShownAt(i)) {
            // The entry shown, perhaps moved to i by a change that the view followed first: its rows and the
            // cursor stay.
            m_nEntry = i;
            return;
        }
        const std::string* other = fieldAt(i);
        // Another entry with the same bytes shows the same rows. The text shown is only read while its entry is
        // known to stand where the panel last saw it: after a removal it may be gone.
        if (other && isShownAt(m_nEntry) && *other == *m_items.field()) {
            m_nEntry = i;
            m_items.retarget(other);
            arrange(false);
            return;
        }
    }
    m_nEntry = i;
    m_nField = k;
    m_edit.setSpellField(document ? k : -1);
    m_rows.setSpellField(document ? k : -1);
    m_items.setField(fieldText(), isList());
    arrange(false);
}

const std::string* ItemEditorPanel::fieldAt(int i) const
{
    if (!m_document || i < 0 || i >= m_document->GetKnowledgeBase().GetCount())
        return nullptr;
    return &m_document->GetKnowledgeBase().GetEntry(i).GetField(m_nField);
}

bool ItemEditorPanel::isShownAt(int i) const
{
    const std::string* at = fieldAt(i);
    return at && at == m_items.field();
}

void ItemEditorPanel::reload(bool keepCursor)
{
    m_items.refresh(fieldText());
    arrange(keepCursor);
}

void ItemEditorPanel::arrange(bool keepCursor)
{
    const bool field = m_items.hasField();
    const int column = m_edit.textCursor().position();
    m_edit.setSingleLine(!isList());
    m_edit.setEnabled(field);
    m_list.setEnabled(field);
    clearItemSelection();
    if (keepCursor)
        showRow(m_nRow, column);
    else
        showRow(0, 0);
    updateTitle();
}

void ItemEditorPanel::showRow(int row, int column)
{
    m_bUpdating = true;
    if (!m_items.hasField()) {
        m_nRow = 0;
        m_edit.setPlainText(QString());
        m_edit.hide();
    } else {
        m_nRow = std::clamp(row, 0, m_items.rows() - 1);
        const std::string_view item = m_items.item(m_nRow);
        const QString text = TextCodec::toQString(item);
        if (m_edit.toPlainText() != text)
            m_edit.setPlainText(text);
        const int at = std::clamp(column, 0, m_edit.document()->characterCount() - 1);
        // After a keystroke the cursor already stands there: placing it again would lay the line out once more.
        if (const QTextCursor now = m_edit.textCursor(); now.position() != at || now.hasSelection()) {
            QTextCursor cursor(m_edit.document());
            cursor.setPosition(at);
            m_edit.setTextCursor(cursor);
        }
        const QModelIndex current = m_items.index(m_nRow);
        m_list.selectionModel()->setCurrentIndex(
            current, m_bItemsSelected ? QItemSelectionModel::NoUpdate : QItemSelectionModel::Clear);
        m_list.scrollTo(current);
        m_edit.show();
    }
    m_bUpdating = false;
    placeEditor();
    markLeadingPart();
}

void ItemEditorPanel::placeEditor()
{
    if (!m_items.hasField())
        return;
    const QRect row = m_list.visualRect(m_items.index(m_nRow));
    // The editor's text starts where the row's does: the style's margin before an item's text, less the
    // editor's own margin.
    const int indent = m_list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &m_list) + 1
        - static_cast<int>(m_edit.document()->documentMargin());
    if (row.isValid())
        m_edit.setGeometry(row.x() + indent, row.y(), m_list.viewport()->width() - row.x() - indent, row.height());
}

void ItemEditorPanel::setCursorPosition(int row, int column)
{
    clearItemSelection();
    showRow(row, column);
}

void ItemEditorPanel::moveCursorToEnd()
{
    clearItemSelection();
    if (m_items.hasField())
        showRow(m_items.rows() - 1, static_cast<int>(m_items.item(m_items.rows() - 1).size()));
}

void ItemEditorPanel::updateTitle()
{
    setWindowTitle(QStringLiteral("Элементы: %1").arg(m_items.count()));
}

void ItemEditorPanel::markLeadingPart()
{
    QList<QTextEdit::ExtraSelection> marks;
    QString description;
    if (m_items.hasLeadingPart()) {
        if (m_nRow == 0) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(m_edit.document()->firstBlock());
            mark.format.setBackground(QColor(255, 220, 220));
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            marks.append(mark);
        }
        description = QStringLiteral("Первая строка стоит перед первой чертой: при сохранении она будет потеряна");
    }
    m_edit.setExtraSelections(marks);
    m_edit.setAccessibleDescription(description);
    m_edit.setToolTip(description);
    m_list.setToolTip(description);
}

void ItemEditorPanel::onEditorChange()
{
    if (m_bUpdating || !m_items.hasField() || !fieldText())
        return;
    const std::optional<std::string> now = TextCodec::fromQString(rawLines(m_edit.toPlainText()));
    if (!now)
        return;
    // Only what differs between the row and the editor goes to the document, however long the list.
    const std::string_view was = m_items.item(m_nRow);
    std::size_t prefix = 0;
    const std::size_t shorter = std::min(was.size(), now->size());
    while (prefix < shorter && was[prefix] == (*now)[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && was[was.size() - 1 - suffix] == (*now)[now->size() - 1 - suffix])
        ++suffix;
    if (prefix == was.size() && prefix == now->size())
        return;
    const std::size_t start = m_items.lineStart(m_nRow);
    replaceInLines(start + prefix, was.size() - prefix - suffix, now->substr(prefix, now->size() - prefix - suffix),
        start + static_cast<std::size_t>(m_edit.textCursor().position()));
}

void ItemEditorPanel::replaceInLines(
    std::size_t p, std::size_t length, const std::string& bytes, std::size_t cursorAfter)
{
    const std::string* field = fieldText();
    if (!field)
        return;
    const bool list = isList();
    // A change that neither makes nor takes a line break stays in its row: only that row is repainted.
    const auto [row, column] = m_items.rowOf(p);
    const bool inRow = bytes.find_first_of("\n|") == std::string::npos && column + length <= m_items.item(row).size();
    const std::size_t sizeBefore = field->size();
    bool spliced = false;
    m_bUpdating = true;
    if (m_items.isCanonical()) {
        if (ItemLines::LinesLength(*field, list) + bytes.size() - length == 0) {
            // An empty panel is an empty text, also for a list.
            m_document->SetEntryField(m_nEntry, m_nField, std::string());
        } else {
            m_document->ReplaceInEntryField(
                m_nEntry, m_nField, ItemLines::FieldOffset(p, list), length, ItemLines::BreaksToField(bytes, list));
            spliced = inRow;
        }
    } else {
        // A leading part, an empty list or a line break in the text: the lines are written back whole, once;
        // the text is canonical from then on.
        std::string lines = m_items.lines();
        lines.replace(p, length, bytes);
        m_document->SetEntryField(m_nEntry, m_nField, ItemLines::FromLines(lines, list));
    }
    m_bUpdating = false;
    const std::string* now = fieldText();
    const auto delta = static_cast<std::ptrdiff_t>(bytes.size()) - static_cast<std::ptrdiff_t>(length);
    // A change inside one row of a canonical text moves no bar: the rows after it shift instead of being looked
    // for again through the whole text.
    if (spliced && now == m_items.field() && static_cast<std::ptrdiff_t>(now->size() - sizeBefore) == delta)
        m_items.spliceRow(row, delta);
    else
        m_items.refreshRow(now, inRow ? row : -1);
    if (!m_items.hasField())
        return;
    const std::size_t end = m_items.lineStart(m_items.rows() - 1) + m_items.item(m_items.rows() - 1).size();
    const auto [cursorRow, cursorColumn] = m_items.rowOf(std::min(cursorAfter, end));
    showRow(cursorRow, static_cast<int>(cursorColumn));
    updateTitle();
}

void ItemEditorPanel::clearItemSelection()
{
    if (!m_bItemsSelected)
        return;
    m_bItemsSelected = false;
    // The editor marks the cursor's row; only items chosen whole are shown selected.
    m_list.selectionModel()->clearSelection();
}

void ItemEditorPanel::selectItems(int anchor, int row)
{
    m_bItemsSelected = true;
    m_nAnchor = anchor;
    m_list.selectionModel()->select(
        QItemSelection(m_items.index(std::min(anchor, row)), m_items.index(std::max(anchor, row))),
        QItemSelectionModel::ClearAndSelect);
    showRow(row, m_edit.textCursor().position());
}

void ItemEditorPanel::selectAllItems()
{
    if (!m_items.hasField())
        return;
    selectItems(0, m_items.rows() - 1);
    m_edit.selectAll();
}

void ItemEditorPanel::removeSelectedItems(bool dropRows)
{
    const int first = std::min(m_nAnchor, m_nRow);
    const int last = std::max(m_nAnchor, m_nRow);
    m_bItemsSelected = false;
    std::size_t begin = m_items.lineStart(first);
    std::size_t end = m_items.lineStart(last) + m_items.item(last).size();
    if (dropRows) {
        // The rows go with one of their line breaks: the one after them, or before them at the end.
        if (last + 1 < m_items.rows())
            ++end;
        else if (first > 0)
            --begin;
    }
    m_document->EndTyping();
    replaceInLines(begin, end - begin, std::string(), begin);
    m_document->EndTyping();
}

bool ItemEditorPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_edit && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent*>(event));
    if (watched == m_rowsArea && event->type() == QEvent::MouseButtonPress)
        return handleClick(static_cast<QMouseEvent*>(event));
    return QDockWidget::eventFilter(watched, event);
}

bool ItemEditorPanel::handleKey(QKeyEvent* key)
{
    if (!m_items.hasField() || m_edit.isReadOnly())
        return false;
    if (key->matches(QKeySequence::SelectAll)) {
        selectAllItems();
        return true;
    }
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const int last = m_items.rows() - 1;
    if (modifiers == Qt::ShiftModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
        const int anchor = m_bItemsSelected ? m_nAnchor : m_nRow;
        selectItems(anchor, std::clamp(m_nRow + (key->key() == Qt::Key_Up ? -1 : 1), 0, last));
        return true;
    }
    if (m_bItemsSelected) {
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            removeSelectedItems(true);
            return true;
        }
        if (!key->text().isEmpty() && key->text().at(0).isPrint() && TextCodec::isEncodable(key->text())) {
            // A typed character takes the selected items' place.
            removeSelectedItems(false);
            return false;
        }
        clearItemSelection();
    }
    const QTextCursor cursor = m_edit.textCursor();
    const int column = cursor.position();
    const int length = m_edit.document()->characterCount() - 1;
    const bool plain = modifiers == Qt::NoModifier && !cursor.hasSelection();
    const std::size_t start = m_items.lineStart(m_nRow);
    switch (key->key()) {
    case Qt::Key_Backspace:
        if (plain && column == 0 && m_nRow > 0) {
            // Joins the item with the one above.
            replaceInLines(start - 1, 1, std::string(), start - 1);
            return true;
        }
        return false;
    case Qt::Key_Delete:
        if (plain && column == length && m_nRow < last) {
            replaceInLines(
                start + static_cast<std::size_t>(length), 1, std::string(), start + static_cast<std::size_t>(length));
            return true;
        }
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (modifiers != Qt::NoModifier)
            return false;
        if (key->key() == Qt::Key_Up)
            showRow(m_nRow - 1, m_nRow > 0 ? column : 0);
        else
            showRow(m_nRow + 1, m_nRow < last ? column : length);
        return true;
    case Qt::Key_Left:
        if (plain && column == 0 && m_nRow > 0) {
            showRow(m_nRow - 1, static_cast<int>(m_items.item(m_nRow - 1).size()));
            return true;
        }
        return false;
    case Qt::Key_Right:
        if (plain && column == length && m_nRow < last) {
            showRow(m_nRow + 1, 0);
            return true;
        }
        return false;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (modifiers != Qt::NoModifier)
            return false;
        const int rowHeight = std::max(1, m_list.visualRect(m_items.index(m_nRow)).height());
        const int page = std::max(1, m_list.viewport()->height() / rowHeight - 1);
        showRow(m_nRow + (key->key() == Qt::Key_PageUp ? -page : page), column);
        return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        if (modifiers != Qt::ControlModifier)
            return false;
        if (key->key() == Qt::Key_Home)
            showRow(0, 0);
        else
            moveCursorToEnd();
        return true;
    default:
        return false;
    }
}

bool ItemEditorPanel::handleClick(QMouseEvent* click)
{
    if (!m_items.hasField() || click->button() != Qt::LeftButton)
        return false;
    const QModelIndex at = m_list.indexAt(click->position().toPoint());
    if (!at.isValid())
        return false;
    if (click->modifiers() & Qt::ShiftModifier) {
        selectItems(m_bItemsSelected ? m_nAnchor : m_nRow, at.row());
    } else {
        clearItemSelection();
        showRow(at.row(), 0);
        const QPoint inEditor = m_edit.mapFrom(m_list.viewport(), click->position().toPoint());
        m_edit.setTextCursor(m_edit.cursorForPosition(inEditor));
    }
    m_edit.setFocus(Qt::MouseFocusReason);
    return true;
}

void ItemEditorPanel::onEntryChanged(int index, int field)
{
    if (!m_bUpdating && index == m_nEntry && field == m_nField)
        reload(true);
}

void ItemEditorPanel::followEntry(int mapped)
{
    if (m_bUpdating || isShownAt(m_nEntry))
        return;
    if (isShownAt(mapped)) {
        // No text changed: the rows and the cursor stay, only the index is new.
        m_nEntry = mapped;
        return;
    }
    // The entry shown went (a delete, an undone paste): the panel shows the one now at its index until the view
    // shows its own new current entry; it never keeps a text the document no longer has.
    reload(true);
}

void ItemEditorPanel::onEntriesReset()
{
    // Any text may have changed in place (a merge, a load).
    if (!m_bUpdating)
        reload(true);
}
