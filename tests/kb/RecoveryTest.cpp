/*
 * Tests the journal that brings unsaved changes back after a crash. Recorded changes a project and
 * tells the journal, Flush puts the changes into the file, and JournalReplay applies its bytes to
 * a fresh baseKb, which must then equal the changed project. Around this path the tests cut and
 * damage the bytes, compact the journal at once and in slices, make writes fail, and check who may
 * take a record from the RecoveryFolder. Cases that kill a process, limit its file size or might
 * block run in a child process. The last tests cover the content hash and the file identity, which
 * tell whether a file is still the one the changes were made on.
 */
#include "ContentHash.h"
#include "FileIdentity.h"
#include "ForkedChild.h"
#include "JournalCodec.h"
#include "JournalReplay.h"
#include "KbFileError.h"
#include "KbGenerator.h"
#include "KnowledgeBase.h"
#include "RecoveryBaseCopy.h"
#include "RecoveryFolder.h"
#include "RecoveryJournal.h"
#include "RecoveryRecordReader.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Both the starting point of a recording and the base of its replay, so it has to give the same
// content on each call. Its four entries fix the limits used below: indexes 0 to 3 exist, and 4 is
// valid only as a place to insert.
CKnowledgeBase baseKb()
{
    CKnowledgeBase kb;
    kb.GetHeader() = KbHeader { "name", "desc", "partner", "author", "mail" };
    for (const char* keys : { "|a", "|b", "|c", "|d" })
        kb.AddEntry(KbEntry { keys, "|2", "|3", " au", "|r" });
    return kb;
}

// An empty path stands for a project that has no file yet. The other values are arbitrary but
// distinct, so that the header test can tell the fields apart when it reads them back.
JournalHeader headerFor(const std::string& path)
{
    JournalHeader header;
    header.hasFile = !path.empty();
    header.base.path = path;
    header.base.size = 1234;
    header.base.modifiedNs = 5678;
    header.base.hash = 0xABCDEF;
    header.title = "Проект";
    return header;
}

// A project and its journal changed together, as the document does it: first the project, then the journal is
// told.
struct Recorded {
    explicit Recorded(const RecoveryFolder& folder, CKnowledgeBase start = baseKb())
        : kb(std::move(start))
        , journal(std::make_unique<RecoveryJournal>(folder.NewRecord(), headerFor("/p/x.op")))
    {
    }

    void setField(int i, int k, const std::string& text)
    {
        // The journal is told only which field changed, not the text. The text is read from the
        // project at the next Flush, so several changes of one field between two flushes come out
        // as its last text.
        kb.GetEntry(i).GetField(k) = text;
        journal->FieldChanged(i, k);
    }
    void insert(int i, const KbEntry& entry)
    {
        kb.InsertEntry(i, entry);
        journal->EntryInserted(i, kb.GetEntry(i));
    }
    void remove(int i)
    {
        kb.RemoveEntry(i);
        journal->EntryRemoved(i);
    }
    void merge(const CKnowledgeBase& source)
    {
        // Read before the merge: the entries from this index on are the appended ones.
        const int first = kb.GetCount();
        KbMergeStats stats;
        kb.MergeEntries(source, &stats);
        // The merge may also fill the author, field 3, of entries that were already there. These
        // are reported one by one, since EntriesAppended covers only the new ones.
        for (int i : stats.blankTakenFrom)
            journal->FieldChanged(i, 3);
        journal->EntriesAppended(kb, first);
    }
    void removeLast(int n)
    {
        kb.RemoveLastEntries(n);
        journal->LastEntriesRemoved(n);
    }
    void move(const EntryBlockMove& move, bool forward)
    {
        kb.MoveEntries(move, forward);
        journal->EntriesMoved(move, forward);
    }
    void setHeader(const KbHeader& header)
    {
        kb.GetHeader() = header;
        journal->HeaderChanged();
    }
    // The project has to be passed in its current state, as the journal reads the waiting texts
    // from it. An index the journal was told about must therefore still agree with the project's
    // order.
    void flush() { journal->Flush(kb); }
    // Reads the file on the disk, so changes that were told but not yet flushed are missing from
    // it.
    std::string bytes() const { return TempFolder::readBytes(journal->JournalPath()); }

    CKnowledgeBase kb;
    std::unique_ptr<RecoveryJournal> journal;
};

// Usable only for recordings that started from baseKb, as the replay starts there too. Besides the
// content it requires that no record was lost and that the good bytes reach to the end of the
// file, so a replay that stopped early cannot pass by luck.
void expectReplayGives(const std::string& bytes, const CKnowledgeBase& expected, const std::string& what)
{
    CKnowledgeBase replayed = baseKb();
    const JournalReplay::Result result = JournalReplay::Replay(bytes, replayed);
    EXPECT_EQ(result.lost, 0) << what;
    EXPECT_EQ(result.goodBytes, bytes.size()) << what;
    EXPECT_TRUE(KbGenerator::sameContent(replayed, expected)) << what << "\nreplayed:\n"
                                                              << KbGenerator::describe(replayed) << "\nexpected:\n"
                                                              << KbGenerator::describe(expected);
}

