/*
 * Produces the program's pictures in code, without image files: small ones from character grids,
 * larger ones from vector shapes drawn with QPainter. Grids pass through imageFromGrid, which
 * turns each letter into a palette colour, while the 32-pixel icons and the About picture share
 * one hand outline and one logo, both defined on a 32-unit grid and scaled into a target box. The
 * public functions choose between these two routes by image index, resource id or size, and return
 * a null image for a request they do not cover. No state is kept, so each call draws its result
 * anew.
 */
#include "Artwork.h"

#include "AppResource.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <array>
#include <cstring>
#include <stdexcept>

namespace {

using Grid = std::array<const char*, 16>;

// The sixteen colours of the classic palette, one letter each; "." is transparent.
QColor paletteColour(char key)
{
    // Case matters: "n" is dark green and "N" dark blue.
    switch (key) {
    case 'k':
        return QColor(0, 0, 0);
    case 'm':
        return QColor(128, 0, 0);
    case 'n':
        return QColor(0, 128, 0);
    case 'o':
        return QColor(128, 128, 0);
    case 'N':
        return QColor(0, 0, 128);
    case 't':
        return QColor(0, 128, 128);
    case 'd':
        return QColor(128, 128, 128);
    case 'g':
        return QColor(192, 192, 192);
    case 'r':
        return QColor(255, 0, 0);
    case 'G':
        return QColor(0, 255, 0);
    case 'y':
        return QColor(255, 255, 0);
    case 'b':
        return QColor(0, 0, 255);
    case 'c':
        return QColor(0, 255, 255);
    case 'w':
        return QColor(255, 255, 255);
    // Besides ".", an unknown letter also ends up here, so a mistyped one leaves a transparent
    // hole and raises no error.
    default:
        return QColor(Qt::transparent);
    }
}

// Paints a pixel grid of the given size; a row of the wrong length is a fault in the artwork, not in the input.
QImage imageFromGrid(const Grid& grid, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Only the first height rows are read. That matters for grids with fewer rows than the array
    // holds: the letters of the extension fill five, the rest are null pointers, and strlen must
    // not reach them. A caller must therefore never pass a height above the number of filled rows.
    for (int y = 0; y < height; ++y) {
        if (std::strlen(grid[y]) != static_cast<std::size_t>(width))
            throw std::logic_error("pixel grid row of the wrong width");
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, paletteColour(grid[y][x]));
    }
    return image;
}

