#pragma once

#include "FileIdentity.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>

// Watches a project's file for other programs: a change of its content, its replacement by a rename (as saving
// programs do: the watch moves to the new file) or by something that is no file (a pipe, a socket, a device), its
// deletion or its move away. The content is the file's identity: a write that keeps the size and sets the old
// time back is a change, a touch that changes no byte is none. A change is told once per new state of the file,
// and never for the state the project last loaded or saved (accepted).
class ProjectFileWatcher : public QObject {
    Q_OBJECT
public:
    explicit ProjectFileWatcher(QObject* parent = nullptr);

    // How the file at the path now differs from the accepted state.
    enum class Difference {
        None, // the same bytes (maybe with another status)
        Changed, // other bytes, or bytes that cannot be read
        Replaced, // a pipe, a socket or a device stands at the path
        Gone // nothing (or a folder) stands at the path
    };

    // Watches path, whose state the project now holds (nothing: the file did not exist). An empty path stops
    // watching.
    void watch(const QString& path, const std::optional<FileIdentity>& accepted);
    // The state the project holds.
    const std::optional<FileIdentity>& accepted() const { return m_accepted; }
    // Compares the file now with the accepted state, reading its bytes when it is a regular file; never opens
    // anything else.
    Difference difference() const;
    // The file's state now differs from the accepted one (changed, replaced, or gone).
    bool changedSinceAccepted() const { return difference() != Difference::None; }
    // The file now is the accepted state (found to hold the same bytes): its status is the one to compare with.
    void accept(const FileIdentity& now);
    // The file's present state has been dealt with (the author was asked about it): it is not told again.
    void acknowledge();
    // Looks at the file now instead of after the pause; the tests and a window's activation use it.
    void checkNow();

    // Outside writes come in bursts: the file is looked at once they have paused this long.
    static constexpr int kSettleMs = 100;

signals:
    // The file has new content, another than the accepted one.
    void changedOnDisk();
    // The file is gone (deleted, or moved away).
    void removedFromDisk();
    // Something that is no project file took the file's name: a pipe, a socket or a device.
    void replacedOnDisk();
    // The file has the accepted bytes again under a new status (touched, copied back, or back after it was
    // gone or replaced): now is the accepted state.
    void contentKept(const FileIdentity& now);

private:
    void rearm();
    void noticed();
    void written();
    // The file's status and, for a regular file, the hash of its bytes; unhashed when it cannot be read.
    std::optional<FileIdentity> lookNow() const;
    bool holdsAccepted(const FileIdentity& now) const;

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QString m_strPath;
    std::optional<FileIdentity> m_accepted;
    std::optional<FileIdentity> m_lastTold;
    std::uint64_t m_nWatchedInode = 0;
    std::uint64_t m_nWatchedDevice = 0;
    // The file itself was written or touched since it was last looked at: its bytes are compared even when its
    // status says nothing changed (a file system with coarse times, or a writer that sets the old time back).
    bool m_bWritten = false;
};
