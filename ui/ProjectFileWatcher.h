#pragma once

#include "FileIdentity.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>

// Watches a project's file for other programs: a change of its content, its replacement by a rename (as saving
// programs do: the watch moves to the new file), its deletion or its move away. A change is told once per new
// state of the file, and never for the state the project last loaded or saved (accepted).
class ProjectFileWatcher : public QObject {
    Q_OBJECT
public:
    explicit ProjectFileWatcher(QObject* parent = nullptr);

    // Watches path, whose state the project now holds (nothing: the file did not exist). An empty path stops
    // watching.
    void watch(const QString& path, const std::optional<FileIdentity>& accepted);
    // The state the project holds.
    const std::optional<FileIdentity>& accepted() const { return m_accepted; }
    // The file's state now differs from the accepted one (changed, replaced, or gone).
    bool changedSinceAccepted() const;
    // The file's present state has been dealt with (the author was asked about it): it is not told again.
    void acknowledge();
    // Looks at the file now instead of after the pause; the tests and a window's activation use it.
    void checkNow();

    // Outside writes come in bursts: the file is looked at once they have paused this long.
    static constexpr int kSettleMs = 100;

signals:
    // The file has a new state, another than the accepted one.
    void changedOnDisk();
    // The file is gone (deleted, or moved away).
    void removedFromDisk();

private:
    void rearm();
    void noticed();

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QString m_strPath;
    std::optional<FileIdentity> m_accepted;
    std::optional<FileIdentity> m_lastTold;
    std::uint64_t m_nWatchedInode = 0;
    std::uint64_t m_nWatchedDevice = 0;
};
