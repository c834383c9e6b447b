/*
 * Lists the conflicts of a merge and lets the user settle the current one with three buttons.
 * MergeConflicts holds the state and the panel keeps only a pointer to it: a button calls its
 * choose(), and its changed signal comes back to refresh(), which rewrites the lines and then the
 * details. The list's current row is the one selection that the details, the buttons and choose()
 * work from. A row change made outside refresh() also emits lineChosen.
 */
#include "ConflictPanel.h"

#include "MergeConflicts.h"
#include "Resource.h"
#include "TextCodec.h"

#include <QFont>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

ConflictPanel::ConflictPanel(QWidget* parent)
    : QDockWidget(text(IDS_CONFLICT_PANEL_TITLE), parent)
    , m_labelBase(text(IDS_CONFLICT_BASE_TEXT))
    , m_labelOurs(text(IDS_CONFLICT_OURS_TEXT))
    , m_labelTheirs(text(IDS_CONFLICT_THEIRS_TEXT))
    , m_btnOurs(text(IDS_CONFLICT_OURS))
    , m_btnTheirs(text(IDS_CONFLICT_THEIRS))
    , m_btnBoth(text(IDS_CONFLICT_BOTH))
{
    setObjectName(QStringLiteral("IDD_CONFLICT_PANEL"));
    m_list.setObjectName(QStringLiteral("IDC_CONFLICT_LIST"));
    m_baseText.setObjectName(QStringLiteral("IDC_CONFLICT_BASE_TEXT"));
    m_oursText.setObjectName(QStringLiteral("IDC_CONFLICT_OURS_TEXT"));
    m_theirsText.setObjectName(QStringLiteral("IDC_CONFLICT_THEIRS_TEXT"));
    m_btnOurs.setObjectName(QStringLiteral("IDC_CONFLICT_OURS"));
    m_btnTheirs.setObjectName(QStringLiteral("IDC_CONFLICT_THEIRS"));
    m_btnBoth.setObjectName(QStringLiteral("IDC_CONFLICT_BOTH"));
    m_list.setSelectionMode(QAbstractItemView::SingleSelection);
    m_list.setUniformItemSizes(true);
    for (auto [label, edit] : { std::pair { &m_labelBase, &m_baseText }, std::pair { &m_labelOurs, &m_oursText },
             std::pair { &m_labelTheirs, &m_theirsText } }) {
        edit->setReadOnly(true);
        label->setBuddy(edit);
    }

    auto* texts = new QVBoxLayout;
    for (auto [label, edit] : { std::pair { &m_labelBase, &m_baseText }, std::pair { &m_labelOurs, &m_oursText },
             std::pair { &m_labelTheirs, &m_theirsText } }) {
        texts->addWidget(label);
        texts->addWidget(edit);
    }
    auto* body = new QHBoxLayout;
    body->addWidget(&m_list, 3);
    body->addLayout(texts, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(&m_btnOurs);
    buttons->addWidget(&m_btnTheirs);
    buttons->addWidget(&m_btnBoth);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(&m_contents);
    layout->addWidget(&m_labelTarget);
    layout->addWidget(&m_labelSummary);
    layout->addLayout(body);
    layout->addLayout(buttons);
    // The widgets inside m_contents are members declared after it, so they are destroyed first and
    // take themselves off their parent. Declared before it, they would be deleted by m_contents as
    // its children and then destroyed again as members.
    setWidget(&m_contents);

    // Clearing the list reports row -1: the details must empty then, but there is no line to
    // announce.
    connect(&m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        updateDetails();
        if (!m_bRefreshing && m_conflicts && row >= 0)
            emit lineChosen(m_conflicts->entryOf(row), m_conflicts->conflict(row).field);
    });
    // choose() casts these numbers to MergeConflicts::Choice, so 0, 1 and 2 must stay the values
    // of Ours, Theirs and Both.
    connect(&m_btnOurs, &QPushButton::clicked, this, [this] { choose(0); });
    connect(&m_btnTheirs, &QPushButton::clicked, this, [this] { choose(1); });
    connect(&m_btnBoth, &QPushButton::clicked, this, [this] { choose(2); });
    refresh();
}

