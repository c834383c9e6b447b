/*
 * Edits one line of text in two modes. Up to a length threshold the work is passed to QLineEdit;
 * beyond it the widget keeps no copy, reads the bytes through a source function, sends edits to a
 * writer function and lays out a piece around the shown part. showText chooses the mode, and the
 * event handlers branch on m_bLong. In long mode the state is a cursor, an anchor and a scroll
 * place, given as an origin position plus a pixel offset. Handlers set cursor and anchor first and
 * then call changed(), which scrolls, repaints and signals; text edits go through replaceRange.
 */
#include "FieldEdit.h"

#include "FieldEditAccessible.h"
#include "Prompts.h"
#include "Resource.h"
#include "TextCodec.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <new>

namespace {

// QLineEdit's own margins between its contents rectangle and the text.
constexpr int kHorizontalMargin = 2;

// "Cu&t" with the cut key gives "Cu&t", a tab and the key's native name, which QMenu shows in its
// shortcut column. A key without a binding on the platform leaves the bare text.
QString menuText(const char* text, QKeySequence::StandardKey key)
{
    // QLineEdit's own texts (translated as its are), with the key after a tab.
    const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
    QString result = QLineEdit::tr(text);
    if (!shortcut.isEmpty())
        result += QLatin1Char('\t') + shortcut;
    return result;
}

} // namespace

// One finished layout together with the inputs it was made from. layOut compares these fields to
// decide whether the layout can be used again, so a new input that changes the glyphs or their
// places must be kept and compared here too.
struct FieldEdit::LaidOut {
    QTextLayout layout;
    std::string bytes;
    QString preedit;
    // Position within the piece, not within the whole text; -1 when the piece shows no
    // composition.
    qsizetype preeditAt = -1;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QFont font;
};

FieldEdit::FieldEdit(QWidget* parent)
    : QLineEdit(parent)
{
    FieldEditAccessible::install();
    setAttribute(Qt::WA_InputMethodEnabled);
}

// Defined here because LaidOut is complete only in this file, and destroying the owning pointer
// needs the complete type.
FieldEdit::~FieldEdit() = default;

// Storing the functions neither repaints nor changes the mode; that happens at the next showText,
// which needs the source to go into long mode.
void FieldEdit::setSource(TextSource source, TextWriter writer)
{
    m_source = std::move(source);
    m_writer = std::move(writer);
}

// The view refers to storage owned by the source, so it must not be kept across a call to the
// writer. Without a source the answer is empty, whatever the ordinary edit holds.
std::string_view FieldEdit::text() const
{
    return m_source ? m_source() : std::string_view();
}

// Picks the mode for the new text and puts the cursor in it, with nothing selected. A text of
// exactly the threshold length is still ordinary, and so is a text of whatever length while no
// source is set.
void FieldEdit::showText(std::string_view bytes, qsizetype cursor)
{
    const bool wasLong = m_bLong;
    m_bLong = m_source && static_cast<qsizetype>(bytes.size()) > m_nLongThreshold;
    if (!m_bLong) {
        // setText drops the undo history and the selection, so it is skipped when the edit already
        // shows these bytes. The sizes are compared first, as that costs no conversion. Coming
        // from long mode the edit was emptied, so the text is set in any case.
        if (wasLong || QLineEdit::text().size() != static_cast<qsizetype>(bytes.size())
            || TextCodec::fromQString(QLineEdit::text()) != std::string(bytes))
            setText(TextCodec::toQString(bytes));
        const int wanted = static_cast<int>(std::min<qsizetype>(cursor, QLineEdit::text().size()));
        // Setting the cursor also drops a selection, hence the call even when the cursor already
        // stands at the wanted place.
        if (cursorPosition() != wanted || hasSelectedText())
            setCursorPosition(wanted);
        // The screen still shows the long line. Setting an empty text on the emptied edit need not
        // cause a repaint, so one is asked for here.
        if (wasLong)
            update();
        return;
    }
    if (!wasLong) {
        // The ordinary edit lets go of its copy; what it does from now on is this class's.
        const QSignalBlocker blocker(this);
        // Signals are blocked meanwhile, or the emptying would be reported as if the text had been
        // cleared.
        clear();
        m_nOrigin = 0;
        m_nOffset = 0;
    }
    m_strPreedit.clear();
    // The new text may be shorter than the one the cursor was meant for, so the position is
    // brought into 0..length().
    m_nCursor = m_nAnchor = std::clamp<qsizetype>(cursor, 0, length());
    changed();
}

// Counts bytes in long mode and QString characters otherwise. The two agree because a byte of the
// source stands for one character, which the position arithmetic in this class relies on.
qsizetype FieldEdit::length() const
{
    return m_bLong ? static_cast<qsizetype>(text().size()) : QLineEdit::text().size();
}

qsizetype FieldEdit::cursor() const
{
    return m_bLong ? m_nCursor : cursorPosition();
}

// QLineEdit does not tell its anchor, so it is taken as the end of the selection where the cursor
// is not: with 3 to 7 selected and the cursor at 3, the anchor is 7.
qsizetype FieldEdit::anchor() const
{
    if (m_bLong)
        return m_nAnchor;
    if (!hasSelectedText())
        return cursorPosition();
    return cursorPosition() == selectionStart() ? selectionEnd() : selectionStart();
}

