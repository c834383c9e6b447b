#include "ProjectPropertiesDlg.h"

#include "Cp1251Validator.h"
#include "Resource.h"
#include "TextCodec.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QShowEvent>
#include <QSignalBlocker>

#include <limits>

namespace {

constexpr int kFieldCount = KbHeader::kFieldCount;

// Positions in dialog units (left, top, width, height), as the dialog template lays them out.
constexpr QRect kClientArea(0, 0, 274, 74);
constexpr QRect kOkRect(172, 59, 50, 14);
constexpr QRect kCancelRect(223, 59, 50, 14);
constexpr QRect kPictureRect(1, 1, 47, 109);
constexpr QRect kListRect(50, 1, 222, 41);
constexpr QRect kEditRect(50, 46, 222, 10);

// units * base / divisor, rounded to the nearest pixel.
int scaleUnits(int units, int base, int divisor)
{
    return (2 * units * base + divisor) / (2 * divisor);
}

} // namespace

CProjectPropertiesDlg::CProjectPropertiesDlg(QWidget* parent)
    : QDialog(parent)
    , m_editHeader(this)
    , m_listHeader(this)
    , m_btnOk(QString::fromUtf8(IDS_PROPERTIES_OK), this)
    , m_btnCancel(QString::fromUtf8(IDS_PROPERTIES_CANCEL), this)
    , m_wndPicture(this)
{
    setObjectName("IDD_PROJECT_PROPERTIES");
    setWindowTitle(QString::fromUtf8(IDS_PROPERTIES_TITLE));
    setFont(dialogFont());

    m_btnOk.setObjectName("IDOK");
    m_btnOk.setDefault(true);
    m_btnCancel.setObjectName("IDCANCEL");
    m_wndPicture.setObjectName("IDB_PROPERTIES_PICTURE");

    m_listHeader.setObjectName("IDC_HEADER_LIST");
    m_listHeader.setSelectionMode(QAbstractItemView::SingleSelection);
    m_listHeader.setSortingEnabled(false);
    m_listHeader.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_listHeader.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_editHeader.setObjectName("IDC_HEADER_EDIT");
    m_editHeader.setValidator(new Cp1251Validator(&m_editHeader));
    // Header texts read from a file can be longer than any typing limit; setText must never cut them.
    m_editHeader.setMaxLength(std::numeric_limits<int>::max());

    setTabOrder(&m_btnOk, &m_btnCancel);
    setTabOrder(&m_btnCancel, &m_listHeader);
    setTabOrder(&m_listHeader, &m_editHeader);

    connect(&m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_listHeader, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_bFilling)
            OnSelchangeHeaderList();
    });
    connect(&m_editHeader, &QLineEdit::textChanged, this, &CProjectPropertiesDlg::OnChangeHeaderEdit);

    placeControls();
}

QFont CProjectPropertiesDlg::dialogFont()
{
    const QString tahoma = QStringLiteral("Tahoma");
    if (QFontDatabase::families().contains(tahoma, Qt::CaseInsensitive))
        return QFont(tahoma, 8);
    return QApplication::font();
}

QRect CProjectPropertiesDlg::mapDialogRect(const QRect& units) const
{
    const QFontMetrics metrics(font());
    const int baseX = metrics.averageCharWidth();
    const int baseY = metrics.height();
    return QRect(scaleUnits(units.x(), baseX, 4), scaleUnits(units.y(), baseY, 8), scaleUnits(units.width(), baseX, 4),
        scaleUnits(units.height(), baseY, 8));
}

void CProjectPropertiesDlg::showEvent(QShowEvent* event)
{
    // A spontaneous show is the window system restoring it, not a new run of the dialog.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

bool CProjectPropertiesDlg::OnInitDialog()
{
    {
        // Every run starts with the empty edit box of the template, which is no change of a text.
        const QSignalBlocker blocker(m_editHeader);
        m_editHeader.clear();
    }
    m_nCurrentField = 0;
    FillHeaderList();
    m_btnOk.setFocus(Qt::OtherFocusReason);
    return true;
}

void CProjectPropertiesDlg::FillHeaderList()
{
    m_bFilling = true;
    m_listHeader.clear();
    for (int k = 0; k < kFieldCount; ++k)
        m_listHeader.addItem(QString::fromUtf8(IDS_HEADER_LABELS[k]) + TextCodec::toQString(*headerText(k)));
    // The keyboard cursor stays on the line being edited, so the arrow keys move on from there; nothing is selected.
    if (m_nCurrentField >= 0 && m_nCurrentField < kFieldCount)
        m_listHeader.selectionModel()->setCurrentIndex(
            m_listHeader.model()->index(m_nCurrentField, 0), QItemSelectionModel::NoUpdate);
    m_bFilling = false;
}

void CProjectPropertiesDlg::OnSelchangeHeaderList()
{
    const QModelIndexList selected = m_listHeader.selectionModel()->selectedIndexes();
    const int k = selected.isEmpty() ? -1 : selected.first().row();
    m_nCurrentField = k;
    if (k < 0 || k >= kFieldCount)
        return;
    {
        // Setting the text is a change even when it equals the old one: the change handler below always runs
        // exactly once, writes the text back unchanged and refills the list.
        const QSignalBlocker blocker(m_editHeader);
        m_editHeader.setText(TextCodec::toQString(*headerText(k)));
    }
    OnChangeHeaderEdit();
}

void CProjectPropertiesDlg::OnChangeHeaderEdit()
{
    if (std::string* text = headerText(m_nCurrentField)) {
        // The validator lets only characters of the code page into the edit box, so the conversion succeeds.
        if (const auto bytes = TextCodec::fromQString(m_editHeader.text()))
            *text = *bytes;
    }
    FillHeaderList();
}

std::string* CProjectPropertiesDlg::headerText(int k)
{
    switch (k) {
    case 0:
        return &m_strName;
    case 1:
        return &m_strDescription;
    case 2:
        return &m_strPartnerName;
    case 3:
        return &m_strAuthor;
    case 4:
        return &m_strAuthorMail;
    default:
        return nullptr;
    }
}

void CProjectPropertiesDlg::placeControls()
{
    setFixedSize(mapDialogRect(kClientArea).size());
    m_btnOk.setGeometry(mapDialogRect(kOkRect));
    m_btnCancel.setGeometry(mapDialogRect(kCancelRect));
    m_wndPicture.setGeometry(mapDialogRect(kPictureRect));
    m_listHeader.setGeometry(mapDialogRect(kListRect));
    m_editHeader.setGeometry(mapDialogRect(kEditRect));
}
