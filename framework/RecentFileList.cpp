/*
 * Keeps file paths newest first, with no empty or repeated entries and no more of them than there
 * are places, builds menu labels from them and moves them to and from settings. Methods that alter
 * the list finish the change before emitting changed(), so listeners read the final state.
 * ReadList replaces the list in memory, so paths added before it are lost unless they were written
 * first.
 */
#include "RecentFileList.h"

#include "FrameworkIds.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

RecentFileList::RecentFileList(int size, QObject* parent)
    : QObject(parent)
    , m_size(std::max(size, 0))
{
}

int RecentFileList::GetSize() const
{
    return m_size;
}

void RecentFileList::SetSize(int size)
{
    // A negative size counts as 0, which makes Add ignore every path. The signal comes only when
    // paths are cut off.
    m_size = std::max(size, 0);
    if (m_paths.size() > m_size) {
        m_paths = m_paths.mid(0, m_size);
        emit changed();
    }
}

int RecentFileList::count() const
{
    return static_cast<int>(m_paths.size());
}

QString RecentFileList::GetPath(int index) const
{
    return m_paths.value(index);
}

QStringList RecentFileList::paths() const
{
    return m_paths;
}

void RecentFileList::Add(const QString& path)
{
    if (path.isEmpty() || m_size == 0)
        return;
    // Removing first keeps the path unique: adding B to A, B, C gives B, A, C. Paths are compared
    // as exact text, so two spellings of one file take two places.
    m_paths.removeAll(path);
    m_paths.prepend(path);
    while (m_paths.size() > m_size)
        m_paths.removeLast();
    emit changed();
}

void RecentFileList::Remove(int index)
{
    if (index < 0 || index >= m_paths.size())
        return;
    m_paths.removeAt(index);
    emit changed();
}

QString RecentFileList::GetMenuLabel(int index, const QString& currentDir, int maxLength) const
{
    const QString path = GetPath(index);
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    QString shown;
    if (!currentDir.isEmpty() && QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(currentDir))
        shown = info.fileName();
    else
        shown = AbbreviatePath(path, maxLength);
    // A "&" of the path would otherwise become an access key.
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    // The path is filled in last, so that a "%1" inside it is not taken for a placeholder. Doubled
    // "&" characters can make the label longer than maxLength.
    return QString::fromLatin1(FrameworkText::MenuItemFormat).arg(index + 1).arg(shown);
}

QString RecentFileList::AbbreviatePath(const QString& path, int maxLength, bool atLeastName)
{
    const qsizetype fullLength = path.size();
    if (maxLength >= fullLength)
        return path;

    const qsizetype lastSlash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(lastSlash + 1);
    if (maxLength < name.size())
        return atLeastName ? name : QString();

    // The "volume" kept in front: the root and the first folder ("/home"), when the file is not in the root.
    qsizetype volumeEnd = path.startsWith(QLatin1Char('/')) ? 0 : path.indexOf(QLatin1Char('/'));
    if (volumeEnd < 0)
        return name;
    // False for a file directly in the root: "/x.txt" has 6 characters and its name 5, so the
    // volume stays empty.
    if (fullLength - name.size() > 1) {
        const qsizetype next = path.indexOf(QLatin1Char('/'), volumeEnd + 1);
        if (next > 0)
            volumeEnd = next;
    }
    const qsizetype volumeLength = volumeEnd;
    // volume + "/..." + "/" + name must fit, or the name stands alone.
    if (maxLength < volumeLength + 5 + name.size())
        return name;

    // Drop leading folders of the rest until volume + "/..." + rest fits.
    qsizetype restStart = volumeEnd;
    // The rest begins with its own slash, hence 4 for "/..." alone. With maxLength 20,
    // "/home/ann/docs/plan.txt" needs 27, then 23 without "/ann", then 18 without "/docs", giving
    // "/home/.../plan.txt". The check above ensures that the last step, the bare name, fits.
    while (volumeLength + 4 + (fullLength - restStart) > maxLength) {
        const qsizetype next = path.indexOf(QLatin1Char('/'), restStart + 1);
        if (next < 0)
            break;
        restStart = next;
    }
    return path.left(volumeLength) + QLatin1String("/...") + path.mid(restStart);
}

void RecentFileList::ReadList(QSettings& settings)
{
    settings.beginGroup(QLatin1String(FrameworkText::RecentFileGroup));
    QStringList paths;
    for (int i = 0; i < m_size; ++i) {
        // An empty or missing entry is skipped and does not end the loop, so later paths move up
        // to close the gap.
        const QString path
            = settings.value(QString::fromLatin1(FrameworkText::RecentFileKeyFormat).arg(i + 1)).toString();
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    }
    settings.endGroup();
    m_paths = paths;
    emit changed();
}

void RecentFileList::WriteList(QSettings& settings) const
{
    settings.beginGroup(QLatin1String(FrameworkText::RecentFileGroup));
    // An empty key removes everything in the open group. Otherwise, after a list shrinks from
    // three paths to two, the old third entry would return at the next read.
    settings.remove(QString());
    for (int i = 0; i < m_paths.size(); ++i)
        settings.setValue(QString::fromLatin1(FrameworkText::RecentFileKeyFormat).arg(i + 1), m_paths[i]);
    settings.endGroup();
}
