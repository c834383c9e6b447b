/*
 * Checks what saving and loading a knowledge base does to real files: when a save keeps the inode
 * and when it puts a new file in place, which owner, group and mode remain, when a backup stays
 * behind, and which targets are refused with which errno. Cases that need another user, a size
 * limit, a time limit or a kill run in a ForkedChild. Its lambda reports by return code, 0 for the
 * expected outcome and other numbers for particular failures, and the parent asserts on that code
 * and on the files left on disk.
 */
#include "ForkedChild.h"
#include "KbBackupKeptError.h"
#include "KbFileError.h"
#include "KbGenerator.h"
#include "KnowledgeBase.h"
#include "SafeFileWriter.h"
#include "SaveFixture.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace fixture;

namespace {

// Uses lstat, so a symbolic link is described itself and not its target. If the call fails, the
// test is marked as failed but goes on with an all-zero status.
struct stat statusOf(const std::string& path)
{
    struct stat status { };
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// Sorted, because directory iteration has no fixed order and the tests compare whole lists. A
// folder that can't be opened gives an empty list and no exception, so an expected empty list also
// matches a folder that was never made.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& item : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file of the given owner and mode holding "old".
void makeFile(const std::string& path, uid_t uid, gid_t gid, mode_t mode)
{
    TempFolder::writeBytes(path, "old");
    // The owner must change before the mode: chown clears the set-id bits of an executable file,
    // so the 04755 and 06777 rows would lose them in the other order.
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// The final chmod sets the exact mode, since the umask filters what mkdir is given. A failed
// ASSERT returns from this helper only; the calling test carries on.
void makeFolder(const std::string& path, uid_t uid, gid_t gid, mode_t mode)
{
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Sets an environment variable for the rest of a child process.
void setCacheFolder(const std::string& folder)
{
    ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
}

// The group list holds nobody's own group plus the extras, so a test decides exactly which shared
// groups the child belongs to.
ForkedChild::Options asNobody(std::vector<gid_t> extraGroups = {})
{
    ForkedChild::Options options;
    options.uid = ForkedChild::nobodyUid();
    options.gid = ForkedChild::nobodyGid();
    options.groups = { ForkedChild::nobodyGid() };
    options.groups.insert(options.groups.end(), extraGroups.begin(), extraGroups.end());
    return options;
}

// Support for O_TMPFILE differs between file systems, so it is tried out. The file opened here has
// no name and vanishes on close, leaving nothing in the folder.
bool tmpfileWorksIn(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

// Renaming a new file over one name would leave the other name with the old content. The unchanged
// inode and the link count of 2 show that this didn't happen, also when the save goes through the
// symbolic link.
TEST(SafeWrite, HardLinkedFileIsWrittenInPlaceSoEveryNameSeesIt)
{
    TempFolder folder;
    TempFolder::writeBytes(folder.file("a.op"), "old");
    ASSERT_EQ(::link(folder.file("a.op").c_str(), folder.file("b.op").c_str()), 0);
    ASSERT_EQ(::symlink("a.op", folder.file("via-link.op").c_str()), 0);
    const ino_t inode = statusOf(folder.file("a.op")).st_ino;

    for (const char* name : { "a.op", "b.op", "via-link.op" }) {
        // The name goes into the saved content, so each round writes different bytes and a name
        // still holding the previous round's content is noticed.
        CKnowledgeBase kb = smallKb(name);
        ASSERT_TRUE(kb.Save(folder.file(name))) << name;
        EXPECT_EQ(TempFolder::readBytes(folder.file("a.op")), savedBytes(kb)) << name;
        EXPECT_EQ(TempFolder::readBytes(folder.file("b.op")), savedBytes(kb)) << name;
        EXPECT_EQ(statusOf(folder.file("a.op")).st_ino, inode) << name;
        EXPECT_EQ(statusOf(folder.file("b.op")).st_nlink, 2u) << name;
    }
    // The backup of the old content goes once the write succeeded.
    EXPECT_EQ(namesIn(SafeFileWriter::BackupFolder()), std::vector<std::string> {});
    EXPECT_EQ(folder.names(), (std::vector<std::string> { "a.op", "b.op", "via-link.op" }));
}

TEST(SafeWrite, OwnerGroupModeAndLinksOfOtherUsersFiles)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of other users and to drop to nobody";
    const uid_t nobody = ForkedChild::nobodyUid();
    const gid_t nogroup = ForkedChild::nobodyGid();
    const gid_t shared = 100; // "users", which nobody is not a member of unless the child adds it
    // One save: who does it, who owns the folder and the file, and what must be true of the file
    // afterwards. sameInode means written in place; otherwise a new file has taken the name.
    struct Row {
        const char* name;
        bool asNobody;
        uid_t folderOwner;
        mode_t folderMode;
        uid_t fileOwner;
        gid_t fileGroup;
        mode_t fileMode;
        // What the file must be after the save.
        bool sameInode;
        mode_t modeAfter;
    };
    // A new file belongs to whoever creates it, and only root can give it to another user, so
    // nobody has to write other users' files in place. In the 01777 folder nobody may add files
    // but not replace one owned by root. In the 0555 folder nobody can't create any. The 06777
    // file ends as 0777 because the kernel drops the set-id bits when an unprivileged process
    // writes to it. The 0660 file can be replaced and still keep group 100, since an owner may
    // hand a file to a group he is a member of.
    const std::vector<Row> rows {
        { "root saves another user's file: owner and group stay", false, 0, 0755, nobody, nogroup, 0640, false, 0640 },
        { "root saves another user's setuid file: still that user's", false, 0, 0755, nobody, nogroup, 04755, false,
            04755 },
        { "a user's own file in a read-only folder is written in place", true, nobody, 0555, nobody, nogroup, 0600,
            true, 0600 },
        { "another user's writable file in a sticky folder", true, 0, 01777, 0, 0, 0666, true, 0666 },
        { "another user's writable file in the user's folder", true, nobody, 0755, 0, 0, 0666, true, 0666 },
        { "another user's set-id file never becomes the saver's", true, nobody, 0755, 0, 0, 06777, true, 0777 },
        { "a file of a shared group keeps its group", true, nobody, 0755, nobody, shared, 0660, false, 0660 },
        { "a user's own file is replaced", true, nobody, 0755, nobody, nogroup, 0644, false, 0644 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        // The child running as nobody must be able to pass through this folder to reach work and
        // cache.
        ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
        const std::string cache = folder.file("cache");
        // The cache belongs to whichever user does the saving, because with mode 0700 no other
        // ordinary user could put a backup there.
        makeFolder(cache, row.asNobody ? nobody : 0, row.asNobody ? nogroup : 0, 0700);
        const std::string work = folder.file("work");
        makeFolder(work, row.folderOwner, row.folderOwner == 0 ? 0 : nogroup, 0700);
        const std::string target = work + "/kb.op";
        makeFile(target, row.fileOwner, row.fileGroup, row.fileMode);
        ASSERT_EQ(::chmod(work.c_str(), row.folderMode), 0);
        const struct stat before = statusOf(target);

        const CKnowledgeBase kb = smallKb("new");
        ForkedChild::Options options = row.asNobody ? asNobody({ shared }) : ForkedChild::Options {};
        const int code = ForkedChild::run(
            [&] {
                setCacheFolder(cache);
                CKnowledgeBase copy = kb;
                // Folds errno into 10 to 109, so a failure is never 0 and stays below the 128 +
                // signal codes. EACCES, 13, comes out as 23.
                return copy.Save(target) ? 0 : 10 + errno % 100;
            },
            options);
        ASSERT_EQ(code, 0);
        const struct stat after = statusOf(target);
        EXPECT_EQ(TempFolder::readBytes(target), savedBytes(kb));
        EXPECT_EQ(after.st_uid, row.fileOwner);
        EXPECT_EQ(after.st_gid, row.fileGroup);
        // The mask keeps the permission, set-id and sticky bits and drops the file type, which
        // st_mode also holds.
        EXPECT_EQ(after.st_mode & 07777, row.modeAfter) << std::oct << (after.st_mode & 07777);
        EXPECT_EQ(after.st_ino == before.st_ino, row.sameInode);
        ::chmod(work.c_str(), 0755);
        EXPECT_EQ(namesIn(work), std::vector<std::string> { "kb.op" });
        EXPECT_EQ(namesIn(cache + "/orvel-backups"), std::vector<std::string> {});
    }
}

// Nobody can enter the root-owned 0755 folder but not create a file in it. The save must throw,
// and the error must carry the folder as its path, not the file that was asked for.
TEST(SafeWrite, NewFileInAFolderThatTakesNoneNamesTheFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to drop to nobody";
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const std::string work = folder.file("work");
    makeFolder(work, 0, 0, 0755);
    const int code = ForkedChild::run(
        [&] {
            CKnowledgeBase kb = smallKb("new");
            try {
                kb.Save(work + "/new.op");
            } catch (const KbFileError& error) {
                const bool namesFolder = error.path() == work && error.errorNumber() == EACCES
                    && std::string(error.what()).find("'" + work + "'") != std::string::npos;
                return namesFolder ? 0 : 11;
            }
            return 10;
        },
        asNobody());
    EXPECT_EQ(code, 0) << "10 no exception, 11 wrong error";
    EXPECT_EQ(namesIn(work), std::vector<std::string> {});
}

// The save runs into the size limit after it has begun to overwrite the target, so the old content
// survives only in the backup. The exception must lead the user to it.
TEST(SafeWrite, FailedWriteInPlaceNamesTheBackupOfTheOldContent)
{
    TempFolder folder;
    const std::string target = folder.file("kb.op");
    TempFolder::writeBytes(target, "old content");
    // A second name makes the save go in place.
    ASSERT_EQ(::link(target.c_str(), folder.file("other-name.op").c_str()), 0);
    KbGenerator generator(3);
    const CKnowledgeBase big = generator.roundTripSafe(4000, 60);
    // Makes sure the premise holds: more than 200,000 bytes can't fit under the limit of 64 * 1024
    // = 65,536, while the 11-byte backup does.
    ASSERT_GT(big.EncodePlainText().size(), 200'000u);
    ForkedChild::Options limited;
    limited.fileSizeLimit = 64 * 1024;
    const int code = ForkedChild::run(
        [&] {
            setCacheFolder(folder.file("cache"));
            CKnowledgeBase copy = big;
            try {
                copy.Save(target);
            } catch (const KbBackupKeptError& error) {
                const bool ok = error.errorNumber() == EFBIG && error.path() == target
                    && std::string(error.what()).find(error.backupPath()) != std::string::npos
                    && error.backupPath().starts_with(folder.file("cache/orvel-backups/kb.op."))
                    && TempFolder::readBytes(error.backupPath()) == "old content";
                return ok ? 0 : 11;
            }
            return 10;
        },
        limited);
    EXPECT_EQ(code, 0) << "10 no exception, 11 wrong error or backup";
    // Checked from the parent, so the backup has to outlast the process that made it.
    EXPECT_EQ(namesIn(folder.file("cache/orvel-backups")).size(), 1u);
}

// The backup has to come before the first change to the target. With a regular file where the
// cache folder should be, creating anything below it fails with ENOTDIR, and the old content must
// still be there.
TEST(SafeWrite, BackupThatCannotBeMadeLeavesTheTargetAlone)
{
    TempFolder folder;
    const std::string target = folder.file("kb.op");
    TempFolder::writeBytes(target, "old content");
    ASSERT_EQ(::link(target.c_str(), folder.file("other-name.op").c_str()), 0);
    // The cache folder's place is taken by a file.
    TempFolder::writeBytes(folder.file("cache"), "");
    const int code = ForkedChild::run([&] {
        setCacheFolder(folder.file("cache"));
        CKnowledgeBase kb = smallKb("new");
        // Handlers are tried in order. The one for a kept backup comes first so that it gets its
        // own code, 12, even if its type derives from KbFileError.
        try {
            kb.Save(target);
        } catch (const KbBackupKeptError&) {
            return 12;
        } catch (const KbFileError& error) {
            return error.path() == folder.file("cache/orvel-backups") && error.errorNumber() == ENOTDIR ? 0 : 11;
        }
        return 10;
    });
    EXPECT_EQ(code, 0) << "10 no exception, 11 wrong error, 12 the target was touched";
    EXPECT_EQ(TempFolder::readBytes(target), "old content");
}

// SIGKILL can't be caught, so no destructor or handler gets to clean up. Only a temporary file
// without a name disappears by itself when its process dies, hence the skip where O_TMPFILE isn't
// available.
TEST(SafeWrite, KilledSaveLeavesNoTemporaryFile)
{
    TempFolder folder;
    if (!tmpfileWorksIn(folder.path()))
        GTEST_SKIP() << "the test folder's file system has no O_TMPFILE";
    const std::string target = folder.file("kb.op");
    TempFolder::writeBytes(target, "old");
    const int code = ForkedChild::run([&] {
        SafeFileWriter::Write(target, [](SafeFileWriter::Output& output) {
            output.Write(std::string(100'000, 'x'));
            ::raise(SIGKILL);
        });
        // Reached only if the kill didn't end the child; the parent expects 128 + 9 = 137.
        return 0;
    });
    EXPECT_EQ(code, 128 + SIGKILL);
    EXPECT_EQ(folder.names(), std::vector<std::string> { "kb.op" });
    EXPECT_EQ(TempFolder::readBytes(target), "old");
}

// Opening a FIFO for reading normally blocks until a writer comes, and the two devices never reach
// an end. Each load therefore runs in a child with a five-second limit, so a hang shows up as a
// failed row and doesn't stop the whole run.
TEST(SafeWrite, LoadRefusesWhatIsNoRegularFileWithoutWaiting)
{
    TempFolder folder;
    const std::string fifo = folder.file("pipe.op");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = folder.file("socket.op");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // Binding is enough to create the socket file; nothing needs to listen or connect.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    struct Row {
        const char* name;
        std::string path;
        int reason;
    };
    const std::vector<Row> rows {
        { "a FIFO without a writer", fifo, EOPNOTSUPP },
        { "a socket", socketPath, ENXIO },
        { "/dev/zero", "/dev/zero", EOPNOTSUPP },
        { "/dev/urandom", "/dev/urandom", EOPNOTSUPP },
        { "a folder", folder.path(), EISDIR },
        { "a missing file", folder.file("missing.op"), ENOENT },
    };
    for (const Row& row : rows) {
        ForkedChild::Options quick;
        quick.seconds = 5;
        const int code = ForkedChild::run(
            [&] {
                CKnowledgeBase kb = smallKb("kept");
                const bool loaded = kb.Load(row.path);
                // Copied at once, because the later calls could change errno.
                const int reason = errno;
                if (loaded)
                    return 10;
                // A refused load must also leave the object as it was, still with its one entry
                // and the name "kept".
                return reason == row.reason && kb.GetCount() == 1 && kb.GetHeader().m_strName == "kept" ? 0 : 11;
            },
            quick);
        EXPECT_EQ(code, 0) << row.name << ": 10 loaded, 11 wrong reason, " << 128 + SIGALRM << " hung";
    }
    ::close(listener);
}

// Opening a FIFO for writing blocks while nobody reads, so these rows are time-limited too.
// /dev/null appears twice to show that the targets argument alone decides between refusal and
// success.
TEST(SafeWrite, SaveOntoPipesAndDevicesOnlyWhenAsked)
{
    TempFolder folder;
    const std::string fifo = folder.file("pipe.op");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        const char* name;
        std::string path;
        SafeFileWriter::Targets targets;
        bool saved;
    };
    const std::vector<Row> rows {
        { "a FIFO without a reader", fifo, SafeFileWriter::Targets::RegularFiles, false },
        { "/dev/null for the editor", "/dev/null", SafeFileWriter::Targets::RegularFiles, false },
        { "/dev/null for the tool", "/dev/null", SafeFileWriter::Targets::AlsoDevicesAndPipes, true },
    };
    for (const Row& row : rows) {
        ForkedChild::Options quick;
        quick.seconds = 5;
        const int code = ForkedChild::run(
            [&] {
                CKnowledgeBase kb = smallKb("x");
                const bool saved = kb.Save(row.path, row.targets);
                if (saved != row.saved)
                    return 10;
                // errno counts only after a refusal; a successful save leaves it without meaning.
                return saved || errno == EOPNOTSUPP ? 0 : 11;
            },
            quick);
        EXPECT_EQ(code, 0) << row.name << ": 10 wrong result, 11 wrong reason, " << 128 + SIGALRM << " hung";
        // The FIFO must still be a FIFO, not a regular file that took over its name.
        EXPECT_TRUE(S_ISFIFO(statusOf(fifo).st_mode));
    }
}

// These refusals come back as false with errno set, not as an exception.
TEST(SafeWrite, RefusalsTellWhy)
{
    TempFolder folder;
    // Each link points to the other, so resolving either one never ends and the kernel gives up
    // with ELOOP.
    ASSERT_EQ(::symlink("loop2", folder.file("loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", folder.file("loop2").c_str()), 0);
    ::mkdir(folder.file("sub").c_str(), 0700);
    struct Row {
        const char* name;
        std::string path;
        int reason;
    };
    const std::vector<Row> rows {
        { "a loop of links", folder.file("loop1"), ELOOP },
        { "a missing folder", folder.file("nowhere/x.op"), ENOENT },
        { "a folder", folder.file("sub"), EISDIR },
        { "a path ending in a slash", folder.file("sub/"), EISDIR },
        { "an empty path", "", ENOENT },
        { "a file used as a folder", folder.file("loop1/x.op"), ELOOP },
    };
    for (const Row& row : rows) {
        CKnowledgeBase kb = smallKb("x");
        // Cleared so that a value left by an earlier row can't pass for this row's reason.
        errno = 0;
        EXPECT_FALSE(kb.Save(row.path)) << row.name;
        EXPECT_EQ(errno, row.reason) << row.name << ": " << std::strerror(errno);
    }
}

TEST(SafeWrite, FileInAnImmutableFolderIsWrittenInPlace)
{
    // Not even root can make a file in an immutable folder, so the save cannot go through a new file there.
    TempFolder folder;
    const std::string work = folder.file("work");
    ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
    TempFolder::writeBytes(work + "/kb.op", "old");
    const int fd = ::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    // Reads the present flags first and adds only the immutable bit, so the folder's other flags
    // survive. The comma expression sets the bit and then tries to store it; the test is skipped
    // if either call fails.
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0
        || (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
        ::close(fd);
        GTEST_SKIP() << "this file system or user cannot make a folder immutable: " << std::strerror(errno);
    }
    CKnowledgeBase kb = smallKb("new");
    bool saved = false;
    std::string failure;
    // An exception is held back as text, because leaving the test here would keep the folder
    // immutable and its contents could not be deleted. The results are checked only after the flag
    // is cleared.
    try {
        saved = kb.Save(work + "/kb.op");
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // The descriptor opened before the change still works for clearing the flag.
    flags &= ~FS_IMMUTABLE_FL;
    ASSERT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
    ::close(fd);
    EXPECT_TRUE(saved) << failure;
    EXPECT_EQ(TempFolder::readBytes(work + "/kb.op"), savedBytes(kb));
    EXPECT_EQ(namesIn(work), std::vector<std::string> { "kb.op" });
}
