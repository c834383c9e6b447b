/*
 * Feeds argument lists, without the program name, to CommandLineInfo::parse and compares the
 * fields of the result with the expected ones. Two tables cover the shell command with its paths
 * and flags, and the requests for help or version; a separate test covers the values that follow
 * -pt. Together the rows fix the order of precedence: what a switch consumes, what is ignored, and
 * what is left over as a path.
 */
#include "CommandLineInfo.h"

#include <QtTest>

using Command = CommandLineInfo::ShellCommand;
using Information = CommandLineInfo::Information;
// Test tables store their values through Qt's meta-type system, which these two macros tell about
// the enums. They have to stand outside any namespace.
Q_DECLARE_METATYPE(CommandLineInfo::ShellCommand)
Q_DECLARE_METATYPE(CommandLineInfo::Information)

// The command line as the editor reads it: which switches count, in which letter case, and which path opens.
class TestStartupCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void printToTakesPrinterFields();
    void helpAndVersion_data();
    void helpAndVersion();
};

void TestStartupCommandLine::parse_data()
{
    // Each row must stream its values in the order of these columns and with their types. A plain
    // string literal is stored as a QString, so it fits the fileName column.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<bool>("automated");

    // Serves both as an empty argument list and as an empty list of expected paths.
    const QStringList none;
    QTest::newRow("no argument: a new project") << none << Command::FileNew << QString() << none << false << false;
    QTest::newRow("a relative path opens it")
        << QStringList { "kb.op" } << Command::FileOpen << "kb.op" << QStringList { "kb.op" } << false << false;
    QTest::newRow("an absolute path is a path, not a switch")
        << QStringList { "/home/u/kb.op" } << Command::FileOpen << "/home/u/kb.op" << QStringList { "/home/u/kb.op" }
        << false << false;
    QTest::newRow("two paths: the first is opened, both are kept for a hand-over")
        << QStringList { "a.op", "b.op" } << Command::FileOpen << "a.op" << QStringList { "a.op", "b.op" } << false
        << false;
    QTest::newRow("-dde waits without a project")
        << QStringList { "-dde" } << Command::FileDDE << QString() << none << false << false;
    QTest::newRow("/dde too") << QStringList { "/dde" } << Command::FileDDE << QString() << none << false << false;
    // A word with a dash is a switch even when it is unknown, so it is dropped and the command
    // stays FileNew. With a slash, as in the next row, an unknown word is a path, because absolute
    // paths begin that way.
    QTest::newRow("dde is compared exactly")
        << QStringList { "-DDE" } << Command::FileNew << QString() << none << false << false;
    QTest::newRow("/DDE is no switch, so it is a path")
        << QStringList { "/DDE" } << Command::FileOpen << "/DDE" << QStringList { "/DDE" } << false << false;
    // The path is recorded all the same; it just does not turn the command into FileOpen.
    QTest::newRow("dde with a path still waits")
        << QStringList { "-dde", "a.op" } << Command::FileDDE << "a.op" << QStringList { "a.op" } << false << false;
    QTest::newRow("-p prints") << QStringList { "-p", "a.op" } << Command::FilePrint << "a.op" << QStringList { "a.op" }
                               << false << false;
    QTest::newRow("-P is not print") << QStringList { "-P", "a.op" } << Command::FileOpen << "a.op"
                                     << QStringList { "a.op" } << false << false;
    QTest::newRow("-Unregister") << QStringList { "-Unregister" } << Command::AppUnregister << QString() << none
                                 << false << false;
    QTest::newRow("/unregserver in any case")
        << QStringList { "/UNREGserver" } << Command::AppUnregister << QString() << none << false << false;
    // The switch comes after the path and still decides the command, so the order of the two does
    // not matter.
    QTest::newRow("unregister wins over a path") << QStringList { "a.op", "-unregister" } << Command::AppUnregister
                                                 << "a.op" << QStringList { "a.op" } << false << false;
    QTest::newRow("-embedding has no effect of its own")
        << QStringList { "-embedding" } << Command::FileNew << QString() << none << true << false;
    QTest::newRow("/AUTOMATION with a path opens it") << QStringList { "/AUTOMATION", "a.op" } << Command::FileOpen
                                                      << "a.op" << QStringList { "a.op" } << false << true;
    QTest::newRow("unregister with embedding")
        << QStringList { "-Embedding", "-Unregserver" } << Command::AppUnregister << QString() << none << true << false;
    QTest::newRow("an unknown switch is ignored") << QStringList { "-verbose", "a.op" } << Command::FileOpen << "a.op"
                                                  << QStringList { "a.op" } << false << false;
    QTest::newRow("an unknown /word is a path") << QStringList { "/verbose" } << Command::FileOpen << "/verbose"
                                                << QStringList { "/verbose" } << false << false;
    QTest::newRow("a lone dash is an empty switch")
        << QStringList { "-" } << Command::FileNew << QString() << none << false << false;
    // Ahead of the double dash, -dde would have set FileDDE. Behind it, it is the first path and
    // becomes the file name.
    QTest::newRow("-- makes the rest paths") << QStringList { "--", "-dde", "/p" } << Command::FileOpen << "-dde"
                                             << QStringList { "-dde", "/p" } << false << false;
    QTest::newRow("-- alone changes nothing")
        << QStringList { "--" } << Command::FileNew << QString() << none << false << false;
    QTest::newRow("a second -- is a path after the first")
        << QStringList { "--", "--" } << Command::FileOpen << "--" << QStringList { "--" } << false << false;
    // Each of these options takes the next argument with it. Otherwise 640x480+0+0 would be the
    // first path and would be opened in place of a.op.
    QTest::newRow("a window-system option's value is no path")
        << QStringList { "-geometry", "640x480+0+0", "-title", "t", "a.op" } << Command::FileOpen << "a.op"
        << QStringList { "a.op" } << false << false;
    // The value is missing here, so there is nothing to skip, and the command set by -dde stands.
    QTest::newRow("a window-system option at the end")
        << QStringList { "-dde", "-geometry" } << Command::FileDDE << QString() << none << false << false;
    QTest::newRow("-geometry's value alone opens nothing")
        << QStringList { "-geometry", "640x480" } << Command::FileNew << QString() << none << false << false;
    // Only the form with a dash takes a value, so both arguments are kept as paths.
    QTest::newRow("/geometry is a path") << QStringList { "/geometry", "x" } << Command::FileOpen << "/geometry"
                                         << QStringList { "/geometry", "x" } << false << false;
    QTest::newRow("an empty argument is no path")
        << QStringList { "", "b.op" } << Command::FileOpen << "b.op" << QStringList { "b.op" } << false << false;
}

void TestStartupCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    const CommandLineInfo info = CommandLineInfo::parse(arguments);
    // QTEST compares with the named column of the current row and leaves the function at the first
    // difference, so later fields of that row go unchecked.
    QTEST(info.m_nShellCommand, "command");
    QTEST(info.m_strFileName, "fileName");
    QTEST(info.m_paths, "paths");
    QTEST(info.m_bRunEmbedded, "embedded");
    QTEST(info.m_bRunAutomated, "automated");
}

void TestStartupCommandLine::printToTakesPrinterFields()
{
    // The four arguments after -pt are taken by position: file, printer, driver and port. Only the
    // file also enters the list of paths, and a fifth argument is an ordinary path again, which
    // gives a.op and extra.op.
    const CommandLineInfo info = CommandLineInfo::parse({ "-pt", "a.op", "Printer", "Driver", "Port", "extra.op" });
    QCOMPARE(info.m_nShellCommand, Command::FilePrintTo);
    QCOMPARE(info.m_strFileName, "a.op");
    QCOMPARE(info.m_strPrinterName, "Printer");
    QCOMPARE(info.m_strDriverName, "Driver");
    QCOMPARE(info.m_strPortName, "Port");
    QCOMPARE(info.m_paths, QStringList({ "a.op", "extra.op" }));
}

void TestStartupCommandLine::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Information>("information");
    QTest::newRow("--help") << QStringList { "--help" } << Information::Usage;
    QTest::newRow("-h after a path") << QStringList { "a.op", "-h" } << Information::Usage;
    QTest::newRow("--version") << QStringList { "--version" } << Information::Version;
    QTest::newRow("-V") << QStringList { "-V" } << Information::Version;
    // A later request does not replace an earlier one: -V followed by --help gives Version.
    QTest::newRow("the first one counts") << QStringList { "-V", "--help" } << Information::Version;
    QTest::newRow("after -- it is a file") << QStringList { "--", "--help" } << Information::None;
    // Letter case counts here: -V asks for the version, while -v is an unknown switch.
    QTest::newRow("-v is no version") << QStringList { "-v" } << Information::None;
    // Help has no slash form, so this word falls under the rule for unknown slash words.
    QTest::newRow("/help is a path") << QStringList { "/help" } << Information::None;
    QTest::newRow("nothing asked") << QStringList { "a.op" } << Information::None;
}

void TestStartupCommandLine::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    // Only the information field is compared; these rows say nothing about the command or the
    // paths that parse also fills in.
    QTEST(CommandLineInfo::parse(arguments).m_information, "information");
}

QTEST_GUILESS_MAIN(TestStartupCommandLine)
#include "tst_startup_commandline.moc"