QString FieldEdit::piece(qsizetype from, qsizetype count) const
{
    if (!m_bLong)
        return QLineEdit::text().mid(from, count);
    const std::string_view all = text();
    // substr throws when its start lies past the end, so the start is clamped. A count that runs
    // too far is cut by substr itself: from 8, count 5 in a text of 10 gives 2 characters.
    from = std::clamp<qsizetype>(from, 0, static_cast<qsizetype>(all.size()));
    return TextCodec::toQString(all.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count)));
}

std::string FieldEdit::pieceBytes(qsizetype from, qsizetype count) const
{
    if (!m_bLong)
        return TextCodec::fromQString(QLineEdit::text().mid(from, count)).value_or(std::string());
    const std::string_view all = text();
    from = std::clamp<qsizetype>(from, 0, static_cast<qsizetype>(all.size()));
    return std::string(all.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count)));
}

// In long mode this converts the entire text into a new string, so it costs time and memory in
// proportion to the length.
QString FieldEdit::wholeText() const
{
    return m_bLong ? piece(0, length()) : QLineEdit::text();
}

// With mark the anchor stays and the selection stretches to the new position; without it the
// selection is dropped. Long mode clamps, so callers may pass cursor - 1 at the start or cursor +
// 1 at the end.
void FieldEdit::moveCursorTo(qsizetype position, bool mark)
{
    if (!m_bLong) {
        cursorForward(mark, static_cast<int>(position - cursorPosition()));
        return;
    }
    position = std::clamp<qsizetype>(position, 0, length());
    if (!mark)
        m_nAnchor = position;
    m_nCursor = position;
    changed();
}

// The cursor ends at from + count, so a negative count selects backwards: from 10, count -4 puts
// the anchor at 10 and the cursor at 6.
void FieldEdit::selectRange(qsizetype from, qsizetype count)
{
    if (!m_bLong) {
        setSelection(static_cast<int>(from), static_cast<int>(count));
        return;
    }
    m_nAnchor = std::clamp<qsizetype>(from, 0, length());
    m_nCursor = std::clamp<qsizetype>(from + count, 0, length());
    changed();
}

// Replaces the selection, or inserts at the cursor when there is none. An empty text therefore
// deletes the selection.
void FieldEdit::typeText(const QString& typed)
{
    if (!m_bLong) {
        insert(typed);
        return;
    }
    const qsizetype from = std::min(m_nCursor, m_nAnchor);
    replaceRange(from, std::max(m_nCursor, m_nAnchor) - from, typed);
}

// The one-line box in which the text is drawn, in widget coordinates. Painting, hit testing and
// scrolling all measure from it, so they agree only as long as they share it. The text is centred
// vertically with the odd pixel above: 21 pixels of room for a font of 16 give (21 - 16 + 1) / 2 =
// 3.
QRect FieldEdit::lineRect() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    r = r.marginsRemoved(textMargins());
    const int height = fontMetrics().height();
    return QRect(r.x() + kHorizontalMargin, r.y() + (r.height() - height + 1) / 2, r.width() - 2 * kHorizontalMargin,
        height);
}

// Lays out bytes first to last as a single line, or returns the kept layout when nothing it
// depends on has changed. There is only one kept layout: a call for another piece destroys the
// previous one, so a returned reference must not be used after a further call that may lay out,
// such as xOf, wordStep or scrollToCursor.
const QTextLayout& FieldEdit::layOut(qsizetype first, qsizetype last) const
{
    const std::string_view bytes = text().substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
    // A composition belongs at the cursor, so it goes into the layout only if the cursor lies in
    // this piece, its two ends included.
    const bool preedit = !m_strPreedit.isEmpty() && m_nCursor >= first && m_nCursor <= last;
    const QString preeditText = preedit ? m_strPreedit : QString();
    const qsizetype preeditAt = preedit ? m_nCursor - first : -1;
    LaidOut* kept = m_laidOut.get();
    if (kept && kept->bytes == bytes && kept->preedit == preeditText && kept->preeditAt == preeditAt
        && kept->direction == layoutDirection() && kept->font == font())
        return kept->layout;
    m_laidOut = std::make_unique<LaidOut>();
    LaidOut& laid = *m_laidOut;
    laid.bytes.assign(bytes);
    laid.preedit = preeditText;
    laid.preeditAt = preeditAt;
    laid.direction = layoutDirection();
    laid.font = font();
    QTextLayout& layout = laid.layout;
    layout.setText(TextCodec::toQString(bytes));
    layout.setFont(laid.font);
    QTextOption option = layout.textOption();
    option.setTextDirection(laid.direction);
    // Without this flag trailing spaces would not count in the line's natural width, which
    // scrollToCursor uses to find the end of the text.
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    if (preedit)
        layout.setPreeditArea(static_cast<int>(preeditAt), m_strPreedit);
    // Keeps the shaped glyphs after the layout ends, so that the many position questions and the
    // drawing do not shape the text again.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    // No width is set, so the line takes the whole piece without wrapping. The first line exists
    // for an empty piece too, so callers can use lineAt(0) without asking.
    layout.createLine();
    layout.endLayout();
    return layout;
}

// The x is measured from the start of the piece, so it means something on screen only as a
// difference to the x of m_nOrigin in the same layout. The position must lie within the piece.
qreal FieldEdit::xIn(const QTextLayout& layout, qsizetype first, qsizetype position)
{
    return layout.lineAt(0).cursorToX(static_cast<int>(position - first));
}

