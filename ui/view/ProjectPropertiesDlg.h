#pragma once

#include "PropertiesPicture.h"

#include <QDialog>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRect>

#include <string>

class QShowEvent;

// The modal dialog "Описание проекта": edits copies of the five header texts, one at a time, in the edit box
// under the list of labelled lines. The caller copies the texts in before the run and back after Accepted.
class CProjectPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CProjectPropertiesDlg(QWidget* parent = nullptr);

    // The font the dialog is laid out in: "Tahoma" 8 points, or the default UI font where Tahoma is absent.
    static QFont dialogFont();
    // A rectangle of dialog units (left, top, width, height) in pixels of this dialog's font.
    QRect mapDialogRect(const QRect& units) const;

    int m_nCurrentField = 0;
    std::string m_strName;
    std::string m_strDescription;
    std::string m_strPartnerName;
    std::string m_strAuthor;
    std::string m_strAuthorMail;
    QLineEdit m_editHeader;
    QListWidget m_listHeader;

protected:
    void showEvent(QShowEvent* event) override;

    // Runs each time the dialog is shown: text 0 is the target, the list is refilled, "Сохранить" has the focus.
    virtual bool OnInitDialog();
    void FillHeaderList();
    void OnSelchangeHeaderList();
    void OnChangeHeaderEdit();

private:
    std::string* headerText(int k);
    void placeControls();

    QPushButton m_btnOk;
    QPushButton m_btnCancel;
    PropertiesPicture m_wndPicture;
    bool m_bFilling = false;
};
