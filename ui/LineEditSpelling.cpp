/*
 * Draws red waves under misspelt words of a line edit, on a transparent child widget laid over it.
 * recheck collects the words' positions whenever the text, the spelling settings or the accepted
 * words change; paintEvent turns those positions into pixels, and addToMenu uses them to find the
 * word under the mouse. Cursor and selection changes only repaint, since they leave the words as
 * they are.
 */
#include "LineEditSpelling.h"

#include "Resource.h"
#include "SpellService.h"
#include "TextCodec.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStatusBar>
#include <QMainWindow>

LineEditSpelling::LineEditSpelling(QLineEdit& edit, int field)
    : QWidget(&edit)
    , m_edit(edit)
    , m_nField(field)
{
    setObjectName(QStringLiteral("IDC_SPELLING_LAYER"));
    // The layer covers the whole edit, so clicks must fall through it to the text.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(edit.rect());
    edit.installEventFilter(this);
    connect(&edit, &QLineEdit::textChanged, this, &LineEditSpelling::recheck);
    // The edit scrolls its text with the cursor: the waves follow.
    connect(&edit, &QLineEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
    connect(&edit, &QLineEdit::selectionChanged, this, qOverload<>(&QWidget::update));
    SpellService& service = SpellService::instance();
    connect(&service, &SpellService::settingsChanged, this, &LineEditSpelling::recheck);
    connect(&service, &SpellService::wordsAccepted, this, &LineEditSpelling::recheck);
    // A child added to a parent that is already visible stays hidden until shown.
    show();
    recheck();
}

void LineEditSpelling::recheck()
{
    // Cleared first, so an unchecked field or a text that cannot be converted ends with no waves,
    // and the update below wipes the old ones.
    m_misspelt.clear();
    SpellService& service = SpellService::instance();
    if (service.checksField(m_nField)) {
        const std::optional<std::string> bytes = TextCodec::fromQString(m_edit.text());
        // One character per byte: offsets into the bytes are positions in the edit.
        if (bytes) {
            service.forEachMisspelt(*bytes, [this](const SpellWords::Word& word) {
                // The end is one past the word: in "the caat sat" the word "caat" is stored as 4
                // and 8, and its length is 8 - 4.
                m_misspelt.append({ static_cast<int>(word.begin), static_cast<int>(word.end) });
            });
        }
    }
    update();
}

QPair<int, int> LineEditSpelling::spanOf(const Range& range) const
{
    // The edit tells where its cursor stands, scrolled as shown; other positions lie as far from it as the font
    // measures the text between, which for the shown words is a short piece even of a long text.
    const QFontMetrics metrics = m_edit.fontMetrics();
    const QString text = m_edit.text();
    const int cursor = m_edit.cursorPosition();
    // Serves as the anchor for both directions. With the cursor at position 10 and x = 80 in a
    // font 7 pixels wide per character, position 4 lies at 80 - 6 * 7 = 38.
    const int cursorX = cursorRect().center().x();
    auto xOf = [&](int position) {
        return position >= cursor ? cursorX + metrics.horizontalAdvance(text.mid(cursor, position - cursor))
                                  : cursorX - metrics.horizontalAdvance(text.mid(position, cursor - position));
    };
    return { xOf(range.first), xOf(range.second) };
}

QRect LineEditSpelling::cursorRect() const
{
    // QLineEdit keeps its own cursorRect protected; the input method query gives the same
    // rectangle publicly.
    return m_edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

void LineEditSpelling::addToMenu(QMenu& menu, const QPoint& pos)
{
    const int at = m_edit.cursorPositionAt(pos);
    // Both ends count, because a cursor position lies between characters: a click at the right
    // edge of a word stored as 4 and 8 can give 8 and still means that word.
    const auto found = std::find_if(m_misspelt.begin(), m_misspelt.end(),
        [at](const Range& r) { return at >= r.first && at <= r.second; });
    if (found == m_misspelt.end())
        return;
    // Copied, because accepting a word runs recheck, which clears the list that found points into.
    const Range range = *found;
    const std::optional<std::string> bytes = TextCodec::fromQString(m_edit.text().mid(range.first, range.second - range.first));
    if (!bytes)
        return;
    const std::string word = *bytes;
    // Everything is inserted before the menu's former first action and so keeps the order of
    // insertion. In an empty menu this is null, and Qt then appends.
    QAction* before = menu.actions().value(0);
    SpellService& service = SpellService::instance();
    const std::vector<std::string> suggestions = service.checker().Suggestions(word);
    QPointer<QLineEdit> edit(&m_edit);
    for (const std::string& suggestion : suggestions) {
        auto* action = new QAction(TextCodec::toQString(suggestion), &menu);
        action->setObjectName(QStringLiteral("ID_SPELLING_SUGGESTION"));
        // As if typed over the word: the edit's change is the user's, one typing change of the document.
        connect(action, &QAction::triggered, &m_edit, [edit, range, suggestion] {
            if (!edit)
                return;
            // insert replaces the selection, so the word has to be selected first.
            edit->setSelection(range.first, range.second - range.first);
            edit->insert(TextCodec::toQString(suggestion));
        });
        menu.insertAction(before, action);
    }
    if (suggestions.empty()) {
        auto* none = new QAction(QString::fromUtf8(IDS_SPELLING_NO_SUGGESTIONS), &menu);
        // Disabled, as it only tells the user that there is nothing to choose.
        none->setEnabled(false);
        menu.insertAction(before, none);
    }
    auto* add = new QAction(QString::fromUtf8(IDS_SPELLING_ADD), &menu);
    add->setObjectName(QStringLiteral("ID_SPELLING_ADD"));
    connect(add, &QAction::triggered, &m_edit, [edit, word] {
        const QString failure = SpellService::instance().addToDictionary(word);
        auto* frame = edit ? qobject_cast<QMainWindow*>(edit->window()) : nullptr;
        // An empty string means success. A failure is shown only if the edit still exists and sits
        // in a main window with a status bar.
        if (!failure.isEmpty() && frame)
            frame->statusBar()->showMessage(failure);
    });
    auto* ignore = new QAction(QString::fromUtf8(IDS_SPELLING_IGNORE), &menu);
    ignore->setObjectName(QStringLiteral("ID_SPELLING_IGNORE"));
    connect(ignore, &QAction::triggered, &m_edit, [word] { SpellService::instance().ignoreEverywhere(word); });
    menu.insertAction(before, add);
    menu.insertAction(before, ignore);
    menu.insertSeparator(before);
}

bool LineEditSpelling::eventFilter(QObject* watched, QEvent* event)
{
    // The layer is in no layout, so it has to follow the edit's size here. Raising it keeps the
    // waves above the edit's other children. The event itself is passed on untouched.
    if (watched == &m_edit && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        setGeometry(m_edit.rect());
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void LineEditSpelling::paintEvent(QPaintEvent* event)
{
    (void)event;
    if (m_misspelt.isEmpty())
        return;
    QPainter painter(this);
    // Keeps the waves of partly scrolled words out of the edit's frame and side margins.
    painter.setClipRect(m_edit.contentsRect().adjusted(2, 0, -2, 0));
    painter.setPen(QPen(Qt::red, 1));
    const int y = cursorRect().bottom() - 2;
    const int right = width();
    // Only the words the edit shows: a reply list may run to megabytes.
    const int firstShown = m_edit.cursorPositionAt(QPoint(0, height() / 2));
    const int lastShown = m_edit.cursorPositionAt(QPoint(right, height() / 2));
    for (const Range& range : std::as_const(m_misspelt)) {
        if (range.second < firstShown || range.first > lastShown)
            continue;
        const auto [from, to] = spanOf(range);
        // A second test in pixels, for words that touch the visible range but have no part inside
        // the widget.
        if (to < 0 || from > right)
            continue;
        QPainterPath wave;
        wave.moveTo(from, y);
        // Each step goes 2 pixels right and switches between 2 pixels up and the base line, with
        // the last step cut at the word's end. From 10 to 15 the points are x = 12 up, 14 down and
        // 15 up.
        for (int x = from, up = 1; x < to; x += 2, up ^= 1)
            wave.lineTo(std::min(x + 2, to), y - 2 * up);
        painter.drawPath(wave);
    }
}
