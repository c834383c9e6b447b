/*
 * Saves and loads small projects on a real file system and checks what the disk holds afterwards.
 * A save can end in three ways, which the tests keep apart: true with the encoder's bytes in the
 * target, false for a target it cannot open, and KbFileError for failures such as a full device.
 * The failure tests also look at the old content, the last size or the folder's listing, where
 * lost data or a leftover temporary file would show. The umask and the working folder belong to
 * the whole process, so they are put back before an assertion can leave the test; the file-size
 * limit is set in a forked child instead.
 */
#include "KbFileError.h"
#include "KbGenerator.h"
#include "KnowledgeBase.h"
#include "ProjectFileCodec.h"
#include "SaveFixture.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fixture;
using namespace std::string_literals;

namespace {

// The mask 07777 drops the file type and keeps the set-user-ID, set-group-ID and sticky bits along
// with the nine permission bits. stat follows links, so for a link this is the mode of its target.
mode_t modeOf(const std::string& path)
{
    struct stat status { };
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// lstat looks at the link itself, where stat would look at its target, so a dangling or looping
// link counts too. A missing path gives false.
bool isLink(const std::string& path)
{
    struct stat status { };
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Each entry has all five fields filled, so none of them equals the empty KbEntry that a failed
// load must leave behind.
CKnowledgeBase withThreeEntries()
{
    CKnowledgeBase kb;
    kb.GetHeader().m_strName = "kept";
    for (const char* keys : { "|a", "|b", "|c" })
        kb.AddEntry(KbEntry { keys, "|2", "|3", "au", "|r" });
    return kb;
}

void expectEmptiedButCounted(const CKnowledgeBase& kb, const char* what)
{
    EXPECT_EQ(kb.GetHeader().m_strName, "kept") << what;
    // A wrong count ends this helper here, before GetEntry is asked for an index that may not
    // exist. The calling test goes on.
    ASSERT_EQ(kb.GetCount(), 3) << what;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kb.GetEntry(i), KbEntry {}) << what << ", entry " << i;
}

} // namespace

TEST(Load, FileThatCannotBeOpenedKeepsHeaderAndCountWithEmptyEntries)
{
    TempFolder folder;
    // Three ways to fail at opening: no such file, a folder in place of a file, and an empty path.
    for (const std::string& path : { folder.file("missing.op"), folder.path(), std::string() }) {
        CKnowledgeBase kb = withThreeEntries();
        // The save sets the last size to that of a written file, so the check below shows whether
        // the failed load overwrote it.
        ASSERT_TRUE(kb.Save(folder.file("sized.op")));
        const std::int64_t lastSize = kb.GetLastSize();
        EXPECT_FALSE(kb.Load(path)) << path;
        expectEmptiedButCounted(kb, path.c_str());
        EXPECT_EQ(kb.GetLastSize(), lastSize) << path;
    }
}

TEST(Load, ReadErrorAfterOpenThrowsAndLeavesEmptyEntries)
{
    // Reading this process's memory at address 0 fails after a successful open.
    CKnowledgeBase kb = withThreeEntries();
    try {
        kb.Load("/proc/self/mem");
        // FAIL returns from the test, so the check after the catch block runs only when the
        // exception came.
        FAIL() << "no exception";
    } catch (const KbFileError& error) {
        EXPECT_EQ(error.operation(), "read");
        EXPECT_EQ(error.path(), "/proc/self/mem");
        // The message must carry the system's text for the error number, wherever it stands in the
        // wording.
        EXPECT_NE(std::string(error.what()).find(std::strerror(error.errorNumber())), std::string::npos)
            << error.what();
    }
    expectEmptiedButCounted(kb, "after a read error");
}

// The s suffix on the alphabet keeps its zero byte and all that follows; a plain C string would
// end there.
TEST(Load, PiecesOfAnySizeReadAsTheWhole)
{
    // Arbitrary plain texts, dense with control bytes, reach the decoder in pieces of a few bytes, as short reads
    // would bring them: every stretch, author and leading junk is cut somewhere, and the result must equal the
    // parse of the whole.
    const std::string alphabet = "\x01\x02\x03\x04\x0A\x0B|ab \x00\x05\xE0\x98"s;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        KbGenerator generator(seed);
        std::string plain;
        // A length of 0 is allowed: the decoder is then never fed and must agree with the parse of
        // an empty text.
        const int length = generator.number(0, 3000);
        for (int i = 0; i < length; ++i)
            plain.push_back(
                alphabet[static_cast<std::size_t>(generator.number(0, static_cast<int>(alphabet.size()) - 1))]);
        // Every fifth seed puts 1 to 40 bytes of j in front, so that junk longer than one piece is
        // certain to occur among the seeds' possible cuts.
        if (seed % 5 == 0)
            plain = std::string(static_cast<std::size_t>(generator.number(1, 40)), 'j') + plain;
        EntryStore entries;
        ProjectFileCodec::Decoder decoder(entries);
        for (std::size_t done = 0; done < plain.size();) {
            // The piece is cut to what is left: with 5 bytes to go, a draw of 9 feeds 5.
            const std::size_t piece
                = std::min<std::size_t>(static_cast<std::size_t>(generator.number(1, 9)), plain.size() - done);
            decoder.Feed(plain.data() + done, piece);
            done += piece;
        }
        CKnowledgeBase whole;
        whole.DecodePlainText(plain);
        // No closing call stands between the last Feed and these reads, so the header and the
        // entries must be complete as soon as the last byte is in.
        ASSERT_EQ(decoder.Header(), whole.GetHeader()) << seed;
        ASSERT_EQ(static_cast<int>(entries.size()), whole.GetCount()) << seed;
        for (int i = 0; i < whole.GetCount(); ++i)
            ASSERT_EQ(entries[static_cast<std::size_t>(i)], whole.GetEntry(i)) << "seed " << seed << ", entry " << i;
    }
}

