/*
 * Plays back prompts from queues filled beforehand, with a separate queue for each kind of answer.
 * An override that keeps a record notes the request before it looks at its queue, then takes the
 * queue's head; messages are just recorded, and drags are just answered. File dialogs draw on two
 * queues, paths and filters, which must stay equally long. Both file overrides end in
 * nextFileName, so open and save requests share one script and one record.
 */
#include "ScriptedPrompts.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <algorithm>
#include <utility>

ScriptedPrompts::ScriptedPrompts()
{
    Prompts::install(this);
}

ScriptedPrompts::~ScriptedPrompts()
{
    // Withdraws only this object's own installation: prompts installed later by someone else stay
    // in place.
    if (&Prompts::instance() == this)
        Prompts::install(nullptr);
}

void ScriptedPrompts::setNextFileName(const QString& path, const QString& filter)
{
    // Both queues grow together, even for an empty filter, because nextFileName checks m_fileNames
    // alone before it dequeues from both.
    m_fileNames.enqueue(path);
    m_fileFilters.enqueue(filter);
}

void ScriptedPrompts::setNextAnswer(Answer answer)
{
    m_answers.enqueue(answer);
}

void ScriptedPrompts::setNextChoice(const QString& button)
{
    m_choices.enqueue(button);
}

void ScriptedPrompts::setNextDialogAction(std::function<int(QDialog&)> action)
{
    m_dialogActions.enqueue(std::move(action));
}

void ScriptedPrompts::setNextDragAction(std::function<Qt::DropAction(QDrag&)> action)
{
    m_dragActions.enqueue(std::move(action));
}

bool ScriptedPrompts::allAnswersUsed() const
{
    return m_fileNames.isEmpty() && m_answers.isEmpty() && m_choices.isEmpty() && m_dialogActions.isEmpty()
        && m_dragActions.isEmpty();
}

void ScriptedPrompts::clearRecords()
{
    m_fileRequests.clear();
    m_questions.clear();
    m_messages.clear();
    m_informations.clear();
    m_dialogTitles.clear();
}

QString ScriptedPrompts::openFileName(QWidget*, const FileRequest& request)
{
    return nextFileName(request);
}

QString ScriptedPrompts::saveFileName(QWidget*, const FileRequest& request)
{
    return nextFileName(request);
}

Prompts::Answer ScriptedPrompts::askSaveChanges(QWidget*, const QString& text)
{
    m_questions.append(text);
    if (m_answers.isEmpty())
        qFatal("ScriptedPrompts: unexpected question \"%s\"", qPrintable(text));
    return m_answers.dequeue();
}

void ScriptedPrompts::showMessage(QWidget*, const QString& text)
{
    m_messages.append(text);
}

void ScriptedPrompts::showInformation(QWidget*, const QString& text)
{
    m_messages.append(text);
    m_informations.append(text);
}

int ScriptedPrompts::runDialog(QDialog& dialog)
{
    m_dialogTitles.append(dialog.windowTitle());
    if (m_dialogActions.isEmpty())
        qFatal("ScriptedPrompts: unexpected dialog \"%s\"", qPrintable(dialog.windowTitle()));
    // Dequeued before it runs, so that an action that leads to another runDialog finds the next
    // action at the head, not itself again.
    const std::function<int(QDialog&)> action = m_dialogActions.dequeue();
    dialog.show();
    const int result = action(dialog);
    // An action that left the dialog open ends it the way its buttons would, so that accept() overrides run.
    if (dialog.isVisible()) {
        if (result == QDialog::Accepted)
            dialog.accept();
        else if (result == QDialog::Rejected)
            dialog.reject();
        else
            dialog.done(result);
    }
    // The dialog's own result counts: if the action already closed it with a button, the value the
    // action returned is ignored.
    return dialog.result();
}

int ScriptedPrompts::askChoice(QWidget*, const QString& text, const QStringList& buttons)
{
    m_questions.append(text);
    if (m_choices.isEmpty())
        qFatal("ScriptedPrompts: unexpected question \"%s\"", qPrintable(text));
    const QString button = m_choices.dequeue();
    // The text must match exactly, case included; for the buttons "Yes", "No" the choice "No"
    // gives 1.
    const auto index = buttons.indexOf(button);
    if (index < 0)
        qFatal("ScriptedPrompts: no button \"%s\" in \"%s\"", qPrintable(button), qPrintable(buttons.join(", ")));
    return static_cast<int>(index);
}

Qt::DropAction ScriptedPrompts::runDrag(QDrag& drag, Qt::DropActions, Qt::DropAction)
{
    if (m_dragActions.isEmpty())
        qFatal("ScriptedPrompts: unexpected drag");
    return m_dragActions.dequeue()(drag);
}

QString ScriptedPrompts::nextFileName(const FileRequest& request)
{
    m_fileRequests.append(request);
    if (m_fileNames.isEmpty())
        qFatal("ScriptedPrompts: unexpected file dialog \"%s\"", qPrintable(request.title));
    const QString path = m_fileNames.dequeue();
    QString filter = m_fileFilters.dequeue();
    // A null selectedFilter means the caller wants no filter back; the queued one has been
    // consumed all the same. With no match, value(0) gives the first filter, or an empty string
    // when there are none.
    if (request.selectedFilter) {
        if (filter.isEmpty()) {
            const QString name = QFileInfo(path).fileName();
            for (const QString& each : request.filters) {
                // "Text (*.txt *.csv)" is cut after "(" and before ")", then split into "*.txt"
                // and "*.csv". A filter without parentheses yields no patterns and so cannot
                // match.
                const QStringList patterns = each.section(u'(', 1).section(u')', 0, 0).split(u' ', Qt::SkipEmptyParts);
                // "*.*" is passed over, or an all-files filter listed early would win over a more
                // specific one. QDir::match ignores case, so "A.TXT" matches "*.txt".
                const bool matches = std::any_of(patterns.begin(), patterns.end(),
                    [&](const QString& pattern) { return pattern != u"*.*" && QDir::match(pattern, name); });
                if (matches) {
                    filter = each;
                    break;
                }
            }
        }
        *request.selectedFilter = filter.isEmpty() ? request.filters.value(0) : filter;
    }
    return path;
}
