// The recent-file list: its order, its menu labels, its items in every File menu, opening from it, and its
// place in the settings across a restart.
#include "Application.h"
#include "FrameworkIds.h"
#include "RecentFileList.h"
#include "TestShell.h"
#include "TextDocument.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QTest>

// Some tests drive a bare RecentFileList; the others run a TestShell or an Application and look at
// its menus, prompts and stored settings. Two things outlive a test: the settings store and the
// working directory, which decides how a path is labelled. So init empties the first, cleanup
// restores the second, and no test may lean on what another left behind.
class RecentFilesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void theListKeepsTheMostRecentFirst_data();
    void theListKeepsTheMostRecentFirst();
    void removeTakesOnePlaceOff();
    void labelsShortenThePath_data();
    void labelsShortenThePath();
    void everyFileMenuShowsTheItemsInPlaceOfThePlaceholder();
    void choosingAnItemOpensItsFile();
    void anItemWhoseOpenFailsIsTakenOff();
    void theListSurvivesARestart();
    void theListSurvivesACrash();
    void writingEmptiesTheGroupFirst();

private:
    QString m_startDir;
};

void RecentFilesTest::initTestCase()
{
    // A QSettings built without arguments finds its store by these two names, so they must be set
    // before init makes its first one.
    QCoreApplication::setOrganizationName(QStringLiteral("Fasko lab"));
    QCoreApplication::setApplicationName(QStringLiteral("OrvelProjectEditor"));
    m_startDir = QDir::currentPath();
}

void RecentFilesTest::init()
{
    // A list saved by an earlier test would otherwise be loaded by the next shell and shift its
    // item numbers.
    QSettings().clear();
}

void RecentFilesTest::cleanup()
{
    // Done here and not at the end of the tests that change the directory, because a failed
    // QCOMPARE or QVERIFY returns from the test at once and would skip it.
    QDir::setCurrent(m_startDir);
}

void RecentFilesTest::theListKeepsTheMostRecentFirst_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("most recent first") << QStringList { "/a", "/b", "/c" } << QStringList { "/c", "/b", "/a" };
    // There are four places: the list is /d, /c, /b, /a when /e comes in at the top, and /a falls
    // off the end.
    QTest::newRow("a fifth path pushes out the oldest")
        << QStringList { "/a", "/b", "/c", "/d", "/e" } << QStringList { "/e", "/d", "/c", "/b" };
    QTest::newRow("a listed path moves to the top")
        << QStringList { "/a", "/b", "/c", "/a" } << QStringList { "/a", "/c", "/b" };
    // The list is full but does not grow: /a leaves the last place and takes the first, so no path
    // is pushed out.
    QTest::newRow("the oldest of a full list moves to the top")
        << QStringList { "/a", "/b", "/c", "/d", "/a" } << QStringList { "/a", "/d", "/c", "/b" };
    QTest::newRow("the top path stays") << QStringList { "/a", "/b", "/b" } << QStringList { "/b", "/a" };
    QTest::newRow("an empty path is not listed") << QStringList { "/a", "" } << QStringList { "/a" };
}

void RecentFilesTest::theListKeepsTheMostRecentFirst()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);
    RecentFileList list(4);
    for (const QString& path : added)
        list.Add(path);
    QCOMPARE(list.paths(), expected);
    QCOMPARE(list.count(), expected.size());
    QCOMPARE(list.GetPath(expected.size()), QString());
}

void RecentFilesTest::removeTakesOnePlaceOff()
{
    RecentFileList list(4);
    for (const char* path : { "/a", "/b", "/c" })
        list.Add(QString::fromLatin1(path));
    // The last added comes first, so the list reads /c, /b, /a and index 1 is /b.
    list.Remove(1);
    QCOMPARE(list.paths(), (QStringList { "/c", "/a" }));
    // Indexes past the end and below zero are ignored and leave the list as it was.
    list.Remove(5);
    list.Remove(-1);
    QCOMPARE(list.paths(), (QStringList { "/c", "/a" }));
}