void FieldEdit::scrollToCursor()
{
    // QLineEdit's rule, on a piece around the cursor and the shown line instead of the whole text.
    const qsizetype len = length();
    const qreal width = lineRect().width();
    // Taking a character as at least a pixel wide, this many characters fill the line: a width of
    // 200 gives 208. The cost of a scroll thus depends on the widget's width, not on the length of
    // the text.
    const qsizetype span = static_cast<qsizetype>(width) + 8;
    m_nOrigin = std::min(m_nOrigin, len);
    const qsizetype cursorPos = m_nCursor;
    // A far jump does not lay out the stretch between. With width 200 and origin 0, a cursor at
    // 5000 is beyond 2 * 208, so it becomes the origin with offset -199, which puts it at the
    // right edge. A jump far back puts it at the left edge.
    if (cursorPos > m_nOrigin + 2 * span) {
        m_nOrigin = cursorPos;
        m_nOffset = -(width - 1);
    } else if (cursorPos + 2 * span < m_nOrigin) {
        m_nOrigin = cursorPos;
        m_nOffset = 0;
    }
    const auto [first, last] = pieceCovering(std::max<qsizetype>(0, std::min(m_nOrigin, cursorPos) - span),
        std::min(len, std::max(m_nOrigin, cursorPos) + span));
    const QTextLayout& layout = layOut(first, last);
    qreal left = xIn(layout, first, m_nOrigin) + m_nOffset;
    const qreal cix = std::round(layout.lineAt(0).cursorToX(static_cast<int>(cursorPos - first) + m_nPreeditCursor));
    // Where the text ends in pixels is known only if the piece reaches its end. Otherwise the end
    // counts as infinitely far, so the last case below, which closes a gap after the text, does
    // not apply.
    const bool endKnown = last == len;
    // The extra pixel leaves room for the cursor after the last character.
    const qreal widthUsed = std::round(layout.lineAt(0).naturalTextWidth()) + 1;
    const qreal endX = endKnown ? widthUsed : std::numeric_limits<qreal>::max();
    if (first == 0 && endKnown && widthUsed <= width)
        left = 0;
    else if (cix - left >= width)
        left = cix - width + 1;
    else if (cix - left < 0 && left < endX)
        left = cix;
    else if (endX - left < width)
        left = endX - width + 1;
    // In the order of the cases above: a text that fits starts at 0; a cursor right of the line is
    // brought to its last pixel (width 200, cursor at 250 gives left 51); one left of it to the
    // first; and a shortened text is drawn to the right edge (end at 300, left 150 gives 101). The
    // clamp keeps blank room from showing before the first character.
    if (first == 0)
        left = std::max<qreal>(left, 0);
    // The position at or before the line's left edge becomes the origin.
    qsizetype origin = first + layout.lineAt(0).xToCursor(left, QTextLine::CursorOnCharacter);
    // xToCursor may answer with a position to the right of left, so the loop steps back, though
    // not beyond the piece.
    while (origin > first && xIn(layout, first, origin) > left)
        --origin;
    m_nOrigin = origin;
    // The rest in pixels is kept beside the origin: with left at 51 and the origin's character
    // starting at 48, the offset is 3 and that character is shown partly cut.
    m_nOffset = left - xIn(layout, first, origin);
}

std::pair<qsizetype, qsizetype> FieldEdit::shownRange() const
{
    if (!m_bLong) {
        const int mid = height() / 2;
        // QLineEdit asks for a mutable edit, though it changes nothing to answer.
        auto* self = const_cast<FieldEdit*>(this);
        return { self->cursorPositionAt(QPoint(0, mid)), self->cursorPositionAt(QPoint(width(), mid)) };
    }
    // The end is the position nearest the widget's right edge; it is held at or after the origin
    // so that the range does not run backwards.
    return { m_nOrigin, std::max(m_nOrigin, positionAtX(width())) };
}

// The start is rounded down to a multiple of step, so small scrolls yield the same piece and
// layOut can reuse its layout. With width 200, span is 208 and step 52: origins 1000 and 1030 both
// give 780 to 1456, in a text long enough. There remain at least one span before the origin and
// two after it, except where the text ends.
std::pair<qsizetype, qsizetype> FieldEdit::pieceAroundOrigin() const
{
    const qsizetype span = static_cast<qsizetype>(lineRect().width()) + 8;
    const qsizetype step = std::max<qsizetype>(1, span / 4);
    const qsizetype first = m_nOrigin > span ? (m_nOrigin - span) / step * step : 0;
    return { first, std::min(length(), first + 3 * span + step) };
}

// Prefers the usual piece when it holds the range, so that this question and the paint share one
// layout; otherwise just the range asked for is laid out, replacing the kept layout.
std::pair<qsizetype, qsizetype> FieldEdit::pieceCovering(qsizetype first, qsizetype last) const
{
    const std::pair<qsizetype, qsizetype> piece = pieceAroundOrigin();
    if (piece.first <= first && last <= piece.second)
        return piece;
    return { first, last };
}

