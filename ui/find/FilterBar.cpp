/*
 * Lays out the filter text, the match controls and the count in one row, and funnels changes of
 * text and controls into the single changed() signal. The bar does no matching itself: the outcome
 * comes in through the setters for count, error and searching state. It starts hidden until open()
 * shows it.
 */
#include "FilterBar.h"

#include "Cp1251Validator.h"
#include "Resource.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>

FilterBar::FilterBar(QWidget* parent)
    : QWidget(parent)
    , m_editText(this)
    , m_controls(this)
    , m_labelCount(this)
{
    setObjectName(QStringLiteral("IDC_FILTER_BAR"));
    m_editText.setObjectName(QStringLiteral("IDC_FILTER_TEXT"));
    m_editText.setPlaceholderText(QString::fromUtf8(IDS_FILTER_PLACEHOLDER));
    m_editText.setAccessibleName(QString::fromUtf8(IDS_FILTER_NAME));
    m_editText.setClearButtonEnabled(true);
    m_editText.setValidator(new Cp1251Validator(&m_editText));
    m_labelCount.setObjectName(QStringLiteral("IDC_FILTER_COUNT"));
    // Room for the count of a large project, so that the text edit keeps its width while the count changes.
    m_labelCount.setMinimumWidth(m_labelCount.fontMetrics().horizontalAdvance(
        QString::fromUtf8(IDS_FILTER_COUNT).arg(QStringLiteral("0 000 000"), QStringLiteral("0 000 000"))));
    m_labelCount.setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(&m_editText, 1);
    layout->addWidget(&m_controls);
    layout->addWidget(&m_labelCount);
    // Focus given to the bar goes on to the text edit.
    setFocusProxy(&m_editText);

    connect(&m_editText, &QLineEdit::textChanged, this, &FilterBar::changed);
    connect(&m_controls, &MatchControls::changed, this, &FilterBar::changed);
    hide();
}

void FilterBar::open()
{
    show();
    m_editText.setFocus(Qt::ShortcutFocusReason);
    m_editText.selectAll();
}

void FilterBar::dismiss()
{
    hide();
    // Clearing emits changed() at once, ahead of dismissed(), so its listeners find the bar
    // already hidden and the text empty.
    m_editText.clear();
    emit dismissed();
}

void FilterBar::setError(const QString& error)
{
    m_bError = true;
    QPalette palette = m_editText.palette();
    palette.setColor(QPalette::Text, Qt::red);
    m_editText.setPalette(palette);
    m_editText.setToolTip(error);
}

void FilterBar::clearError()
{
    if (!m_bError)
        return;
    m_bError = false;
    // A default palette drops the red set for the error, and the edit follows its inherited
    // colours again.
    m_editText.setPalette(QPalette());
    m_editText.setToolTip(QString());
}

void FilterBar::setCount(int shown, int total)
{
    // Digits are grouped the Russian way whatever the system locale is: 12345 shows as 12 345.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    m_labelCount.setText(QString::fromUtf8(IDS_FILTER_COUNT).arg(russian.toString(shown), russian.toString(total)));
}

void FilterBar::clearCount()
{
    m_labelCount.clear();
}

void FilterBar::setSearching()
{
    m_labelCount.setText(QStringLiteral("…"));
}

void FilterBar::keyPressEvent(QKeyEvent* event)
{
    // The key gets here when the focused child ignores it, as a line edit does with Escape. With a
    // modifier held it goes on to the parent.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}
