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
    // Asks for a file and opens its content in a new untitled, modified project window. A file that cannot be
    // read, whose content the format refuses (a character outside code page 1251, with the entry and field
    // named), or whose texts hold bytes the project file takes for structure (a line break), is reported and opens
    // nothing.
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
