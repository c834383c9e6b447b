#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The editor's registration with the desktop in one user's XDG data folder: the MIME type of project files,
// the desktop entry that opens them with this executable, and the program and project icons.
class ShellRegistration {
public:
    struct File {
        QString path;
        QByteArray content;
    };

    static constexpr const char* kMimeType = "application/x-orvel-project";
    static constexpr const char* kMimeGlob = "*.op";
    static constexpr const char* kTypeName = "orvel Project";
    static constexpr const char* kDesktopId = "orvel-project-editor";

    // Registration under dataHome (an XDG data folder) for the executable at executablePath; systemDataDirs are
    // the folders where an installed package keeps its desktop entry.
    ShellRegistration(QString dataHome, QString executablePath, QStringList systemDataDirs = {});
    // Registration of the running executable in the user's own data folder ($XDG_DATA_HOME or ~/.local/share),
    // beside the system's data folders ($XDG_DATA_DIRS).
    static ShellRegistration forCurrentUser();

    // The files in the order they are written: MIME package, desktop entry, icons.
    QList<File> files() const;
    // Writes each file whose content differs from what is on disk; the first failed write skips the rest.
    // True when every file now holds its content. An executable that a system folder's desktop entry starts (the
    // installed package) writes nothing: it removes a registration of its own left in the user's folder instead,
    // which would hide the package's and outlive its removal.
    bool RegisterShellFileTypes() const;
    // True when a desktop entry of this id in one of the system's data folders starts this executable.
    bool isInstalledSystemWide() const;
    // Removes every file the registration writes; true when none of them is left.
    bool UnregisterShellFileTypes() const;

    // Whether a change is told to the desktop's caches (update-mime-database and the like, where installed);
    // on unless switched off, as for files staged for installation.
    void setRefreshesCaches(bool refreshes) { m_refreshesCaches = refreshes; }

    // The Exec argument for path: quoted and escaped by the desktop entry rules, so any path survives.
    static QString quoteExecArgument(const QString& path);
    // The program that a desktop entry's Exec line starts (its first argument, unquoted), or empty.
    static QString execProgram(const QByteArray& desktopEntry);

private:
    QString mimePackagePath() const;
    QString desktopEntryPath() const;
    QByteArray mimePackage() const;
    QByteArray desktopEntry() const;
    // Tells the desktop's caches about a change, where the tools for it are installed.
    void refreshCaches(bool mimeChanged, bool desktopChanged) const;

    // Whether a desktop entry names this executable, also by another path to the same file.
    bool startsThisExecutable(const QString& desktopEntryPath) const;

    QString m_dataHome;
    QString m_executablePath;
    QStringList m_systemDataDirs;
    bool m_refreshesCaches = true;
};
