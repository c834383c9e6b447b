// Writes the desktop registration of an installed editor into a staging folder, for the install rules:
// the very files that start-up writes into a user's data folder, with the installed executable's path.
#include "ShellRegistration.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: orvel-desktop-files DATA_FOLDER INSTALLED_EXECUTABLE\n");
        return 2;
    }
    ShellRegistration registration(arguments[1], arguments[2]);
    // The caches of the installed system are the packager's business, not the build's.
    registration.setRefreshesCaches(false);
    if (!registration.RegisterShellFileTypes()) {
        std::fprintf(stderr, "orvel-desktop-files: cannot write the files under %s\n", qPrintable(arguments[1]));
        return 1;
    }
    return 0;
}
