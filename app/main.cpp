#include "HeapTuning.h"
#include "LocalFileName.h"
#include "OrvelProjectEditorApp.h"

#include <QApplication>

#include <csignal>

int main(int argc, char* argv[])
{
    HeapTuning::CoalesceFreedBlocks();
    // A file-size limit then fails a save with EFBIG, which is reported, instead of killing the editor unheard.
    std::signal(SIGXFSZ, SIG_IGN);
    // QApplication takes its own arguments (-platform, -display, -geometry...) off the command line first.
    QApplication qtApp(argc, argv);
    // The rest keep their bytes: QCoreApplication::arguments() would lose a file name that is not valid text.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(LocalFileName::decode(QByteArray(argv[i])));
    COrvelProjectEditorApp app(arguments);
    if (!app.InitInstance())
        return app.ExitInstance();
    QApplication::exec();
    return app.ExitInstance();
}