// Turns a widget x into the nearest place between two characters, by undoing the shift that
// paintEvent applies. The answer stays within the piece around the origin, so a point far outside
// the widget gives the piece's end rather than a distant position.
qsizetype FieldEdit::positionAtX(int x) const
{
    const QRect line = lineRect();
    const auto [first, last] = pieceAroundOrigin();
    const QTextLayout& layout = layOut(first, last);
    const qreal localX = x - line.x() + xIn(layout, first, m_nOrigin) + m_nOffset;
    return first + layout.lineAt(0).xToCursor(localX, QTextLine::CursorBetweenCharacters);
}

qsizetype FieldEdit::positionAt(const QPoint& point) const
{
    return m_bLong ? positionAtX(point.x()) : const_cast<FieldEdit*>(this)->cursorPositionAt(point);
}

int FieldEdit::xOf(qsizetype position) const
{
    if (!m_bLong) {
        // The edit tells where its cursor stands, scrolled as shown; other positions lie as far from it as the
        // font measures the text between.
        const QFontMetrics metrics = fontMetrics();
        const QString all = QLineEdit::text();
        const int at = cursorPosition();
        const int cursorX = inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        return position >= at ? cursorX + metrics.horizontalAdvance(all.mid(at, position - at))
                              : cursorX - metrics.horizontalAdvance(all.mid(position, at - position));
    }
    const QRect line = lineRect();
    const qsizetype span = static_cast<qsizetype>(line.width()) + 8;
    const qsizetype from = std::max<qsizetype>(0, std::min(position, m_nOrigin));
    const qsizetype to = std::min(length(), std::max(position, m_nOrigin + 2 * span));
    // A position too far from the shown line is reported as just outside the widget instead of
    // laying out the stretch between. With width 200 the limit is 8 * 208 = 1664 characters: from
    // origin 0, position 5000 gives width() + 1.
    if (to - from > 8 * span)
        return position < m_nOrigin ? -1 : width() + 1;
    const auto [first, last] = pieceCovering(from, to);
    const QTextLayout& layout = layOut(first, last);
    return static_cast<int>(std::round(line.x() + xIn(layout, first, position) - xIn(layout, first, m_nOrigin) - m_nOffset));
}

// Answers for many positions from one layout, in the order given. In long mode positions outside
// the piece around the origin count as off screen: -1 to the left, width() + 1 to the right.
std::vector<int> FieldEdit::xsOf(std::span<const qsizetype> positions) const
{
    std::vector<int> xs;
    xs.reserve(positions.size());
    if (!m_bLong) {
        for (const qsizetype position : positions)
            xs.push_back(xOf(position));
        return xs;
    }
    const QRect line = lineRect();
    const auto [first, last] = pieceAroundOrigin();
    const QTextLayout& layout = layOut(first, last);
    const qreal origin = xIn(layout, first, m_nOrigin) + m_nOffset;
    for (const qsizetype position : positions) {
        if (position < first)
            xs.push_back(-1);
        else if (position > last)
            xs.push_back(width() + 1);
        else
            xs.push_back(static_cast<int>(std::round(line.x() + xIn(layout, first, position) - origin)));
    }
    return xs;
}

qsizetype FieldEdit::wordStep(qsizetype position, bool forward) const
{
    const qsizetype len = length();
    // Words are found in a piece around the position, widened while the step reaches its edge.
    for (qsizetype reach = 256;; reach *= 4) {
        const qsizetype first = std::max<qsizetype>(0, position - reach);
        const qsizetype last = std::min(len, position + reach);
        const QTextLayout& layout = layOut(first, last);
        const int local = static_cast<int>(position - first);
        const qsizetype step = first
            + (forward ? layout.nextCursorPosition(local, QTextLayout::SkipWords)
                       : layout.previousCursorPosition(local, QTextLayout::SkipWords));
        // A step that stops at the piece's edge may only have met the cut, not a word's end, so it
        // counts only where the text itself ends there. From the start of a 600 character word, a
        // reach of 256 stops at 256, and the next reach of 1024 finds the real step. The growing
        // reach covers the whole text in the end, so the loop finishes.
        if ((forward && (step < last || last == len)) || (!forward && (step > first || first == 0)))
            return step;
    }
}

void FieldEdit::selectWordAt(qsizetype position)
{
    // As QLineEdit selects a word on a double click.
    qsizetype next = position + 1;
    // Stepping back from one past the position finds the start of the word that begins exactly
    // there; at the end of the text there is no such place.
    if (next > length())
        --next;
    const qsizetype start = wordStep(next, false);
    // The step forward ends at the next word, with the spaces between included, and the loop below
    // takes them off. In "one two" at position 1 the start is 0 and the end 4, trimmed to 3. The
    // trimming stops at the clicked position, so a click among spaces does not lose it.
    qsizetype end = wordStep(start, true);
    const std::string_view all = text();
    while (end > position && end > start && TextCodec::toQString(all.substr(static_cast<std::size_t>(end - 1), 1)).at(0).isSpace())
        --end;
    m_nAnchor = start;
    m_nCursor = end;
    changed();
}

