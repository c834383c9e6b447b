/*
 * Builds the Debian package with cpack in a temporary folder, unpacks it there and checks the
 * result through shell commands. The suite's set-up does the slow work one time and leaves the
 * package path and the unpacked tree in static pointers. A null pointer means that its step gave
 * nothing, and SetUp stops the test on it before the body can use it. All commands go through
 * run(), which reuses one output file in the shared folder, so they must run one after another.
 */
#include "ProgramVersion.h"
#include "TempFolder.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include <sys/wait.h>

namespace {

// Nothing can be escaped inside single quotes in the shell, so each quote closes the string, adds
// an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct CommandRun {
    // The command's exit code, or -1 when it did not exit normally, for example when a signal
    // ended it.
    int status;
    std::string output;
};

// Runs a shell command; its standard output and error together.
CommandRun run(const TempFolder& scratch, const std::string& command)
{
    // Each run overwrites this file, so the output is read back into the result before returning.
    const std::string out = scratch.file("command-output");
    // The redirection is appended as text, so in a pipeline it covers the last command only.
    const int raw = std::system((command + " >" + shellQuoted(out) + " 2>&1").c_str());
    return { WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, TempFolder::readBytes(out) };
}

// The program name goes into the command unquoted, so pass plain names only.
bool installed(const char* program)
{
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// The package is built once for all the checks: cpack takes a while.
class PackageTest : public ::testing::Test {
protected:
    // Failures are only recorded here; SetUp reports them for each test, with cpack's output.
    static void SetUpTestSuite()
    {
        s_folder = new TempFolder;
        const std::string out = s_folder->file("out");
        s_cpack = new CommandRun(run(*s_folder,
            "cpack -G DEB -B " + shellQuoted(out) + " --config "
                + shellQuoted(std::string(kBuildDir) + "/CPackConfig.cmake")));
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
            if (entry.path().extension() == ".deb")
                s_package = new std::string(entry.path().string());
        }
        if (s_package)
            s_root = new std::string(s_folder->file("root"));
        // Extracting with -x needs no root rights and runs no maintainer scripts. If it fails, the
        // path is dropped again, so a set s_root always means an unpacked tree.
        if (s_package
            && run(*s_folder, "dpkg-deb -x " + shellQuoted(*s_package) + " " + shellQuoted(*s_root)).status != 0) {
            delete s_root;
            s_root = nullptr;
        }
    }
    // Deleting s_folder also removes the package and the unpacked tree from the disk. Pointers
    // left null by a failed step may be deleted as they are.
    static void TearDownTestSuite()
    {
        delete s_root;
        delete s_package;
        delete s_cpack;
        delete s_folder;
    }

    // A fatal failure here keeps the test body from running, which is why the bodies dereference
    // s_package and s_root unchecked. cpack's status comes first, since the later steps depend on
    // it.
    void SetUp() override
    {
        ASSERT_EQ(s_cpack->status, 0) << s_cpack->output;
        ASSERT_TRUE(s_package) << "no .deb in cpack's folder\n" << s_cpack->output;
        ASSERT_TRUE(s_root) << "dpkg-deb -x failed";
    }

    // Takes a path without a leading slash, as in usr/bin/orvel-kb.
    static std::string unpacked(const std::string& path) { return *s_root + "/" + path; }

    static TempFolder* s_folder;
    static CommandRun* s_cpack;
    static std::string* s_package;
    static std::string* s_root;
};

TempFolder* PackageTest::s_folder = nullptr;
CommandRun* PackageTest::s_cpack = nullptr;
std::string* PackageTest::s_package = nullptr;
std::string* PackageTest::s_root = nullptr;

} // namespace

