/*
 * Checks what a desktop registration leaves on disk: the tests register into temporary folders,
 * then read the written files back instead of trusting the return value alone. Helper functions
 * undo the escaping of the desktop entry, so a program path can be compared before and after its
 * round trip through the Exec line. Inode numbers show whether a file was replaced or left alone.
 * The last, data-driven test adds a second folder that plays the system-wide installation and
 * checks how it affects the files of the user. No test relies on files left by another, since each
 * makes its own temporary folder.
 */
#include "ShellRegistration.h"

#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads an Exec value the way a desktop does: string escapes, then "%%", then the quoted arguments.
QStringList execArguments(const QString& value)
{
    // The first pass undoes the string escapes, and the loop further down undoes the quoting, so a
    // backslash in a path is unescaped twice: four in the file become two here and one in the
    // argument. A lone backslash at the very end has nothing to escape and is kept.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            unescaped += next == u'n' ? u'\n'
                : next == u't'        ? u'\t'
                : next == u'r'        ? u'\r'
                : next == u's'        ? u' '
                                      : next;
        } else {
            unescaped += value[i];
        }
    }
    // Only doubled percent signs shrink, so "100%%F" becomes "100%F" while a single "%F" field
    // code comes through unchanged and can be compared as an argument.
    unescaped.replace(u"%%"_s, u"%"_s);
    QStringList arguments;
    QString current;
    // Tracked apart from the text in current, so that a quoted empty string still counts as an
    // argument and a run of blanks adds none.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < unescaped.size())
                current += unescaped[++i];
            else if (c == u'"')
                quoted = false;
            else
                current += c;
        } else if (c == u'"') {
            // A quote may open in the middle of an argument: current is not cleared, so quoted and
            // unquoted pieces that touch are joined into one.
            quoted = inArgument = true;
        } else if (c == u' ') {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // The last argument has no blank after it to close it, so it is added here.
    if (inArgument)
        arguments.append(current);
    return arguments;
}

