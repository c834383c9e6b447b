/*
 * Keeps a text edit and one field of one entry in step, in both directions. ShowField picks the
 * field and reload writes it into the edit; a change in the edit arrives at onContentsChange,
 * which passes it to the document as a small replacement where it can, else as the full text. The
 * document's signals lead back to reload. m_bUpdating is set around both directions, and the
 * handlers do nothing while it is true.
 */
#include "ItemEditorPanel.h"

#include "ItemLines.h"
#include "KnowledgeBase.h"
#include "OrvelProjectEditorDoc.h"
#include "TextCodec.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// The panel's text as lines joined by '\n': the document keeps paragraph and line separators instead.
QString rawLines(QString text)
{
    // Qt hands out U+2029 between paragraphs and U+2028 for soft breaks. One character replaces
    // one, so positions stay valid.
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}

} // namespace

ItemEditorPanel::ItemEditorPanel(QWidget* parent)
    : QDockWidget(parent)
    , m_edit(this)
{
    setObjectName(QStringLiteral("ItemEditorPanel"));
    setWidget(&m_edit);
    m_edit.setObjectName(QStringLiteral("ItemEditorText"));
    m_edit.setAccessibleName(QStringLiteral("Элементы"));
    updateTitle({});
    m_edit.setEnabled(false);
    connect(m_edit.document(), &QTextDocument::contentsChange, this, &ItemEditorPanel::onContentsChange);
}

void ItemEditorPanel::ShowField(COrvelProjectEditorDoc* document, int i, int k)
{
    // Showing the same field again must not reload, or the cursor would jump to the start while
    // the user types.
    if (document == m_document && i == m_nEntry && k == m_nField)
        return;
    if (m_document != document) {
        // Naming this as the receiver also drops the lambda connections below, since they have the
        // panel as their context object.
        if (m_document)
            disconnect(m_document, nullptr, this, nullptr);
        m_document = document;
        if (document) {
            connect(document, &COrvelProjectEditorDoc::entryChanged, this, &ItemEditorPanel::onEntryChanged);
            connect(document, &COrvelProjectEditorDoc::entryInserted, this, &ItemEditorPanel::onEntriesMoved);
            connect(document, &COrvelProjectEditorDoc::entryRemoved, this, &ItemEditorPanel::onEntriesMoved);
            connect(document, &COrvelProjectEditorDoc::entriesReset, this, &ItemEditorPanel::onEntriesMoved);
            connect(document, &COrvelProjectEditorDoc::entriesMoved, this, [this] { onEntriesMoved(); });
            connect(document, &COrvelProjectEditorDoc::entriesInserted, this, [this] { onEntriesMoved(); });
            connect(document, &COrvelProjectEditorDoc::entriesRemoved, this, [this] { onEntriesMoved(); });
            // A replace changes the texts of many entries at once.
            connect(document, &COrvelProjectEditorDoc::entriesChanged, this, [this](const std::vector<int>& indexes) {
                // The binary search needs indexes in ascending order; an unsorted list could miss
                // the shown entry.
                if (!m_bUpdating && std::binary_search(indexes.begin(), indexes.end(), m_nEntry))
                    reload(true);
            });
        }
    }
    m_nEntry = i;
    m_nField = k;
    m_edit.setSpellField(document ? k : -1);
    reload(false);
}

const std::string* ItemEditorPanel::fieldText() const
{
    // The range check also covers the initial entry -1. The result points into the knowledge base
    // and is no copy, so fetch it again after a change to the document.
    if (!m_document || m_nEntry < 0 || m_nEntry >= m_document->GetKnowledgeBase().GetCount())
        return nullptr;
    return &m_document->GetKnowledgeBase().GetEntry(m_nEntry).GetField(m_nField);
}

void ItemEditorPanel::reload(bool keepCursor)
{
    // The cursor's line and column are taken before setPlainText, which moves the cursor to the
    // start.
    const std::string* field = fieldText();
    const QTextCursor old = m_edit.textCursor();
    const int line = old.blockNumber();
    const int column = old.positionInBlock();
    // setPlainText fires contentsChange, and without the flag the panel would write the text
    // straight back into the document.
    m_bUpdating = true;
    m_edit.setSingleLine(!isList());
    m_edit.setPlainText(field ? TextCodec::toQString(ItemLines::ToLines(*field, isList())) : QString());
    m_edit.setEnabled(field != nullptr);
    if (keepCursor) {
        // A document has at least one block, so the clamped line number is never negative.
        const QTextBlock block = m_edit.document()->findBlockByNumber(std::min(line, m_edit.blockCount() - 1));
        QTextCursor cursor(block);
        // A block's length includes its separator, so the last place in a line is length - 1. For
        // old column 10 in a line now 4 characters long, length is 5 and the cursor goes to
        // min(10, 4) = 4.
        cursor.setPosition(block.position() + std::min(column, block.length() - 1));
        m_edit.setTextCursor(cursor);
    }
    m_bUpdating = false;
    updateTitle(field ? *field : std::string());
    markLeadingPart(field ? *field : std::string());
}