TEST(Save, NoEntriesReturnsFalseAndTouchesNothing)
{
    TempFolder folder;
    TempFolder::writeBytes(folder.file("old.op"), "old bytes");
    CKnowledgeBase empty;
    // One target exists and one does not: the first must keep its bytes and the second must not be
    // created.
    EXPECT_FALSE(empty.Save(folder.file("old.op")));
    EXPECT_FALSE(empty.Save(folder.file("new.op")));
    EXPECT_EQ(TempFolder::readBytes(folder.file("old.op")), "old bytes");
    EXPECT_EQ(folder.names(), std::vector<std::string> { "old.op" });
    // 262144 is the last size of a project that was neither loaded nor saved; a refused save
    // leaves it alone.
    EXPECT_EQ(empty.GetLastSize(), 262144);
}

TEST(Save, TargetThatCannotBeOpenedReturnsFalse)
{
    TempFolder folder;
    ::mkdir(folder.file("sub").c_str(), 0700);
    struct Case {
        const char* name;
        std::string path;
    };
    const std::vector<Case> cases {
        { "missing folder", folder.file("nowhere/x.op") },
        { "a folder", folder.file("sub") },
        { "a path ending in a slash", folder.file("sub/") },
        { "empty path", "" },
        { "a file used as a folder", folder.file("plain.op/x.op") },
    };
    // This file must exist before the loop, or the last case would fail for a missing folder
    // instead of a file standing where a folder is needed.
    TempFolder::writeBytes(folder.file("plain.op"), "plain");
    for (const Case& c : cases) {
        CKnowledgeBase kb = smallKb("x");
        EXPECT_FALSE(kb.Save(c.path)) << c.name;
        EXPECT_EQ(kb.GetLastSize(), 262144) << c.name;
    }
    EXPECT_EQ(folder.names(), (std::vector<std::string> { "plain.op", "sub" }));
    // The listing above shows only the top level, so a temporary file left inside sub has to be
    // looked for here.
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("sub")));
}

TEST(Save, ReadOnlyTargetReturnsFalse)
{
    // Root passes the permission checks, so the save refused below would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files";
    TempFolder folder;
    TempFolder::writeBytes(folder.file("ro.op"), "old");
    ::chmod(folder.file("ro.op").c_str(), 0444);
    CKnowledgeBase kb = smallKb("x");
    EXPECT_FALSE(kb.Save(folder.file("ro.op")));
    EXPECT_EQ(TempFolder::readBytes(folder.file("ro.op")), "old");
    EXPECT_EQ(folder.names(), std::vector<std::string> { "ro.op" });

    // A writable file in a folder that takes no new file is written in place; a new file there is refused.
    ::mkdir(folder.file("locked").c_str(), 0700);
    // The file goes in while its folder is still writable; mode 0500 then allows entering and
    // listing it, but neither creating nor renaming there.
    TempFolder::writeBytes(folder.file("locked/rw.op"), "old");
    ::chmod(folder.file("locked").c_str(), 0500);
    // An existing writable file needs no new name in its folder, so this save succeeds where the
    // next one, which must create a file, throws.
    EXPECT_TRUE(kb.Save(folder.file("locked/rw.op")));
    EXPECT_THROW(kb.Save(folder.file("locked/new.op")), KbFileError);
    ::chmod(folder.file("locked").c_str(), 0700);
    EXPECT_EQ(TempFolder::readBytes(folder.file("locked/rw.op")), savedBytes(kb));
    EXPECT_EQ(folder.names(), (std::vector<std::string> { "locked", "ro.op" }));
}