// Returns the first matching line's value, still escaped, or an empty string when the key is
// absent. The "=" is part of the match, so "Comment" does not pick up the "Comment[ru]" line.
QString desktopValue(const QByteArray& entry, const QString& key)
{
    for (const QString& line : QString::fromUtf8(entry).split(u'\n')) {
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return {};
}

// Gives 0 when the file cannot be looked up, so a file that has vanished does not match the inode
// recorded for it earlier.
quint64 inodeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A file that cannot be opened reads as empty, so the content checks fail on it without a separate
// test for existence.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The desktop registration in a user's data folder: what is written, when it is rewritten, and its removal.
class TestStartupRegistration : public QObject {
    Q_OBJECT
private slots:
    void writesTheFiles();
    void execQuoting_data();
    void execQuoting();
    void rewritesOnlyWhatDiffers();
    void failedWriteSkipsTheRest();
    void unregisterRemovesOnlyItsFiles();
    void installedEditorWritesNothingPerUser_data();
    void installedEditorWritesNothingPerUser();
};

void TestStartupRegistration::writesTheFiles()
{
    QTemporaryDir home;
    const QString exe = u"/opt/orvel/bin/orvel-project-editor"_s;
    ShellRegistration registration(home.path(), exe);
    QVERIFY(registration.RegisterShellFileTypes());

    const QString mime = home.filePath(u"mime/packages/orvel-project-editor.xml"_s);
    const QByteArray xml = contentOf(mime);
    QVERIFY(xml.contains(R"(<mime-type type="application/x-orvel-project">)"));
    QVERIFY(xml.contains(R"(<glob pattern="*.op"/>)"));
    QVERIFY(xml.contains("<comment>orvel Project</comment>"));
    QVERIFY(xml.contains(R"(<comment xml:lang="ru">Проект orvel</comment>)"));

    const QByteArray desktop = contentOf(home.filePath(u"applications/orvel-project-editor.desktop"_s));
    QVERIFY(desktop.startsWith("[Desktop Entry]\n"));
    QCOMPARE(desktopValue(desktop, u"Type"_s), u"Application"_s);
    QCOMPARE(desktopValue(desktop, u"Name"_s), u"Редактор проектов orvel"_s);
    QCOMPARE(desktopValue(desktop, u"MimeType"_s), u"application/x-orvel-project;"_s);
    QCOMPARE(desktopValue(desktop, u"Icon"_s), u"orvel-project-editor"_s);
    // What a desktop's menu and search show beside the name, in English and in Russian.
    for (const char* key : { "GenericName", "Comment", "Keywords" }) {
        QVERIFY2(!desktopValue(desktop, QString::fromLatin1(key)).isEmpty(), key);
        QVERIFY2(!desktopValue(desktop, QString::fromLatin1(key) + u"[ru]"_s).isEmpty(), key);
    }
    QCOMPARE(desktopValue(desktop, u"Comment[ru]"_s), u"Редактор баз знаний собеседника"_s);
    // The path and the field code have to come out as two arguments: "%F" inside the quotes of the
    // path would become part of the program's name.
    QCOMPARE(execArguments(desktopValue(desktop, u"Exec"_s)), QStringList({ exe, u"%F"_s }));

    const struct {
        const char* path;
        int size;
    } icons[] = {
        { "icons/hicolor/16x16/apps/orvel-project-editor.png", 16 },
        { "icons/hicolor/32x32/apps/orvel-project-editor.png", 32 },
        { "icons/hicolor/16x16/mimetypes/application-x-orvel-project.png", 16 },
        { "icons/hicolor/32x32/mimetypes/application-x-orvel-project.png", 32 },
    };
    // A missing file and one that is no readable picture both give a null image, so the first
    // check covers both before the size is compared.
    for (const auto& icon : icons) {
        const QImage image(home.filePath(QString::fromLatin1(icon.path)));
        QVERIFY2(!image.isNull(), icon.path);
        QCOMPARE(image.size(), QSize(icon.size, icon.size));
    }
    // The program icon and the project icon are different pictures.
    QVERIFY(contentOf(home.filePath(QString::fromLatin1(icons[0].path)))
        != contentOf(home.filePath(QString::fromLatin1(icons[2].path))));

    // Where the desktop's tool is installed, the type is known to the user's MIME database afterwards.
    if (!QStandardPaths::findExecutable(u"update-mime-database"_s).isEmpty())
        QVERIFY(QFile::exists(home.filePath(u"mime/application/x-orvel-project.xml"_s)));
}

void TestStartupRegistration::execQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << u"/usr/bin/orvel-project-editor"_s;
    QTest::newRow("blank") << u"/home/u/my apps/orvel-project-editor"_s;
    QTest::newRow("double quote") << u"/home/u/\"x\"/orvel-project-editor"_s;
    QTest::newRow("backtick and dollar") << u"/home/u/`id`$HOME/orvel-project-editor"_s;
    QTest::newRow("backslash") << u"/home/u/a\\b/orvel-project-editor"_s;
    // The path itself holds "%F", which must come back as plain text, next to the real field code
    // that follows as its own argument.
    QTest::newRow("percent") << u"/home/u/100%F/orvel-project-editor"_s;
    // A raw newline would end the Exec line early, and desktopValue would return only the part
    // before it.
    QTest::newRow("newline and tab") << u"/home/u/a\nb\tc/orvel-project-editor"_s;
    QTest::newRow("Cyrillic and semicolon") << u"/home/u/проекты;x/orvel-project-editor"_s;
}