// The tool-bar images, 16 x 15 each (the sixteenth row is unused).
// clang-format off
const std::array<Grid, Artwork::kToolImageCount> kToolGrids = { {
    // A blank sheet with a folded corner.
    {
        "..kkkkkkkk......",
        "..kwwwwwwkk.....",
        "..kwwwwwwkwk....",
        "..kwwwwwwkwwk...",
        "..kwwwwwwkkkkk..",
        "..kwwwwwwwwwgk..",
        "..kwwwwwwwwwgk..",
        "..kwwwwwwwwwgk..",
        "..kwwwwwwwwwgk..",
        "..kwwwwwwwwwgk..",
        "..kwwwwwwwwwgk..",
        "..kwwwwwwwwwgk..",
        "..kwwwwwwwwwgk..",
        "..kggggggggggk..",
        "..kkkkkkkkkkkk..",
        "",
    },
    // A folder opening, its flap swinging forward.
    {
        "................",
        "..........kkk...",
        ".........k...k.k",
        "..............kk",
        ".kkkk........kkk",
        "kywyykkkkkkk....",
        "kwyyyyyyyyyk....",
        "kyyykkkkkkkkkkk.",
        "kyykoooooooooook",
        "kykoooooooooook.",
        "kyoooooooooook..",
        "kkooooooooook...",
        "kkkkkkkkkkkk....",
        "................",
        "................",
        "",
    },
    // A floppy disk: shutter above, label below.
    {
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kNNkggggggkNNk.",
        ".kNNkggkkggkNNk.",
        ".kNNkggkkggkNNk.",
        ".kNNkggggggkNNk.",
        ".kNNNkkkkkkNNNk.",
        ".kNNNNNNNNNNNNk.",
        ".kNNkkkkkkkkNNk.",
        ".kNkwwwwwwwwkNk.",
        ".kNkwkkkkkkwkNk.",
        ".kNkwwwwwwwwkNk.",
        ".kNkwkkkkkkwkNk.",
        ".kkkwwwwwwwwkkk.",
        "..kkkkkkkkkkkk..",
        "",
    },
    // A green tree of nodes: a root and its branches.
    {
        "................",
        ".kkkk...........",
        ".kGnk...........",
        ".knnk...........",
        ".kkkk...........",
        "...k............",
        "...k.....kkkk...",
        "...kkkkkkkGnk...",
        "...k.....knnk...",
        "...k.....kkkk...",
        "...k.......k....",
        "...k.....kkkk...",
        "...kkkkkkkGnk...",
        ".........knnk...",
        ".........kkkk...",
        "",
    },
    // A red cross.
    {
        "................",
        "................",
        "..rr.......rr...",
        "..rrr.....rrm...",
        "...rrr...rrm....",
        "....rrr.rrm.....",
        ".....rrrrm......",
        "......rrm.......",
        ".....rrrrr......",
        "....rrm.rrr.....",
        "...rrm...rrr....",
        "..rrm.....rrr...",
        "..rm.......rm...",
        "................",
        "................",
        "",
    },
    // Binoculars, seen from the eyepieces.
    {
        "................",
        "...kkk....kkk...",
        "...kgk....kgk...",
        "..kkkkk..kkkkk..",
        "..kgddk..kgddk..",
        ".kkgddkkkkgddkk.",
        ".kgdddkgdkgdddk.",
        "kkgdddkkkkgdddkk",
        "kgddddk..kgddddk",
        "kgddddk..kgddddk",
        "kkkkkkk..kkkkkkk",
        "kbbcbbk..kbbcbbk",
        "kbcbbbk..kbcbbbk",
        "kkkkkkk..kkkkkkk",
        "................",
        "",
    },
    // A black open hand.
    {
        ".......kk.......",
        ".......kk.kk....",
        "....kk.kk.kk....",
        "....kk.kk.kk.kk.",
        "....kk.kk.kk.kk.",
        "....kk.kk.kk.kk.",
        "....kkkkkkkkkkk.",
        "k...kkkkkkkkkkk.",
        "kk..kkkkkkkkkkk.",
        ".kk.kkkkkkkkkkk.",
        "..kkkkkkkkkkkkk.",
        "...kkkkkkkkkkkk.",
        "....kkkkkkkkkk..",
        ".....kkkkkkkkk..",
        "......kkkkkkk...",
        "",
    },
} };

// The program icon at 16 pixels: the hand with its logo on the palm.
const Grid kProgramIcon16 = {
    "........kk......",
    "........kk.kk...",
    ".....kk.kk.kk...",
    ".....kk.kk.kk.kk",
    ".....kk.kk.kk.kk",
    ".....kk.kk.kk.kk",
    ".....kkkkkkkkkkk",
    ".k...kkkkkkkkkkk",
    ".kk..kkkwwwkkkkk",
    "..kk.kkkwrwkkkkk",
    "...kkkkkwwwkkkkk",
    "....kkkkkkkkkkkk",
    ".....kkkkkkkkkk.",
    "......kkkkkkkkk.",
    ".......kkkkkkk..",
    ".......kkkkkkk..",
};

// The project icon at 16 pixels: a smaller hand and ".op" in the top right corner.
const Grid kProjectIcon16 = {
    ".........NNN.NNN",
    ".........N.N.N.N",
    ".......N.NNN.NNN",
    ".....kk......N..",
    ".....kk.kk...N..",
    "..kk.kk.kk......",
    "..kk.kk.kk.kk...",
    "..kk.kk.kk.kk...",
    "..kk.kk.kk.kk...",
    "k.kkkkkkkkkkk...",
    "kkkkkkkkkkkkk...",
    ".kkkkkkkkkkkk...",
    "..kkkkkkkkkkk...",
    "..kkkkkkkkkk....",
    "...kkkkkkkk.....",
    "...kkkkkkkk.....",
};

