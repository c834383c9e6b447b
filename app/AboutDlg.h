#pragma once

#include <QDialog>

class QFont;
class QRect;
class QSizeF;

// The About box (dialog 100): the picture, the program's legal and contact lines, the version and "Закрыть".
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Runs the box modally through the prompts and returns when it is closed; the result means nothing.
    int DoModal();

    // The font the box is laid out in: "Tahoma" 8, or the default UI font where Tahoma is missing.
    static QFont dialogFont();
    // The dialog base units of font: its average character width and its line height.
    static QSizeF baseUnits(const QFont& font);
    // A rectangle in dialog units, in pixels (x: base width / 4, y: base height / 8).
    static QRect mapDialogRect(const QSizeF& base, int x, int y, int width, int height);

protected:
    void showEvent(QShowEvent* event) override;
};
