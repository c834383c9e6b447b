/*
 * Shows the differences held by a ProjectComparison and runs its actions on the current line. The
 * list reads its rows through a model that stores only a pointer to the comparison, so each change
 * of the comparison has to be framed by a model reset: remember() opens it on aboutToRefresh,
 * restore() closes it on refreshed. A new current line goes through updateDetails(), which sets
 * the actions, buttons and marked text, and then, unless restore() set it, through chooseLine(),
 * which emits lineChosen.
 */
#include "DiffPanel.h"

#include "ChangedWords.h"
#include "ProjectComparison.h"
#include "Resource.h"
#include "TextCodec.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QTextCursor>
#include <QVBoxLayout>

// The lines of the comparison, read from it when asked: differences, never rows per entry.
class DiffPanel::LineModel : public QAbstractListModel {
public:
    explicit LineModel(QObject* parent)
        : QAbstractListModel(parent)
    {
    }

    // The comparison is not owned, so the model must be given null, or another one, before the one
    // it shows is destroyed.
    void show(ProjectComparison* comparison)
    {
        beginResetModel();
        m_comparison = comparison;
        endResetModel();
    }
    // These two frame a change made by the comparison itself and must come in pairs; between them
    // the view must not rely on old rows.
    void beginChange() { beginResetModel(); }
    void endChange() { endResetModel(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A valid parent is a row of this flat list and has no children, hence 0.
        return parent.isValid() || !m_comparison ? 0 : static_cast<int>(m_comparison->lines().size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_comparison || !index.isValid() || role != Qt::DisplayRole)
            return {};
        return m_comparison->lineText(index.row());
    }

private:
    ProjectComparison* m_comparison = nullptr;
};

DiffPanel::DiffPanel(QWidget* parent)
    : QDockWidget(QString::fromUtf8(IDS_DIFF_PANEL_TITLE), parent)
    , m_model(std::make_unique<LineModel>(nullptr))
    , m_btnTake(QString::fromUtf8(IDS_DIFF_TAKE))
    , m_btnAdd(QString::fromUtf8(IDS_DIFF_ADD_ENTRY))
    , m_btnDelete(QString::fromUtf8(IDS_DIFF_DELETE_ENTRY))
    , m_actTake(new QAction(QString::fromUtf8(IDS_DIFF_TAKE), this))
    , m_actTakeEntry(new QAction(QString::fromUtf8(IDS_DIFF_TAKE_ENTRY), this))
    , m_actAdd(new QAction(QString::fromUtf8(IDS_DIFF_ADD_ENTRY), this))
    , m_actDelete(new QAction(QString::fromUtf8(IDS_DIFF_DELETE_ENTRY), this))
{
    setObjectName(QStringLiteral("IDD_DIFF_PANEL"));
    m_list.setObjectName(QStringLiteral("IDC_DIFF_LIST"));
    m_otherText.setObjectName(QStringLiteral("IDC_DIFF_OTHER_TEXT"));
    m_btnTake.setObjectName(QStringLiteral("IDC_DIFF_TAKE"));
    m_btnAdd.setObjectName(QStringLiteral("IDC_DIFF_ADD"));
    m_btnDelete.setObjectName(QStringLiteral("IDC_DIFF_DELETE"));
    m_list.setModel(m_model.get());
    m_list.setUniformItemSizes(true);
    m_list.setSelectionMode(QAbstractItemView::SingleSelection);
    m_list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_otherText.setReadOnly(true);
    m_labelText.setText(QString::fromUtf8(IDS_DIFF_OTHER_TEXT));
    m_labelText.setBuddy(&m_otherText);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(&m_btnTake);
    buttons->addWidget(&m_btnAdd);
    buttons->addWidget(&m_btnDelete);
    buttons->addStretch();
    auto* side = new QVBoxLayout;
    side->addWidget(&m_labelText);
    side->addWidget(&m_otherText);
    auto* body = new QHBoxLayout;
    body->addWidget(&m_list, 3);
    body->addLayout(side, 2);
    auto* layout = new QVBoxLayout(&m_contents);
    layout->addWidget(&m_labelOther);
    layout->addWidget(&m_labelSummary);
    layout->addLayout(body);
    layout->addLayout(buttons);
    setWidget(&m_contents);

    // The connection is to the selection model that setModel() created, so it has to come after
    // that call; another setModel() would bring a new selection model without it.
    connect(m_list.selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        updateDetails();
        if (!m_bRestoring && index.isValid())
            chooseLine(index.row());
    });
    // The buttons only trigger the actions, so a button and its menu item take the same path.
    // Taking a whole entry has no button.
    connect(&m_btnTake, &QPushButton::clicked, m_actTake, &QAction::trigger);
    connect(&m_btnAdd, &QPushButton::clicked, m_actAdd, &QAction::trigger);
    connect(&m_btnDelete, &QPushButton::clicked, m_actDelete, &QAction::trigger);
    connect(m_actTake, &QAction::triggered, this, [this] { runOnCurrent(&ProjectComparison::take); });
    connect(m_actTakeEntry, &QAction::triggered, this, [this] { runOnCurrent(&ProjectComparison::takeEntry); });
    connect(m_actAdd, &QAction::triggered, this, [this] { runOnCurrent(&ProjectComparison::addEntry); });
    connect(m_actDelete, &QAction::triggered, this, [this] { runOnCurrent(&ProjectComparison::deleteEntry); });
    updateDetails();
}

DiffPanel::~DiffPanel()
{
    // The view lets go of the model while both are still whole, before the members are destroyed.
    m_list.setModel(nullptr);
}