class RecoveryTest : public ::testing::Test {
protected:
    TempFolder temp;
    // Has to be declared after temp, because its initializer uses the path and members are
    // constructed in the order of their declaration.
    RecoveryFolder folder { temp.file("state/orvel-project-editor/recovery") };

    void SetUp() override { folder.Create(); }
};

// Each row changes the project as an editor would and flushes at the moments named; replaying the journal on the
// base must give the project back.
struct Scenario {
    const char* name;
    std::function<void(Recorded&)> run;
};

const Scenario kScenarios[] = {
    { "a run of keystrokes in one field is one text",
        [](Recorded& r) {
            for (const char* text : { "|a1", "|a12", "|a123" })
                r.setField(0, 0, text);
        } },
    { "typing, then an entry inserted before it: the text lands on the moved entry",
        [](Recorded& r) {
            // The text still waits for the flush when the insertion at 1 moves its entry from
            // index 2 to 3. The journal must follow the entry; otherwise "|typed" would be read
            // from, or applied to, its neighbour.
            r.setField(2, 4, "|typed");
            r.insert(1, KbEntry { "|new", "", "", "", "" });
            r.setField(1, 0, "|new, typed");
        } },
    { "typing in an entry that is then removed, and in one after it",
        [](Recorded& r) {
            // The waiting text of entry 1 has to vanish with its entry, while the one of entry 3
            // must follow that entry to index 2.
            r.setField(1, 1, "|lost");
            r.setField(3, 1, "|kept");
            r.remove(1);
        } },
    { "an entry removed and put back (undo) with its texts",
        [](Recorded& r) {
            // A copy, taken before the removal. The flush in between puts the removal and the
            // insertion into the file at separate times, so the insertion must carry all five
            // texts by itself.
            const KbEntry held = r.kb.GetEntry(2);
            r.remove(2);
            r.flush();
            r.insert(2, held);
        } },
    { "a merge appends and takes blanks; its undo gives them back",
        [](Recorded& r) {
            CKnowledgeBase source;
            source.AddEntry(KbEntry { "|a", "", "", "", "" });
            source.AddEntry(KbEntry { "|z", "|2", "", " src", "|r" });
            r.merge(source);
            r.flush();
            r.setField(0, 3, " au");
            r.removeLast(1);
        } },
    { "the header set twice between flushes",
        [](Recorded& r) {
            r.setHeader(KbHeader { "n1", "", "", "", "" });
            r.setHeader(KbHeader { "n2", "d", "p", "a", "m" });
        } },
    { "a snapshot after changes replaces all of them",
        [](Recorded& r) {
            r.setField(0, 0, "|before");
            r.insert(0, KbEntry {});
            r.journal->Snapshot(r.kb);
            r.setField(0, 2, "|after");
        } },
    { "texts with every byte value and empty texts",
        [](Recorded& r) {
            // The text contains the zero byte and the separator characters, so it survives only if
            // the format stores lengths and does not look for an end mark.
            std::string all;
            for (int b = 0; b < 256; ++b)
                all.push_back(static_cast<char>(b));
            r.setField(3, 3, all);
            r.setField(0, 0, "");
        } },
};

TEST_F(RecoveryTest, ReplayGivesTheProjectBackInEveryScenario)
{
    for (const Scenario& scenario : kScenarios) {
        // A new record for each row, so no scenario replays the changes of the one before.
        Recorded r(folder);
        scenario.run(r);
        r.flush();
        expectReplayGives(r.bytes(), r.kb, scenario.name);
    }
}

// Random changes with flushes at random moments: what the journal holds at each flush gives the project as it was
// then.
TEST_F(RecoveryTest, RandomChangesReplayToTheStateOfEveryFlush)
{
    KbGenerator generator(7);
    for (int round = 0; round < 20; ++round) {
        Recorded r(folder);
        for (int step = 0; step < 60; ++step) {
            const int count = r.kb.GetCount();
            switch (generator.number(0, 7)) {
            case 7: {
                // Runs apart moved as one block, or moved back.
                std::vector<int> chosen;
                for (int i = 0; i < count; ++i) {
                    if (generator.number(0, 2) == 0)
                        chosen.push_back(i);
                }
                if (chosen.empty())
                    break;
                // The target counts among the entries not chosen, so its largest value is their
                // number. The move is then applied forward or backward at random; both are valid
                // on any order of this length.
                const int target = generator.number(0, count - static_cast<int>(chosen.size()));
                r.move(EntryBlockMove(EntryBlockMove::RunsOf(chosen), target), generator.number(0, 1) == 0);
                break;
            }
            case 0:
            case 1:
            case 2:
                r.setField(generator.number(0, count - 1), generator.number(0, 4), generator.wordList(3, 5, false));
                break;
            case 3:
                r.insert(generator.number(0, count),
                    KbEntry { generator.wordList(2, 3, true), "", "", generator.plainText(4), "|r" });
                break;
            case 4:
                // The last entry is kept, because the other cases draw an index from 0 to count -
                // 1 and need at least one entry.
                if (count > 1)
                    r.remove(generator.number(0, count - 1));
                break;
            case 5:
                r.setHeader(KbHeader { generator.plainText(5), "", "", "", "" });
                break;
            case 6:
                r.flush();
                // The journal is replayed from its beginning each time, so a later check also
                // covers the records of the earlier flushes.
                expectReplayGives(r.bytes(), r.kb, "round " + std::to_string(round) + " step " + std::to_string(step));
                break;
            }
        }
        r.flush();
        expectReplayGives(r.bytes(), r.kb, "round " + std::to_string(round) + " end");
    }
}

