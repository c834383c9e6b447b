#pragma once

#include "Prompts.h"

// The prompts of the running program: Qt's file dialogs and message boxes, captioned with the application name.
// A prompt whose parent window is not shown stands in the middle of the screen, not at that window's corner.
class QtPrompts : public Prompts {
public:
    QString openFileName(QWidget* parent, const FileRequest& request) override;
    QString saveFileName(QWidget* parent, const FileRequest& request) override;
    Answer askSaveChanges(QWidget* parent, const QString& text) override;
    void showMessage(QWidget* parent, const QString& text) override;
    void showInformation(QWidget* parent, const QString& text) override;
    int runDialog(QDialog& dialog) override;
    int askChoice(QWidget* parent, const QString& text, const QStringList& buttons) override;
};
