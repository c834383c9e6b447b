#pragma once

#include <QBasicTimer>
#include <QLineEdit>
#include <QPoint>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QMenu;
class QPainter;
class QStyle;
class QStyleOptionFrame;
class QTextLayout;

// The one-line edit of an entry field. A short text is an ordinary QLineEdit's. A long one (a reply list may run
// to hundreds of megabytes) stays where its owner keeps it, as code-page bytes read through the source; the edit
// lays out only the piece it shows around the cursor and hands every change to the writer as a splice, so a
// keystroke, a selection or a scroll costs the same for ten bytes and for a gigabyte.
class FieldEdit : public QLineEdit {
    Q_OBJECT
public:
    // Where a long text lives, read afresh on every use.
    using TextSource = std::function<std::string_view()>;
    // Puts bytes where the text holds length bytes at pos; false when the change could not be made.
    using TextWriter = std::function<bool(qsizetype pos, qsizetype length, std::string bytes)>;

    // Texts longer than this are read from the source instead of being copied into the edit.
    static constexpr qsizetype kLongText = 4096;

    explicit FieldEdit(QWidget* parent = nullptr);
    ~FieldEdit() override;

    void setSource(TextSource source, TextWriter writer);
    // Shows text, the cursor at cursor (clamped). A long text must be what the source gives.
    void showText(std::string_view text, qsizetype cursor);
    // True while the text is read from the source.
    bool isLong() const { return m_bLong; }
    // From which length on a text is long (tests drive the long edit with short texts).
    void setLongThreshold(qsizetype length) { m_nLongThreshold = length; }

    // The text and its state, the same for a short and a long text.
    qsizetype length() const;
    qsizetype cursor() const;
    qsizetype anchor() const;
    bool hasSelection() const { return cursor() != anchor(); }
    QString piece(qsizetype from, qsizetype count) const;
    std::string pieceBytes(qsizetype from, qsizetype count) const;
    // The whole text (for a long one, one conversion of it: for the clipboard and accessibility only).
    QString wholeText() const;
    void moveCursorTo(qsizetype position, bool mark = false);
    void selectRange(qsizetype from, qsizetype count);
    // Typed over the selection, as the user's change.
    void typeText(const QString& text);
    // The text position nearest to a point of the edit, and where a position stands, in the edit's coordinates.
    qsizetype positionAt(const QPoint& point) const;
    int xOf(qsizetype position) const;
    // xOf of many positions, the shown piece laid out once for all: positions beyond the piece stand off the edit
    // (-1 before it, width() + 1 after it).
    std::vector<int> xsOf(std::span<const qsizetype> positions) const;
    // The positions the edit shows now, first to last.
    std::pair<qsizetype, qsizetype> shownRange() const;
    // The edit's own context menu (undo and redo first, as QLineEdit's); the caller owns it.
    QMenu* createContextMenu();
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // A long text, its cursor, its selection or its scrolling changed.
    void shownChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::string_view text() const;
    QRect lineRect() const;
    // Lays out positions first to last of the text (the input method's text at the cursor included). The last
    // layout is kept and given again while the same bytes, font and input method's text are asked for: a
    // keystroke asks where the line starts and ends several times, and shaping the piece is most of its cost.
    const QTextLayout& layOut(qsizetype first, qsizetype last) const;
    // x of position in a layout made from first on.
    static qreal xIn(const QTextLayout& layout, qsizetype first, qsizetype position);
    // The position a word step from position lands on.
    qsizetype wordStep(qsizetype position, bool forward) const;
    void selectWordAt(qsizetype position);
    // Scrolls as QLineEdit does: the cursor stays in view, and the end of the text does not leave space unused.
    void scrollToCursor();
    bool replaceRange(qsizetype from, qsizetype count, const QString& text);
    bool removeSelection();
    void copyTo(int mode) const;
    void paste(int mode);
    void changed();
    void restartBlink();
    bool handlesShortcut(const QKeyEvent& key) const;
    qsizetype positionAtX(int x) const;
    // The piece a long text lays out to find what the line shows: from a line's width before the shown start to
    // two widths after it at least. Its start moves in steps of a quarter width, so that the piece stays the
    // same, and its layout is kept, while a keystroke scrolls the line by a few positions.
    std::pair<qsizetype, qsizetype> pieceAroundOrigin() const;
    // That piece when it holds positions first to last, else just those.
    std::pair<qsizetype, qsizetype> pieceCovering(qsizetype first, qsizetype last) const;

    TextSource m_source;
    TextWriter m_writer;
    bool m_bLong = false;
    qsizetype m_nLongThreshold = kLongText;
    qsizetype m_nCursor = 0;
    qsizetype m_nAnchor = 0;
    // The shown line starts m_nOffset pixels right of where position m_nOrigin stands.
    qsizetype m_nOrigin = 0;
    qreal m_nOffset = 0;
    QString m_strPreedit;
    int m_nPreeditCursor = 0;
    bool m_bCursorOn = true;
    QBasicTimer m_blink;
    QBasicTimer m_tripleClick;
    QPoint m_tripleClickPos;
    // The last layout and what it was made of.
    struct LaidOut;
    mutable std::unique_ptr<LaidOut> m_laidOut;
};
