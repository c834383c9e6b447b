#include "CommandLineInfo.h"

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Switch { None, Print, PrintTo, DDE, Unregister, Embedding, Automation };

// "p", "pt" and "dde" are matched exactly, the long switches in any letter case.
Switch switchOf(const QString& name)
{
    if (name == u"pt")
        return Switch::PrintTo;
    if (name == u"p")
        return Switch::Print;
    if (name == u"dde")
        return Switch::DDE;
    if (name.compare(u"Unregister", Qt::CaseInsensitive) == 0 || name.compare(u"Unregserver", Qt::CaseInsensitive) == 0)
        return Switch::Unregister;
    if (name.compare(u"Embedding", Qt::CaseInsensitive) == 0)
        return Switch::Embedding;
    if (name.compare(u"Automation", Qt::CaseInsensitive) == 0)
        return Switch::Automation;
    return Switch::None;
}

// Window-system options that take a value. Qt takes them off the command line on X11 but leaves them on other
// platforms; their values are no project paths.
bool takesValue(const QString& option)
{
    static const QStringList options { u"geometry"_s, u"display"_s, u"name"_s, u"title"_s, u"session"_s, u"style"_s,
        u"stylesheet"_s, u"qwindowgeometry"_s, u"qwindowtitle"_s, u"qwindowicon"_s };
    return options.contains(option);
}

} // namespace

CommandLineInfo CommandLineInfo::parse(const QStringList& arguments)
{
    CommandLineInfo info;
    bool switchesEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool last = i + 1 == arguments.size();
        // "--" ends the switches, so that a file named like a switch can still be opened.
        if (!switchesEnded && argument == u"--") {
            switchesEnded = true;
            if (last)
                info.ParseParam(QString(), false, true);
            continue;
        }
        // The four files of a merge are taken as they stand, whatever they begin with.
        if (!switchesEnded && argument == u"--merge") {
            info.m_nShellCommand = ShellCommand::FileMerge;
            while (info.m_mergePaths.size() < 4 && i + 1 < arguments.size())
                info.m_mergePaths.append(arguments[++i]);
            continue;
        }
        if (!switchesEnded && info.m_information == Information::None) {
            if (argument == u"--help" || argument == u"-h")
                info.m_information = Information::Usage;
            else if (argument == u"--version" || argument == u"-V")
                info.m_information = Information::Version;
        }
        // An absolute path begins with "/" too: "/name" is a switch only when name is one of ours.
        const bool flag = !switchesEnded
            && (argument.startsWith(u'-') || (argument.startsWith(u'/') && isKnownSwitch(argument.mid(1))));
        if (flag && argument.startsWith(u'-') && takesValue(argument.mid(1)) && !last) {
            ++i;
            info.ParseParam(QString(), false, i + 1 == arguments.size());
            continue;
        }
        info.ParseParam(flag ? argument.mid(1) : argument, flag, last);
    }
    return info;
}

bool CommandLineInfo::isKnownSwitch(const QString& name)
{
    return switchOf(name) != Switch::None;
}

void CommandLineInfo::ParseParam(const QString& param, bool bFlag, bool bLast)
{
    if (bFlag) {
        switch (switchOf(param)) {
        case Switch::PrintTo:
            m_nShellCommand = ShellCommand::FilePrintTo;
            break;
        case Switch::Print:
            m_nShellCommand = ShellCommand::FilePrint;
            break;
        case Switch::DDE:
            m_nShellCommand = ShellCommand::FileDDE;
            break;
        case Switch::Unregister:
            m_nShellCommand = ShellCommand::AppUnregister;
            break;
        case Switch::Embedding:
            m_bRunEmbedded = true;
            break;
        case Switch::Automation:
            m_bRunAutomated = true;
            break;
        case Switch::None:
            break; // an unknown switch has no effect
        }
    } else if (!param.isEmpty()) {
        if (m_strFileName.isEmpty()) {
            m_strFileName = param;
            m_paths.append(param);
        } else if (m_nShellCommand == ShellCommand::FilePrintTo && m_strPrinterName.isEmpty()) {
            m_strPrinterName = param;
        } else if (m_nShellCommand == ShellCommand::FilePrintTo && m_strDriverName.isEmpty()) {
            m_strDriverName = param;
        } else if (m_nShellCommand == ShellCommand::FilePrintTo && m_strPortName.isEmpty()) {
            m_strPortName = param;
        } else {
            m_paths.append(param);
        }
    }
    if (bLast && m_nShellCommand == ShellCommand::FileNew && !m_strFileName.isEmpty())
        m_nShellCommand = ShellCommand::FileOpen;
}
