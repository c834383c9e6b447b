/*
 * Tests the typed index at each change of the text and lets OK close the dialog only while it is
 * in range. entry() is the single test: onTextChanged() sets the button and the error text by it,
 * and the accepted handler asks it again before closing.
 */
#include "GoToEntryDlg.h"

#include "Resource.h"

#include <QRegularExpressionValidator>
#include <QVBoxLayout>

GoToEntryDlg::GoToEntryDlg(int count, int current, QWidget* parent)
    : QDialog(parent)
    , m_editIndex(this)
    , m_buttons(this)
    , m_nCount(count)
    , m_labelIndex(this)
    , m_labelError(this)
{
    setObjectName(QStringLiteral("IDD_GOTO_ENTRY"));
    setWindowTitle(QString::fromUtf8(IDS_GOTO_TITLE));
    m_labelIndex.setText(QString::fromUtf8(IDS_GOTO_LABEL).arg(count - 1));
    m_labelIndex.setBuddy(&m_editIndex);
    m_editIndex.setObjectName(QStringLiteral("IDC_GOTO_INDEX"));
    // Digits only; whether the number is in range is told beside it, so a long number is not cut off unseen.
    m_editIndex.setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), this));
    m_editIndex.setText(QString::number(current));
    // The first digit typed replaces the current index.
    m_editIndex.selectAll();
    m_labelError.setObjectName(QStringLiteral("IDC_GOTO_ERROR"));
    m_labelError.setStyleSheet(QStringLiteral("color: red"));
    // The dialog keeps one size whether the error shows or not.
    m_labelError.setMinimumWidth(
        m_labelError.fontMetrics().horizontalAdvance(QString::fromUtf8(IDS_GOTO_OUT_OF_RANGE).arg(count - 1)));

    m_btnOk = m_buttons.addButton(QString::fromUtf8(IDS_GOTO_OK), QDialogButtonBox::AcceptRole);
    m_btnOk->setObjectName(QStringLiteral("IDOK"));
    m_btnOk->setDefault(true);
    QPushButton* cancel = m_buttons.addButton(QString::fromUtf8(IDS_GOTO_CANCEL), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    connect(&m_buttons, &QDialogButtonBox::accepted, this, [this] {
        if (entry() >= 0)
            accept();
    });
    connect(&m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(&m_editIndex, &QLineEdit::textChanged, this, &GoToEntryDlg::onTextChanged);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&m_labelIndex);
    layout->addWidget(&m_editIndex);
    layout->addWidget(&m_labelError);
    layout->addWidget(&m_buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The text was set before textChanged was connected, so the button and the error get their
    // first state here, once m_btnOk exists.
    onTextChanged();
}

// Empty text fails the conversion and gives -1. Ten digits can exceed an int, so the value is
// narrowed only after the range check: with a count of 5, "4" gives 4, while "5" and "9999999999"
// give -1.
int GoToEntryDlg::entry() const
{
    bool ok = false;
    const qlonglong value = m_editIndex.text().toLongLong(&ok);
    return ok && value >= 0 && value < m_nCount ? static_cast<int>(value) : -1;
}

void GoToEntryDlg::onTextChanged()
{
    const bool inRange = entry() >= 0;
    m_btnOk->setEnabled(inRange);
    // An empty edit disables OK but shows no error, as while one index is cleared to type another.
    m_labelError.setText(inRange || m_editIndex.text().isEmpty()
            ? QString()
            : QString::fromUtf8(IDS_GOTO_OUT_OF_RANGE).arg(m_nCount - 1));
}
