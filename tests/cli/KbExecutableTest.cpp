/*
 * Runs the built orvel-kb program through a shell and checks what other programs would see: exit
 * status, standard output, standard error and the files left behind. Most tests go through
 * runTool, which keeps the three standard streams in files of a temporary folder; tests that need
 * a pipe, a size limit, another user or a special input build their own shell command. Failures of
 * the system are provoked for real, with /dev/full, a folder as input, ulimit and a small tmpfs.
 * The tests that list a folder's names depend on which stream files the helpers create there.
 */
#include "KbGenerator.h"
#include "KnowledgeBase.h"
#include "TempFolder.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct ProcessResult {
    int status;
    std::string out;
    std::string err;
};

// Wraps a text in single quotes for the shell. A single quote inside closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. Calls can be nested when a command is
// itself an argument of another shell.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the built orvel-kb with the arguments (already quoted for the shell), standard input from a file.
ProcessResult runTool(const TempFolder& folder, const std::string& arguments, const std::string& input = "",
    const std::string& stdoutTarget = "")
{
    const std::string in = folder.file("stdin");
    // With a target given, such as /dev/full or a file that a later step reads, the output goes
    // there and the out member of the result stays empty.
    const std::string out = stdoutTarget.empty() ? folder.file("stdout") : stdoutTarget;
    const std::string err = folder.file("stderr");
    // Written on each call, even for empty input, so the folder holds a file named "stdin" after
    // any use of this helper.
    TempFolder::writeBytes(in, input);
    const std::string command = quoted(std::string(kBinDir) + "/orvel-kb") + " " + arguments + " <" + quoted(in) + " >"
        + quoted(out) + " 2>" + quoted(err);
    const int raw = std::system(command.c_str());
    // A status of -1 means that the shell did not exit normally, which no exit status of a program
    // can equal.
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return { status, stdoutTarget.empty() ? TempFolder::readBytes(out) : "", TempFolder::readBytes(err) };
}

} // namespace

TEST(OrvelKbExecutable, HelpAndBadUsage)
{
    TempFolder folder;
    const ProcessResult help = runTool(folder, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: orvel-kb COMMAND")) << help.out;
    EXPECT_EQ(help.err, "");

    // Bad usage gives status 2 and leaves standard output empty, in contrast to the status 1 that
    // file errors give further down.
    const ProcessResult unknown = runTool(folder, "frob");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "orvel-kb: unknown command 'frob'\nTry 'orvel-kb --help' for more information.\n");
}

TEST(OrvelKbExecutable, CreateFromStandardInputThenDump)
{
    TempFolder folder;
    const std::string json = R"({
  "header": {
    "name": "Глупец",
    "description": "",
    "partnerName": "Неизвестный",
    "author": "Тормил Фаско",
    "authorMail": ""
  },
  "entries": [
    {
      "keys": "|привет|салют",
      "list2": "",
      "list3": "",
      "author": "Тормил Фаско",
      "replies": "|Привет, _NAME_!\u0098"
    }
  ]
}
)";
    const std::string project = folder.file("кб.op");
    const ProcessResult create = runTool(folder, "create - -o " + quoted(project), json);
    EXPECT_EQ(create.status, 0);
    EXPECT_EQ(create.err, "");
    EXPECT_EQ(KbGenerator::escape(TempFolder::readBytes(project)),
        KbGenerator::escape(
            KbGenerator::stored(KbGenerator::cp1251(u8"\x0BГлупец\x0B\x0BНеизвестный\x0BТормил Фаско\x0B"
                                                    u8"\x01привет\x01салют\x04Тормил Фаско"
                                                    u8"\x0AПривет, _NAME_!\u0098"))));

    const ProcessResult dump = runTool(folder, "dump " + quoted(project));
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.err, "");
    // Closes the circle: JSON to project and back gives the same text.
    EXPECT_EQ(dump.out, json);
}