// ".op" as pixel letters, nine by five.
const Grid kExtensionLetters = {
    "..NNN.NNN",
    "..N.N.N.N",
    "N.NNN.NNN",
    "......N..",
    "......N..",
};
// clang-format on

// The open hand as a shape on a 32 x 32 grid, thumb on the left.
QPainterPath handPath()
{
    QPainterPath hand;
    // The parts below overlap on purpose. Under Qt's default odd-even rule each overlap would
    // become a hole; winding fill keeps it solid.
    hand.setFillRule(Qt::WindingFill);
    // Each entry is x, y, width, height. The fingers stand half a unit apart and all reach below y
    // 13, where the palm begins, so they join it: the first spans y 5 to 22.
    const QRectF fingers[]
        = { { 8.5, 5, 4.6, 17 }, { 13.6, 1, 4.6, 20 }, { 18.7, 3, 4.6, 18 }, { 23.8, 7.5, 4.2, 14 } };
    for (const QRectF& finger : fingers)
        hand.addRoundedRect(finger, 2.3, 2.3);
    hand.addRoundedRect(QRectF(8.5, 13, 19.5, 13.5), 4, 4);
    // The wrist starts at 24, inside the palm that ends at 26.5, and runs to the bottom edge of
    // the grid.
    hand.addRect(QRectF(11.5, 24, 13.5, 8));

    QPainterPath thumb;
    // Centred on the origin, so that the rotation below turns the thumb about its own middle.
    thumb.addRoundedRect(QRectF(-2.4, -7.5, 4.8, 15), 2.4, 2.4);
    QTransform place;
    // QTransform applies the later call first: the thumb is rotated, then moved, and its middle
    // lands on (7, 19.5). Swapping the two calls would swing that point around the origin. The
    // tilt takes the upper end to about (2.4, 13.6), left of the fingers, and the lower end to
    // about (11.6, 25.4), inside the palm.
    place.translate(7, 19.5);
    place.rotate(-38);
    hand.addPath(place.map(thumb));
    // Merges the overlapping parts into one outline, so they fill as a single shape.
    return hand.simplified();
}

// Draws the hand into box, scaled from its 32-unit grid.
void drawHand(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.save();
    painter.translate(box.topLeft());
    // The axes scale separately, so a box that is not square would stretch the hand. A 52-pixel
    // box gives a factor of 1.625.
    painter.scale(box.width() / 32.0, box.height() / 32.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(handPath());
    painter.restore();
}

// The logo on the palm: a ring around a red dot, on the hand's 32-unit grid.
void drawLogo(QPainter& painter, const QRectF& box, const QColor& ring)
{
    painter.save();
    painter.translate(box.topLeft());
    painter.scale(box.width() / 32.0, box.height() / 32.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ring);
    // This is a full disc; the ring appears only because the smaller red dot is painted over its
    // middle. The logo sits on the palm only when it gets the same box as the hand and is drawn
    // after it.
    painter.drawEllipse(QPointF(18.5, 19.5), 4.2, 4.2);
    painter.setBrush(QColor(220, 0, 0));
    painter.drawEllipse(QPointF(18.5, 19.5), 2.0, 2.0);
    painter.restore();
}

QImage programIcon32()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawHand(painter, QRectF(0, 0, 32, 32), Qt::black);
    drawLogo(painter, QRectF(0, 0, 32, 32), Qt::white);
    return image;
}

QImage projectIcon32()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The smaller hand stands in the bottom left corner and leaves 6 pixels free above and to the
    // right for the letters.
    const QRectF handBox(0, 6, 26, 26);
    drawHand(painter, handBox, Qt::black);
    drawLogo(painter, handBox, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The letters at twice their size, so the extension stays crisp.
    const QImage letters = imageFromGrid(kExtensionLetters, 9, 5);
    // The target is exactly twice 9 x 5, so each letter pixel becomes a 2 x 2 block, and 14 + 18
    // ends at the right edge, 32. Transparent grid pixels leave the hand beneath untouched.
    painter.drawImage(QRect(14, 0, 18, 10), letters);
    return image;
}

} // namespace