// The crash may cut the journal anywhere in its last record: every complete record before the cut comes back and
// the cut one counts as lost.
TEST_F(RecoveryTest, ACutInTheLastRecordKeepsEveryRecordBeforeIt)
{
    Recorded r(folder);
    r.setField(0, 0, "|first");
    r.flush();
    r.insert(1, KbEntry { "|second", "|x", "", "me", "|y" });
    r.flush();
    const CKnowledgeBase before = r.kb;
    // The file's size before the last flush is where the last record begins, since a flush
    // appends.
    const std::size_t lastStart = r.bytes().size();
    r.setField(1, 4, "|the last change, cut short by the crash");
    r.flush();
    const std::string whole = r.bytes();
    // Makes certain that the last record has content after its frame, so the loop cuts inside the
    // frame as well as inside the content.
    ASSERT_GT(whole.size(), lastStart + JournalCodec::kFrameBytes);

    for (std::size_t cut = lastStart; cut < whole.size(); ++cut) {
        CKnowledgeBase replayed = baseKb();
        const JournalReplay::Result result = JournalReplay::Replay(whole.substr(0, cut), replayed);
        const std::string at = "cut at byte " + std::to_string(cut) + " of " + std::to_string(whole.size());
        EXPECT_EQ(result.applied, 2) << at;
        // A cut exactly at lastStart leaves a shorter but complete journal, so nothing counts as
        // lost. One byte more is already the start of a record that cannot be finished. The good
        // bytes end at lastStart in both cases.
        EXPECT_EQ(result.lost, cut == lastStart ? 0 : 1) << at;
        EXPECT_EQ(result.goodBytes, lastStart) << at;
        EXPECT_TRUE(KbGenerator::sameContent(replayed, before)) << at;
    }
}

TEST_F(RecoveryTest, DamageStopsTheReplayAndCountsTheRecordsAfterIt)
{
    Recorded r(folder);
    std::vector<std::size_t> ends;
    for (int i = 0; i < 5; ++i) {
        r.setField(i % 4, 1, "|v" + std::to_string(i));
        r.flush();
        // ends[i] is the offset just after change i, so the third record covers the bytes from
        // ends[1] up to ends[2]. The rows below aim their damage with it.
        ends.push_back(r.bytes().size());
    }
    const std::string whole = r.bytes();
    struct Row {
        const char* name;
        std::function<std::string(std::string)> damage;
        int applied;
        int lost;
    };
    const Row rows[] = {
        { "a flipped byte in the third record's text",
            [&](std::string b) {
                // Damages the content but not the length. The replay stops at the third record
                // with two applied, yet can still step over it and count the fourth and the fifth:
                // 3 lost.
                b[ends[2] - 1] ^= 0x20;
                return b;
            },
            2, 3 },
        { "a third record whose length runs past the end",
            [&](std::string b) {
                // With a length that runs past the end there is no way to find where the next
                // record begins, so all the rest counts as a single lost one.
                b[ends[1] + 7] = 0x7F;
                return b;
            },
            2, 1 },
        { "garbage appended after the last record", [&](std::string b) { return b + "junk"; }, 5, 1 },
        { "a second header in place of a change",
            [&](std::string b) {
                // The header is itself well formed but stands where only a change may. One change
                // is applied before it; the header and the four changes after it are the 5 lost.
                std::string header;
                JournalCodec::AppendHeader(header, headerFor("/elsewhere"));
                return b.substr(0, ends[0]) + header + b.substr(ends[0]);
            },
            1, 5 },
    };
    for (const Row& row : rows) {
        CKnowledgeBase replayed = baseKb();
        const JournalReplay::Result result = JournalReplay::Replay(row.damage(whole), replayed);
        EXPECT_EQ(result.applied, row.applied) << row.name;
        EXPECT_EQ(result.lost, row.lost) << row.name;
    }
}

