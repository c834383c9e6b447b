#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>

class CKnowledgeBase;

// "Статистика": the figures of a project as text, and "Копировать", which puts them on the clipboard.
class StatisticsDlg : public QDialog {
    Q_OBJECT
public:
    StatisticsDlg(const CKnowledgeBase& knowledgeBase, const QString& title, QWidget* parent = nullptr);

    QString text() const { return m_text.toPlainText(); }
    QPushButton& copyButton() { return *m_btnCopy; }

private:
    QPlainTextEdit m_text;
    QDialogButtonBox m_buttons;
    QPushButton* m_btnCopy;
};
