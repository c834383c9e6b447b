#pragma once

#include "Prompts.h"

#include <QList>
#include <QQueue>

#include <functional>

// Prompts answered ahead of time, for tests: it installs itself while it lives, answers from its queues, and
// records every request. A prompt that finds its queue empty is a fault of the test and aborts it (qFatal)
// instead of blocking in a modal loop.
class ScriptedPrompts : public Prompts {
public:
    // Installs this object as Prompts::instance() until it is destroyed.
    ScriptedPrompts();
    ~ScriptedPrompts() override;
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    // Queues the answer of the next open or save dialog: a path, or "" for Cancel. A dialog that tells its
    // chosen filter reports filter, or when that is empty the first filter matching the path's extension (else
    // its first filter).
    void setNextFileName(const QString& path, const QString& filter = QString());
    // Queues the answer of the next save question.
    void setNextAnswer(Answer answer);
    // Queues the button that answers the next askChoice, by its text.
    void setNextChoice(const QString& button);
    // Queues what runDialog does with the next dialog: it is shown non-modally, the action may type into it and
    // click its buttons; when the action leaves it open it is ended with the action's result.
    void setNextDialogAction(std::function<int(QDialog&)> action);
    // Queues what runDrag does with the next drag: the action delivers its data where the test drops it (as
    // drag, move and drop events) and returns the action the drop took.
    void setNextDragAction(std::function<Qt::DropAction(QDrag&)> action);

    // Everything asked so far, in order.
    const QList<FileRequest>& fileRequests() const { return m_fileRequests; }
    // The texts of the save questions and of askChoice, in order.
    const QStringList& questions() const { return m_questions; }
    // Every message, errors and information alike, and of those the information messages alone.
    const QStringList& messages() const { return m_messages; }
    const QStringList& informations() const { return m_informations; }
    const QStringList& dialogTitles() const { return m_dialogTitles; }
    // True when every queued answer has been used.
    bool allAnswersUsed() const;
    // Forgets the records (not the queues).
    void clearRecords();

    QString openFileName(QWidget* parent, const FileRequest& request) override;
    QString saveFileName(QWidget* parent, const FileRequest& request) override;
    Answer askSaveChanges(QWidget* parent, const QString& text) override;
    void showMessage(QWidget* parent, const QString& text) override;
    void showInformation(QWidget* parent, const QString& text) override;
    int runDialog(QDialog& dialog) override;
    int askChoice(QWidget* parent, const QString& text, const QStringList& buttons) override;
    Qt::DropAction runDrag(QDrag& drag, Qt::DropActions actions, Qt::DropAction defaultAction) override;

private:
    QString nextFileName(const FileRequest& request);

    QQueue<QString> m_fileNames;
    QQueue<QString> m_fileFilters;
    QQueue<Answer> m_answers;
    QQueue<QString> m_choices;
    QQueue<std::function<int(QDialog&)>> m_dialogActions;
    QQueue<std::function<Qt::DropAction(QDrag&)>> m_dragActions;
    QList<FileRequest> m_fileRequests;
    QStringList m_questions;
    QStringList m_messages;
    QStringList m_informations;
    QStringList m_dialogTitles;
    Prompts* m_previous = nullptr;
};
