/*
 * Shows the figures of a knowledge base as read-only text with a button that copies them. They are
 * worked out once, in the constructor, so an open dialog does not follow later edits.
 */
#include "StatisticsDlg.h"

#include "KbStatistics.h"
#include "Resource.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QVBoxLayout>

StatisticsDlg::StatisticsDlg(const CKnowledgeBase& knowledgeBase, const QString& title, QWidget* parent)
    : QDialog(parent)
    , m_buttons(QDialogButtonBox::Close)
    , m_btnCopy(m_buttons.addButton(QString::fromUtf8(IDS_STATISTICS_COPY), QDialogButtonBox::ActionRole))
{
    setObjectName(QStringLiteral("IDD_STATISTICS"));
    setWindowTitle(QString::fromUtf8(IDS_STATISTICS_TITLE).arg(title));
    m_btnCopy->setObjectName(QStringLiteral("IDC_STATISTICS_COPY"));
    // The editor's own words, whatever translation of Qt's the system has.
    m_buttons.button(QDialogButtonBox::Close)->setText(QString::fromUtf8(IDS_STATISTICS_CLOSE));
    m_text.setObjectName(QStringLiteral("IDC_STATISTICS_TEXT"));
    m_text.setReadOnly(true);
    m_text.setPlainText(QString::fromStdString(KbStatistics::Of(knowledgeBase).Text()));
    m_text.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text.setMinimumSize(m_text.fontMetrics().averageCharWidth() * 72, m_text.fontMetrics().height() * 18);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&m_text, 1);
    layout->addWidget(&m_buttons);
    connect(m_btnCopy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(text()); });
    // Close has the reject role and so arrives here; the copy button's action role leaves the
    // dialog open.
    connect(&m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}