void RecentFilesTest::labelsShortenThePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("currentDir");
    QTest::addColumn<QString>("label");
    QTest::newRow("a file in the current folder by its name") << "/home/user/projects/bots/alice.op"
                                                              << "/home/user/projects/bots"
                                                              << "&1 alice.op";
    QTest::newRow("a short path whole") << "/srv/bots/alice.op"
                                        << "/home"
                                        << "&1 /srv/bots/alice.op";
    // The limit counts the path without the number in front: 5 + 5 + 11 + 9 = 30 characters still
    // fit.
    QTest::newRow("exactly 30 characters whole") << "/home/user/abcdefghij/klm.op" + QString(2, 'x') << "/"
                                                 << "&1 /home/user/abcdefghij/klm.opxx";
    // One character more, and /user gives way to /..., which makes 5 + 4 + 11 + 10 = 30 again.
    QTest::newRow("31 characters lose a folder") << "/home/user/abcdefghij/klmn.opxx"
                                                 << "/"
                                                 << "&1 /home/.../abcdefghij/klmn.opxx";
    // The path has 33 characters. Beside /home/... and the file name only bots fits, 23 in all;
    // projects would add 9 and make 32.
    QTest::newRow("the first and the last folders kept") << "/home/user/projects/bots/alice.op"
                                                         << "/"
                                                         << "&1 /home/.../bots/alice.op";
    // The folders e to l take 2 characters each: 5 + 4 + 16 + 5 = 30, so d no longer fits.
    QTest::newRow("as many last folders as fit") << "/home/u/a/b/c/d/e/f/g/h/i/j/k/l/m.op"
                                                 << "/"
                                                 << "&1 /home/.../e/f/g/h/i/j/k/l/m.op";
    // Keeping the first folder would take 28 + 4 + 8 = 40 characters even without x, so neither it
    // nor the dots appear.
    QTest::newRow("the name alone when no folder fits") << "/averyveryverylongfoldername/x/name.op"
                                                        << "/"
                                                        << "&1 name.op";
    QTest::newRow("a name longer than the limit whole") << "/tmp/a-file-name-longer-than-thirty-characters.op"
                                                        << "/"
                                                        << "&1 a-file-name-longer-than-thirty-characters.op";
    QTest::newRow("a file in the root") << "/a-file-name-of-exactly-thirty-c.op"
                                        << "/home"
                                        << "&1 a-file-name-of-exactly-thirty-c.op";
    // A menu takes a single & as the mark of an access key, so the one in the path is doubled and
    // only the one before the number stays a mark.
    QTest::newRow("an ampersand is no access key") << "/srv/R&D/a.op"
                                                   << "/"
                                                   << "&1 /srv/R&&D/a.op";
}

void RecentFilesTest::labelsShortenThePath()
{
    QFETCH(QString, path);
    QFETCH(QString, currentDir);
    QFETCH(QString, label);
    RecentFileList list(4);
    list.Add(path);
    QCOMPARE(list.GetMenuLabel(0, currentDir), label);
    QCOMPARE(list.GetMenuLabel(1, currentDir), QString());
    // The limit holds for the bare shortening; the label adds the number and doubles each &, so it
    // may be longer. A name is not cut, which is why a result over 30 must be the name alone.
    const QString shortened = RecentFileList::AbbreviatePath(path, 30);
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    QVERIFY2(shortened.size() <= 30 || shortened == name, qPrintable(shortened));
}

