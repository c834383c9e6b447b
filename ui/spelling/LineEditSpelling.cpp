/*
 * Keeps a list of misspelt character ranges for one edit and paints red waves under them from a
 * child widget laid over it. Text, settings and accepted-word signals lead to recheck, which
 * refills the list, while cursor and selection moves only repaint. Pixel positions are asked of
 * the edit at paint time, so the list stays good while the text scrolls. For a long text the
 * checked range is remembered too, and a different one calls for a new check. The context menu
 * looks up its word in the same list.
 */
#include "LineEditSpelling.h"

#include "FieldEdit.h"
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

LineEditSpelling::LineEditSpelling(FieldEdit& edit, int field)
    : QWidget(&edit)
    , m_edit(edit)
    , m_nField(field)
{
    setObjectName(QStringLiteral("IDC_SPELLING_LAYER"));
    // The layer covers the whole edit, so without this it would take the clicks meant for the text
    // beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(edit.rect());
    // No layout manages the layer: the filter sees the edit's resizes and fits the layer to them.
    edit.installEventFilter(this);
    connect(&edit, &QLineEdit::textChanged, this, &LineEditSpelling::recheck);
    // The edit scrolls its text with the cursor: the waves follow.
    connect(&edit, &QLineEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
    connect(&edit, &QLineEdit::selectionChanged, this, qOverload<>(&QWidget::update));
    // A long text is checked where it is shown: anew when that part changes.
    connect(&edit, &FieldEdit::shownChanged, this, [this] {
        // With characters 1000 to 1100 shown, 936 to 1164 were checked; a scroll by one character
        // gives another range and so a new check.
        if (!m_edit.isLong() || checkedRange() != m_checked)
            recheck();
        else
            update();
    });
    SpellService& service = SpellService::instance();
    connect(&service, &SpellService::settingsChanged, this, &LineEditSpelling::recheck);
    connect(&service, &SpellService::wordsAccepted, this, &LineEditSpelling::recheck);
    // A child made after its parent is shown stays hidden until it is told to show.
    show();
    recheck();
}

// Starts from an empty list, so a field that is not checked, or a check switched off, ends with no
// ranges and the last update wipes the old waves.
void LineEditSpelling::recheck()
{
    m_misspelt.clear();
    m_checked = checkedRange();
    SpellService& service = SpellService::instance();
    if (service.checksField(m_nField)) {
        const auto [first, last] = m_checked;
        const std::string bytes = m_edit.pieceBytes(first, last - first);
        const qsizetype length = m_edit.length();
        // One character per byte: offsets into the bytes are positions in the edit. A word cut by the edge of
        // the checked part is left for when more of it shows.
        service.forEachMisspelt(bytes, [&](const SpellWords::Word& word) {
            const qsizetype begin = first + static_cast<qsizetype>(word.begin);
            const qsizetype end = first + static_cast<qsizetype>(word.end);
            // With first at 936, a word beginning there may have lost its start and is skipped;
            // with first at 0 it is whole and kept. The same holds at the end of the text.
            if ((begin == first && first > 0) || (end == last && last < length))
                return;
            m_misspelt.append({ static_cast<int>(begin), static_cast<int>(end) });
        });
    }
    update();
}

std::pair<qsizetype, qsizetype> LineEditSpelling::checkedRange() const
{
    const qsizetype length = m_edit.length();
    if (!m_edit.isLong())
        return { 0, length };
    // Widened by a long word's length either way, so that the words at the edges are whole.
    constexpr qsizetype kWord = 64;
    const auto [first, last] = m_edit.shownRange();
    // Clamped to the text: characters 10 to 50 shown out of 5000 give 0 to 114.
    return { std::max<qsizetype>(0, first - kWord), std::min(length, last + kWord) };
}

QPair<int, int> LineEditSpelling::spanOf(const Range& range) const
{
    return { m_edit.xOf(range.first), m_edit.xOf(range.second) };
}

// Flattens the ranges into one list of ends, so { 3, 7 } and { 10, 12 } go out as 3, 7, 10, 12,
// and pairs the returned x values up again in the same order. Result i therefore belongs to range
// i.
QList<QPair<int, int>> LineEditSpelling::spansOf(const QList<Range>& ranges) const
{
    std::vector<qsizetype> ends;
    ends.reserve(static_cast<std::size_t>(ranges.size()) * 2);
    for (const Range& range : ranges) {
        ends.push_back(range.first);
        ends.push_back(range.second);
    }
    const std::vector<int> xs = m_edit.xsOf(ends);
    QList<QPair<int, int>> spans;
    spans.reserve(ranges.size());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
        spans.append({ xs[i], xs[i + 1] });
    return spans;
}

void LineEditSpelling::addToMenu(QMenu& menu, const QPoint& pos)
{
    const int at = static_cast<int>(m_edit.positionAt(pos));
    // The position just past the word counts too: a word at 3 to 7 is found from 3 through 7.
    const auto found = std::find_if(m_misspelt.begin(), m_misspelt.end(),
        [at](const Range& r) { return at >= r.first && at <= r.second; });
    if (found == m_misspelt.end())
        return;
    // A copy, because a recheck refills the list and would leave the iterator dangling; the
    // actions below keep their own copies as well.
    const Range range = *found;
    const std::string word = m_edit.pieceBytes(range.first, range.second - range.first);
    // Null for an empty menu, in which case Qt's insertAction appends.
    QAction* before = menu.actions().value(0);
    SpellService& service = SpellService::instance();
    const std::vector<std::string> suggestions = service.checker().Suggestions(word);
    QPointer<FieldEdit> edit(&m_edit);
    for (const std::string& suggestion : suggestions) {
        auto* action = new QAction(TextCodec::toQString(suggestion), &menu);
        action->setObjectName(QStringLiteral("ID_SPELLING_SUGGESTION"));
        // As if typed over the word: the edit's change is the user's, one typing change of the document.
        connect(action, &QAction::triggered, &m_edit, [edit, range, suggestion] {
            if (!edit)
                return;
            // The word is selected first, so that the typed suggestion replaces it.
            edit->selectRange(range.first, range.second - range.first);
            edit->typeText(TextCodec::toQString(suggestion));
        });
        // Each goes before the same action, which keeps the suggestions in the checker's order.
        menu.insertAction(before, action);
    }
    if (suggestions.empty()) {
        auto* none = new QAction(QString::fromUtf8(IDS_SPELLING_NO_SUGGESTIONS), &menu);
        none->setEnabled(false);
        menu.insertAction(before, none);
    }
    auto* add = new QAction(QString::fromUtf8(IDS_SPELLING_ADD), &menu);
    add->setObjectName(QStringLiteral("ID_SPELLING_ADD"));
    // An empty result means success. A failure is shown only if the edit's window is a
    // QMainWindow, as only that has the status bar used here.
    connect(add, &QAction::triggered, &m_edit, [edit, word] {
        const QString failure = SpellService::instance().addToDictionary(word);
        auto* frame = edit ? qobject_cast<QMainWindow*>(edit->window()) : nullptr;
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
    if (watched == &m_edit && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        setGeometry(m_edit.rect());
        // Keeps the layer above the edit's other children.
        raise();
    }
    // The base returns false, so the edit still handles the event itself.
    return QWidget::eventFilter(watched, event);
}

void LineEditSpelling::paintEvent(QPaintEvent* event)
{
    (void)event;
    if (m_misspelt.isEmpty())
        return;
    QPainter painter(this);
    painter.setClipRect(m_edit.contentsRect().adjusted(2, 0, -2, 0));
    painter.setPen(QPen(Qt::red, 1));
    const int y = m_edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().bottom() - 2;
    const int right = width();
    // Only the words the edit shows: a reply list may run to megabytes.
    const auto [firstShown, lastShown] = m_edit.shownRange();
    QList<Range> shown;
    for (const Range& range : std::as_const(m_misspelt)) {
        // Words that only touch the edge of the shown part are kept; those outside the widget drop
        // out below by their x.
        if (range.second >= firstShown && range.first <= lastShown)
            shown.append(range);
    }
    for (auto [from, to] : spansOf(shown)) {
        if (to < 0 || from > right)
            continue;
        // A word longer than the edit is waved where it shows only.
        from = std::max(from, -2);
        to = std::min(to, right + 2);
        QPainterPath wave;
        wave.moveTo(from, y);
        // Steps two pixels at a time, alternately up and down. From 10 to 15 the points are 12
        // (raised by 2), 14 (on the base line) and 15 (raised), the last cut short to end with the
        // word.
        for (int x = from, up = 1; x < to; x += 2, up ^= 1)
            wave.lineTo(std::min(x + 2, to), y - 2 * up);
        painter.drawPath(wave);
    }
}
