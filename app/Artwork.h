#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

// The shell's pictures, drawn in code: tool-bar images, the program and project icons and the About picture.
class Artwork {
public:
    // The seven tool-bar images in button order: new, open, save, add entry, delete entry, search, add from file.
    static constexpr int kToolImageCount = 7;
    static constexpr int kToolImageWidth = 16;
    static constexpr int kToolImageHeight = 15;

    // Image index of the tool bar, 16 x 15 pixels with a transparent background.
    static QImage toolImage(int index);
    // The seven images side by side, 112 x 15 pixels, as the tool bar's one picture.
    static QImage toolStrip();
    // Icon 128 (IDR_MAINFRAME) or 129 (IDR_PROJECTTYPE) at 16 or 32 pixels; a null image for anything else.
    static QImage iconImage(int resourceId, int size);
    // Icon 128 or 129 with both sizes.
    static QIcon icon(int resourceId);
    // Bitmap 141, 68 x 238 pixels: a black strip with white lettering and the hand.
    static QImage aboutPicture();
};
