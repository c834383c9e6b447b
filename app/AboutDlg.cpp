#include "AboutDlg.h"

#include "AppResource.h"
#include "Artwork.h"
#include "Prompts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QStyle>

namespace {

// Dialog units to pixels, rounded as the platform's MulDiv does.
int scale(int units, int base, int divisor)
{
    return (units * base + divisor / 2) / divisor;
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

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("IDB_ABOUT_PICTURE"));
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picture->setLineWidth(1);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setPixmap(QPixmap::fromImage(Artwork::aboutPicture()));
    // The picture control takes the size of its bitmap, with its frame around it.
    const int frame = picture->frameWidth();
    const QRect pictureBox = mapDialogRect(font, 1, 1, 47, 148);
    picture->setGeometry(
        pictureBox.x(), pictureBox.y(), picture->pixmap().width() + 2 * frame, picture->pixmap().height() + 2 * frame);

    auto* text = new QLabel(QString::fromUtf8(kAboutText), this);
    text->setObjectName(QStringLiteral("IDC_STATIC_TEXT"));
    text->setAlignment(Qt::AlignRight | Qt::AlignTop);
    text->setWordWrap(true);
    text->setGeometry(mapDialogRect(font, 64, 25, 140, 74));

    auto* version = new QLabel(QString::fromUtf8(kAboutVersion), this);
    version->setObjectName(QStringLiteral("IDC_STATIC_VERSION"));
    version->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    version->setGeometry(mapDialogRect(font, 135, 1, 69, 8));

    auto* close = new QPushButton(QString::fromUtf8(kAboutClose), this);
    close->setObjectName(QStringLiteral("IDOK"));
    close->setDefault(true);
    close->setGeometry(mapDialogRect(font, 152, 133, 52, 16));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(mapDialogRect(font, 0, 0, 205, 150).size());
}

int CAboutDlg::DoModal()
{
    return Prompts::instance().runDialog(*this);
}

QFont CAboutDlg::dialogFont()
{
    const QString family = QString::fromUtf8(kDialogFontFamily);
    if (!QFontDatabase::families().contains(family))
        return QApplication::font();
    QFont font(family);
    font.setPointSize(kDialogFontPoints);
    return font;
}

QRect CAboutDlg::mapDialogRect(const QFont& font, int x, int y, int width, int height)
{
    const QFontMetrics metrics(font);
    const int baseX = metrics.averageCharWidth();
    const int baseY = metrics.height();
    return QRect(scale(x, baseX, 4), scale(y, baseY, 8), scale(width, baseX, 4), scale(height, baseY, 8));
}

void CAboutDlg::showEvent(QShowEvent* event)
{
    // Centred over the main window, not wherever the window manager would put it.
    if (QWidget* owner = parentWidget()) {
        const QRect ownerBox = owner->window()->geometry();
        setGeometry(QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, size(), ownerBox));
    }
    QDialog::showEvent(event);
}