TEST_F(RecoveryTest, RecordsThatDoNotFitTheProjectAreDamage)
{
    struct Row {
        const char* name;
        std::function<void(std::string&)> append;
    };
    // These records are written by the codec itself, so their bytes are intact and only their
    // content is wrong for a project of four entries. The replay must check each index before
    // using it. Taking all four entries away from the end is refused too, because it would leave
    // the project empty.
    const Row rows[] = {
        { "a field of an entry beyond the end", [](std::string& b) { JournalCodec::AppendField(b, 4, 0, "|x"); } },
        { "field number 5", [](std::string& b) { JournalCodec::AppendField(b, 0, 5, "|x"); } },
        { "an insertion beyond the end", [](std::string& b) { JournalCodec::AppendInsert(b, 5, KbEntry {}); } },
        { "a removal beyond the end", [](std::string& b) { JournalCodec::AppendRemove(b, 4); } },
        { "removing every entry from the end", [](std::string& b) { JournalCodec::AppendRemoveLast(b, 4); } },
        { "a move beyond the end",
            [](std::string& b) {
                JournalCodec::AppendMove(b, EntryBlockMove({ { 2, 2 } }, 3), true);
            } },
        { "a move of overlapping runs",
            [](std::string& b) {
                JournalCodec::AppendMove(b, EntryBlockMove({ { 1, 2 }, { 0, 1 } }, 0), true);
            } },
    };
    for (const Row& row : rows) {
        std::string bytes;
        JournalCodec::AppendSignature(bytes);
        JournalCodec::AppendHeader(bytes, headerFor(""));
        // A valid change comes first, so each row shows that the refused record neither undoes
        // what was applied before it nor changes the project halfway.
        JournalCodec::AppendField(bytes, 0, 0, "|applied");
        row.append(bytes);
        CKnowledgeBase replayed = baseKb();
        const JournalReplay::Result result = JournalReplay::Replay(bytes, replayed);
        EXPECT_EQ(result.applied, 1) << row.name;
        EXPECT_EQ(result.lost, 1) << row.name;
        EXPECT_EQ(replayed.GetCount(), 4) << row.name;
        EXPECT_EQ(replayed.GetEntry(0).m_strKeys, "|applied") << row.name;
    }
}

TEST_F(RecoveryTest, TheHeaderComesBackAndADamagedStartAppliesNothing)
{
    Recorded r(folder);
    r.setField(0, 0, "|x");
    r.flush();
    const std::string bytes = r.bytes();
    const std::optional<JournalHeader> header = JournalReplay::ReadHeader(bytes);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->hasFile);
    EXPECT_EQ(header->base.path, "/p/x.op");
    EXPECT_EQ(header->base.size, 1234);
    EXPECT_EQ(header->base.modifiedNs, 5678);
    EXPECT_EQ(header->base.hash, 0xABCDEFu);
    EXPECT_EQ(header->title, "Проект");

    // Flips one bit in each of the first 40 bytes in turn. If the start cannot be read, nothing
    // tells which project the changes belong to, so the intact change after it must not be applied
    // either.
    for (std::size_t cut = 0; cut < 40; ++cut) {
        std::string damaged = bytes;
        damaged[cut] ^= 0x01;
        CKnowledgeBase replayed = baseKb();
        EXPECT_FALSE(JournalReplay::ReadHeader(damaged)) << "byte " << cut;
        EXPECT_EQ(JournalReplay::Replay(damaged, replayed).applied, 0) << "byte " << cut;
        EXPECT_TRUE(KbGenerator::sameContent(replayed, baseKb())) << "byte " << cut;
    }
}

TEST_F(RecoveryTest, CompactionRewritesTheJournalAsOneSnapshotUnderTheSameLock)
{
    Recorded r(folder);
    // Fifty records of more than 200 bytes each make over 10,000 bytes, while the four entries
    // keep only their last reply, together under 1,000. That is why a fifth of the old size is a
    // bound the snapshot easily stays under.
    for (int i = 0; i < 50; ++i) {
        r.setField(i % 4, 4, "|reply " + std::to_string(i) + std::string(200, 'x'));
        r.flush();
    }
    const std::uint64_t grown = r.journal->FileSize();
    EXPECT_FALSE(r.journal->CompactIfLarge(r.kb)) << "below the floor";
    r.journal->Compact(r.kb);
    EXPECT_LT(r.journal->FileSize(), grown / 5);
    EXPECT_EQ(r.journal->FileSize(), r.bytes().size());
    // The journal has to go on in the rewritten file: a change appended to the replaced one would
    // be missing from the bytes read here.
    r.setField(0, 0, "|after the compaction");
    r.flush();
    expectReplayGives(r.bytes(), r.kb, "compacted");
    EXPECT_TRUE(folder.TakeAbandoned().empty()) << "the record stays locked";
    EXPECT_EQ(temp.names().size(), 1u);
}

