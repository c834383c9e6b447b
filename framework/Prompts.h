#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class QDialog;
class QDrag;
class QWidget;

// Every modal prompt goes through here, so that tests can answer it ahead of time (ScriptedPrompts).
class Prompts {
public:
    enum class Answer { Yes, No, Cancel, Ok };

    struct FileRequest {
        QString title; // "Open" or "Save As"
        QString fileName; // pre-filled name, may be empty
        QStringList filters; // "orvel Project Files (*.op)", "All Files (*.*)"
        QString defaultSuffix; // without dot, added to a name typed without one ("op")
        bool mustExist = false; // open: only an existing file can be chosen
        // When set: the filter shown first (empty for the first one), and on return the filter the user chose;
        // the dialog then adds the chosen filter's extension to a name typed without one.
        QString* selectedFilter = nullptr;
        QString directory; // the folder the dialog starts in; empty leaves it to the dialog
    };

    virtual ~Prompts() = default;

    // The chosen path, or an empty text when the user cancelled.
    virtual QString openFileName(QWidget* parent, const FileRequest& request) = 0;
    virtual QString saveFileName(QWidget* parent, const FileRequest& request) = 0;
    // "Save changes to %1?": Yes, No or Cancel.
    virtual Answer askSaveChanges(QWidget* parent, const QString& text) = 0;
    // An error message with an OK button, captioned with the application title.
    virtual void showMessage(QWidget* parent, const QString& text) = 0;
    // A message that tells of a success, with an OK button; by default shown as showMessage shows its messages.
    virtual void showInformation(QWidget* parent, const QString& text);
    // Runs a modal dialog and returns its result (QDialog::Accepted or Rejected).
    virtual int runDialog(QDialog& dialog) = 0;
    // A question with buttons of its own, the first one the default: the index of the button chosen. Closing the
    // prompt without a choice (Escape) chooses the last button, which callers make the one that changes nothing.
    virtual int askChoice(QWidget* parent, const QString& text, const QStringList& buttons);
    // Runs a drag and drop of drag's data until the user drops it or gives it up: the action the drop took
    // (Qt::IgnoreAction when nothing took it). By default QDrag::exec, which holds the pointer meanwhile.
    virtual Qt::DropAction runDrag(QDrag& drag, Qt::DropActions actions, Qt::DropAction defaultAction);

    // The prompts the running program uses; the Qt dialogs unless a test installed others.
    static Prompts& instance();
    static void install(Prompts* prompts);
};
