#include "ProjectFileWatcher.h"

#include "LocalFileName.h"

#include <QFileInfo>

#include <exception>
#include <utility>

namespace {

std::string localPath(const QString& path)
{
    return LocalFileName::encode(path).toStdString();
}

bool sameState(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b)
{
    return a.has_value() == b.has_value() && (!a || a->SameStatus(*b));
}

bool sameBytes(const FileIdentity& a, const FileIdentity& b)
{
    return a.hashed && b.hashed && a.SameContent(b);
}

} // namespace

ProjectFileWatcher::ProjectFileWatcher(QObject* parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &ProjectFileWatcher::checkNow);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &ProjectFileWatcher::written);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &ProjectFileWatcher::noticed);
}

void ProjectFileWatcher::watch(const QString& path, const std::optional<FileIdentity>& accepted)
{
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_settle.stop();
    m_bWritten = false;
    m_strPath = path;
    m_accepted = accepted;
    m_lastTold = accepted;
    if (path.isEmpty())
        return;
    // The folder tells of a file that was replaced, deleted or created again; the file of writes in place.
    m_watcher.addPath(QFileInfo(path).absolutePath());
    rearm();
}

ProjectFileWatcher::Difference ProjectFileWatcher::difference() const
{
    if (m_strPath.isEmpty())
        return Difference::None;
    const std::optional<FileIdentity> now = lookNow();
    if (!now)
        return m_accepted ? Difference::Gone : Difference::None;
    if (!now->regular)
        return Difference::Replaced;
    return holdsAccepted(*now) ? Difference::None : Difference::Changed;
}

void ProjectFileWatcher::accept(const FileIdentity& now)
{
    m_accepted = now;
    if (!m_lastTold || sameBytes(*m_lastTold, now))
        m_lastTold = now;
}

void ProjectFileWatcher::acknowledge()
{
    if (!m_strPath.isEmpty())
        m_lastTold = lookNow();
}

void ProjectFileWatcher::checkNow()
{
    m_settle.stop();
    const bool written = std::exchange(m_bWritten, false);
    if (m_strPath.isEmpty())
        return;
    rearm();
    // Neither replaced nor written: only a neighbour in the folder changed.
    if (sameState(FileIdentity::Stat(localPath(m_strPath)), m_lastTold) && !written)
        return;
    const std::optional<FileIdentity> now = lookNow();
    if (!now) {
        if (!m_lastTold)
            return;
        m_lastTold.reset();
        if (m_accepted)
            emit removedFromDisk();
        return;
    }
    if (!now->regular) {
        m_lastTold = now;
        emit replacedOnDisk();
        return;
    }
    const bool toldAlready = m_lastTold && m_lastTold->regular && sameBytes(*now, *m_lastTold);
    m_lastTold = now;
    if (holdsAccepted(*now)) {
        if (!m_accepted->SameStatus(*now) || !toldAlready) {
            m_accepted = now;
            emit contentKept(*now);
        }
        return;
    }
    if (!toldAlready)
        emit changedOnDisk();
}

void ProjectFileWatcher::rearm()
{
    // A watch follows the file it was set on, not the name: the file that took the name by a rename has to be
    // watched anew.
    const std::optional<FileIdentity> now = FileIdentity::Stat(localPath(m_strPath));
    const bool watched = m_watcher.files().contains(m_strPath);
    if (!now || !now->regular) {
        if (watched)
            m_watcher.removePath(m_strPath);
        return;
    }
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
    rearm();
    m_settle.start();
}

void ProjectFileWatcher::written()
{
    m_bWritten = true;
    noticed();
}

std::optional<FileIdentity> ProjectFileWatcher::lookNow() const
{
    const std::string path = localPath(m_strPath);
    try {
        if (std::optional<FileIdentity> read = FileIdentity::Read(path))
            return read;
    } catch (const std::exception&) {
        // Being written again right now, or unreadable: its status alone, which holds no hash to match.
    }
    return FileIdentity::Stat(path);
}

bool ProjectFileWatcher::holdsAccepted(const FileIdentity& now) const
{
    if (!m_accepted)
        return false;
    // A state taken without its bytes can only be compared by its status.
    if (!m_accepted->hashed)
        return m_accepted->SameStatus(now);
    return sameBytes(now, *m_accepted);
}
