#include "OrvelProjectEditorApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // QApplication takes its own arguments (-platform, -display, -geometry...) off the command line first.
    QApplication qtApp(argc, argv);
    COrvelProjectEditorApp app;
    if (!app.InitInstance())
        return app.ExitInstance();
    QApplication::exec();
    return app.ExitInstance();
}
