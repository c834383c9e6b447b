#pragma once

#include "EntryBlockMove.h"
#include "FileHandle.h"
#include "JournalHeader.h"
#include "RecoveryLock.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CKnowledgeBase;
struct KbEntry;

// The recovery record of one project while it has unsaved changes: the changes of its document appended to a
// journal file (JournalCodec) that only this object writes, under the record's lock.
//
// A text change only marks its field; the text goes out when the journal is flushed, so a run of keystrokes
// costs one record per flush and not one per keystroke. The marks follow the entries through later insertions
// and removals, and a change of entries is recorded at once with the entries' texts as they are then: the
// records in the file, replayed in order, always give the project as it was at the last flush.
class RecoveryJournal {
public:
    // Creates the journal of the locked record and writes its signature and header (not yet synced). Throws
    // KbFileError, leaving no file of the record behind.
    RecoveryJournal(RecoveryLock lock, JournalHeader header);
    RecoveryJournal(const RecoveryJournal&) = delete;
    RecoveryJournal& operator=(const RecoveryJournal&) = delete;
    // Closes the journal and releases the lock; the record stays (a crash leaves it just as well).
    ~RecoveryJournal();

    // The changes of the document, each told after it was made.
    void FieldChanged(int index, int field);
    void HeaderChanged();
    void EntryInserted(int index, const KbEntry& entry);
    void EntryRemoved(int index);
    // Entries first to the end of kb were appended.
    void EntriesAppended(const CKnowledgeBase& kb, int first);
    void LastEntriesRemoved(int count);
    // Entries first to first + count of kb were inserted there, or count entries from first on were removed.
    void EntriesInserted(const CKnowledgeBase& kb, int first, int count);
    void EntriesRemoved(int first, int count);
    // Entries moved as one block, or went back.
    void EntriesMoved(const EntryBlockMove& move, bool forward);
    // Anything may have changed: the whole project is recorded.
    void Snapshot(const CKnowledgeBase& kb);
    // A complete copy of the base file, with this ContentHash, is now beside the journal.
    void BaseCopied(std::uint64_t hash);

    // Writes what was told, texts taken from kb as they are now, to the file (it then survives the end of this
    // process). Throws KbFileError.
    void Flush(const CKnowledgeBase& kb);
    // Forces what was flushed onto the disk (it then survives a power cut). Throws KbFileError.
    void Sync();
    // How many times the journal's data was forced onto the disk, and how many of its bytes are there for sure.
    int SyncCount() const { return m_nSyncs; }
    std::uint64_t SyncedSize() const { return m_nSyncedSize; }
    // When the journal has grown beyond twice the project's size (and a floor), rewrites it as its header and one
    // snapshot of kb, so that its size and its replay stay bounded by the project's. True when it did.
    bool CompactIfLarge(const CKnowledgeBase& kb);
    void Compact(const CKnowledgeBase& kb);

    // The same compaction in slices, so that a large project's never holds up the window: the new journal (the
    // header and the whole project) is written a few entries at a time, synced by another thread, and takes the
    // journal's place at a flush, with the records written meanwhile after it. A change that adds, removes or
    // replaces entries while it is under way drops it, to be begun again later; texts and the header may change.
    bool CompactionDue(const CKnowledgeBase& kb) const;
    // Begins it, after flushing what was told; the project must not be compacted already. Throws KbFileError.
    void BeginCompaction(const CKnowledgeBase& kb);
    bool Compacting() const { return m_compaction != nullptr; }
    // Writes the next entries for about budget; true once the whole project is written. Throws KbFileError.
    bool ContinueCompaction(const CKnowledgeBase& kb, std::chrono::steady_clock::duration budget);
    // The new journal's descriptor, for its sync by another thread once it is written.
    int CompactionFile() const;
    // After that sync, at a flush: the records written since it began follow, and the new journal takes the
    // journal's place. Returns a descriptor of the old journal, which the caller closes: closing its last one frees
    // the old file, which takes long for a large one, so that is for another thread. Throws KbFileError (the
    // compaction is then dropped).
    int FinishCompaction();
    void AbortCompaction();
    // Deletes the record: the project was saved, or its changes were given up. Throws KbFileError.
    void Remove();

    // Bytes in the journal file.
    std::uint64_t FileSize() const { return m_nFileSize; }
    const std::string& JournalPath() const { return m_strPath; }
    // Where a copy of the record's base file goes.
    std::string BaseCopyPath() const { return m_lock.BasePath(); }
    const JournalHeader& Header() const { return m_header; }

    // A journal smaller than this is never compacted.
    static constexpr std::uint64_t kCompactionFloor = 16u << 20;

private:
    struct Compaction;

    void writeOut(const std::string& bytes);
    // Entries came, went or were replaced: a compaction under way no longer matches the project.
    void entriesMoved();
    // The new journal takes the old one's place; the old one's descriptor is kept open when keepOld is set, and
    // returned.
    int replaceWith(FileHandle& file, const std::string& fresh, std::uint64_t size, bool keepOld);

    RecoveryLock m_lock;
    JournalHeader m_header;
    std::string m_strPath;
    FileHandle m_file;
    std::string m_buffer;
    // Marked fields as (entry, field), in the order marked, repeats allowed; sorted and made unique at a flush.
    std::vector<std::pair<int, int>> m_pendingFields;
    bool m_bHeaderPending = false;
    bool m_bUnsynced = false;
    std::uint64_t m_nFileSize = 0;
    std::uint64_t m_nSyncedSize = 0;
    int m_nSyncs = 0;
    std::unique_ptr<Compaction> m_compaction;
};
