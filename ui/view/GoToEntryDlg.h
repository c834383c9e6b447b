#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Asks for the index of an entry to go to, 0 to count - 1 as the status pane shows them; "Перейти" takes only
// an index in that range.
class GoToEntryDlg : public QDialog {
    Q_OBJECT
public:
    GoToEntryDlg(int count, int current, QWidget* parent = nullptr);

    // The index typed, or -1 while the text is none in range.
    int entry() const;

    QLineEdit m_editIndex;
    QDialogButtonBox m_buttons;

private:
    void onTextChanged();

    int m_nCount;
    QPushButton* m_btnOk = nullptr; // owned by m_buttons
    QLabel m_labelIndex;
    QLabel m_labelError;
};
