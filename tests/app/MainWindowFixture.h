#pragma once

// The real main window for the tests of its panels and menus: the application started as the shell starts it,
// with prompts the test answers, and its menu items found, checked to be enabled and triggered as a person would.
#include "MainFrame.h"
#include "OrvelProjectEditorApp.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "ScriptedPrompts.h"
#include "SpellService.h"
#include "TextCodec.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>
#include <string>

namespace fixture {

inline std::string cp1251(const QString& text)
{
    return TextCodec::fromQString(text).value();
}

} // namespace fixture

// The base of a test class that drives the main window; the test's init starts it, its cleanup resets both.
class MainWindowTest : public QObject {
protected:
    // Whether the misspelt words are looked for: they have tests of their own, elsewhere they would stand among
    // the lines looked at.
    enum class Spelling { On, Off };

    // Starts the application with the command line args, its instance channel named after name and the process,
    // until its main window is shown. The prompts are made first unless the test has them; a failed step fails
    // the test (QTest::currentTestFailed()).
    void startApp(const QStringList& args, const QString& name, Spelling spelling)
    {
        if (!m_prompts)
            m_prompts = std::make_unique<ScriptedPrompts>();
        m_app = std::make_unique<COrvelProjectEditorApp>(
            args, name + QStringLiteral("_%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(m_app->InitInstance());
        if (spelling == Spelling::Off)
            SpellService::instance().setEnabled(false);
        QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    }

    CMainFrame& frame() const { return *m_app->mainFrame(); }
    COrvelProjectEditorDoc* activeDocument() const
    {
        return qobject_cast<COrvelProjectEditorDoc*>(frame().GetActiveDocument());
    }
    COrvelProjectEditorView* activeView() const
    {
        return qobject_cast<COrvelProjectEditorView*>(frame().GetActiveView());
    }

    // The item named name of any menu of the menu bar, or null.
    QAction* menuItem(const QString& name) const
    {
        for (QAction* title : frame().menuBar()->actions()) {
            if (!title->menu())
                continue;
            for (QAction* item : title->menu()->actions()) {
                if (item->objectName() == name)
                    return item;
            }
        }
        return nullptr;
    }

    // Triggers action once the route has enabled it; false when there is none or it is disabled.
    bool trigger(QAction* action)
    {
        frame().UpdateCommandUI();
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        QCoreApplication::processEvents();
        return true;
    }

    // The File menu's item named name as the opened menu shows it, or null.
    QAction* fileMenuAction(const QString& name) const
    {
        QMenu* file = frame().menuBar()->actions().value(0)->menu();
        emit file->aboutToShow();
        for (QAction* action : file->actions()) {
            if (action->objectName() == name)
                return action;
        }
        return nullptr;
    }

    // Triggers the File menu's item named name, which must be there and enabled.
    void trigger(const QString& name)
    {
        QCoreApplication::processEvents();
        QAction* action = fileMenuAction(name);
        QVERIFY2(action, qPrintable(name));
        QVERIFY2(action->isEnabled(), qPrintable(name));
        action->trigger();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<COrvelProjectEditorApp> m_app;
};
