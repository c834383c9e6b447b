#pragma once

#include "MatchControls.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

class COrvelProjectEditorView;

// What the replace dialog asks of a project window.
struct ReplaceRequest {
    QString findText;
    QString replacement;
    int fieldChoice = MatchControls::kShownField;
    MatchOptions options;
};

// The replace dialog of a main window: find text, replacement, field choice and toggles; "Заменить" replaces the
// match in the current entry of the active project window and moves to the next, "Пропустить" moves to the next
// without replacing, "Заменить все" replaces every
// match (within the filter's lines while a filter is on) as one change. It stays open beside the windows and
// works on the project window that was active last.
class ReplaceDlg : public QDialog {
    Q_OBJECT
public:
    explicit ReplaceDlg(QWidget* parent = nullptr);

    // The dialog of the window that holds widget, made on first use.
    static ReplaceDlg* of(QWidget* widget);
    // The view the buttons work on.
    void setView(COrvelProjectEditorView* view);
    COrvelProjectEditorView* view() const { return m_view; }

    QString findText() const { return m_editFind.text(); }
    QString replacement() const { return m_editReplace.text(); }
    ReplaceRequest request() const;

    QLineEdit m_editFind;
    QLineEdit m_editReplace;
    MatchControls m_controls;
    QPushButton m_btnReplace;
    QPushButton m_btnSkip;
    QPushButton m_btnReplaceAll;
    QPushButton m_btnClose;
    QLabel m_labelResult;

protected:
    // Opened again, the dialog starts without the last run's result.
    void showEvent(QShowEvent* event) override;

private:
    void onFindChanged();
    void onReplace();
    void onSkip();
    void onReplaceAll();

    QPointer<COrvelProjectEditorView> m_view;
};
