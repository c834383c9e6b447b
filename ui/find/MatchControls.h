#pragma once

#include "MatchPattern.h"

#include <QComboBox>
#include <QToolButton>
#include <QWidget>

// The choices beside a find text: which field to look in ("Показанное поле", one of the five, "Все поля") and the
// toggles "Аа" (match case), "Слово" (whole words) and ".*" (regular expression).
class MatchControls : public QWidget {
    Q_OBJECT
public:
    // The field choice that stands for the field the list shows.
    static constexpr int kShownField = -2;

    explicit MatchControls(QWidget* parent = nullptr);

    // kShownField, EntryScan::kAllFields, or a field 0 to 4.
    int fieldChoice() const;
    void setFieldChoice(int choice);
    MatchOptions options() const;
    void setOptions(const MatchOptions& options);

    QComboBox& fieldBox() { return m_comboField; }
    QToolButton& caseButton() { return m_btnCase; }
    QToolButton& wordButton() { return m_btnWord; }
    QToolButton& regexButton() { return m_btnRegex; }

signals:
    // The field choice or a toggle changed.
    void changed();

private:
    QComboBox m_comboField;
    QToolButton m_btnCase;
    QToolButton m_btnWord;
    QToolButton m_btnRegex;
};