void RecentFilesTest::everyFileMenuShowsTheItemsInPlaceOfThePlaceholder()
{
    TestShell shell;
    // The labels expected below are bare names, which a file gets only when its folder is the
    // current one.
    QDir::setCurrent(shell.dir.path());
    for (QMenu* menu : { shell.fileMenuNoProject, shell.fileMenuProject }) {
        // The menus are never popped up here, so the signal that comes before showing one is sent
        // by hand ahead of reading the texts.
        emit menu->aboutToShow();
        QVERIFY(TestShell::menuTexts(menu).contains(QStringLiteral("Recent File")));
    }
    QVERIFY(!shell.isEnabled(QStringLiteral("ID_FILE_MRU_FILE1")));

    const QString a = shell.writeFile(QStringLiteral("a.op"), "a");
    const QString b = shell.writeFile(QStringLiteral("b.op"), "b");
    QVERIFY(shell.openProject(a));
    QVERIFY(shell.openProject(b));

    emit shell.fileMenuProject->aboutToShow();
    QCOMPARE(TestShell::menuTexts(shell.fileMenuProject),
        (QStringList { "&New", "&Open...", "&Close", "&Save", "Save &As...", "-", "Gated", "-", "&1 b.op", "&2 a.op",
            "-", "E&xit" }));
    // One close for each of the two projects, before the menu for no open project is read.
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_CLOSE")));
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_CLOSE")));
    emit shell.fileMenuNoProject->aboutToShow();
    QCOMPARE(TestShell::menuTexts(shell.fileMenuNoProject),
        (QStringList { "&New", "&Open...", "-", "&1 b.op", "&2 a.op", "-", "E&xit" }));
    QAction* first = shell.action(QStringLiteral("ID_FILE_MRU_FILE1"));
    QVERIFY(first->isEnabled());
    // The prompt names the file in full, so that two projects of one name can be told apart.
    QCOMPARE(first->statusTip(), QStringLiteral("Open this document: ") + b);
    QCOMPARE(first->toolTip(), b);
    QVERIFY(!shell.action(QStringLiteral("ID_FILE_MRU_FILE3")));
}

void RecentFilesTest::choosingAnItemOpensItsFile()
{
    TestShell shell;
    const QString a = shell.writeFile(QStringLiteral("a.op"), "from a");
    const QString b = shell.writeFile(QStringLiteral("b.op"), "from b");
    QVERIFY(shell.openProject(a));
    QVERIFY(shell.openProject(b));
    shell.app->CloseAllDocuments();
    shell.idle();

    // The list is b, a after the two opens, so the second item is a, and opening it turns the
    // order to a, b.
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_MRU_FILE2")));
    QCOMPARE(shell.activeDocument()->GetPathName(), a);
    QCOMPARE(shell.activeDocument()->text, QStringLiteral("from a"));
    QCOMPARE(shell.app->GetRecentFileList().paths(), (QStringList { a, b }));
    // An item of a file that is open already activates its window.
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_MRU_FILE2")));
    QCOMPARE(shell.documents().size(), 2);
    // The choice before this one opened b and put it first, so the second item is a again, which
    // is open by now: no document is added.
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_MRU_FILE2")));
    QCOMPARE(shell.documents().size(), 2);
    QCOMPARE(TextDocument::loads, 4);
}

void RecentFilesTest::anItemWhoseOpenFailsIsTakenOff()
{
    TestShell shell;
    QDir::setCurrent(shell.dir.path());
    const QString a = shell.writeFile(QStringLiteral("a.op"), "a");
    const QString b = shell.writeFile(QStringLiteral("b.op"), "b");
    const QString c = shell.writeFile(QStringLiteral("c.op"), "c");
    for (const QString& path : { a, b, c })
        QVERIFY(shell.openProject(path));
    shell.app->CloseAllDocuments();
    shell.idle();
    QVERIFY(QFile::remove(b));

    // The list is c, b, a, so the second item is the removed file.
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_MRU_FILE2")));
    QCOMPARE(shell.prompts.messages(),
        QStringList { QStringLiteral("Failed to open document.\n%1\nНет такого файла или папки").arg(b) });
    QVERIFY(shell.documents().isEmpty());
    QCOMPARE(shell.app->GetRecentFileList().paths(), (QStringList { c, a }));
    emit shell.fileMenuNoProject->aboutToShow();
    // New, Open and a separator take indexes 0 to 2, so the recent items start at 3.
    QCOMPARE(TestShell::menuTexts(shell.fileMenuNoProject).mid(3, 2), (QStringList { "&1 c.op", "&2 a.op" }));
    QVERIFY(!shell.action(QStringLiteral("ID_FILE_MRU_FILE3")));
}

