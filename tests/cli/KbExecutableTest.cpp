#include "KbGenerator.h"
#include "TempFolder.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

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
