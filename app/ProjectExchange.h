#pragma once

#include <QString>
#include <QStringList>

class COrvelProjectEditorDoc;
class DocManager;
class KbFormat;
class QWidget;

// File > Import and File > Export: a project from and to the exchange formats (JSON, CSV), the dialogs'
// filters taken from the formats.
class ProjectExchange {
public:
    // Asks for a file and opens its content in a new untitled, modified project window, where the round-trip
    // check marks the texts a project file would not give back. A file that cannot be read (a pipe or a device
    // is not) or whose content the format refuses (a character outside code page 1251, with the line, entry and
    // field named in Russian) is reported and opens nothing.
    static void OnFileImport(DocManager& docManager, QWidget* parent);
    // Asks for a file and writes the project to it in the chosen format, with the safe save; the project keeps its
    // path and modified flag.
    static void OnFileExport(const COrvelProjectEditorDoc& document, QWidget* parent);

    // The dialogs' filters: each exchange format's; for import the files of all of them first and
    // "All Files (*.*)" last.
    static QStringList importFilters();
    static QStringList exportFilters();
    // The format of a file: the one of its extension, else the one whose content it looks like; null for none.
    static const KbFormat* importFormat(const QString& path, const QByteArray& head);
};