TEST(OrvelKbExecutable, FileErrorsExitOne)
{
    TempFolder folder;
    const std::string missing = folder.file("missing.op");
    const ProcessResult dump = runTool(folder, "dump " + quoted(missing));
    EXPECT_EQ(dump.status, 1);
    EXPECT_EQ(dump.out, "");
    EXPECT_EQ(dump.err, "orvel-kb: cannot open '" + missing + "': No such file or directory\n");

    const std::string project = folder.file("good.op");
    TempFolder::writeBytes(project, KbGenerator::stored("\x0Bn\x01k\x0Ar"));
    // /dev/full can be opened like a file, but writing to it fails with ENOSPC. The project is
    // tiny and valid, so the tool gets through loading and conversion and the failure can come
    // from writing the output alone.
    const ProcessResult full = runTool(folder, "dump " + quoted(project), "", "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "orvel-kb: cannot write to standard output: No space left on device\n");
}

TEST(OrvelKbExecutable, StandardInputThatCannotBeReadExitsOne)
{
    // Standard input opened on a folder: every read fails with EISDIR.
    TempFolder folder;
    // Both ways of reading standard input are covered, for a project and for JSON. The command is
    // put together by hand because runTool always connects standard input to a regular file.
    for (const std::string& command :
        std::vector<std::string> { "dump -", "create - -o " + quoted(folder.file("x.op")) }) {
        const std::string shell = quoted(std::string(kBinDir) + "/orvel-kb") + " " + command + " <"
            + quoted(folder.path()) + " >" + quoted(folder.file("stdout")) + " 2>" + quoted(folder.file("stderr"));
        const int raw = std::system(shell.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << command;
        EXPECT_EQ(TempFolder::readBytes(folder.file("stdout")), "") << command;
        EXPECT_EQ(
            TempFolder::readBytes(folder.file("stderr")), "orvel-kb: cannot read 'standard input': Is a directory\n")
            << command;
    }
    // No x.op and no temporary file may appear: create has to fail before it makes its output.
    // There is no "stdin" either, since runTool was not used.
    EXPECT_EQ(folder.names(), (std::vector<std::string> { "stderr", "stdout" }));
}

TEST(OrvelKbExecutable, FileSizeLimitIsReportedAndKeepsTheOldFile)
{
    TempFolder folder;
    KbGenerator generator(4);
    CKnowledgeBase big = generator.roundTripSafe(3000, 60);
    const std::string json = folder.file("big.json");
    ASSERT_TRUE(big.Save(folder.file("big.op")));
    // The file must be well above the limit set below. 100 blocks are 102,400 bytes at most,
    // counting a block as 512 or as 1024 bytes, so more than 200,000 cannot fit.
    ASSERT_GT(TempFolder::readBytes(folder.file("big.op")).size(), 200'000u);
    // The JSON is made before the limit applies, by sending the dump straight to the file.
    ASSERT_EQ(runTool(folder, "dump " + quoted(folder.file("big.op")), "", json).status, 0);
    const std::string target = folder.file("m.op");
    TempFolder::writeBytes(target, "old");
    // 100 blocks of 512 bytes for the tool alone: the JSON can be read, the project cannot be written. Its
    // messages go through a pipe, which the limit does not cut short.
    const std::string shell = "(ulimit -f 100; " + quoted(std::string(kBinDir) + "/orvel-kb") + " create "
        + quoted(json) + " -o " + quoted(target) + ") 2>&1 | tail -n 1 >" + quoted(folder.file("stderr"))
        + "; exit ${PIPESTATUS[0]}";
    // The parentheses keep the limit inside a subshell, away from tail and its output file.
    // PIPESTATUS[0] passes on the tool's status, where the pipeline alone would give tail's. It is
    // a bash feature, hence the explicit bash, and the whole script is quoted once more as its
    // argument.
    const int raw = std::system(("bash -c " + quoted(shell)).c_str());
    // Writing past the limit raises SIGXFSZ, which kills a process by default; the shell would
    // then report 128 + 25 = 153. The write returns EFBIG, the "File too large" below, just when
    // the signal does not end the process.
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << "153: killed by SIGXFSZ";
    EXPECT_EQ(
        TempFolder::readBytes(folder.file("stderr")), "orvel-kb: cannot write '" + target + "': File too large\n");
    EXPECT_EQ(TempFolder::readBytes(target), "old");
    // The list proves that no partly written file stays beside the old one. "stdin" comes from the
    // earlier runTool call, and "stdout" is missing because that call had a target of its own.
    EXPECT_EQ(folder.names(), (std::vector<std::string> { "big.json", "big.op", "m.op", "stderr", "stdin" }));
}

// A save that fails part way, on a full file system or in a folder that the user may not write, exits 1 with the
// reason and leaves the old file as it was and no other file beside it; export and create save the same way.
TEST(OrvelKbExecutable, FailedSaveKeepsTheOldFileAndExitsOne)
{
    // Root passes permission checks, so the permission rows have to run the tool as another user,
    // and switching users as well as mounting needs root in the first place.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system and to drop to nobody";
    // Every user may reach this folder and read the inputs; the outputs go to folders of their own.
    std::string base = "/tmp/orvel-kb-save-XXXXXX";
    // mkdtemp replaces the six X in the string itself, so base holds the real name from here on.
    // It creates the folder with mode 0700, which the chmod opens for the other user.
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
    KbGenerator generator(7);
    CKnowledgeBase big = generator.roundTripSafe(3000, 60);
    const std::string project = base + "/big.op";
    const std::string json = base + "/big.json";
    ASSERT_TRUE(big.Save(project));
    // Holds the captured error text and folder listings, apart from the base folder that the other
    // user reads.
    TempFolder folder;
    ASSERT_EQ(runTool(folder, "dump " + quoted(project), "", json).status, 0);
    ASSERT_GT(TempFolder::readBytes(json).size(), 200'000u);
    // Sets the modes outright, so the umask of the test run cannot keep the inputs from the other
    // user.
    ASSERT_EQ(::chmod(project.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(json.c_str(), 0644), 0);

    struct Row {
        const char* what;
        std::string arguments; // the output's name is appended
        const char* outputName;
        bool fullFileSystem; // else a folder that nobody may not write, the tool run as nobody
        bool oldFile;
        const char* reason;
    };
    // Export and create are each run against both causes. The last row has no old file, so there
    // the folder must end up empty.
    const std::vector<Row> rows {
        { "export onto a full file system", "export " + quoted(project) + " -o ", "x.json", true, true,
            "No space left on device" },
        { "create onto a full file system", "create " + quoted(json) + " -o ", "x.op", true, true,
            "No space left on device" },
        { "export over root's file in a folder nobody may not write", "export " + quoted(project) + " -o ", "x.json",
            false, true, "Permission denied" },
        { "create of a new file in a folder nobody may not write", "create " + quoted(json) + " -o ", "x.op", false,
            false, "Permission denied" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string target = base + "/out";
        // Each row makes the folder anew and removes it at its end. mkdir fails on a folder that
        // still exists, so a row that skipped its cleanup would stop the next one.
        ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
        std::string launcher;
        if (row.fullFileSystem) {
            // Room for the old file and a little more, far from the new content.
            const std::string mount = "mount -t tmpfs -o size=64k,mode=0755 orvel-kb-test " + quoted(target);
            if (std::system(mount.c_str()) != 0) {
                ::rmdir(target.c_str());
                GTEST_SKIP() << "cannot mount a tmpfs here";
            }
        } else {
            // Drops user, group and supplementary groups together; a group kept from root could
            // still grant access. The folder belongs to root with mode 0755, so this user may
            // enter it but not create files in it.
            launcher = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
        }
        const std::string output = target + "/" + row.outputName;
        if (row.oldFile)
            TempFolder::writeBytes(output, "old");
        // The launcher stands before the tool alone. The shell opens the error file itself, still
        // as root, before setpriv changes the user.
        const std::string command = launcher + quoted(std::string(kBinDir) + "/orvel-kb") + " " + row.arguments
            + quoted(output) + " 2>" + quoted(folder.file("stderr"));
        const int raw = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
        // The save's warnings about the generated texts come first; the failure is the last line.
        const std::string err = TempFolder::readBytes(folder.file("stderr"));
        // Finds the start of the last line by searching from the character before the final line
        // break. For "w\nfail\n", 7 characters, the search starts at 5 and finds the break at 1,
        // so the line starts at 2. Without an earlier break the whole text is taken.
        const std::size_t lastLine = err.rfind('\n', err.size() >= 2 ? err.size() - 2 : 0);
        const std::string failure = err.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
        EXPECT_TRUE(failure.starts_with("orvel-kb: cannot ")) << err;
        EXPECT_NE(failure.find(row.reason), std::string::npos) << err;
        if (row.oldFile) {
            EXPECT_EQ(TempFolder::readBytes(output), "old");
        }
        // ls -A also lists names that begin with a dot, so a hidden temporary file left by the
        // failed save would be noticed.
        const std::string left = "ls -A " + quoted(target) + " >" + quoted(folder.file("left"));
        ASSERT_EQ(std::system(left.c_str()), 0);
        EXPECT_EQ(TempFolder::readBytes(folder.file("left")), row.oldFile ? std::string(row.outputName) + "\n" : "");
        // The mount has to go before the folder can be removed. Its files vanish with it, so the
        // unlink that follows matters for the rows without a mount.
        if (row.fullFileSystem) {
            EXPECT_EQ(std::system(("umount " + quoted(target)).c_str()), 0);
        }
        ::unlink(output.c_str());
        ::rmdir(target.c_str());
    }
    ::unlink(project.c_str());
    ::unlink(json.c_str());
    ::rmdir(base.c_str());
}

// A named input that is a pipe or a device is read to its end, as cat reads it; process substitution and
// /dev/stdin work as they do with other Unix tools.
TEST(OrvelKbExecutable, PipesAndDevicesByNameAreReadToTheirEnd)
{
    TempFolder folder;
    CKnowledgeBase kb;
    kb.GetHeader().m_strName = "n";
    kb.AddEntry({ "|k", "", "", "", "|r" });
    kb.AddEntry({ "|k2", "|2", "", "a", "|r2" });
    const std::string project = folder.file("p.op");
    ASSERT_TRUE(kb.Save(project));
    const std::string tool = quoted(std::string(kBinDir) + "/orvel-kb");
    // The dump of the regular file is the reference for the rows below, and it also serves as
    // their JSON input.
    const ProcessResult dumped = runTool(folder, "dump " + quoted(project));
    ASSERT_EQ(dumped.status, 0);
    const std::string json = folder.file("p.json");
    TempFolder::writeBytes(json, dumped.out);
    const std::string fifo = folder.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct Row {
        const char* name;
        std::string shell; // run by bash; its standard output is compared
        int status;
        std::string out;
    };
    // A pipe cannot be rewound and does not tell its size, and the name that bash gives a process
    // substitution has no extension, so the JSON rows pass --format. The FIFO's writer runs in the
    // background because opening either end waits for the other. The merge3 row feeds the same
    // content in three times, so the result must equal it; the second tool turns that result into
    // JSON, and the status is that of this last command.
    const std::vector<Row> rows = {
        { "process substitution", tool + " dump <(cat " + quoted(project) + ")", 0, dumped.out },
        { "/dev/stdin on a pipe", "cat " + quoted(project) + " | " + tool + " dump /dev/stdin", 0, dumped.out },
        { "/dev/stdin on a file", tool + " dump /dev/stdin <" + quoted(project), 0, dumped.out },
        { "a FIFO with a writer",
            "cat " + quoted(project) + " >" + quoted(fifo) + " & " + tool + " dump " + quoted(fifo), 0, dumped.out },
        { "JSON through a pipe, told by --format", tool + " dump --format json <(cat " + quoted(json) + ")", 0,
            dumped.out },
        { "diff of a committed version and the file", tool + " diff <(cat " + quoted(project) + ") " + quoted(json), 0,
            "" },
        { "merge3 of pipes",
            tool + " merge3 --format json <(cat " + quoted(json) + ") " + quoted(project) + " <(cat " + quoted(json)
                + ") -o - | " + tool + " dump -",
            0, dumped.out },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Nothing may wait for ever: a hang ends with the timeout's status 124.
        const std::string shell = "timeout 20 bash -c " + quoted(row.shell) + " >" + quoted(folder.file("stdout"))
            + " 2>" + quoted(folder.file("stderr"));
        // The row's command already holds quoted paths; quoting it whole makes it one argument,
        // which bash then takes apart again.
        const int raw = std::system(shell.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, row.status) << TempFolder::readBytes(folder.file("stderr"));
        EXPECT_EQ(TempFolder::readBytes(folder.file("stdout")), row.out);
        EXPECT_EQ(TempFolder::readBytes(folder.file("stderr")), "");
    }

    // Only a folder is refused.
    const ProcessResult folderInput = runTool(folder, "dump --format json " + quoted(folder.path()));
    EXPECT_EQ(folderInput.status, 1);
    EXPECT_EQ(folderInput.err, "orvel-kb: cannot read '" + folder.path() + "': Is a directory\n");
}

// "-o -" writes the output, the project file's bytes included, to standard output; merge's report then goes to
// standard error.
TEST(OrvelKbExecutable, OutputDashIsStandardOutput)
{
    TempFolder folder;
    CKnowledgeBase kb;
    kb.GetHeader().m_strName = "n";
    kb.AddEntry({ "|k", "", "", "", "|r" });
    const std::string project = folder.file("p.op");
    ASSERT_TRUE(kb.Save(project));
    // The bytes that Save wrote to a file are the measure for the same project sent to standard
    // output.
    const std::string projectBytes = TempFolder::readBytes(project);
    const std::string json = folder.file("p.json");
    ASSERT_EQ(runTool(folder, "dump " + quoted(project), "", json).status, 0);
    const std::string csv = folder.file("p.csv");
    ASSERT_EQ(runTool(folder, "export " + quoted(project) + " -o " + quoted(csv)).status, 0);

    struct Row {
        const char* name;
        std::string arguments;
        std::string out;
        std::string err;
    };
    // The JSON holds the same content as the project, so merge has nothing to append and merge3
    // sees no change on either side: both must give the project's own bytes. The merge row also
    // shows that the report stays out of those bytes. The two export rows cover both spellings of
    // each option.
    const std::vector<Row> rows = {
        { "create", "create " + quoted(json) + " -o -", projectBytes, "" },
        { "import", "import " + quoted(json) + " -o -", projectBytes, "" },
        { "merge", "merge " + quoted(project) + " " + quoted(json) + " -o -", projectBytes,
            "appended 0 entries, 0 author texts lost a leading blank\n" },
        { "merge3", "merge3 " + quoted(project) + " " + quoted(project) + " " + quoted(json) + " -o -", projectBytes,
            "" },
        { "export as CSV", "export --format csv " + quoted(project) + " -o -", TempFolder::readBytes(csv), "" },
        { "export as JSON", "export -f json " + quoted(project) + " --output=-", TempFolder::readBytes(json), "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProcessResult run = runTool(folder, row.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, row.out);
        EXPECT_EQ(run.err, row.err);
    }

    const ProcessResult full = runTool(folder, "create " + quoted(json) + " -o -", "", "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "orvel-kb: cannot write to standard output: No space left on device\n");

    // A pipe given as the output by name gets the project, as a shell redirection would give it.
    const std::string fifo = folder.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for writing waits for a reader, so the reader must run beside the tool and
    // start first. It reads until the tool closes its end, when read returns 0.
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
    });
    const std::string shell = "timeout 10 " + quoted(std::string(kBinDir) + "/orvel-kb") + " create " + quoted(json)
        + " -o " + quoted(fifo) + " 2>" + quoted(folder.file("stderr"));
    const int raw = std::system(shell.c_str());
    // The reader fills received without a lock, so the text may be looked at after the join and
    // not before.
    reader.join();
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0);
    // The same bytes as in the saved file show that the output went into the pipe itself, not into
    // a new file put in its place.
    EXPECT_EQ(received, projectBytes);
}
