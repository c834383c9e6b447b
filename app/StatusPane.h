#pragma once

#include <QLabel>

// A sunken status-bar pane whose width follows its text, with room of one character around it, and never goes
// below its least width: a long text widens it instead of being cut.
class StatusPane : public QLabel {
    Q_OBJECT
public:
    explicit StatusPane(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