void ItemEditorPanel::updateTitle(const std::string& field)
{
    setWindowTitle(QStringLiteral("Элементы: %1").arg(ItemLines::Count(field, isList())));
}

void ItemEditorPanel::markLeadingPart(const std::string& field)
{
    QList<QTextEdit::ExtraSelection> marks;
    QString description;
    // With a full-width format the mark needs no selected text: a cursor in the first block
    // colours that whole line.
    if (isList() && ItemLines::HasLeadingPart(field)) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(m_edit.document()->firstBlock());
        mark.format.setBackground(QColor(255, 220, 220));
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks.append(mark);
        description = QStringLiteral("Первая строка стоит перед первой чертой: при сохранении она будет потеряна");
    }
    // Set also when nothing is marked: the empty list and description clear what an earlier text
    // left behind.
    m_edit.setExtraSelections(marks);
    m_edit.setAccessibleDescription(description);
    m_edit.setToolTip(description);
}

void ItemEditorPanel::onContentsChange(int position, int removed, int added)
{
    // At this point the edit already has the new text while the field still has the old one; the
    // length test below compares the two.
    const std::string* field = fieldText();
    if (m_bUpdating || !field)
        return;
    QTextDocument* text = m_edit.document();
    // characterCount includes the closing paragraph separator, so "ab", a break and "c" count 5
    // and give 4. The replacement branch needs the lengths to agree: old lines of 4 with 1 added
    // and 0 removed must show 5. Otherwise the last branch converts the whole text.
    const auto shownLength = static_cast<std::size_t>(text->characterCount() - 1);
    bool typedBar = false;
    m_bUpdating = true;
    if (shownLength == 0) {
        // An empty panel is an empty text, also for a list.
        m_document->SetEntryField(m_nEntry, m_nField, std::string());
    } else if (ItemLines::IsCanonical(*field, isList())
        && ItemLines::LinesLength(*field, isList()) + static_cast<std::size_t>(added)
                - static_cast<std::size_t>(removed)
            == shownLength) {
        // The change in the lines is the same change in the field, so only what was typed is converted and
        // handed over, however long the list.
        QTextCursor typed(text);
        // Selects just the added characters; for a pure deletion added is 0 and the selection is
        // empty.
        typed.setPosition(position);
        typed.setPosition(position + added, QTextCursor::KeepAnchor);
        std::optional<std::string> bytes = TextCodec::fromQString(rawLines(typed.selectedText()));
        if (bytes) {
            // Looked up before bytes is moved from in the call below.
            typedBar = bytes->find('|') != std::string::npos;
            // Only the position is mapped to a field offset. The removed count goes over as it is,
            // so this branch relies on each shown character standing for one byte of the field.
            m_document->ReplaceInEntryField(m_nEntry, m_nField,
                ItemLines::FieldOffset(static_cast<std::size_t>(position), isList()), static_cast<std::size_t>(removed),
                ItemLines::BreaksToField(std::move(*bytes), isList()));
        }
    } else if (const std::optional<std::string> bytes = TextCodec::fromQString(rawLines(text->toRawText()))) {
        typedBar = bytes->find('|') != std::string::npos;
        m_document->SetEntryField(m_nEntry, m_nField, ItemLines::FromLines(*bytes, isList()));
    }
    m_bUpdating = false;
    // Only lists split at a bar; in the single-line field it is ordinary text and needs no reload.
    if (isList() && typedBar) {
        // A bar typed into a line makes two items of it: shown so at once, the cursor where it was.
        const int cursorAt = m_edit.textCursor().position();
        reload(false);
        QTextCursor cursor(m_edit.document());
        // The reload put the cursor at the start. The old position is limited to the new text's
        // last valid one, and the title and marks are already up to date.
        cursor.setPosition(std::min(cursorAt, m_edit.document()->characterCount() - 1));
        m_edit.setTextCursor(cursor);
        return;
    }
    // Fetched anew, since the text behind the earlier pointer has changed.
    if (const std::string* now = fieldText()) {
        updateTitle(*now);
        markLeadingPart(*now);
    }
}

void ItemEditorPanel::onEntryChanged(int index, int field)
{
    if (!m_bUpdating && index == m_nEntry && field == m_nField)
        reload(true);
}

void ItemEditorPanel::onEntriesMoved()
{
    // The active view selects its new current entry and shows it here, but the entry now at the shown index may
    // be another one (a delete, an import, a restore): the panel never keeps a text the document no longer has.
    if (!m_bUpdating)
        reload(true);
}