void ConflictPanel::setConflicts(MergeConflicts* conflicts, const QString& name)
{
    // This drops the destroyed handler along with changed; otherwise the end of the former
    // conflicts would reset the pointer to the new ones.
    if (m_conflicts)
        disconnect(m_conflicts, nullptr, this, nullptr);
    m_conflicts = conflicts;
    m_labelTarget.setText(conflicts ? text(IDS_CONFLICT_MERGED_INTO).arg(name) : QString());
    if (conflicts) {
        connect(conflicts, &MergeConflicts::changed, this, &ConflictPanel::refresh);
        connect(conflicts, &QObject::destroyed, this, [this] {
            m_conflicts = nullptr;
            refresh();
        });
    }
    // Emptying the list sets its current row to -1, so setCurrentRow(0) below is a real change and
    // announces the first conflict. With an old row 0 left in place it would signal nothing.
    m_list.clear();
    refresh();
    if (m_list.count() > 0)
        m_list.setCurrentRow(0);
}

void ConflictPanel::refresh()
{
    const int count = m_conflicts ? m_conflicts->count() : 0;
    {
        // The lines follow every change in place: the current one stays, and nothing is shown again.
        m_bRefreshing = true;
        const QSignalBlocker blocker(m_list);
        // Read before clear(), which loses the current row.
        const int current = m_list.currentRow();
        if (m_list.count() != count) {
            m_list.clear();
            for (int c = 0; c < count; ++c)
                m_list.addItem(QString());
        }
        for (int c = 0; c < count; ++c) {
            QListWidgetItem* item = m_list.item(c);
            item->setText(m_conflicts->lineText(c));
            QFont font = item->font();
            font.setBold(!m_conflicts->isResolved(c));
            item->setFont(font);
        }
        // With row 4 current and the count down from 6 to 3, no row is made current and the
        // details go empty.
        if (current >= 0 && current < count)
            m_list.setCurrentRow(current);
        m_bRefreshing = false;
    }
    if (!m_conflicts)
        m_labelSummary.clear();
    else if (count == 0)
        m_labelSummary.setText(text(IDS_CONFLICT_NONE));
    else if (const int left = m_conflicts->unresolvedCount(); left == 0)
        m_labelSummary.setText(text(IDS_CONFLICT_ALL_RESOLVED).arg(count));
    else
        m_labelSummary.setText(text(IDS_CONFLICT_SUMMARY).arg(count).arg(left));
    // The blocked list reported no row change, so the details are brought up to date here, after
    // the lines.
    updateDetails();
}

void ConflictPanel::updateDetails()
{
    const int c = m_list.currentRow();
    const bool shown = m_conflicts && c >= 0 && c < m_conflicts->count();
    using Choice = MergeConflicts::Choice;
    // The test of shown comes first in each term, so MergeConflicts is never asked about row -1 or
    // through a null pointer.
    const bool enable[3] = { shown && m_conflicts->canChoose(c, Choice::Ours),
        shown && m_conflicts->canChoose(c, Choice::Theirs), shown && m_conflicts->canChoose(c, Choice::Both) };
    QPushButton* buttons[3] = { &m_btnOurs, &m_btnTheirs, &m_btnBoth };
    for (int b = 0; b < 3; ++b) {
        // A button disabled with the keyboard would hand it on along the tab chain, perhaps into another
        // project's window, which that would activate: the list keeps it instead.
        if (!enable[b] && buttons[b]->hasFocus())
            m_list.setFocus(Qt::OtherFocusReason);
        buttons[b]->setEnabled(enable[b]);
    }
    if (!shown) {
        m_baseText.clear();
        m_oursText.clear();
        m_theirsText.clear();
        return;
    }
    const QString removed = text(IDS_CONFLICT_ENTRY_REMOVED);
    m_baseText.setPlainText(TextCodec::toQString(m_conflicts->baseText(c)));
    // A side that removed the entry has no text to show; the notice tells that apart from a text
    // that is merely empty.
    m_oursText.setPlainText(m_conflicts->oursRemoved(c) ? removed : TextCodec::toQString(m_conflicts->oursText(c)));
    m_theirsText.setPlainText(
        m_conflicts->theirsRemoved(c) ? removed : TextCodec::toQString(m_conflicts->theirsText(c)));
}

void ConflictPanel::choose(int choice)
{
    // The row is kept by number: the changed signal runs refresh(), which leaves the current row
    // in place while the count stays the same.
    const int c = m_list.currentRow();
    if (!m_conflicts || c < 0)
        return;
    m_conflicts->choose(c, static_cast<MergeConflicts::Choice>(choice));
    // On to the next conflict left, so that a merge is walked with the buttons alone.
    for (int step = 1; m_conflicts && step < m_conflicts->count(); ++step) {
        // The search wraps round and leaves out c itself: from row 3 of 5 it tries 4, 0, 1, 2.
        // When all of those are resolved, the current row stays.
        const int next = (c + step) % m_conflicts->count();
        if (!m_conflicts->isResolved(next)) {
            m_list.setCurrentRow(next);
            break;
        }
    }
}