void DiffPanel::setComparison(std::unique_ptr<ProjectComparison> comparison)
{
    // The model forgets the old comparison first, because the assignment below destroys it and the
    // view could otherwise still read its lines. The connections to the old one end with it.
    m_model->show(nullptr);
    m_comparison = std::move(comparison);
    if (m_comparison) {
        connect(m_comparison.get(), &ProjectComparison::aboutToRefresh, this, &DiffPanel::remember);
        connect(m_comparison.get(), &ProjectComparison::refreshed, this, &DiffPanel::restore);
        m_labelOther.setText(QString::fromUtf8(IDS_DIFF_COMPARED_WITH).arg(m_comparison->otherName()));
    } else {
        m_labelOther.clear();
    }
    m_model->show(m_comparison.get());
    m_labelSummary.setText(m_comparison ? m_comparison->summary() : QString());
    // A model reset clears the current line without emitting currentChanged, so the details have
    // to be updated by hand.
    updateDetails();
}

bool DiffPanel::next()
{
    const int rows = m_model->rowCount();
    // With no current line this is -1 + 1 = 0, so the walk starts at the first line. At the last
    // line it stops and does not wrap.
    const int line = currentLine() + 1;
    if (line >= rows)
        return false;
    m_list.setCurrentIndex(m_model->index(line));
    return true;
}

bool DiffPanel::previous()
{
    const int current = currentLine();
    // With no current line the walk starts from the end; in an empty list that gives -1 and so
    // false.
    const int line = current < 0 ? m_model->rowCount() - 1 : current - 1;
    if (line < 0)
        return false;
    m_list.setCurrentIndex(m_model->index(line));
    return true;
}

int DiffPanel::currentLine() const
{
    const QModelIndex index = m_list.currentIndex();
    return index.isValid() ? index.row() : -1;
}

QList<QAction*> DiffPanel::lineActions() const
{
    return { m_actTake, m_actTakeEntry, m_actAdd, m_actDelete };
}

void DiffPanel::contextMenuEvent(QContextMenuEvent* event)
{
    // A click on the rows lands on the list's viewport, a child of the list, which the ancestor
    // test finds; the second test covers the list itself. Elsewhere the dock's own handling
    // applies.
    if (!m_list.isAncestorOf(childAt(mapFromGlobal(event->globalPos())))
        && childAt(mapFromGlobal(event->globalPos())) != &m_list)
        return QDockWidget::contextMenuEvent(event);
    QMenu menu(this);
    // The menu does not take over the actions: they belong to the panel and outlive this local
    // menu.
    menu.addActions(lineActions());
    menu.exec(event->globalPos());
}

void DiffPanel::remember()
{
    // Read before the reset, which invalidates the current index.
    m_nRemembered = currentLine();
    m_model->beginChange();
}

// The list follows every change: the line that stood at the current place (the next difference once one was
// taken over) stays current, without being shown again.
void DiffPanel::restore()
{
    m_model->endChange();
    const int rows = m_model->rowCount();
    if (m_nRemembered >= 0 && rows > 0) {
        m_bRestoring = true;
        m_list.setCurrentIndex(m_model->index(std::min(m_nRemembered, rows - 1)));
        m_bRestoring = false;
    }
    m_labelSummary.setText(m_comparison ? m_comparison->summary() : QString());
    // Needed when no line was made current again, since the reset itself signals nothing.
    updateDetails();
}

void DiffPanel::chooseLine(int line)
{
    if (m_comparison)
        emit lineChosen(m_comparison->projectEntry(line), m_comparison->lineField(line));
}

void DiffPanel::updateDetails()
{
    const int line = currentLine();
    ProjectComparison* c = m_comparison.get();
    // Without a current line these checks are passed -1, so they must accept it and not use it as
    // an index unchecked.
    m_actTake->setEnabled(c && c->canTake(line));
    m_actTakeEntry->setEnabled(c && c->canTakeEntry(line));
    m_actAdd->setEnabled(c && c->canAddEntry(line));
    m_actDelete->setEnabled(c && c->canDeleteEntry(line));
    for (QPushButton* button : { &m_btnTake, &m_btnAdd, &m_btnDelete }) {
        const bool enabled = (button == &m_btnTake ? m_actTake
                : button == &m_btnAdd              ? m_actAdd
                                                   : m_actDelete)
                                 ->isEnabled();
        // A button disabled with the keyboard would hand it on along the tab chain, perhaps into another project's
        // window, which that would activate: the list keeps it instead.
        if (!enabled && button->hasFocus())
            m_list.setFocus(Qt::OtherFocusReason);
        // The button copies its action's state, so the actions have to be set before this loop.
        button->setEnabled(enabled);
    }
    if (!c || line < 0) {
        m_otherText.clear();
        return;
    }
    const std::string other = c->otherText(line);
    // The text goes in before the marks, since replacing the content would discard them.
    m_otherText.setPlainText(TextCodec::toQString(other));
    // Bytes and characters are one to one, so the byte ranges are the text's positions.
    QTextCharFormat marked;
    marked.setBackground(QColor(255, 230, 150));
    marked.setFontWeight(QFont::Bold);
    for (const auto& [start, length] : ChangedWords::of(other, c->projectText(line))) {
        QTextCursor cursor(m_otherText.document());
        cursor.setPosition(static_cast<int>(start));
        // KeepAnchor leaves the anchor at start, so start 4 and length 3 select positions 4 up to
        // 7. The format is merged through the document's cursor, which works although the widget
        // is read-only.
        cursor.setPosition(static_cast<int>(start + length), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(marked);
    }
}

// Whether the line allows the action is not tested here; updateDetails() disables the buttons and
// menu items. This guards only against a missing comparison or line.
void DiffPanel::runOnCurrent(void (ProjectComparison::*action)(int))
{
    if (m_comparison && currentLine() >= 0)
        (m_comparison.get()->*action)(currentLine());
}