void TestStartupRegistration::execQuoting()
{
    QFETCH(QString, path);
    QTemporaryDir home;
    ShellRegistration registration(home.path(), path);
    QVERIFY(registration.RegisterShellFileTypes());
    const QByteArray desktop = contentOf(home.filePath(u"applications/orvel-project-editor.desktop"_s));
    // The entry stays one line per key whatever the path holds.
    QCOMPARE(desktop.count('\n'), 14);
    QCOMPARE(execArguments(desktopValue(desktop, u"Exec"_s)), QStringList({ path, u"%F"_s }));
}

void TestStartupRegistration::rewritesOnlyWhatDiffers()
{
    QTemporaryDir home;
    ShellRegistration registration(home.path(), u"/usr/bin/orvel-project-editor"_s);
    QVERIFY(registration.RegisterShellFileTypes());
    const QList<ShellRegistration::File> files = registration.files();
    QCOMPARE(files.size(), 6);
    QList<quint64> inodes;
    for (const auto& file : files)
        inodes.append(inodeOf(file.path));

    // A second start finds everything in place and writes nothing (a rewrite makes a new file).
    QVERIFY(registration.RegisterShellFileTypes());
    // The files are compared by position, which relies on the list taken before the second
    // registration still naming the same paths.
    for (qsizetype i = 0; i < files.size(); ++i)
        QCOMPARE(inodeOf(files[i].path), inodes[i]);

    // The editor moved: only the desktop entry changes.
    ShellRegistration moved(home.path(), u"/opt/orvel/orvel-project-editor"_s);
    // Same data folder as before, so this registration meets the files the first one wrote, and
    // the paths in files serve for both.
    QVERIFY(moved.RegisterShellFileTypes());
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (files[i].path.endsWith(u".desktop"_s))
            QVERIFY(inodeOf(files[i].path) != inodes[i]);
        else
            QCOMPARE(inodeOf(files[i].path), inodes[i]);
    }

    // A damaged icon is put right.
    const QString icon = files.last().path;
    {
        // The inner scope closes the file, which puts the damaged bytes on disk before the
        // registration looks at them.
        QFile file(icon);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("broken");
    }
    QVERIFY(moved.RegisterShellFileTypes());
    // The expected bytes come from the first registration, though the moved one made the repair:
    // the icons do not depend on the editor's path, as the inode check above has shown.
    QCOMPARE(contentOf(icon), files.last().content);
}

void TestStartupRegistration::failedWriteSkipsTheRest()
{
    QTemporaryDir home;
    // A file where the desktop entries' folder should be: that write fails.
    QFile blocker(home.filePath(u"applications"_s));
    // Opening for writing is enough to create the empty file, and no folder of that name can then
    // be made in its place.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    ShellRegistration registration(home.path(), u"/usr/bin/orvel-project-editor"_s);
    QVERIFY(!registration.RegisterShellFileTypes());
    const QList<ShellRegistration::File> files = registration.files();
    QVERIFY(QFile::exists(files[0].path)); // the MIME package came first
    // The icons are among these, and nothing blocks their own folders: they are absent because the
    // registration stopped at the failed write.
    for (qsizetype i = 2; i < files.size(); ++i)
        QVERIFY2(!QFile::exists(files[i].path), qPrintable(files[i].path));
}

void TestStartupRegistration::unregisterRemovesOnlyItsFiles()
{
    QTemporaryDir home;
    ShellRegistration registration(home.path(), u"/usr/bin/orvel-project-editor"_s);
    QVERIFY(registration.RegisterShellFileTypes());
    // A neighbour in the same folder shows that removal goes file by file and does not take the
    // folder with it.
    const QString other = home.filePath(u"applications/other.desktop"_s);
    {
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\n");
    }

    QVERIFY(registration.UnregisterShellFileTypes());
    for (const auto& file : registration.files())
        QVERIFY2(!QFile::exists(file.path), qPrintable(file.path));
    QVERIFY(QFile::exists(other));
    if (!QStandardPaths::findExecutable(u"update-mime-database"_s).isEmpty())
        QVERIFY(!QFile::exists(home.filePath(u"mime/application/x-orvel-project.xml"_s)));

    // Nothing left to remove is no failure.
    QVERIFY(registration.UnregisterShellFileTypes());
}