TEST_F(RecoveryTest, ALiveRecordIsNeverTakenAndAnAbandonedOneIs)
{
    Recorded live(folder);
    live.setField(0, 0, "|live");
    live.flush();
    // The record must be refused even to the process that holds it. A lock owned by the process as
    // a whole, such as an fcntl record lock, would not stop a second attempt from the same
    // process.
    EXPECT_TRUE(folder.TakeAbandoned().empty()) << "held by this process";

    // Another editor, killed after it wrote its record.
    int ready[2];
    // The child sends one byte through the pipe after its flush. The read in the parent waits for
    // it, so the checks below cannot run before the other record exists and is locked.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        Recorded other(folder);
        other.setField(1, 1, "|other");
        other.flush();
        (void)!::write(ready[1], "r", 1);
        ::pause();
        ::_exit(0);
    }
    // After the check the child is killed, so none of its destructors run and its files stay as a
    // crash would leave them. It is waited for before the next call, because its lock is certain
    // to be gone only when the process has ended.
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_TRUE(folder.TakeAbandoned().empty()) << "the other editor still runs";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    // The returned locks must be kept: while this vector lives the record counts as taken, which
    // is what the second call below relies on.
    std::vector<RecoveryLock> abandoned = folder.TakeAbandoned();
    ASSERT_EQ(abandoned.size(), 1u);
    EXPECT_NE(abandoned[0].JournalPath(), live.journal->JournalPath());
    CKnowledgeBase replayed = baseKb();
    EXPECT_EQ(JournalReplay::Replay(RecoveryFolder::ReadJournal(abandoned[0]), replayed).applied, 1);
    EXPECT_EQ(replayed.GetEntry(1).m_strList2, "|other");
    EXPECT_TRUE(folder.TakeAbandoned().empty()) << "taken by this call's caller";

    // Removes the files of the record and not just the lock. Together with the removal of the live
    // journal this has to leave the folder empty.
    abandoned[0].RemoveRecord();
    EXPECT_TRUE(folder.TakeAbandoned().empty());
    live.journal->Remove();
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(RecoveryTest, AReleasedRecordIsOfferedAgain)
{
    {
        // Destroying the journal gives up the lock but leaves the record's files, as opposed to
        // calling Remove on it.
        Recorded r(folder);
        r.setField(0, 0, "|x");
        r.flush();
    }
    for (int start = 0; start < 2; ++start) {
        std::vector<RecoveryLock> abandoned = folder.TakeAbandoned();
        ASSERT_EQ(abandoned.size(), 1u) << "start " << start;
        // Gives the record up without deleting it, so the second round must find it again, as when
        // a user puts off the decision until the next start.
        abandoned[0].Release();
    }
}

