/*
 * Gives callers one shared prompt object, the installed one or else a Qt-backed default, and
 * supplies base-class answers for prompts an implementation leaves out.
 */
#include "Prompts.h"

#include "QtPrompts.h"

#include <QDrag>

namespace {
Prompts* g_installed = nullptr;
}

Prompts& Prompts::instance()
{
    if (g_installed)
        return *g_installed;
    static QtPrompts qtPrompts;
    return qtPrompts;
}

void Prompts::install(Prompts* prompts)
{
    // Only the pointer is stored, so the object must outlive its use; null brings the Qt prompts
    // back.
    g_installed = prompts;
}

int Prompts::askChoice(QWidget*, const QString&, const QStringList& buttons)
{
    // Prompts that know no such question answer it as a closed prompt would.
    return static_cast<int>(buttons.size()) - 1;
}

void Prompts::showInformation(QWidget* parent, const QString& text)
{
    showMessage(parent, text);
}

Qt::DropAction Prompts::runDrag(QDrag& drag, Qt::DropActions actions, Qt::DropAction defaultAction)
{
    return drag.exec(actions, defaultAction);
}