// The whole file list is compared as a set, so an extra file fails as much as a missing one, and a
// newly installed file must be added to expected.
TEST_F(PackageTest, HoldsTheFilesWhereTheDesktopLooksForThem)
{
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(*s_root)) {
        if (!entry.is_directory())
            files.insert(std::filesystem::relative(entry.path(), *s_root).string());
    }
    const std::set<std::string> expected = {
        "usr/bin/orvel-kb",
        "usr/bin/orvel-project-editor",
        "usr/share/applications/orvel-project-editor.desktop",
        "usr/share/doc/orvel-project-editor/changelog.gz",
        "usr/share/doc/orvel-project-editor/copyright",
        "usr/share/icons/hicolor/16x16/apps/orvel-project-editor.png",
        "usr/share/icons/hicolor/16x16/mimetypes/application-x-orvel-project.png",
        "usr/share/icons/hicolor/32x32/apps/orvel-project-editor.png",
        "usr/share/icons/hicolor/32x32/mimetypes/application-x-orvel-project.png",
        "usr/share/man/man1/orvel-kb.1.gz",
        "usr/share/man/man1/orvel-project-editor.1.gz",
        "usr/share/metainfo/example.fasko_lab.orvel_project_editor.metainfo.xml",
        "usr/share/mime/packages/orvel-project-editor.xml",
    };
    EXPECT_EQ(files, expected);

    const std::string entry = TempFolder::readBytes(unpacked("usr/share/applications/orvel-project-editor.desktop"));
    // The newlines on both sides tie the match to a whole line, so a longer value or a key with a
    // prefix does not pass.
    EXPECT_NE(entry.find("\nExec=\"/usr/bin/orvel-project-editor\" %F\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-orvel-project;\n"), std::string::npos) << entry;
    const std::string mime = TempFolder::readBytes(unpacked("usr/share/mime/packages/orvel-project-editor.xml"));
    EXPECT_NE(mime.find("<glob pattern=\"*.op\"/>"), std::string::npos) << mime;
    EXPECT_NE(entry.find("\nKeywords[ru]="), std::string::npos) << entry;

    // Every file belongs to root, as dpkg installs it.
    const CommandRun contents = run(*s_folder, "dpkg-deb -c " + shellQuoted(*s_package));
    ASSERT_EQ(contents.status, 0) << contents.output;
    // dpkg-deb -c prints one line per entry with its owner and group, so the two counts must
    // agree: three lines with two root/root fail.
    const std::size_t lines = std::count(contents.output.begin(), contents.output.end(), '\n');
    std::size_t rootLines = 0;
    for (std::size_t at = contents.output.find("root/root"); at != std::string::npos;
         at = contents.output.find("root/root", at + 1))
        ++rootLines;
    EXPECT_EQ(rootLines, lines) << contents.output;
}

TEST_F(PackageTest, TheUnpackedProgramsRunAndFindTheirLibraries)
{
    const CommandRun help = run(*s_folder, shellQuoted(unpacked("usr/bin/orvel-kb")) + " --help");
    EXPECT_EQ(help.status, 0) << help.output;
    EXPECT_TRUE(help.output.starts_with("Usage: orvel-kb COMMAND")) << help.output;
    // The editor answers without a display.
    const CommandRun editorHelp
        = run(*s_folder, "env -u DISPLAY " + shellQuoted(unpacked("usr/bin/orvel-project-editor")) + " --help");
    EXPECT_EQ(editorHelp.status, 0) << editorHelp.output;
    EXPECT_TRUE(editorHelp.output.starts_with("Usage: orvel-project-editor")) << editorHelp.output;

    for (const char* program : { "usr/bin/orvel-project-editor", "usr/bin/orvel-kb" }) {
        SCOPED_TRACE(program);
        // ldd can exit with 0 while a library is unresolved, so its text is searched for "not
        // found" too.
        const CommandRun ldd = run(*s_folder, "ldd " + shellQuoted(unpacked(program)));
        EXPECT_EQ(ldd.status, 0) << ldd.output;
        EXPECT_EQ(ldd.output.find("not found"), std::string::npos) << ldd.output;
        // Only the editor's path ends this way; orvel-kb is not asked for Qt's widgets library.
        if (std::string(program).ends_with("editor")) {
            EXPECT_NE(ldd.output.find("libQt6Widgets.so.6"), std::string::npos) << ldd.output;
        }
    }
}

TEST_F(PackageTest, ItsControlFieldsComeFromTheBuildAndDpkgShlibdeps)
{
    const CommandRun fields
        = run(*s_folder, "dpkg-deb -f " + shellQuoted(*s_package) + " Package Version Section Depends");
    ASSERT_EQ(fields.status, 0) << fields.output;
    EXPECT_NE(fields.output.find("Package: orvel-project-editor\n"), std::string::npos) << fields.output;
    // The closing newline makes the version exact: 1.2 would not match a field of 1.2.3.
    EXPECT_NE(fields.output.find("Version: " + std::string(kProgramVersion) + "\n"), std::string::npos)
        << fields.output;
    EXPECT_NE(fields.output.find("Section: editors\n"), std::string::npos) << fields.output;
    // dpkg-shlibdeps names the library packages with their least versions.
    for (const char* library : { "libc6 (>= ", "libqt6widgets6 (>= ", "libstdc++6 (>= ", "libx11-6" })
        EXPECT_NE(fields.output.find(library), std::string::npos) << library << "\n" << fields.output;
    // Qt's own texts in the system's language come with it.
    EXPECT_NE(fields.output.find("qt6-translations-l10n"), std::string::npos) << fields.output;
}