TEST_F(RecoveryTest, TheFolderIsPrivate)
{
    struct stat status { };
    ASSERT_EQ(::stat(folder.path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // Create must also narrow a folder that already exists, not only choose the mode for a new
    // one.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    folder.Create();
    ASSERT_EQ(::stat(folder.path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << "narrowed again";

    Recorded r(folder);
    r.flush();
    ASSERT_EQ(::stat(r.journal->JournalPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // The link leads to a folder that would itself be acceptable, so the refusal is due to the
    // link alone.
    ASSERT_EQ(::symlink(folder.path().c_str(), temp.file("link").c_str()), 0);
    RecoveryFolder linked(temp.file("link"));
    EXPECT_THROW(linked.Create(), KbFileError);
}

TEST_F(RecoveryTest, TheDefaultFolderFollowsXdgStateHome)
{
    const char* saved = std::getenv("XDG_STATE_HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after the setenv
    // calls below.
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_STATE_HOME", "/state", 1);
    // An absolute value is used as it is. A relative one is ignored, as the XDG rules ask, and
    // gives the same folder under HOME as no value at all.
    EXPECT_EQ(RecoveryFolder::DefaultPath(), "/state/orvel-project-editor/recovery");
    ::setenv("XDG_STATE_HOME", "relative", 1);
    EXPECT_EQ(RecoveryFolder::DefaultPath(),
        std::string(std::getenv("HOME")) + "/.local/state/orvel-project-editor/recovery");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(RecoveryFolder::DefaultPath(),
        std::string(std::getenv("HOME")) + "/.local/state/orvel-project-editor/recovery");
    if (saved)
        ::setenv("XDG_STATE_HOME", keep.c_str(), 1);
}

// A write that fails half-way (a file size limit) leaves no partial record to hide the later ones.
TEST_F(RecoveryTest, AFailedWriteLeavesNoPartialRecord)
{
    // Runs in a child so that the limit and the ignored signal do not reach the other tests. A
    // failed expectation there would not be seen by the parent, so the child reports through its
    // exit code, and _exit keeps it from running the rest of the test program.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        Recorded r(folder);
        r.setField(0, 0, "|small");
        r.flush();
        const rlim_t size = r.journal->FileSize();
        // Leaves room for 100 more bytes, while the next record needs over 1000: the write can
        // start but not finish. With SIGXFSZ ignored it fails with an error instead of ending the
        // process. Only the soft limit is lowered, so it can be lifted again afterwards.
        const rlimit limit { size + 100, RLIM_INFINITY };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        r.setField(1, 0, std::string(1000, 'x'));
        bool failed = false;
        try {
            r.flush();
        } catch (const KbFileError&) {
            failed = true;
        }
        const rlimit none { RLIM_INFINITY, RLIM_INFINITY };
        ::setrlimit(RLIMIT_FSIZE, &none);
        // The file must be back at its old length. A partial record left in it would stop a later
        // replay and hide whatever is appended after it.
        const bool cut = r.bytes().size() == size;
        r.flush(); // the record that failed goes out now
        CKnowledgeBase replayed = baseKb();
        const JournalReplay::Result result = JournalReplay::Replay(r.bytes(), replayed);
        const bool whole = result.lost == 0 && KbGenerator::sameContent(replayed, r.kb);
        ::_exit(failed && cut && whole ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The compaction in slices: texts and the header may change and be flushed while it is written, and the journal
// that takes the old one's place gives the project as of the flush where it did; a change of entries drops it.
TEST_F(RecoveryTest, ACompactionInSlicesKeepsWhatChangedWhileItRan)
{
    KbGenerator generator(5);
    Recorded r(folder);
    // Enough entries that writing them takes many slices, which the check on the number of slices
    // below confirms.
    for (int i = 0; i < 2000; ++i)
        r.insert(r.kb.GetCount(), KbEntry { "|e" + std::to_string(i), "|2", "", " au", "|r" });
    r.flush();
    // Told but not flushed when it begins: the new journal's project holds it, the records after it must not.
    r.insert(5, KbEntry { "|told before", "", "", "", "|r" });
    r.journal->BeginCompaction(r.kb);
    int slices = 0;
    // A time budget of zero makes each call do as little as it can and return false until the
    // whole project is written. Between the calls a field changes and, in every third round, the
    // header too, so changes fall both on entries already written and on those still to come.
    while (!r.journal->ContinueCompaction(r.kb, std::chrono::nanoseconds(0))) {
        r.setField(generator.number(0, r.kb.GetCount() - 1), generator.number(0, 4), "|t" + std::to_string(slices));
        if (++slices % 3 == 0)
            r.setHeader(KbHeader { "h" + std::to_string(slices), "", "", "", "" });
        r.flush();
        expectReplayGives(r.bytes(), r.kb, "the old journal, while the new one is written");
    }
    EXPECT_GT(slices, 3);
    // The caller syncs the new journal itself, before FinishCompaction lets it take the old one's
    // place; in the other order a power cut could leave a journal in place whose content never
    // reached the disk. FinishCompaction returns a descriptor that the caller has to close.
    ASSERT_EQ(::fdatasync(r.journal->CompactionFile()), 0);
    r.setField(7, 4, "|after the last slice");
    r.flush();
    ::close(r.journal->FinishCompaction());
    EXPECT_FALSE(r.journal->Compacting());
    EXPECT_FALSE(std::filesystem::exists(r.journal->JournalPath() + ".new"));
    // Replayed onto an empty project and not onto the base: the new journal has to hold the whole
    // project by itself.
    CKnowledgeBase empty;
    const JournalReplay::Result result = JournalReplay::Replay(r.bytes(), empty);
    EXPECT_TRUE(result.wholeProject);
    EXPECT_TRUE(KbGenerator::sameContent(empty, r.kb));
    r.setField(8, 0, "|and after the compaction");
    r.flush();
    expectReplayGives(r.bytes(), r.kb, "after the compaction");

    // An entry added while it runs: the new journal is given up, the old one stays whole.
    r.journal->BeginCompaction(r.kb);
    // One slice, so that the new file is begun but not finished when the insertion arrives. The
    // insertion shifts the indexes of the entries still to be written, which is why the compaction
    // is dropped and its file removed.
    r.journal->ContinueCompaction(r.kb, std::chrono::nanoseconds(0));
    r.insert(3, KbEntry { "|in the middle", "", "", "", "|r" });
    EXPECT_FALSE(r.journal->Compacting());
    EXPECT_FALSE(std::filesystem::exists(r.journal->JournalPath() + ".new"));
    r.flush();
    expectReplayGives(r.bytes(), r.kb, "after a dropped compaction");
}

// A journal whose creation fails (a file-size limit at its very header) leaves no empty record behind, which the
// next start would offer as one that cannot be read.
TEST_F(RecoveryTest, AJournalThatCannotBeCreatedLeavesNoRecord)
{
    ForkedChild::Options options;
    // Too small for the start of a journal, so the constructor fails while it writes. The child
    // returns 0 only for a KbFileError with EFBIG, 2 if the journal was created after all and 3
    // for any other error number.
    options.fileSizeLimit = 10;
    const int status = ForkedChild::run(
        [&] {
            try {
                RecoveryJournal journal(folder.NewRecord(), headerFor("/p/x.op"));
                return 2;
            } catch (const KbFileError& error) {
                return error.errorNumber() == EFBIG ? 0 : 3;
            }
        },
        options);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// The start reads records that are no regular file, gigantic or without their base without waiting, failing or
// applying a change to a project it was not made on.
TEST_F(RecoveryTest, TheReaderNeverBlocksAndNeverGuessesTheBase)
{
    const std::string project = temp.file("p.op");
    CKnowledgeBase kb = baseKb();
    ASSERT_TRUE(kb.Save(project));
    const std::optional<FileIdentity> status = FileIdentity::Stat(project);
    ASSERT_TRUE(status);

    // Changes on the file, with no copy of it and no whole project: restorable only while the file is the base.
    JournalHeader header;
    header.hasFile = true;
    header.base = *status;
    // The hash is filled in separately: the reader compares the file with this identity to decide
    // whether the changes may be applied to it.
    header.base.hash = *RecoveryBaseCopy::HashOf(project);
    std::string base = folder.path() + "/a";
    {
        RecoveryLock lock = RecoveryLock::TryTake(base);
        RecoveryJournal journal(std::move(lock), header);
        // The journal is told before kb changes, unlike in Recorded. That does no harm here,
        // because the record of a removal holds only the index and needs no text from the project.
        // The block ends the journal, so the record is free for the reader.
        journal.EntryRemoved(0);
        journal.Flush(kb);
    }
    kb.RemoveEntry(0);
    {
        const RecoveryRecordReader reader(base);
        ASSERT_EQ(reader.state(), RecoveryRecordReader::State::Readable);
        EXPECT_EQ(reader.fileState(), RecoveryRecordReader::FileState::Base);
        const auto restored = reader.restore();
        ASSERT_TRUE(restored);
        EXPECT_TRUE(KbGenerator::sameContent(restored->project, kb));
    }
    // What now stands at the project's path is another project, a pipe or a device. In the first,
    // the recorded removal of entry 0 would hit "|front" instead of "|a". Opening the pipe for
    // reading would wait for a writer, and /dev/zero never ends.
    for (const char* outside : { "changed", "pipe", "device" }) {
        std::filesystem::remove(project);
        if (std::string(outside) == "changed") {
            CKnowledgeBase other = baseKb();
            other.InsertEntry(0, KbEntry { "|front", "", "", "", "|r" });
            ASSERT_TRUE(other.Save(project));
        } else if (std::string(outside) == "pipe") {
            ASSERT_EQ(::mkfifo(project.c_str(), 0600), 0);
        } else {
            std::filesystem::create_symlink("/dev/zero", project);
        }
        const int child = ForkedChild::run([&] {
            const RecoveryRecordReader reader(base);
            return reader.canRestore() || reader.restore() ? 1 : 0;
        });
        EXPECT_EQ(child, 0) << outside << ": never onto another project, never waiting";
    }

    // Its copy makes it whole again, whatever the file holds.
    {
        // Saved under another name, as the project's path is now a link to /dev/zero. The same
        // content gives the same bytes and so the hash recorded in the header, by which the copy
        // is known to be the right base.
        CKnowledgeBase original = baseKb();
        const std::string saved = temp.file("saved.op");
        ASSERT_TRUE(original.Save(saved));
        const std::optional<FileIdentity> savedStatus = FileIdentity::Stat(saved);
        const std::optional<std::uint64_t> hash = RecoveryBaseCopy::Make(saved, base + ".base",
            { saved, savedStatus->size, savedStatus->modifiedNs, savedStatus->inode, savedStatus->device, 0 });
        ASSERT_TRUE(hash);
        EXPECT_EQ(*hash, header.base.hash);
        const RecoveryRecordReader reader(base);
        EXPECT_TRUE(reader.canRestore());
        const auto restored = reader.restore();
        ASSERT_TRUE(restored);
        EXPECT_TRUE(KbGenerator::sameContent(restored->project, kb));
    }

    // A journal that is a pipe, or a link, is reported and left alone.
    const std::string pipe = folder.path() + "/b";
    ASSERT_EQ(::mkfifo((pipe + ".journal").c_str(), 0600), 0);
    // The link leads to a journal that can be read, so only the fact that it is a link can make
    // the reader refuse it.
    std::filesystem::create_symlink(base + ".journal", folder.path() + "/c.journal");
    for (const std::string& record : { pipe, folder.path() + "/c" }) {
        const int child = ForkedChild::run(
            [&] { return RecoveryRecordReader(record).state() == RecoveryRecordReader::State::NotAFile ? 0 : 1; });
        EXPECT_EQ(child, 0) << record;
    }

    // Gigabytes of a journal: mapped, not read, and what follows the damage counted as lost.
    const std::string huge = folder.path() + "/d";
    {
        // An empty header, so no project file is involved, and a snapshot, so the restore needs no
        // base.
        RecoveryJournal journal(RecoveryLock::TryTake(huge), JournalHeader {});
        journal.Snapshot(kb);
        journal.Flush(kb);
    }
    // 6ull << 30 is 6 GiB. The added part reads as zeros and holds no record the replay could step
    // over, so all of it counts as the one lost record.
    std::filesystem::resize_file(huge + ".journal", 6ull << 30);
    const RecoveryRecordReader reader(huge);
    ASSERT_EQ(reader.state(), RecoveryRecordReader::State::Readable);
    const auto restored = reader.restore();
    ASSERT_TRUE(restored);
    EXPECT_TRUE(KbGenerator::sameContent(restored->project, kb));
    EXPECT_EQ(restored->replay.lost, 1);
}

// A later whole project replaces everything before it, damage included, so that the changes recorded on a file
// that is gone since are not needed.
TEST_F(RecoveryTest, ReplayBeginsAtTheLastWholeProject)
{
    Recorded r(folder);
    r.setField(0, 0, "|before");
    r.flush();
    std::string bytes = r.bytes();
    // The first change damaged, then a whole project and a change after it.
    bytes[bytes.size() - 1] ^= 0x55;
    // Where the damaged first part ends. The later flush appends to the same file, so substr(cut)
    // takes just the snapshot and the change after it.
    const std::size_t cut = bytes.size();
    r.journal->Snapshot(r.kb);
    r.setField(1, 1, "|after");
    r.flush();
    bytes += r.bytes().substr(cut);
    CKnowledgeBase empty;
    const JournalReplay::Result result = JournalReplay::Replay(bytes, empty);
    EXPECT_TRUE(result.wholeProject);
    // Read from the start, the replay would stop at the damaged record. It counts no loss because
    // that record lies before the snapshot and does not matter any more.
    EXPECT_EQ(result.lost, 0);
    EXPECT_TRUE(KbGenerator::sameContent(empty, r.kb));
}

// Entries brought in by a merge are one run of the replay's order, and later changes reach the right ones among
// many insertions and removals.
TEST_F(RecoveryTest, ReplayOfManyRunsKeepsEveryEntryInPlace)
{
    KbGenerator generator(3);
    Recorded r(folder);
    CKnowledgeBase source;
    // None of these keys are in the base, so all 300 are appended and the project has 304 entries
    // when the random changes begin.
    for (int i = 0; i < 300; ++i)
        source.AddEntry(KbEntry { "|m" + std::to_string(i), "", "", "", "|r" });
    r.merge(source);
    // Nothing is flushed inside the loop. The changed texts wait until the end and must follow
    // their entries through all the insertions and removals that come after them.
    for (int step = 0; step < 2000; ++step) {
        const int count = r.kb.GetCount();
        const int i = generator.number(0, count - 1);
        switch (generator.number(0, 3)) {
        case 0:
            r.insert(generator.number(0, count), KbEntry { "|i" + std::to_string(step), "", "", "", "|r" });
            break;
        case 1:
            if (count > 1)
                r.remove(i);
            break;
        default:
            r.setField(i, generator.number(0, 4), "|t" + std::to_string(step));
            break;
        }
    }
    r.removeLast(10);
    r.flush();
    expectReplayGives(r.bytes(), r.kb, "many runs");
}

TEST(ContentHashTest, PiecesOfAnySizeGiveTheSameHash)
{
    KbGenerator generator(3);
    std::string bytes;
    for (int i = 0; i < 300; ++i)
        bytes.push_back(static_cast<char>(generator.number(0, 255)));
    // The lengths include the empty text, for which Feed is never called, and the values around
    // 32. With pieces of 1 to 40 bytes the borders between pieces fall at many different offsets,
    // so what Feed keeps from one call to the next is tested in many states.
    for (std::size_t length : { 0u, 1u, 7u, 31u, 32u, 33u, 64u, 100u, 300u }) {
        const std::string_view whole = std::string_view(bytes).substr(0, length);
        const std::uint64_t expected = ContentHash::Of(whole);
        for (std::size_t piece = 1; piece <= 40; ++piece) {
            ContentHash hash;
            for (std::size_t at = 0; at < whole.size(); at += piece)
                hash.Feed(whole.substr(at, piece));
            EXPECT_EQ(hash.Value(), expected) << "length " << length << " in pieces of " << piece;
        }
    }
}

TEST(ContentHashTest, OneChangedBitOrLengthChangesTheHash)
{
    const std::string bytes(100, 'a');
    const std::uint64_t base = ContentHash::Of(bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string changed = bytes;
        changed[i] ^= 0x01;
        EXPECT_NE(ContentHash::Of(changed), base) << "byte " << i;
    }
    // An added zero byte must count as well: a hash that filled short input up with zeros and left
    // out the length would not see it.
    EXPECT_NE(ContentHash::Of(bytes + '\0'), base);
    EXPECT_NE(ContentHash::Of(bytes.substr(1)), base);
}

TEST(FileIdentityTest, TellsRewritesAndReplacementsApart)
{
    TempFolder temp;
    const std::string path = temp.file("p.op");
    TempFolder::writeBytes(path, "content");
    const std::optional<FileIdentity> first = FileIdentity::Read(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 7);
    EXPECT_EQ(first->hash, ContentHash::Of("content"));
    EXPECT_TRUE(FileIdentity::Stat(path)->SameStatus(*first));

    // The same bytes written again by another program through a rename: the same content, another file.
    TempFolder::writeBytes(temp.file("tmp"), "content");
    ASSERT_EQ(::rename(temp.file("tmp").c_str(), path.c_str()), 0);
    const std::optional<FileIdentity> replaced = FileIdentity::Read(path);
    ASSERT_TRUE(replaced);
    EXPECT_FALSE(replaced->SameStatus(*first));
    EXPECT_TRUE(replaced->SameContent(*first));

    // Seven bytes as before, with one letter changed, so the size alone cannot tell the two apart
    // and the hash has to.
    TempFolder::writeBytes(path, "contenT");
    EXPECT_FALSE(FileIdentity::Read(path)->SameContent(*first));

    EXPECT_FALSE(FileIdentity::Read(temp.file("missing")));
    EXPECT_FALSE(FileIdentity::Stat(temp.path())) << "a folder is no project file";
}

} // namespace