TEST(Save, ReplacesTheWholeOldFileAndLeavesNoTemporaryFile)
{
    TempFolder folder;
    // 5000 old bytes would leave a tail of x behind any shorter content written over them without
    // cutting the file.
    TempFolder::writeBytes(folder.file("kb.op"), std::string(5000, 'x'));
    CKnowledgeBase kb = smallKb("short");
    ASSERT_TRUE(kb.Save(folder.file("kb.op")));
    EXPECT_EQ(TempFolder::readBytes(folder.file("kb.op")), savedBytes(kb));
    EXPECT_EQ(kb.GetLastSize(), static_cast<std::int64_t>(savedBytes(kb).size()));
    EXPECT_EQ(folder.names(), std::vector<std::string> { "kb.op" });
}

TEST(Save, WriteFailingMidwayKeepsTheOldFile)
{
    TempFolder folder;
    const std::string target = folder.file("kb.op");
    CKnowledgeBase old = smallKb("old");
    ASSERT_TRUE(old.Save(target));
    const std::string oldBytes = TempFolder::readBytes(target);
    KbGenerator generator(9);
    CKnowledgeBase big = generator.roundTripSafe(4000, 60);
    // The plain text alone is over 200,000 bytes, about three times the child's limit of 65,536,
    // so the write starts well and then hits the limit.
    ASSERT_GT(big.EncodePlainText().size(), 200'000u);

    // A child with a small file-size limit: the write really fails part way, with EFBIG.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit is set in the child only, so the test process can go on writing files. The child
    // must end with _exit: returning would run this test's destructors and the rest of the suite a
    // second time.
    if (child == 0) {
        // By default SIGXFSZ kills the process at the limit; ignored, it lets write return EFBIG,
        // which Save has to report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { 64 * 1024, 64 * 1024 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 10;
        try {
            code = big.Save(target) ? 11 : 12;
        } catch (const KbFileError& error) {
            const std::string message = error.what();
            // Code 0 needs the operation, the error number and the path to be right, and the
            // message to name both the target and the write.
            code = error.operation() == "write" && error.errorNumber() == EFBIG && error.path() == target
                    && message.find(target) != std::string::npos && message.find("write") != std::string::npos
                ? 0
                : 13;
        } catch (...) {
            code = 14;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 nothing ran, 11 saved, 12 false, 13 wrong error, 14 other exception";
    EXPECT_EQ(TempFolder::readBytes(target), oldBytes);
    EXPECT_EQ(folder.names(), std::vector<std::string> { "kb.op" });
}

TEST(Save, FullDeviceThrowsWriteError)
{
    CKnowledgeBase kb = smallKb("full");
    try {
        // /dev/full opens normally and answers each write with ENOSPC, so the failure comes after
        // a successful open. The second argument admits targets that are not regular files.
        kb.Save("/dev/full", SafeFileWriter::Targets::AlsoDevicesAndPipes);
        FAIL() << "no exception";
    } catch (const KbFileError& error) {
        EXPECT_EQ(error.operation(), "write");
        EXPECT_EQ(error.errorNumber(), ENOSPC);
        EXPECT_EQ(error.reason(), std::strerror(ENOSPC));
    }
    EXPECT_EQ(kb.GetLastSize(), 262144);
}

TEST(Save, DeviceIsWrittenInPlace)
{
    CKnowledgeBase kb = smallKb("null");
    ASSERT_TRUE(kb.Save("/dev/null", SafeFileWriter::Targets::AlsoDevicesAndPipes));
    struct stat status { };
    ASSERT_EQ(::stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << "a device is never replaced by a file";
    // The device keeps nothing, yet the last size still counts the bytes written to it.
    EXPECT_EQ(kb.GetLastSize(), static_cast<std::int64_t>(savedBytes(kb).size()));
}

TEST(Save, KeepsThePermissionBitsOfTheOldFile)
{
    TempFolder folder;
    // The list has modes with group or other access, one without the owner's write bit, and two
    // with set-user-ID or set-group-ID, which a copy of just the nine permission bits would lose.
    for (mode_t mode : { 0640, 0604, 0600, 0755, 0444, 04755, 02750 }) {
        const std::string path = folder.file("perm.op");
        TempFolder::writeBytes(path, "old");
        // The mode is set after the content, because a write by an ordinary user can clear the
        // set-user-ID and set-group-ID bits.
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        CKnowledgeBase kb = smallKb("perm");
        if (::geteuid() != 0 && (mode & 0200) == 0) {
            EXPECT_FALSE(kb.Save(path));
            continue;
        }
        ASSERT_TRUE(kb.Save(path)) << std::oct << mode;
        EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
        EXPECT_EQ(TempFolder::readBytes(path), savedBytes(kb));
        ::unlink(path.c_str());
    }
}

TEST(Save, NewFileFollowsTheUmask)
{
    TempFolder folder;
    for (mode_t mask : { 022, 077, 002 }) {
        const mode_t previous = ::umask(mask);
        // The number in the name is the mask in decimal, so 022 gives new18.op; each mask gets a
        // file that did not exist before.
        const std::string path = folder.file("new" + std::to_string(mask) + ".op");
        CKnowledgeBase kb = smallKb("new");
        const bool saved = kb.Save(path);
        ::umask(previous);
        ASSERT_TRUE(saved);
        // A new file starts from 0666 less the mask: 022 gives 0644, 077 gives 0600 and 002 gives
        // 0664.
        EXPECT_EQ(modeOf(path), 0666 & ~mask) << std::oct << mask;
    }
}

TEST(Save, FollowsSymbolicLinks)
{
    TempFolder folder;
    ::mkdir(folder.file("a").c_str(), 0700);
    ::mkdir(folder.file("b").c_str(), 0700);
    TempFolder::writeBytes(folder.file("b/real.op"), "old");
    ASSERT_EQ(::symlink("real.op", folder.file("b/second").c_str()), 0);
    // A relative link is resolved from the folder it lies in, not from the working folder: a/first
    // leads to b/second, and that to b/real.op.
    ASSERT_EQ(::symlink("../b/second", folder.file("a/first").c_str()), 0);
    ASSERT_EQ(::symlink(folder.file("b/real.op").c_str(), folder.file("absolute").c_str()), 0);
    ASSERT_EQ(::symlink("b/nothing-yet.op", folder.file("dangling").c_str()), 0);
    // The two links point at each other, so following them never reaches a file.
    ASSERT_EQ(::symlink("loop2", folder.file("loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", folder.file("loop2").c_str()), 0);

    CKnowledgeBase viaChain = smallKb("chain");
    ASSERT_TRUE(viaChain.Save(folder.file("a/first")));
    EXPECT_EQ(TempFolder::readBytes(folder.file("b/real.op")), savedBytes(viaChain));
    EXPECT_TRUE(isLink(folder.file("a/first")));
    EXPECT_TRUE(isLink(folder.file("b/second")));
    // Nothing was added at the top level, and the links are still links: only the file at the end
    // of the chain changed.
    EXPECT_EQ(folder.names(), (std::vector<std::string> { "a", "absolute", "b", "dangling", "loop1", "loop2" }));

    CKnowledgeBase viaAbsolute = smallKb("absolute");
    ASSERT_TRUE(viaAbsolute.Save(folder.file("absolute")));
    EXPECT_EQ(TempFolder::readBytes(folder.file("b/real.op")), savedBytes(viaAbsolute));
    EXPECT_TRUE(isLink(folder.file("absolute")));

    CKnowledgeBase viaDangling = smallKb("dangling");
    // The link's target does not exist yet, so the save creates it in b and leaves the link in
    // place.
    ASSERT_TRUE(viaDangling.Save(folder.file("dangling")));
    EXPECT_TRUE(isLink(folder.file("dangling")));
    EXPECT_EQ(TempFolder::readBytes(folder.file("b/nothing-yet.op")), savedBytes(viaDangling));
    CKnowledgeBase back;
    ASSERT_TRUE(back.Load(folder.file("dangling")));
    EXPECT_EQ(back.GetHeader().m_strName, "dangling");

    CKnowledgeBase viaLoop = smallKb("loop");
    EXPECT_FALSE(viaLoop.Save(folder.file("loop1")));
    EXPECT_TRUE(isLink(folder.file("loop1")));

    std::vector<std::string> inA, inB;
    for (const auto& item : std::filesystem::directory_iterator(folder.file("a")))
        inA.push_back(item.path().filename().string());
    for (const auto& item : std::filesystem::directory_iterator(folder.file("b")))
        inB.push_back(item.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before the comparison; a
    // holds a single name and needs no sorting.
    std::sort(inB.begin(), inB.end());
    EXPECT_EQ(inA, std::vector<std::string> { "first" });
    EXPECT_EQ(inB, (std::vector<std::string> { "nothing-yet.op", "real.op", "second" }));
}

TEST(Save, RelativePathInTheWorkingFolder)
{
    TempFolder folder;
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(folder.path().c_str()), 0);
    CKnowledgeBase kb = smallKb("here");
    const bool saved = kb.Save("here.op");
    CKnowledgeBase back;
    const bool loaded = back.Load("here.op");
    // The old working folder comes back before saved and loaded are asserted, so a failure there
    // cannot leave later tests in a folder that is gone.
    ASSERT_EQ(::chdir(previous), 0);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(back.GetHeader().m_strName, "here");
    EXPECT_EQ(folder.names(), std::vector<std::string> { "here.op" });
}
