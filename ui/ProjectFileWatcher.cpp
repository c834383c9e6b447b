/*
 * Watches one file and its folder and reports when the file's state differs from the one the owner
 * accepted. Raw notices only restart a short timer; when it runs out, checkNow() compares the file
 * on disk with two remembered states. m_accepted is what the owner holds, and m_lastTold is what
 * was last seen or acknowledged, which keeps one change from being reported twice.
 */
#include "ProjectFileWatcher.h"

#include "LocalFileName.h"

#include <QFileInfo>

namespace {

std::optional<FileIdentity> statusOf(const QString& path)
{
    return FileIdentity::Stat(LocalFileName::encode(path).toStdString());
}

// Two missing files count as equal; b is dereferenced only when both have a value.
bool sameState(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b)
{
    return a.has_value() == b.has_value() && (!a || a->SameStatus(*b));
}

} // namespace

ProjectFileWatcher::ProjectFileWatcher(QObject* parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &ProjectFileWatcher::checkNow);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &ProjectFileWatcher::noticed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &ProjectFileWatcher::noticed);
}

void ProjectFileWatcher::watch(const QString& path, const std::optional<FileIdentity>& accepted)
{
    // QFileSystemWatcher warns when asked to remove an empty list.
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    // A notice still settling for the previous path must not trigger a check of the new one.
    m_settle.stop();
    m_strPath = path;
    m_accepted = accepted;
    m_lastTold = accepted;
    if (path.isEmpty())
        return;
    // The folder tells of a file that was replaced, deleted or created again; the file of writes in place.
    m_watcher.addPath(QFileInfo(path).absolutePath());
    rearm();
}

bool ProjectFileWatcher::changedSinceAccepted() const
{
    return !m_strPath.isEmpty() && !sameState(statusOf(m_strPath), m_accepted);
}

// Only m_lastTold moves: the change is not reported again, yet changedSinceAccepted() stays true.
void ProjectFileWatcher::acknowledge()
{
    if (!m_strPath.isEmpty())
        m_lastTold = statusOf(m_strPath);
}

void ProjectFileWatcher::checkNow()
{
    m_settle.stop();
    if (m_strPath.isEmpty())
        return;
    rearm();
    const std::optional<FileIdentity> now = statusOf(m_strPath);
    if (sameState(now, m_lastTold))
        return;
    // Stored before the signals, since a slot may call watch() and set new states. It is also
    // stored when the file returns to its accepted state, so a change from A to B, back to A and
    // to B again reports B twice.
    m_lastTold = now;
    if (sameState(now, m_accepted))
        return;
    if (now)
        emit changedOnDisk();
    else
        emit removedFromDisk();
}

void ProjectFileWatcher::rearm()
{
    // A watch follows the file it was set on, not the name: the file that took the name by a rename has to be
    // watched anew.
    const std::optional<FileIdentity> now = statusOf(m_strPath);
    const bool watched = m_watcher.files().contains(m_strPath);
    if (!now) {
        if (watched)
            m_watcher.removePath(m_strPath);
        return;
    }
    // Inode numbers are unique only within a device, so both must match.
    if (watched && m_nWatchedInode == now->inode && m_nWatchedDevice == now->device)
        return;
    if (watched)
        m_watcher.removePath(m_strPath);
    m_watcher.addPath(m_strPath);
    m_nWatchedInode = now->inode;
    m_nWatchedDevice = now->device;
}

void ProjectFileWatcher::noticed()
{
    // Watching a replacement file at once catches writes that follow while the timer runs; each
    // notice starts the wait over.
    rearm();
    m_settle.start();
}