QImage Artwork::toolImage(int index)
{
    // The image numbers in kCommands follow the order of kToolGrids: 4 is the red cross of
    // ID_ENTRY_DELETE. Reordering the grids means renumbering the commands. The value -1, for a
    // command without an image, yields a null image here.
    if (index < 0 || index >= kToolImageCount)
        return {};
    return imageFromGrid(kToolGrids[static_cast<std::size_t>(index)], kToolImageWidth, kToolImageHeight);
}

QImage Artwork::toolStrip()
{
    QImage strip(kToolImageWidth * kToolImageCount, kToolImageHeight, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    // Image i starts at i times the image width, so with 16-pixel images number 3 begins at x 48.
    for (int i = 0; i < kToolImageCount; ++i)
        painter.drawImage(i * kToolImageWidth, 0, toolImage(i));
    return strip;
}

QImage Artwork::iconImage(int resourceId, int size)
{
    // Nothing is scaled to other sizes: 16 comes from a hand-set pixel grid and 32 from the vector
    // hand.
    if (size != 16 && size != 32)
        return {};
    if (resourceId == IDR_MAINFRAME)
        return size == 16 ? imageFromGrid(kProgramIcon16, 16, 16) : programIcon32();
    if (resourceId == IDR_PROJECTTYPE)
        return size == 16 ? imageFromGrid(kProjectIcon16, 16, 16) : projectIcon32();
    return {};
}

QIcon Artwork::icon(int resourceId)
{
    QIcon result;
    for (int size : { 16, 32 }) {
        // An unknown id gives null images for both sizes, so the result is then an icon without
        // pixmaps. QPixmap needs a running GUI application, unlike the QImage functions here.
        const QImage image = iconImage(resourceId, size);
        if (!image.isNull())
            result.addPixmap(QPixmap::fromImage(image));
    }
    return result;
}

QImage Artwork::aboutPicture()
{
    // The About box sizes its picture control from this bitmap, so a change here changes the
    // layout there.
    constexpr int width = 68;
    constexpr int height = 238;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Leaves 8 pixels on either side of the 68. The colours are the reverse of the icons', since
    // the ground is black.
    const QRectF handBox(8, 10, 52, 52);
    drawHand(painter, handBox, Qt::white);
    drawLogo(painter, handBox, Qt::black);

    // A painter starts with a black pen, which would not show on this ground.
    painter.setPen(QPen(Qt::white, 1));
    // A one-pixel pen centred on 72.5 covers row 72 exactly; at a whole number, antialiasing would
    // smear it over two rows.
    painter.drawLine(QPointF(10, 72.5), QPointF(width - 10, 72.5));

    // The name runs up the strip, read with the head tilted to the left.
    painter.save();
    // After the turn, local x runs up the strip and local y runs to the right, so a local point
    // (x, y) lands on (34 + y, 160 - x). The name's rectangle covers columns 10 to 50, the small
    // line's columns 48 to 62, and both are centred on row 160.
    painter.translate(width / 2.0, 160);
    painter.rotate(-90);
    QFont nameFont(QStringLiteral("DejaVu Sans"));
    nameFont.setPixelSize(34);
    nameFont.setBold(true);
    painter.setFont(nameFont);
    painter.drawText(QRectF(-75, -24, 150, 40), Qt::AlignCenter, QStringLiteral("orvel"));
    QFont smallFont(QStringLiteral("DejaVu Sans"));
    smallFont.setPixelSize(10);
    painter.setFont(smallFont);
    painter.drawText(QRectF(-75, 14, 150, 14), Qt::AlignCenter, QStringLiteral("project editor"));
    painter.restore();

    // Needs the upright coordinates that restore brought back; the white pen was set before the
    // save, so it still applies.
    painter.drawLine(QPointF(10, height - 12.5), QPointF(width - 10, height - 12.5));
    return image;
}
