/*
 * Builds a fixed-size dialog whose children are placed in dialog units, converted to pixels from
 * the metrics of the chosen font. The constructor settles the font and base units first, because
 * the rectangles after that, the box's own size included, depend on them. DoModal hands the
 * finished dialog to the prompts, and each show centres it over its parent's window again.
 */
#include "AboutDlg.h"

#include "AppResource.h"
#include "Artwork.h"
#include "Prompts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QStyle>

#include <algorithm>

namespace {

// Width of the version line in dialog units.
constexpr int kVersionWidth = 69;

int scale(int units, qreal base, int divisor)
{
    // Halves round away from zero: 205 units at base 6 and divisor 4 give 307.5, so 308 pixels.
    return qRound(units * base / divisor);
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("IDD_ABOUTBOX"));
    setWindowTitle(QString::fromUtf8(kAboutTitle));
    const QFont font = dialogFont();
    setFont(font);
    const QString versionText = QString::fromUtf8(kAboutVersion);
    QSizeF base = baseUnits(font);
    // A stand-in font may be wider than the box was drawn for: the whole box widens alike, so the version
    // line fits its place and nothing is cut off.
    const qreal versionUnits = (QFontMetricsF(font).horizontalAdvance(versionText) + 2) * 4 / kVersionWidth;
    // The base can only grow here. A text 118 pixels wide needs 120 * 4 / 69, about 6.96, which
    // beats a base of 6 and maps the 69 units back to 120 pixels.
    base.setWidth(std::max(base.width(), versionUnits));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("IDB_ABOUT_PICTURE"));
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picture->setLineWidth(1);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setPixmap(QPixmap::fromImage(Artwork::aboutPicture()));
    // The picture control takes the size of its bitmap, with its frame around it.
    const int frame = picture->frameWidth();
    // Only the corner of this rectangle is used: the 68 x 238 bitmap with a frame of 1 makes the
    // control 70 x 240.
    const QRect pictureBox = mapDialogRect(base, 1, 1, 47, 148);
    picture->setGeometry(
        pictureBox.x(), pictureBox.y(), picture->pixmap().width() + 2 * frame, picture->pixmap().height() + 2 * frame);

    auto* text = new QLabel(QString::fromUtf8(kAboutText), this);
    text->setObjectName(QStringLiteral("IDC_STATIC_TEXT"));
    text->setAlignment(Qt::AlignRight | Qt::AlignTop);
    text->setWordWrap(true);
    text->setGeometry(mapDialogRect(base, 64, 25, 140, 74));

    auto* version = new QLabel(versionText, this);
    version->setObjectName(QStringLiteral("IDC_STATIC_VERSION"));
    version->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    version->setGeometry(mapDialogRect(base, 135, 1, kVersionWidth, 8));

    auto* close = new QPushButton(QString::fromUtf8(kAboutClose), this);
    close->setObjectName(QStringLiteral("IDOK"));
    close->setDefault(true);
    close->setGeometry(mapDialogRect(base, 152, 133, 52, 16));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(mapDialogRect(base, 0, 0, 205, 150).size());
}

int CAboutDlg::DoModal()
{
    return Prompts::instance().runDialog(*this);
}

QFont CAboutDlg::dialogFont()
{
    const QString family = QString::fromUtf8(kDialogFontFamily);
    // QFont accepts a missing family and silently substitutes another, so the name is looked up
    // first. The fallback keeps its own point size.
    if (!QFontDatabase::families().contains(family))
        return QApplication::font();
    QFont font(family);
    font.setPointSize(kDialogFontPoints);
    return font;
}

QSizeF CAboutDlg::baseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    return QSizeF(metrics.averageCharWidth(), metrics.height());
}

QRect CAboutDlg::mapDialogRect(const QSizeF& base, int x, int y, int width, int height)
{
    // Position and size round separately, so edges can shift by a pixel: at base width 6, x 1 and
    // width 1 both become 2 and end at 4, while 2 units alone make 3.
    return QRect(scale(x, base.width(), 4), scale(y, base.height(), 8), scale(width, base.width(), 4),
        scale(height, base.height(), 8));
}

void CAboutDlg::showEvent(QShowEvent* event)
{
    // Centred over the main window, not wherever the window manager would put it.
    if (QWidget* owner = parentWidget()) {
        // The parent may itself be a child widget, so its top-level window is the one measured.
        const QRect ownerBox = owner->window()->geometry();
        setGeometry(QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, size(), ownerBox));
    }
    QDialog::showEvent(event);
}
