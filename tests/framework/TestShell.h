#pragma once

#include "Application.h"
#include "ScriptedPrompts.h"
#include "TestMainFrame.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class MdiChildWindow;
class DocTemplate;
class Document;
class QAction;
class QMenu;
class QToolBar;
class TextDocument;
class TextView;

// A whole program around the text document, as the editor builds its own: application, one template, a shown
// main frame with two menu sets (no project / project), a tool bar, a status pane and scripted prompts.
class TestShell {
public:
    // With loadProfile the recent files are read from the settings first.
    explicit TestShell(bool loadProfile = false);
    ~TestShell();

    ScriptedPrompts prompts;
    std::unique_ptr<Application> app;
    std::unique_ptr<TestMainFrame> frame;
    QMenu* fileMenuNoProject = nullptr;
    QMenu* fileMenuProject = nullptr;
    QMenu* windowMenu = nullptr;
    QToolBar* toolBar = nullptr;
    QTemporaryDir dir;

    DocTemplate* docTemplate() const;
    // The action of that object name that a person can see (the recent-file items share names with the
    // placeholder), or null.
    QAction* action(const QString& name) const;
    // Lets the event loop go idle, so that enabled states follow the route, then triggers the action if it
    // is enabled; false when it is missing or disabled.
    bool trigger(const QString& name);
    bool isEnabled(const QString& name);
    // Runs the event loop until it has nothing left to do and destroys what was closed.
    void idle();

    // File > New; the new document, or null.
    TextDocument* newProject();
    // File > Open with the scripted answer path; the active document afterwards, or null.
    TextDocument* openProject(const QString& path);
    // Writes a file of the temporary folder and returns its path.
    QString writeFile(const QString& name, const QByteArray& content) const;
    QString path(const QString& name) const;

    QList<MdiChildWindow*> frames() const;
    QStringList frameTitles() const;
    QList<Document*> documents() const;
    TextView* activeView() const;
    TextDocument* activeDocument() const;
    // The titles of the menu bar's menus.
    QStringList menuTitles() const;
    // The visible texts of a menu's items (separators as "-").
    static QStringList menuTexts(QMenu* menu);
};
