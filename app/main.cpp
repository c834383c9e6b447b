#include "CommandLineInfo.h"
#include "HeapTuning.h"
#include "LocalFileName.h"
#include "OrvelProjectEditorApp.h"

#include <QApplication>

#include <csignal>

namespace {

// The arguments after the program name with their bytes: QCoreApplication::arguments() would lose a file name
// that is not valid text.
QStringList argumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(LocalFileName::decode(QByteArray(argv[i])));
    return arguments;
}

} // namespace

int main(int argc, char* argv[])
{
    // --help and --version are answered before Qt reaches for a display, so they work in any terminal.
    if (const auto status = COrvelProjectEditorApp::AnswerInformation(CommandLineInfo::parse(argumentsOf(argc, argv))))
        return *status;
    HeapTuning::CoalesceFreedBlocks();
    // A file-size limit then fails a save with EFBIG, which is reported, instead of killing the editor unheard.
    std::signal(SIGXFSZ, SIG_IGN);
    // QApplication takes its own arguments (-platform, -display, -geometry...) off the command line first.
    QApplication qtApp(argc, argv);
    COrvelProjectEditorApp app(argumentsOf(argc, argv));
    if (!app.InitInstance())
        return app.ExitInstance();
    QApplication::exec();
    return app.ExitInstance();
}