void TestStartupRegistration::installedEditorWritesNothingPerUser_data()
{
    // Paths below the test's folder: "bin/editor" is a real file, "usr/bin/editor" a link to it.
    QTest::addColumn<QString>("systemExec");
    // An empty value means no package in the first column, no earlier registration in this one,
    // and no files left for the user in the last.
    QTest::addColumn<QString>("userExecBefore");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("userExecAfter");
    QTest::newRow("the package's editor starts") << u"bin/editor"_s << QString() << u"bin/editor"_s << QString();
    // The package's entry says "usr/bin/editor" while "bin/editor" runs, so comparing the two
    // paths as text would miss that they are the same program.
    QTest::newRow("the package names it by a link") << u"usr/bin/editor"_s << QString() << u"bin/editor"_s << QString();
    QTest::newRow("its earlier registration per user goes")
        << u"bin/editor"_s << u"bin/editor"_s << u"bin/editor"_s << QString();
    // The user's entry names "build/editor", which is not the program that is running, so it has
    // to survive that program's start.
    QTest::newRow("another editor's registration per user stays")
        << u"bin/editor"_s << u"build/editor"_s << u"bin/editor"_s << u"build/editor"_s;
    QTest::newRow("a build beside the package registers itself")
        << u"bin/editor"_s << QString() << u"build/editor"_s << u"build/editor"_s;
    QTest::newRow("no package") << QString() << QString() << u"bin/editor"_s << u"bin/editor"_s;
}

void TestStartupRegistration::installedEditorWritesNothingPerUser()
{
    QFETCH(QString, systemExec);
    QFETCH(QString, userExecBefore);
    QFETCH(QString, running);
    QFETCH(QString, userExecAfter);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(u"bin"_s) && QDir(root.path()).mkpath(u"usr/bin"_s));
    // The temporary object closes at the end of the statement and leaves an empty file, which
    // gives the link a target. "build/editor" is never created; it is used only as a path.
    QVERIFY(QFile(root.filePath(u"bin/editor"_s)).open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(root.filePath(u"bin/editor"_s), root.filePath(u"usr/bin/editor"_s)));
    const QString system = root.filePath(u"system"_s);
    const QString home = root.filePath(u"home"_s);
    // The package's files are the ones the install rules stage, for the path the package installs.
    if (!systemExec.isEmpty()) {
        ShellRegistration staged(system, root.filePath(systemExec));
        staged.setRefreshesCaches(false);
        QVERIFY(staged.RegisterShellFileTypes());
    }
    if (!userExecBefore.isEmpty())
        QVERIFY(ShellRegistration(home, root.filePath(userExecBefore)).RegisterShellFileTypes());

    // The system folders are passed as a list whose first one does not exist, so the package has
    // to be found in a later one.
    const ShellRegistration registration(home, root.filePath(running), { root.filePath(u"elsewhere"_s), system });
    // True for the first four rows. The build beside the package runs another program, and the
    // last row has no package, so both give false.
    QCOMPARE(registration.isInstalledSystemWide(), !systemExec.isEmpty() && running == u"bin/editor"_s);
    QVERIFY(registration.RegisterShellFileTypes());
    const QString userEntry = home + u"/applications/orvel-project-editor.desktop"_s;
    if (userExecAfter.isEmpty()) {
        for (const auto& file : registration.files())
            QVERIFY2(!QFile::exists(file.path), qPrintable(file.path));
    } else {
        // The program named in the entry tells whose registration is there: in the row where
        // another editor's stays, it is "build/editor" although "bin/editor" has just registered.
        QCOMPARE(ShellRegistration::execProgram(contentOf(userEntry)), root.filePath(userExecAfter));
    }
}

QTEST_MAIN(TestStartupRegistration)
#include "tst_startup_registration.moc"