// Replaces count bytes at from by typed, through the writer, and leaves the cursor after the new
// text. Returns false, with cursor and selection left alone here, when the text cannot be encoded,
// there is nothing to do, no writer is set, the writer refuses or memory runs out.
bool FieldEdit::replaceRange(qsizetype from, qsizetype count, const QString& typed)
{
    // Only characters of the code page go in: a text with any other is refused whole, as the validator does.
    std::optional<std::string> bytes;
    try {
        bytes = TextCodec::fromQString(typed);
    } catch (const std::bad_alloc&) {
        // A paste too large for the memory left: nothing is changed, and the author hears why.
        Prompts::instance().showMessage(this, QString::fromUtf8(IDS_OUT_OF_MEMORY));
        return false;
    }
    if (!bytes || (count == 0 && bytes->empty()) || !m_writer)
        return false;
    // Taken now because the bytes are moved into the writer below.
    const qsizetype inserted = static_cast<qsizetype>(bytes->size());
    try {
        if (!m_writer(from, count, std::move(*bytes)))
            return false;
    } catch (const std::bad_alloc&) {
        // The document makes a change whole or not at all: out of memory, it is not made.
        Prompts::instance().showMessage(this, QString::fromUtf8(IDS_OUT_OF_MEMORY));
        return false;
    }
    // length() asks the source again and so sees the changed text. Putting "ab" in place of 3
    // bytes at 10 leaves the cursor at 12. As this comes after the writer, it also overrides a
    // cursor set by a showText during that call.
    m_nCursor = m_nAnchor = std::min(from + inserted, length());
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent update(this, static_cast<int>(from), QString(), typed);
        QAccessible::updateAccessibility(&update);
    }
    changed();
    return true;
}

// With nothing selected the answer is false, which the key handler takes as the sign to delete a
// single character instead.
bool FieldEdit::removeSelection()
{
    if (m_nCursor == m_nAnchor)
        return false;
    const qsizetype from = std::min(m_nCursor, m_nAnchor);
    return replaceRange(from, std::max(m_nCursor, m_nAnchor) - from, QString());
}

void FieldEdit::copyTo(int mode) const
{
    // An empty selection leaves the clipboard as it was, so a stray copy or cut does not wipe it.
    if (m_nCursor == m_nAnchor)
        return;
    const qsizetype from = std::min(m_nCursor, m_nAnchor);
    QGuiApplication::clipboard()->setText(piece(from, std::max(m_nCursor, m_nAnchor) - from),
        static_cast<QClipboard::Mode>(mode));
}

void FieldEdit::paste(int mode)
{
    const QString clip = QGuiApplication::clipboard()->text(static_cast<QClipboard::Mode>(mode));
    // An empty clipboard with a selection still goes on, and typeText then deletes the selection.
    if (!clip.isEmpty() || hasSelection())
        typeText(clip);
}

// To be called after cursor, anchor, composition or width has changed. Scrolling comes first, so
// that the repaint and the receivers of shownChanged find the new origin. The cursor is made
// visible and its blinking starts afresh, or it could be in its dark half just after a move.
void FieldEdit::changed()
{
    scrollToCursor();
    m_bCursorOn = true;
    restartBlink();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, static_cast<int>(m_nCursor));
        QAccessible::updateAccessibility(&event);
    }
    update();
    emit shownChanged();
}

void FieldEdit::restartBlink()
{
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers one full cycle, so the timer runs at half of it: 1000 ms switches the
    // cursor every 500. With a time of 0 or less the timer stops and the cursor stays lit as
    // changed() left it.
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void FieldEdit::timerEvent(QTimerEvent* event)
{
    if (m_bLong && event->timerId() == m_blink.timerId()) {
        m_bCursorOn = !m_bCursorOn;
        update();
        return;
    }
    // The timer repeats, so it is stopped at its first tick; from then on a press no longer counts
    // as the third click. Other timers belong to QLineEdit and are passed on.
    if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
        return;
    }
    QLineEdit::timerEvent(event);
}

void FieldEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    // The scroll place depends on the line's width, so it is worked out again.
    if (m_bLong)
        changed();
}

void FieldEdit::paintEvent(QPaintEvent* event)
{
    if (!m_bLong) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // The view gives its edits a style that keeps the panels it drew (EditPanelStyle).
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    contents = contents.marginsRemoved(textMargins());
    // The laid out piece is longer than the line on both sides, so it is clipped to keep text off
    // the frame.
    painter.setClipRect(contents);
    const QRect line = lineRect();
    // The piece the line's positions are measured in, laid out once for the keystroke's questions and its paint.
    const auto [first, last] = pieceAroundOrigin();
    const QTextLayout& layout = layOut(first, last);
    QList<QTextLayout::FormatRange> selections;
    // The selection is cut to the piece and then counted from its start, so selecting a huge text
    // formats no more than the piece.
    const qsizetype selFrom = std::max(std::min(m_nCursor, m_nAnchor), first);
    const qsizetype selTo = std::min(std::max(m_nCursor, m_nAnchor), last);
    if (selFrom < selTo) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(selFrom - first);
        range.length = static_cast<int>(selTo - selFrom);
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        range.format.setBackground(palette().brush(group, QPalette::Highlight));
        range.format.setForeground(palette().brush(group, QPalette::HighlightedText));
        selections.append(range);
    }
    painter.setPen(palette().color(QPalette::Text));
    // Shifts the piece so that the origin's character starts m_nOffset pixels left of the line:
    // with line.x() 4, offset 3 and the origin at 320 in the layout, the piece begins at -319.
    // positionAtX and xOf rest on the same sum, so a change here must be made there too.
    const QPointF topLeft(line.x() - m_nOffset - xIn(layout, first, m_nOrigin), line.y());
    layout.draw(&painter, topLeft, selections, contents);
    if (hasFocus() && m_bCursorOn && m_nCursor >= first && m_nCursor <= last) {
        const int cursorWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel, this);
        layout.drawCursor(&painter, topLeft, static_cast<int>(m_nCursor - first) + m_nPreeditCursor, cursorWidth);
    }
}

