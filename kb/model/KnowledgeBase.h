#pragma once

#include "EntryBlockMove.h"
#include "EntryStore.h"
#include "FileIdentity.h"
#include "KbEntry.h"
#include "KbHeader.h"
#include "KbMergeStats.h"
#include "KbReadProgress.h"
#include "SafeFileWriter.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// One project in memory: header and ordered entries, read from and written to a project file.
class CKnowledgeBase {
public:
    static constexpr std::int64_t kInitialLastSize = 262144;

    CKnowledgeBase();

    // Makes this the knowledge base of a new project: default header and one default entry.
    void InitDefaults();

    // Replaces header and entries by the file's content; false, with errno telling why, when the file cannot be
    // opened or is no regular file (a folder: EISDIR; a pipe, socket or device: EOPNOTSUPP), which is never waited
    // for. A read error after the open throws KbFileError; exhausted memory throws std::bad_alloc.
    // readAhead, when given, is told after each piece read how far the read has come (the entries that are complete
    // and followed by another, and which of them a zero byte went into), while their texts are still in the caches.
    bool Load(const std::string& path, const std::function<void(const KbReadProgress&)>& readAhead = {});
    // Writes the project file; false without touching it when there are no entries or the target cannot be
    // opened for writing (errno telling why). The old file survives any later failure, which throws KbFileError
    // (SafeFileWriter tells how). Devices and pipes are written only when targets admits them. eachEntry, when
    // given, is told of every entry (its index and itself) as it is written, while its texts are in the caches.
    bool Save(const std::string& path, SafeFileWriter::Targets targets = SafeFileWriter::Targets::RegularFiles,
        const std::function<void(int, const KbEntry&)>& eachEntry = {});

    KbHeader& GetHeader();
    const KbHeader& GetHeader() const;
    int GetCount() const;
    // Entry i, 0 <= i < GetCount(); the reference lasts until the next change of the entries' number or a Load.
    KbEntry& GetEntry(int i);
    const KbEntry& GetEntry(int i) const;
    // Appends a copy at the logical end.
    void AddEntry(const KbEntry& entry);
    // Inserts the entry at index i, 0 <= i <= GetCount(); later entries move up one.
    void InsertEntry(int i, KbEntry entry);
    // Removes entry i; later entries move down one.
    void RemoveEntry(int i);
    // Inserts entries at index i in their order, 0 <= i <= GetCount().
    void InsertEntries(int i, std::vector<KbEntry> entries);
    // Removes n entries from index i on.
    void RemoveEntries(int i, int n);
    // Moves entries as one block, or undoes that move; move must fit the entries.
    void MoveEntries(const EntryBlockMove& move, bool forward);
    // Removes the last n entries, 0 <= n <= GetCount().
    void RemoveLastEntries(int n);
    // Appends the source entries whose key list is new here; a repeated key list instead takes one leading
    // blank off the author of the first entry here with that key list.
    void MergeEntries(const CKnowledgeBase& source, KbMergeStats* stats = nullptr);
    // The same for a source that the caller throws away: the appended entries' texts are moved out of it, and
    // what is left of the source is only fit to be destroyed.
    void MergeEntries(CKnowledgeBase&& source, KbMergeStats* stats = nullptr);

    // Length of the project text as last read or written.
    std::int64_t GetLastSize() const;
    // The file as the last Load read it (its status when the read began) or the last Save wrote it (its status
    // once synced), hashed from the very bytes read or written; nothing before either, after a failed one, or
    // after a write to a device or a pipe.
    const std::optional<FileIdentity>& GetLastFile() const;

    // The plain text that Save shifts and writes, and the parse that Load runs on the unshifted bytes.
    std::string EncodePlainText() const;
    void DecodePlainText(const std::string& plain);

private:
    void CheckIndex(int i) const;

    std::int64_t m_nLastSize;
    std::optional<FileIdentity> m_lastFile;
    KbHeader m_header;
    EntryStore m_entries;
};
