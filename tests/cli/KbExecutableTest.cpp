#include "KbGenerator.h"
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

namespace {

struct ProcessResult {
    int status;
    std::string out;
    std::string err;
};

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
    const std::string out = stdoutTarget.empty() ? folder.file("stdout") : stdoutTarget;
    const std::string err = folder.file("stderr");
    TempFolder::writeBytes(in, input);
    const std::string command = quoted(std::string(kBinDir) + "/orvel-kb") + " " + arguments + " <" + quoted(in) + " >"
        + quoted(out) + " 2>" + quoted(err);
    const int raw = std::system(command.c_str());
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
    const ProcessResult full = runTool(folder, "dump " + quoted(project), "", "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "orvel-kb: cannot write to standard output: No space left on device\n");
}

TEST(OrvelKbExecutable, StandardInputThatCannotBeReadExitsOne)
{
    // Standard input opened on a folder: every read fails with EISDIR.
    TempFolder folder;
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
    EXPECT_EQ(folder.names(), (std::vector<std::string> { "stderr", "stdout" }));
}

TEST(OrvelKbExecutable, FileSizeLimitIsReportedAndKeepsTheOldFile)
{
    TempFolder folder;
    KbGenerator generator(4);
    CKnowledgeBase big = generator.roundTripSafe(3000, 60);
    const std::string json = folder.file("big.json");
    ASSERT_TRUE(big.Save(folder.file("big.op")));
    ASSERT_GT(TempFolder::readBytes(folder.file("big.op")).size(), 200'000u);
    ASSERT_EQ(runTool(folder, "dump " + quoted(folder.file("big.op")), "", json).status, 0);
    const std::string target = folder.file("m.op");
    TempFolder::writeBytes(target, "old");
    // 100 blocks of 512 bytes for the tool alone: the JSON can be read, the project cannot be written. Its
    // messages go through a pipe, which the limit does not cut short.
    const std::string shell = "(ulimit -f 100; " + quoted(std::string(kBinDir) + "/orvel-kb") + " create "
        + quoted(json) + " -o " + quoted(target) + ") 2>&1 | tail -n 1 >" + quoted(folder.file("stderr"))
        + "; exit ${PIPESTATUS[0]}";
    const int raw = std::system(("bash -c " + quoted(shell)).c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << "153: killed by SIGXFSZ";
    EXPECT_EQ(
        TempFolder::readBytes(folder.file("stderr")), "orvel-kb: cannot write '" + target + "': File too large\n");
    EXPECT_EQ(TempFolder::readBytes(target), "old");
    EXPECT_EQ(folder.names(), (std::vector<std::string> { "big.json", "big.op", "m.op", "stderr", "stdin" }));
}

TEST(OrvelKbExecutable, PipesByNameAreRefusedAsInputAndWrittenAsOutput)
{
    TempFolder folder;
    const std::string fifo = folder.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string json = folder.file("in.json");
    TempFolder::writeBytes(json,
        R"({"header": {"name": "n", "description": "", "partnerName": "", "author": "",)"
        R"( "authorMail": ""}, "entries": [{"keys": "|k", "list2": "", "list3": "",)"
        R"( "author": "", "replies": "|r"}]})");
    struct Row {
        const char* name;
        std::string arguments;
    };
    const std::vector<Row> rows {
        { "dump of a FIFO", "dump " + quoted(fifo) },
        { "create from a FIFO", "create " + quoted(fifo) + " -o " + quoted(folder.file("x.op")) },
        { "merge from a FIFO", "merge " + quoted(fifo) + " " + quoted(fifo) + " -o " + quoted(folder.file("x.op")) },
    };
    for (const Row& row : rows) {
        // Nothing ever writes to the pipe: waiting for a writer would hang until the timeout ends the tool.
        const std::string shell = "timeout 10 " + quoted(std::string(kBinDir) + "/orvel-kb") + " " + row.arguments
            + " </dev/null >/dev/null 2>" + quoted(folder.file("stderr"));
        const int raw = std::system(shell.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << row.name << " (124: it hung)";
        EXPECT_EQ(TempFolder::readBytes(folder.file("stderr")),
            "orvel-kb: cannot open '" + fifo + "': Operation not supported\n")
            << row.name;
    }

    // A pipe given as the output gets the project, as documented.
    std::string received;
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
    reader.join();
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0);
    EXPECT_EQ(received, KbGenerator::stored("\x0Bn\x0B\x0B\x0B\x0B\x01k\x0Ar"));
}