// Tells which keys the edit claims before the window's shortcuts see them. Undo and redo are left
// out on purpose of the history, which keyPressEvent leaves to the window.
bool FieldEdit::handlesShortcut(const QKeyEvent& key) const
{
    static const QKeySequence::StandardKey editing[] = { QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Cut,
        QKeySequence::SelectAll, QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
        QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord, QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine, QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine,
        QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument, QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord, QKeySequence::DeleteCompleteLine, QKeySequence::Delete };
    for (QKeySequence::StandardKey standard : editing) {
        if (key.matches(standard))
            return true;
    }
    // Standard keys, many of which carry Ctrl, are settled above. What remains counts only plain
    // or with Shift; the keypad flag is removed so that digits and arrows from the keypad pass as
    // well.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier)
        return false;
    switch (key.key()) {
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return !key.text().isEmpty() && key.text().at(0).isPrint();
    }
}

bool FieldEdit::event(QEvent* event)
{
    if (m_bLong && event->type() == QEvent::ShortcutOverride) {
        // The edit's own keys are not the window's shortcuts.
        if (handlesShortcut(*static_cast<QKeyEvent*>(event)))
            event->accept();
        // QLineEdit is not asked, so a key not accepted here stays free for a window shortcut. An
        // accepted one comes back as an ordinary key press.
        return true;
    }
    return QLineEdit::event(event);
}

// In long mode the standard keys are tried before Backspace and printable text, so a platform's
// binding wins over a key's plain meaning. Handled keys reach the accept at the end; undo, redo
// and keys that type nothing are ignored and go on to the parent.
void FieldEdit::keyPressEvent(QKeyEvent* event)
{
    if (!m_bLong) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const qsizetype len = length();
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        // The history is the window's: its keys are taken before they come here.
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        m_nAnchor = 0;
        m_nCursor = len;
        changed();
    } else if (event->matches(QKeySequence::Copy)) {
        copyTo(QClipboard::Clipboard);
    } else if (event->matches(QKeySequence::Paste)) {
        paste(QClipboard::Clipboard);
    } else if (event->matches(QKeySequence::Cut)) {
        // The copy must come first, as the removal takes the selection with it.
        copyTo(QClipboard::Clipboard);
        removeSelection();
    } else if (event->matches(QKeySequence::MoveToStartOfLine) || event->matches(QKeySequence::MoveToStartOfBlock)
        || event->matches(QKeySequence::MoveToStartOfDocument)) {
        moveCursorTo(0);
    } else if (event->matches(QKeySequence::MoveToEndOfLine) || event->matches(QKeySequence::MoveToEndOfBlock)
        || event->matches(QKeySequence::MoveToEndOfDocument)) {
        moveCursorTo(len);
    } else if (event->matches(QKeySequence::SelectStartOfLine) || event->matches(QKeySequence::SelectStartOfBlock)
        || event->matches(QKeySequence::SelectStartOfDocument)) {
        moveCursorTo(0, true);
    } else if (event->matches(QKeySequence::SelectEndOfLine) || event->matches(QKeySequence::SelectEndOfBlock)
        || event->matches(QKeySequence::SelectEndOfDocument)) {
        moveCursorTo(len, true);
    } else if (event->matches(QKeySequence::MoveToNextChar)) {
        moveCursorTo(m_nCursor + 1);
    } else if (event->matches(QKeySequence::SelectNextChar)) {
        moveCursorTo(m_nCursor + 1, true);
    } else if (event->matches(QKeySequence::MoveToPreviousChar)) {
        moveCursorTo(m_nCursor - 1);
    } else if (event->matches(QKeySequence::SelectPreviousChar)) {
        moveCursorTo(m_nCursor - 1, true);
    } else if (event->matches(QKeySequence::MoveToNextWord)) {
        moveCursorTo(wordStep(m_nCursor, true));
    } else if (event->matches(QKeySequence::MoveToPreviousWord)) {
        moveCursorTo(wordStep(m_nCursor, false));
    } else if (event->matches(QKeySequence::SelectNextWord)) {
        moveCursorTo(wordStep(m_nCursor, true), true);
    } else if (event->matches(QKeySequence::SelectPreviousWord)) {
        moveCursorTo(wordStep(m_nCursor, false), true);
    } else if (event->matches(QKeySequence::Delete)) {
        if (!removeSelection() && m_nCursor < len)
            replaceRange(m_nCursor, 1, QString());
    } else if (event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteStartOfWord)) {
        // As QLineEdit: the selection is stretched to the word's edge and deleted; forward, with nothing
        // selected then, the next character goes as with Delete.
        const bool forward = event->matches(QKeySequence::DeleteEndOfWord);
        // A selection already there is stretched from its cursor end, not replaced. Going back
        // from the start of the text moves nothing, so with no selection nothing is deleted.
        moveCursorTo(wordStep(m_nCursor, forward), true);
        if (!removeSelection() && forward && m_nCursor < length())
            replaceRange(m_nCursor, 1, QString());
    } else if (event->matches(QKeySequence::DeleteCompleteLine)) {
        m_nAnchor = 0;
        m_nCursor = len;
        // The deleted line goes to the clipboard, as with a cut.
        copyTo(QClipboard::Clipboard);
        removeSelection();
    } else if (event->key() == Qt::Key_Backspace) {
        if (!removeSelection() && m_nCursor > 0)
            replaceRange(m_nCursor - 1, 1, QString());
    } else {
        const Qt::KeyboardModifiers mods = event->modifiers();
        const QString typed = event->text();
        // Keys that carry text together with Ctrl, Alt or Meta are commands rather than typing, so
        // they are ignored like keys without printable text.
        if (typed.isEmpty() || !typed.at(0).isPrint()
            || (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            event->ignore();
            return;
        }
        typeText(typed);
    }
    event->accept();
}

