/*
 * Answers prompts with modal Qt dialogs and translates each outcome into the caller's terms.
 * Opening and saving share one helper that sets up a file dialog from the request, and the two
 * plain messages share another, differing only in icon. No state is kept between calls: a result
 * leaves as the return value, and for file dialogs also through the request's filter pointer.
 */
#include "QtPrompts.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The extension of a filter's first pattern ("csv" of "CSV files (*.csv)"), empty for "*" and "*.*".
QString suffixOf(const QString& filter)
{
    // For "Images (*.png *.jpg)" the text up to ")" is "*.png *.jpg", its first word "*.png", and
    // the result "png". Without "(" the index is -1, so the search begins at the start of the
    // text.
    const qsizetype open = filter.indexOf(u'(');
    const QString pattern = filter.mid(open + 1).section(u')', 0, 0).section(u' ', 0, 0);
    const QString suffix = pattern.startsWith(u"*.") ? pattern.mid(2) : QString();
    return suffix == u"*" ? QString() : suffix;
}

// A window that is not shown has no place on the screen to centre a prompt over.
QWidget* shownParent(QWidget* parent)
{
    return parent && parent->isVisible() ? parent : nullptr;
}

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, shownParent(parent));
    box.exec();
}

QString runFileDialog(QWidget* parent, const Prompts::FileRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(shownParent(parent), request.title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (request.selectedFilter) {
        if (!request.selectedFilter->isEmpty())
            dialog.selectNameFilter(*request.selectedFilter);
        // Overrides the request's own suffix, even with an empty one, so that under "All Files
        // (*.*)" a typed name gets nothing added. It must come after the filter is selected, as it
        // reads the current one.
        dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
        // The suffix has to follow each filter change while the dialog is open. The captured
        // reference stays valid because the connection ends with the dialog.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    }
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // Written only after acceptance, so cancelling leaves the caller's filter as it was.
    if (request.selectedFilter)
        *request.selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().value(0);
}

} // namespace

QString QtPrompts::openFileName(QWidget* parent, const FileRequest& request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptOpen);
}

QString QtPrompts::saveFileName(QWidget* parent, const FileRequest& request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptSave);
}

Prompts::Answer QtPrompts::askSaveChanges(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, shownParent(parent));
    box.setDefaultButton(QMessageBox::Yes);
    // Escape and closing the box count as Cancel, so leaving without an answer is never taken for
    // No.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

void QtPrompts::showMessage(QWidget* parent, const QString& text)
{
    showBox(parent, QMessageBox::Warning, text);
}

void QtPrompts::showInformation(QWidget* parent, const QString& text)
{
    showBox(parent, QMessageBox::Information, text);
}

int QtPrompts::runDialog(QDialog& dialog)
{
    return dialog.exec();
}

int QtPrompts::askChoice(QWidget* parent, const QString& text, const QStringList& buttons)
{
    QMessageBox box(
        QMessageBox::Question, QCoreApplication::applicationName(), text, QMessageBox::NoButton, shownParent(parent));
    QList<QPushButton*> pushButtons;
    for (const QString& label : buttons)
        pushButtons.append(box.addButton(label, QMessageBox::ActionRole));
    // Without labels there is no button to choose, and first() and last() below need a non-empty
    // list.
    if (pushButtons.isEmpty())
        return -1;
    box.setDefaultButton(pushButtons.first());
    // Several buttons of the same action role give Qt no escape button to pick by itself, so it is
    // named here.
    box.setEscapeButton(pushButtons.last());
    box.exec();
    // The cast pointer is only compared, not used. If it is not in the list, the last index is
    // returned, 2 for three labels.
    const auto chosen = pushButtons.indexOf(static_cast<QPushButton*>(box.clickedButton()));
    return chosen >= 0 ? static_cast<int>(chosen) : static_cast<int>(pushButtons.size()) - 1;
}
