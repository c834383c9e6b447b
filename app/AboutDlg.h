#pragma once

#include <QDialog>

class QFont;
class QRect;

// The About box (dialog 100): the picture, the program's legal and contact lines, the version and "Закрыть".
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Runs the box modally through the prompts and returns when it is closed; the result means nothing.
    int DoModal();

    // The font the box is laid out in: "Tahoma" 8, or the default UI font where Tahoma is missing.
    static QFont dialogFont();
    // A rectangle in dialog units of font, in pixels (x: average character width / 4, y: line height / 8).
    static QRect mapDialogRect(const QFont& font, int x, int y, int width, int height);

protected:
    void showEvent(QShowEvent* event) override;
};
