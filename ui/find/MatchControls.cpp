/*
 * Offers the field to search and three match toggles, and gives them back as a field number and a
 * MatchOptions. Each combo item carries its field value as item data, so the choice is read and
 * set by that value and not by its position in the list.
 */
#include "MatchControls.h"

#include "EntryScan.h"
#include "Resource.h"

#include <QHBoxLayout>

MatchControls::MatchControls(QWidget* parent)
    : QWidget(parent)
    , m_comboField(this)
    , m_btnCase(this)
    , m_btnWord(this)
    , m_btnRegex(this)
{
    m_comboField.setObjectName(QStringLiteral("IDC_MATCH_FIELD"));
    m_comboField.addItem(QString::fromUtf8(IDS_FIELD_CHOICE_SHOWN), kShownField);
    // Positions run one ahead of field numbers: field 0 sits at index 1, behind the shown-field
    // item.
    for (int k = 0; k < KbEntry::kFieldCount; ++k)
        m_comboField.addItem(QString::fromUtf8(IDS_FIELD_NAMES[k]), k);
    m_comboField.addItem(QString::fromUtf8(IDS_FIELD_CHOICE_ALL), EntryScan::kAllFields);
    m_comboField.setSizeAdjustPolicy(QComboBox::AdjustToContents);

    struct Toggle {
        QToolButton& button;
        const char* name;
        const char* text;
        const char* tip;
    };
    const Toggle toggles[] = { { m_btnCase, "IDC_MATCH_CASE", IDS_MATCH_CASE, IDS_MATCH_CASE_TIP },
        { m_btnWord, "IDC_WHOLE_WORD", IDS_WHOLE_WORD, IDS_WHOLE_WORD_TIP },
        { m_btnRegex, "IDC_REGEX", IDS_REGEX, IDS_REGEX_TIP } };

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(&m_comboField);
    for (const Toggle& toggle : toggles) {
        toggle.button.setObjectName(QString::fromLatin1(toggle.name));
        toggle.button.setText(QString::fromUtf8(toggle.text));
        toggle.button.setToolTip(QString::fromUtf8(toggle.tip));
        toggle.button.setAccessibleName(QString::fromUtf8(toggle.tip));
        toggle.button.setCheckable(true);
        toggle.button.setAutoRaise(true);
        layout->addWidget(&toggle.button);
        connect(&toggle.button, &QToolButton::toggled, this, &MatchControls::changed);
    }
    // Connected after the items are in, because adding the first one moves the current index from
    // -1 to 0 and would emit changed() from the constructor.
    connect(&m_comboField, &QComboBox::currentIndexChanged, this, &MatchControls::changed);
}

int MatchControls::fieldChoice() const
{
    return m_comboField.currentData().toInt();
}

void MatchControls::setFieldChoice(int choice)
{
    // A choice that no item holds gives -1 and leaves the current one in place.
    const int index = m_comboField.findData(choice);
    if (index >= 0)
        m_comboField.setCurrentIndex(index);
}

MatchOptions MatchControls::options() const
{
    return MatchOptions { m_btnCase.isChecked(), m_btnWord.isChecked(), m_btnRegex.isChecked() };
}

void MatchControls::setOptions(const MatchOptions& options)
{
    // Each button that really changes emits changed() on its own. Going from all off to case and
    // regex on emits twice, and a listener at the first signal sees just the case toggle set.
    m_btnCase.setChecked(options.matchCase);
    m_btnWord.setChecked(options.wholeWord);
    m_btnRegex.setChecked(options.regularExpression);
}
