#pragma once

#include <QLabel>

// A one-line label that gives way when space runs short: it asks for its whole text but can shrink to nothing,
// ending its text with "…" where it is cut, and shows the whole text as its tool tip while it is cut.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString shownText() const;
};
