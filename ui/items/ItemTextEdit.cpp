/*
 * Filters what the author enters, so that the item text holds only characters the codec can store.
 * Typed keys, input method commits and pasted data each pass a handler that tests them and drops a
 * failing one whole before the base class sees it. A right click builds the standard menu and,
 * over a misspelt word in an editable text, puts spelling actions above it.
 */
#include "ItemTextEdit.h"

#include "Resource.h"
#include "SpellHighlighter.h"
#include "SpellService.h"
#include "TextCodec.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>

ItemTextEdit::ItemTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_spelling(new SpellHighlighter(document()))
{
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
}

bool ItemTextEdit::event(QEvent* event)
{
    // The undo and redo keys belong to the document's history: the edit lets them pass to the window's actions.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
            || (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::AltModifier)) {
            // Ignoring the override leaves the key free for the window's shortcuts; returning true
            // keeps the base class from claiming it for the text.
            event->ignore();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void ItemTextEdit::keyPressEvent(QKeyEvent* event)
{
    const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keys without text, such as the arrows, skip the encoding test. A refused key is still
    // accepted, so that it does not travel on to the parent widget.
    if ((lineBreak && m_bSingleLine) || (!event->text().isEmpty() && !TextCodec::isEncodable(event->text()))) {
        event->accept();
        return;
    }
    if (lineBreak && !isReadOnly()) {
        // A new item is a plain line break, never a soft one.
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ItemTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (!TextCodec::isEncodable(event->commitString())) {
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

bool ItemTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText() && TextCodec::isEncodable(source->text());
}

void ItemTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!canInsertFromMimeData(source))
        return;
    QString text = source->text();
    // Pasted lines are joined, not refused: "a\nb" goes in as "a b".
    if (m_bSingleLine)
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    insertPlainText(text);
}

void ItemTextEdit::setSpellField(int k)
{
    m_spelling->setField(k);
}

// The caller owns the menu and must delete it; the added actions are its children and go with it.
QMenu* ItemTextEdit::createMenuAt(const QPoint& pos)
{
    QMenu* menu = createStandardContextMenu(pos);
    const QTextCursor at = cursorForPosition(pos);
    const QTextBlock block = at.block();
    const auto [first, length] = m_spelling->misspeltAt(block.text(), at.positionInBlock());
    if (length == 0 || isReadOnly())
        return menu;
    const std::optional<std::string> word = TextCodec::fromQString(block.text().mid(first, length));
    if (!word)
        return menu;
    // Everything is inserted before the standard menu's first action, so the order of the calls is
    // the order on screen: suggestions, add, ignore, separator, standard actions.
    QAction* before = menu->actions().value(0);
    SpellService& service = SpellService::instance();
    const std::vector<std::string> suggestions = service.checker().Suggestions(*word);
    // The word is found within its block but selected within the document: a block at 20 with a
    // word at 5, of length 4, gives 25 to 29. These positions hold only while the text stays
    // unchanged.
    const int start = block.position() + first;
    QPointer<ItemTextEdit> self(this);
    for (const std::string& suggestion : suggestions) {
        auto* action = new QAction(TextCodec::toQString(suggestion), menu);
        action->setObjectName(QStringLiteral("ID_SPELLING_SUGGESTION"));
        // Typed over the word: the panel hands it on as one typing change.
        connect(action, &QAction::triggered, this, [self, start, length, suggestion] {
            if (!self)
                return;
            QTextCursor cursor(self->document());
            cursor.setPosition(start);
            cursor.setPosition(start + length, QTextCursor::KeepAnchor);
            cursor.insertText(TextCodec::toQString(suggestion));
            self->setTextCursor(cursor);
        });
        menu->insertAction(before, action);
    }
    if (suggestions.empty()) {
        auto* none = new QAction(QString::fromUtf8(IDS_SPELLING_NO_SUGGESTIONS), menu);
        none->setEnabled(false);
        menu->insertAction(before, none);
    }
    auto* add = new QAction(QString::fromUtf8(IDS_SPELLING_ADD), menu);
    add->setObjectName(QStringLiteral("ID_SPELLING_ADD"));
    // The actions run after this function's locals are gone, so each lambda carries its own copy
    // of the word.
    const std::string bytes = *word;
    connect(add, &QAction::triggered, this, [bytes] { SpellService::instance().addToDictionary(bytes); });
    auto* ignore = new QAction(QString::fromUtf8(IDS_SPELLING_IGNORE), menu);
    ignore->setObjectName(QStringLiteral("ID_SPELLING_IGNORE"));
    connect(ignore, &QAction::triggered, this, [bytes] { SpellService::instance().ignoreEverywhere(bytes); });
    menu->insertAction(before, add);
    menu->insertAction(before, ignore);
    menu->insertSeparator(before);
    return menu;
}

void ItemTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu(createMenuAt(event->pos()));
    menu->exec(event->globalPos());
}
