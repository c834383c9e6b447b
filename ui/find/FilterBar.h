#pragma once

#include "MatchControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

// The bar above the entry list that narrows it to the matching entries: the filter text, the field choice and
// toggles, and the count of lines shown. Escape in it clears and hides it.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    explicit FilterBar(QWidget* parent = nullptr);

    QString text() const { return m_editText.text(); }
    int fieldChoice() const { return m_controls.fieldChoice(); }
    MatchOptions options() const { return m_controls.options(); }
    QLineEdit& edit() { return m_editText; }
    MatchControls& controls() { return m_controls; }
    QLabel& countLabel() { return m_labelCount; }

    // Shows the bar and puts the keyboard in its text, selected.
    void open();
    // Empties the text and hides the bar; changed() follows when the text was not empty.
    void dismiss();

    // The text cannot be matched: shown in red, with why as its tool tip.
    void setError(const QString& error);
    void clearError();
    bool hasError() const { return m_bError; }
    // "shown из total"; an empty count when the filter is off.
    void setCount(int shown, int total);
    void clearCount();
    // The entries are being matched: the count waits for the result.
    void setSearching();

signals:
    // The text, the field choice or a toggle changed.
    void changed();
    // The bar was hidden with Escape.
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit m_editText;
    MatchControls m_controls;
    QLabel m_labelCount;
    bool m_bError = false;
};