void RecentFilesTest::theListSurvivesARestart()
{
    QStringList paths;
    {
        TestShell shell(true);
        for (const char* name : { "1.op", "2.op", "3.op", "4.op", "5.op" })
            paths.append(shell.writeFile(QString::fromLatin1(name), "x"));
        for (const QString& path : std::as_const(paths))
            QVERIFY(shell.openProject(path));
        // The second shell opens one of these files, so the folder must outlive the first shell
        // and is deleted by hand at the end.
        shell.dir.setAutoRemove(false);
        QCOMPARE(shell.app->ExitInstance(), 0);
    }
    const QStringList expected { paths[4], paths[3], paths[2], paths[1] };
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("Recent File List"));
        QCOMPARE(settings.childKeys(), (QStringList { "File1", "File2", "File3", "File4" }));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(settings.value(QStringLiteral("File%1").arg(i + 1)).toString(), expected[i]);
    }
    TestShell shell(true);
    QCOMPARE(shell.app->GetRecentFileList().paths(), expected);
    QVERIFY(shell.isEnabled(QStringLiteral("ID_FILE_MRU_FILE4")));
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_MRU_FILE4")));
    QCOMPARE(shell.activeDocument()->GetPathName(), paths[1]);
    QDir(QFileInfo(paths[0]).path()).removeRecursively();
}

void RecentFilesTest::theListSurvivesACrash()
{
    TestShell shell(true);
    const QString a = shell.writeFile(QStringLiteral("a.op"), "a");
    const QString b = shell.writeFile(QStringLiteral("b.op"), "b");
    // What is on the disk, as the next start after a crash reads it: the settings file itself.
    const QString settingsPath = QSettings().fileName();
    // Opens the file anew on each call, so it sees the disk and not what a QSettings object holds
    // in memory. A file that cannot be opened gives an empty array.
    const auto stored = [&] {
        QFile file(settingsPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QVERIFY(shell.openProject(a));
    QVERIFY(shell.openProject(b));
    // ExitInstance is not called in this test, so the list must have been written by the time the
    // files were open.
    QVERIFY2(stored().contains("File1=" + b.toUtf8()), stored().constData());
    QVERIFY2(stored().contains("File2=" + a.toUtf8()), stored().constData());

    // An item whose file went away is taken off the stored list too.
    shell.app->CloseAllDocuments();
    QVERIFY(QFile::remove(b));
    // The first item is b and its open fails, so a must move up from File2 to File1 on the disk.
    QVERIFY(shell.trigger(QStringLiteral("ID_FILE_MRU_FILE1")));
    QVERIFY2(stored().contains("File1=" + a.toUtf8()), stored().constData());
    QVERIFY2(!stored().contains("File2="), stored().constData());
}

void RecentFilesTest::writingEmptiesTheGroupFirst()
{
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("Recent File List"));
        for (int i = 1; i <= 4; ++i)
            settings.setValue(QStringLiteral("File%1").arg(i), QStringLiteral("/p%1.op").arg(i));
        // A key the list does not use, to show that the whole group is emptied and not just the
        // numbered places.
        settings.setValue(QStringLiteral("Stale"), QStringLiteral("x"));
    }
    Application app;
    app.LoadStdProfileSettings(4);
    QCOMPARE(app.GetRecentFileList().paths(), (QStringList { "/p1.op", "/p2.op", "/p3.op", "/p4.op" }));
    app.GetRecentFileList().Remove(0);
    app.GetRecentFileList().Remove(0);
    app.SaveStdProfileSettings();

    QSettings settings;
    settings.beginGroup(QStringLiteral("Recent File List"));
    // Writing two paths over the old four would leave File3 and File4 behind, and the next load
    // would read /p3.op and /p4.op twice.
    QCOMPARE(settings.childKeys(), (QStringList { "File1", "File2" }));
    QCOMPARE(settings.value(QStringLiteral("File1")).toString(), QStringLiteral("/p3.op"));
    QCOMPARE(settings.value(QStringLiteral("File2")).toString(), QStringLiteral("/p4.op"));
}

QTEST_MAIN(RecentFilesTest)
#include "tst_RecentFiles.moc"
