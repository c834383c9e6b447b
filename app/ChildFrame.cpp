#include "ChildFrame.h"

#include "AppResource.h"
#include "Artwork.h"
#include "OrvelProjectEditorDoc.h"
#include "ProjectExchange.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QStatusTipEvent>

namespace {

// The system command behind an item of Qt's system menu of a project window, or 0.
int systemCommandOf(const QAction* action)
{
    const QString name = action->text().remove(QLatin1Char('&')).toLower();
    if (name == u"restore")
        return SC_RESTORE;
    if (name == u"move")
        return SC_MOVE;
    if (name == u"size")
        return SC_SIZE;
    if (name == u"minimize")
        return SC_MINIMIZE;
    if (name == u"maximize")
        return SC_MAXIMIZE;
    if (name == u"close")
        return SC_CLOSE;
    return 0;
}

} // namespace

CChildFrame::CChildFrame(QWidget* parent)
    : MdiChildWindow(parent)
{
    PreCreateWindow();
    setSystemMenuPrompts();
    addCommand(
        ID_FILE_EXPORT,
        [this] {
            if (const auto* document = qobject_cast<const COrvelProjectEditorDoc*>(GetActiveDocument()))
                ProjectExchange::OnFileExport(*document, window());
        },
        [this] { return qobject_cast<const COrvelProjectEditorDoc*>(GetActiveDocument()) != nullptr; });
}

void CChildFrame::ActivateFrame(Qt::WindowStates /*state*/)
{
    MdiChildWindow::ActivateFrame(Qt::WindowMaximized);
}

bool CChildFrame::PreCreateWindow()
{
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);
    setWindowIcon(Artwork::icon(IDR_PROJECTTYPE));
    return true;
}

void CChildFrame::setSystemMenuPrompts()
{
    QMenu* menu = systemMenu();
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        if (const char* prompt = findString(systemCommandOf(action)))
            action->setStatusTip(QString::fromUtf8(prompt));
        // Ctrl+W is File > Close's; the window's own close keeps Ctrl+F4.
        if (systemCommandOf(action) == SC_CLOSE)
            action->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_F4));
    }
    // The system menu pops up on its own, not from the menu bar, so its prompts are sent to the main window here.
    connect(menu, &QMenu::hovered, this, [this](QAction* action) { showPrompt(action->statusTip()); });
    connect(menu, &QMenu::aboutToHide, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { showPrompt(QString()); }, Qt::QueuedConnection);
    });
}

void CChildFrame::showPrompt(const QString& text)
{
    QWidget* mainWindow = window();
    if (!mainWindow || mainWindow == this)
        return;
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(mainWindow, &tip);
}