void FieldEdit::mousePressEvent(QMouseEvent* event)
{
    if (!m_bLong) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    // The double click started this timer. A further press while it runs, and near the same place,
    // is the third click and selects the whole text.
    if (m_tripleClick.isActive()
        && (at - m_tripleClickPos).manhattanLength() < QApplication::startDragDistance()) {
        m_nAnchor = 0;
        m_nCursor = length();
        changed();
        return;
    }
    moveCursorTo(positionAtX(at.x()), event->modifiers() & Qt::ShiftModifier);
}

void FieldEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bLong) {
        QLineEdit::mouseMoveEvent(event);
        return;
    }
    // The anchor stays where the press put it. A pointer beyond the line's edge gives a position
    // outside the shown part, and the move then scrolls to it.
    if (event->buttons() & Qt::LeftButton)
        moveCursorTo(positionAtX(event->position().toPoint().x()), true);
}

void FieldEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_bLong) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    // Only platforms with a separate selection clipboard, such as X11, take these branches:
    // releasing the left button fills it with the selection, and the middle button pastes from it.
    if (event->button() == Qt::LeftButton && QGuiApplication::clipboard()->supportsSelection())
        copyTo(QClipboard::Selection);
    else if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()
        && rect().contains(event->position().toPoint())) {
        // Moving without mark drops the selection first, so the paste is inserted at the pointer
        // instead of replacing the selected text.
        moveCursorTo(positionAtX(event->position().toPoint().x()));
        paste(QClipboard::Selection);
    }
}

void FieldEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_bLong) {
        QLineEdit::mouseDoubleClickEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    selectWordAt(positionAtX(event->position().toPoint().x()));
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
    m_tripleClickPos = event->position().toPoint();
}

void FieldEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!m_bLong)
        return;
    const Qt::FocusReason reason = event->reason();
    // Arriving by keyboard selects the whole text, unless a selection is already there; a click
    // keeps the place it chose.
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        && m_nCursor == m_nAnchor) {
        m_nAnchor = 0;
        m_nCursor = length();
    }
    // Called after the base class and even when the selection is unchanged, as it starts the
    // blinking for the new focus.
    changed();
}

void FieldEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_bLong)
        return;
    const Qt::FocusReason reason = event->reason();
    // The selection survives a switch of window or the opening of a popup, so a context menu still
    // has something to cut or copy. Other ways of leaving drop it, with the cursor staying in
    // place.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        m_nAnchor = m_nCursor;
    m_blink.stop();
    update();
    emit shownChanged();
}

void FieldEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (!m_bLong) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    if (event->replacementLength() > 0 || !event->commitString().isEmpty()) {
        qsizetype from = std::min(m_nCursor, m_nAnchor);
        qsizetype count = std::max(m_nCursor, m_nAnchor) - from;
        if (event->replacementLength() > 0) {
            // The replaced range is given relative to the cursor and takes the place of the
            // selection: with the cursor at 20, start -3 and length 3 replace 17 to 20. Both ends
            // are held within the text.
            from = std::clamp<qsizetype>(m_nCursor + event->replacementStart(), 0, length());
            count = std::min<qsizetype>(event->replacementLength(), length() - from);
        }
        replaceRange(from, count, event->commitString());
    }
    // The commit above is written before this new composition is taken, so the composition stands
    // at the cursor after the committed text. It is only laid into the line by layOut and does not
    // go to the writer until it is committed.
    m_strPreedit = event->preeditString();
    // The cursor stands after the composition unless a cursor attribute below places it inside.
    m_nPreeditCursor = static_cast<int>(m_strPreedit.size());
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            m_nPreeditCursor = attribute.start;
        else if (attribute.type == QInputMethodEvent::Selection && m_strPreedit.isEmpty()) {
            m_nAnchor = std::clamp<qsizetype>(attribute.start, 0, length());
            m_nCursor = std::clamp<qsizetype>(attribute.start + attribute.length, 0, length());
        }
    }
    if (m_strPreedit.isEmpty())
        m_nPreeditCursor = 0;
    changed();
}