// Compares kProgramVersion with both programs, the control field, the metainfo, the changelog and
// the man pages, so a version typed by hand in one of them shows up here.
TEST_F(PackageTest, EveryPlaceShowsTheOneVersion)
{
    const std::string version = kProgramVersion;
    const CommandRun kb = run(*s_folder, shellQuoted(unpacked("usr/bin/orvel-kb")) + " --version");
    EXPECT_EQ(kb.status, 0);
    // The output must be exactly this line; as run() merges standard error into it, a stray
    // warning fails the test too.
    EXPECT_EQ(kb.output, "orvel-kb " + version + "\n");
    const CommandRun editor
        = run(*s_folder, "env -u DISPLAY " + shellQuoted(unpacked("usr/bin/orvel-project-editor")) + " --version");
    EXPECT_EQ(editor.status, 0);
    EXPECT_EQ(editor.output, "orvel-project-editor " + version + "\n");

    // Asked for a single field, dpkg-deb -f prints the bare value without the "Version: " label.
    const CommandRun control = run(*s_folder, "dpkg-deb -f " + shellQuoted(*s_package) + " Version");
    EXPECT_EQ(control.output, version + "\n");
    const std::string metainfo
        = TempFolder::readBytes(unpacked("usr/share/metainfo/example.fasko_lab.orvel_project_editor.metainfo.xml"));
    EXPECT_NE(metainfo.find("<release version=\"" + version + "\""), std::string::npos) << metainfo;
    const CommandRun changelog
        = run(*s_folder, "zcat " + shellQuoted(unpacked("usr/share/doc/orvel-project-editor/changelog.gz")));
    // A Debian changelog has its newest entry at the top, so the match is made at the very start.
    EXPECT_TRUE(changelog.output.starts_with("orvel-project-editor (" + version + ") ")) << changelog.output;
    for (const char* page : { "orvel-kb", "orvel-project-editor" }) {
        // The .TH line holds the page's title data, where the program name and version stand
        // together in quotes.
        const CommandRun man = run(*s_folder,
            "zcat " + shellQuoted(unpacked("usr/share/man/man1/" + std::string(page) + ".1.gz")) + " | grep '^.TH'");
        EXPECT_NE(man.output.find("\"" + std::string(page) + " " + version + "\""), std::string::npos) << man.output;
    }
}

// Debian's own checker of packages: no error and no warning; what it only tells for information is listed.
TEST_F(PackageTest, LintianFindsNoErrorOrWarning)
{
    if (!installed("lintian"))
        GTEST_SKIP() << "lintian is not installed";
    // --fail-on sets which findings make the exit status non-zero; the display options only add
    // lower-ranked ones to the output.
    const CommandRun lintian = run(*s_folder,
        "lintian --fail-on error,warning --display-info --pedantic --display-experimental --tag-display-limit 0 "
            + shellQuoted(*s_package));
    EXPECT_EQ(lintian.status, 0) << lintian.output;
    // Printed on success as well, so the informational findings can be read in the test log.
    std::cout << lintian.output;
}

// Each validator is optional: when it is not installed, its checks are passed over and the rest
// still run.
TEST_F(PackageTest, TheMetainfoAndTheDesktopEntryValidate)
{
    if (installed("appstreamcli")) {
        const CommandRun appstream = run(*s_folder,
            "appstreamcli validate --pedantic "
                + shellQuoted(unpacked("usr/share/metainfo/example.fasko_lab.orvel_project_editor.metainfo.xml")));
        EXPECT_EQ(appstream.status, 0) << appstream.output;
        EXPECT_EQ(appstream.output.find("W: "), std::string::npos) << appstream.output;
    }
    if (installed("desktop-file-validate")) {
        const CommandRun desktop = run(*s_folder,
            "desktop-file-validate " + shellQuoted(unpacked("usr/share/applications/orvel-project-editor.desktop")));
        EXPECT_EQ(desktop.status, 0) << desktop.output;
        // Silence is required besides status 0, so a mere hint or warning fails as well.
        EXPECT_EQ(desktop.output, "");
    }
    // The fixed width makes the line breaks independent of the terminal, as the phrases searched
    // below must each stay on one line.
    const CommandRun man = run(*s_folder,
        "LANG=C.UTF-8 MANWIDTH=80 man --warnings -l " + shellQuoted(unpacked("usr/share/man/man1/orvel-kb.1.gz")));
    // 127 is the shell's status for a command it cannot find, so a system without man passes over
    // these checks.
    if (man.status != 127) {
        EXPECT_EQ(man.status, 0) << man.output;
        EXPECT_NE(man.output.find("merge3 BASE OURS THEIRS"), std::string::npos) << man.output;
        // Made of the tool's help: every command's own help is on the page.
        const CommandRun help = run(*s_folder, shellQuoted(unpacked("usr/bin/orvel-kb")) + " check --help");
        // Only the first line of the help is looked up; without a newline, find gives npos and
        // substr takes the whole text.
        EXPECT_NE(man.output.find(help.output.substr(0, help.output.find('\n'))), std::string::npos) << man.output;
    }
}
