#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSettings;

// The most recently used files, most recent first, in a fixed number of places.
class RecentFileList : public QObject {
    Q_OBJECT
public:
    explicit RecentFileList(int size = 4, QObject* parent = nullptr);

    // The number of places.
    int GetSize() const;
    // Changes the number of places; paths beyond the new size are dropped.
    void SetSize(int size);
    // The number of places that hold a path.
    int count() const;
    // The path in place index (0 = most recent); empty when the place is free or out of range.
    QString GetPath(int index) const;
    // The listed paths, most recent first.
    QStringList paths() const;

    // Puts path at the top; a path already listed moves there, and a full list loses its oldest path.
    void Add(const QString& path);
    // Takes the path in place index off the list; the later ones move up.
    void Remove(int index);

    // The menu label of place index: "&1 " and the path shortened to maxLength characters (a file in
    // currentDir by its name alone), "&" doubled; empty when the place is free.
    QString GetMenuLabel(int index, const QString& currentDir, int maxLength = 30) const;
    // Shortens path to at most maxLength characters: the root and first folder, "...", then as many of the
    // last folders as fit, and the file name (the name alone when even that does not fit).
    static QString AbbreviatePath(const QString& path, int maxLength, bool atLeastName = true);

    // Reads the list from the settings' group "Recent File List", keys "File1".."FileN".
    void ReadList(QSettings& settings);
    // Empties that group and writes the places that hold a path.
    void WriteList(QSettings& settings) const;

signals:
    void changed();

private:
    int m_size;
    QStringList m_paths;
};
