#pragma once

#include <QFrame>
#include <QImage>

class QPaintEvent;

// The picture at the left of the project properties dialog: a sunken frame that shows the bitmap at its own size
// from the top left corner of its inside, cut off where the frame is smaller.
class PropertiesPicture : public QFrame {
    Q_OBJECT
public:
    explicit PropertiesPicture(QWidget* parent = nullptr);

    // The bitmap IDB_PROPERTIES_PICTURE: 68 x 115 pixels, 24 bits per pixel.
    static const QImage& bitmap();

protected:
    void paintEvent(QPaintEvent* event) override;
};
