/*
 * A modeless dialog that gathers the two texts and the match choices into a ReplaceRequest and
 * hands it to the active project view, which does the replacing and reports back for the result
 * label. The view is followed through the main window's signal and forgotten when it is destroyed;
 * m_view is null while there is none. onFindChanged() is the common refresh: a change of find
 * text, match choices or view goes through it to set the error display and the buttons.
 */
#include "ReplaceDlg.h"

#include "MdiChildWindow.h"
#include "Cp1251Validator.h"
#include "MdiMainWindow.h"
#include "OrvelProjectEditorView.h"
#include "Resource.h"

#include <QGridLayout>
#include <QVBoxLayout>

ReplaceDlg::ReplaceDlg(QWidget* parent)
    : QDialog(parent)
    , m_editFind(this)
    , m_editReplace(this)
    , m_controls(this)
    , m_btnReplace(this)
    , m_btnSkip(this)
    , m_btnReplaceAll(this)
    , m_btnClose(this)
    , m_labelResult(this)
{
    setObjectName(QStringLiteral("IDD_REPLACE"));
    setWindowTitle(QString::fromUtf8(IDS_REPLACE_TITLE));
    setModal(false);

    auto* findLabel = new QLabel(QString::fromUtf8(IDS_REPLACE_FIND), this);
    auto* replaceLabel = new QLabel(QString::fromUtf8(IDS_REPLACE_WITH), this);
    findLabel->setBuddy(&m_editFind);
    replaceLabel->setBuddy(&m_editReplace);
    m_editFind.setObjectName(QStringLiteral("IDC_REPLACE_FIND"));
    m_editReplace.setObjectName(QStringLiteral("IDC_REPLACE_WITH"));
    // Texts go into the project as typed: what the code page lacks is refused, as in the entry edits.
    m_editFind.setValidator(new Cp1251Validator(&m_editFind));
    m_editReplace.setValidator(new Cp1251Validator(&m_editReplace));
    m_editFind.setMinimumWidth(260);

    m_btnReplace.setObjectName(QStringLiteral("IDC_REPLACE_ONE"));
    m_btnReplace.setText(QString::fromUtf8(IDS_REPLACE_ONE));
    // Enter in either text field presses this button while it is enabled.
    m_btnReplace.setDefault(true);
    m_btnSkip.setObjectName(QStringLiteral("IDC_REPLACE_SKIP"));
    m_btnSkip.setText(QString::fromUtf8(IDS_REPLACE_SKIP));
    m_btnReplaceAll.setObjectName(QStringLiteral("IDC_REPLACE_ALL"));
    m_btnReplaceAll.setText(QString::fromUtf8(IDS_REPLACE_ALL));
    m_btnClose.setObjectName(QStringLiteral("IDCANCEL"));
    m_btnClose.setText(QString::fromUtf8(IDS_REPLACE_CLOSE));
    m_labelResult.setObjectName(QStringLiteral("IDC_REPLACE_RESULT"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(&m_editFind, 0, 1);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(&m_editReplace, 1, 1);
    grid->addWidget(&m_controls, 2, 1, Qt::AlignLeft);
    grid->addWidget(&m_labelResult, 3, 0, 1, 2);
    auto* buttons = new QVBoxLayout();
    buttons->addWidget(&m_btnReplace);
    buttons->addWidget(&m_btnSkip);
    buttons->addWidget(&m_btnReplaceAll);
    buttons->addWidget(&m_btnClose);
    buttons->addStretch(1);
    // The column spans all four grid rows, and its stretch keeps the buttons together at the top.
    grid->addLayout(buttons, 0, 2, 4, 1);

    connect(&m_editFind, &QLineEdit::textChanged, this, &ReplaceDlg::onFindChanged);
    connect(&m_controls, &MatchControls::changed, this, &ReplaceDlg::onFindChanged);
    // The replacement text has no bearing on whether the find text is usable, so a change here
    // just wipes the old result.
    connect(&m_editReplace, &QLineEdit::textChanged, &m_labelResult, &QLabel::clear);
    connect(&m_btnReplace, &QPushButton::clicked, this, &ReplaceDlg::onReplace);
    connect(&m_btnSkip, &QPushButton::clicked, this, &ReplaceDlg::onSkip);
    connect(&m_btnReplaceAll, &QPushButton::clicked, this, &ReplaceDlg::onReplaceAll);
    // reject() hides the dialog without deleting it, so of() finds it again with its texts and
    // choices kept.
    connect(&m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog works on whatever window the main window makes active, and on none while none is.
    if (auto* frame = qobject_cast<MdiMainWindow*>(parent)) {
        // A window already active when the dialog is built sends no signal here; its view has to
        // come in through setView(). A view of another type casts to null and counts as none.
        connect(frame, &MdiMainWindow::activeFrameChanged, this, [this](MdiChildWindow* active) {
            setView(active ? qobject_cast<COrvelProjectEditorView*>(active->GetActiveView()) : nullptr);
        });
    }
    // Puts the buttons in their first state: with the find text still empty, replace, skip and
    // replace all are disabled.
    onFindChanged();
}

ReplaceDlg* ReplaceDlg::of(QWidget* widget)
{
    QWidget* top = widget->window();
    // Gives each top-level window one dialog, created at the first call and owned by that window.
    // The name must stay the one set in the constructor, or every call would create another
    // dialog.
    auto* dlg = top->findChild<ReplaceDlg*>(QStringLiteral("IDD_REPLACE"), Qt::FindDirectChildrenOnly);
    return dlg ? dlg : new ReplaceDlg(top);
}

void ReplaceDlg::setView(COrvelProjectEditorView* view)
{
    // Naming the same view again keeps the result label and avoids a second connection to
    // destroyed.
    if (m_view == view)
        return;
    // Without this, the later destruction of the old view would reset m_view although it already
    // points to the new one.
    if (m_view)
        disconnect(m_view, &QObject::destroyed, this, nullptr);
    m_view = view;
    // A window closed under the dialog leaves its buttons without a target until another window is active.
    if (m_view) {
        // The view is half destroyed by now: it is dropped without a look at it.
        connect(m_view, &QObject::destroyed, this, [this] {
            // Reset before the refresh, which reads m_view to decide on the buttons.
            m_view = nullptr;
            onFindChanged();
        });
    }
    onFindChanged();
}

ReplaceRequest ReplaceDlg::request() const
{
    return ReplaceRequest { m_editFind.text(), m_editReplace.text(), m_controls.fieldChoice(), m_controls.options() };
}

void ReplaceDlg::onFindChanged()
{
    m_labelResult.clear();
    // Compiled for its verdict and error text alone; the view is given the raw text and options
    // through request().
    const MatchPattern pattern = MatchPattern::compile(m_editFind.text(), m_controls.options());
    // Emptiness is tested apart from validity, because an empty pattern is a valid regular
    // expression. It disables the buttons without turning the text red.
    const bool usable = !m_editFind.text().isEmpty() && pattern.isValid();
    QPalette palette = m_editFind.palette();
    // The normal colour comes from a default palette, since the edit's own may still hold the red
    // of an earlier error.
    palette.setColor(QPalette::Text, pattern.isValid() ? QPalette().color(QPalette::Text) : QColor(Qt::red));
    m_editFind.setPalette(palette);
    m_editFind.setToolTip(pattern.error());
    m_btnReplace.setEnabled(usable && m_view);
    m_btnSkip.setEnabled(usable && m_view);
    m_btnReplaceAll.setEnabled(usable && m_view);
}

void ReplaceDlg::onReplace()
{
    if (!m_view)
        return;
    const COrvelProjectEditorView::ReplaceOutcome outcome = m_view->ReplaceCurrent(request());
    QStringList result;
    // The two parts cover four outcomes. One replacement with a next match shows the count alone,
    // and so does a mere move, with a count of 0. One replacement with no next match shows both
    // parts, joined by ". ". With neither, the no-more message stands alone.
    if (outcome.movedToNext || outcome.replacements > 0)
        result << QString::fromUtf8(IDS_REPLACE_DONE).arg(outcome.replacements);
    if (!outcome.movedToNext)
        result << QString::fromUtf8(IDS_REPLACE_NO_MORE);
    m_labelResult.setText(result.join(QStringLiteral(". ")));
}

void ReplaceDlg::onSkip()
{
    if (!m_view)
        return;
    // Reaching another match needs no message, so an earlier result is cleared.
    if (m_view->SkipToNext(request()))
        m_labelResult.clear();
    else
        m_labelResult.setText(QString::fromUtf8(IDS_REPLACE_NO_MORE));
}

void ReplaceDlg::showEvent(QShowEvent* event)
{
    // The dialog is reused between showings, so the result of the last use is wiped before it
    // appears again.
    m_labelResult.clear();
    QDialog::showEvent(event);
}

void ReplaceDlg::onReplaceAll()
{
    if (!m_view)
        return;
    const int replacements = m_view->ReplaceAll(request());
    // A count of 0 is reported in the same wording as any other.
    m_labelResult.setText(QString::fromUtf8(IDS_REPLACE_DONE).arg(replacements));
}
