#pragma once

#include <QString>
#include <QStringList>

// What the command line asks the editor to do at start: the parsed switches and paths.
class CommandLineInfo {
public:
    enum class ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileMerge };
    // --help or --version: the program prints it and ends before anything else happens.
    enum class Information { None, Usage, Version };

    // Parses the arguments after the program name (Qt's own arguments already taken out by QApplication).
    static CommandLineInfo parse(const QStringList& arguments);

    // One argument: a switch without its "-" or "/" (bFlag) or a plain argument; bLast for the final one.
    void ParseParam(const QString& param, bool bFlag, bool bLast);
    // True when name, written after "-" or "/", is one of the switches this program knows.
    static bool isKnownSwitch(const QString& name);

    ShellCommand m_nShellCommand = ShellCommand::FileNew;
    // The first plain argument: the project to open (or to print).
    QString m_strFileName;
    // Every plain argument that is not a printer field, in order; a second start hands each to the running editor.
    QStringList m_paths;
    QString m_strPrinterName;
    QString m_strDriverName;
    QString m_strPortName;
    // --merge BASE LOCAL REMOTE MERGED, as git's merge tool passes them (fewer when the command line ended first).
    QStringList m_mergePaths;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
    // The first of --help (-h) and --version (-V) on the command line, before "--".
    Information m_information = Information::None;
};