QVariant FieldEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (!m_bLong)
        return QLineEdit::inputMethodQuery(query);
    // The input method sees the text around the cursor, never the whole of a long one.
    constexpr qsizetype kAround = 256;
    // Start of the window of text shown to the input method; the positions and texts below are cut
    // to it and counted from it. A cursor at 1000 gives start 744, cursor position 256 and text
    // from 744 to 1256; a cursor at 100 gives start 0 and position 100.
    const qsizetype around = std::max<qsizetype>(0, m_nCursor - kAround);
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled();
    case Qt::ImCursorRectangle: {
        const QRect line = lineRect();
        const int x = xOf(m_nCursor);
        return QRect(x, line.y(), 1, line.height());
    }
    case Qt::ImAnchorRectangle: {
        const QRect line = lineRect();
        return QRect(xOf(m_nAnchor), line.y(), 1, line.height());
    }
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return static_cast<int>(m_nCursor - around);
    case Qt::ImAnchorPosition:
        // An anchor outside the window is reported at its edge, so it stays within 0 to 512.
        return static_cast<int>(std::clamp<qsizetype>(m_nAnchor - around, 0, 2 * kAround));
    case Qt::ImSurroundingText:
        return piece(around, m_nCursor - around + kAround);
    case Qt::ImCurrentSelection: {
        // A selection longer than the window is cut to its part inside, so a whole long text is
        // not copied for this question.
        const qsizetype from = std::max(std::min(m_nCursor, m_nAnchor), around);
        const qsizetype to = std::min(std::max(m_nCursor, m_nAnchor), m_nCursor + kAround);
        return piece(from, std::max<qsizetype>(0, to - from));
    }
    case Qt::ImTextBeforeCursor:
        return piece(around, m_nCursor - around);
    case Qt::ImTextAfterCursor:
        return piece(m_nCursor, kAround);
    case Qt::ImMaximumTextLength:
        return QVariant();
    case Qt::ImReadOnly:
        return isReadOnly();
    default:
        return QLineEdit::inputMethodQuery(query);
    }
}

void FieldEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_bLong) {
        QLineEdit::dragEnterEvent(event);
        return;
    }
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void FieldEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (!m_bLong) {
        QLineEdit::dragMoveEvent(event);
        return;
    }
    if (!event->mimeData()->hasText())
        return;
    event->acceptProposedAction();
    // The cursor follows the pointer to mark where the text would land, and a selection is dropped
    // on the way.
    m_nCursor = m_nAnchor = positionAtX(event->position().toPoint().x());
    changed();
}

void FieldEdit::dropEvent(QDropEvent* event)
{
    if (!m_bLong) {
        QLineEdit::dropEvent(event);
        return;
    }
    if (!event->mimeData()->hasText())
        return;
    const qsizetype at = positionAtX(event->position().toPoint().x());
    // Inserts without replacing anything. The drop is accepted only once the text is written, so
    // the source of the drag does not take a refused one as done.
    if (replaceRange(at, 0, event->mimeData()->text()))
        event->acceptProposedAction();
}

// The long mode menu is built by hand, since QLineEdit's own would act on its emptied text. The
// caller shows it; the edit is its parent and deletes it at the latest. What is enabled is decided
// once, from the selection and clipboard at this moment.
QMenu* FieldEdit::createContextMenu()
{
    if (!m_bLong)
        return createStandardContextMenu();
    auto* menu = new QMenu(this);
    const bool selected = hasSelection();
    // Undo and redo get a text and an object name but no handler here, as the history of a long
    // text is not held by the edit.
    QAction* undo = menu->addAction(menuText("&Undo", QKeySequence::Undo));
    undo->setObjectName(QStringLiteral("edit-undo"));
    QAction* redo = menu->addAction(menuText("&Redo", QKeySequence::Redo));
    redo->setObjectName(QStringLiteral("edit-redo"));
    menu->addSeparator();
    QAction* cut = menu->addAction(menuText("Cu&t", QKeySequence::Cut));
    cut->setObjectName(QStringLiteral("edit-cut"));
    cut->setEnabled(selected && !isReadOnly());
    connect(cut, &QAction::triggered, this, [this] {
        copyTo(QClipboard::Clipboard);
        removeSelection();
    });
    QAction* copy = menu->addAction(menuText("&Copy", QKeySequence::Copy));
    copy->setObjectName(QStringLiteral("edit-copy"));
    copy->setEnabled(selected);
    connect(copy, &QAction::triggered, this, [this] { copyTo(QClipboard::Clipboard); });
    QAction* pasteAction = menu->addAction(menuText("&Paste", QKeySequence::Paste));
    pasteAction->setObjectName(QStringLiteral("edit-paste"));
    pasteAction->setEnabled(!isReadOnly() && !QGuiApplication::clipboard()->text().isEmpty());
    connect(pasteAction, &QAction::triggered, this, [this] { paste(QClipboard::Clipboard); });
    QAction* remove = menu->addAction(QLineEdit::tr("Delete"));
    remove->setObjectName(QStringLiteral("edit-delete"));
    remove->setEnabled(selected && !isReadOnly());
    connect(remove, &QAction::triggered, this, [this] { removeSelection(); });
    menu->addSeparator();
    QAction* all = menu->addAction(menuText("Select All", QKeySequence::SelectAll));
    all->setObjectName(QStringLiteral("select-all"));
    // Greyed out for an empty text, and when the whole text is selected with the cursor at the
    // end; selected backwards it stays enabled.
    all->setEnabled(length() > 0 && !(m_nAnchor == 0 && m_nCursor == length()));
    connect(all, &QAction::triggered, this, [this] { selectRange(0, length()); });
    return menu;
}
