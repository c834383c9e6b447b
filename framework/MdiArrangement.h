#pragma once

#include <QObject>

class QEvent;
class QMdiArea;

// How the project windows of a multiple-document area are arranged: cascaded, tiled one above the other, and the
// area's own minimum kept up with them, so that the main window never gets smaller than its largest window's.
class MdiArrangement : public QObject {
    Q_OBJECT
public:
    explicit MdiArrangement(QMdiArea* area);
    ~MdiArrangement() override;

    // Each window one caption lower and to the right of the one behind it, all of one size, the active in front.
    void Cascade();
    // One above the other, each the full width of the area.
    void TileHorizontally();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMdiArea* m_area;
};
