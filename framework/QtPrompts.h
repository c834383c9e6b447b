#pragma once

#include "Prompts.h"

// The prompts of the running program: Qt's file dialogs and message boxes, captioned with the application name.
class QtPrompts : public Prompts {
public:
    QString openFileName(QWidget* parent, const FileRequest& request) override;
    QString saveFileName(QWidget* parent, const FileRequest& request) override;
    Answer askSaveChanges(QWidget* parent, const QString& text) override;
    void showMessage(QWidget* parent, const QString& text) override;
    int runDialog(QDialog& dialog) override;
    int askChoice(QWidget* parent, const QString& text, const QStringList& buttons) override;
};
