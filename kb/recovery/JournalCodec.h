#pragma once

#include "EntryBlockMove.h"
#include "JournalHeader.h"
#include "KbEntry.h"
#include "KbHeader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CKnowledgeBase;

// The bytes of a recovery record: a signature, then records of one change each. A record is its payload's length
// (8 bytes), a check of the payload (4 bytes) and the payload: a type byte and the change, numbers little-endian,
// texts as a 4-byte length and their bytes. A record holds the resulting state of what changed ("field k of entry
// i is now T"), so that replaying the records in order on the base project gives the document back.
// A new kind of change takes a Type below, an Append function here, its case in JournalReplay's apply, a method
// of RecoveryJournal that tells whether it moves entries, and a row in the recovery tests' operations.
class JournalCodec {
public:
    enum class Type : std::uint8_t {
        Header = 1, // the JournalHeader; always the first record
        Field = 2, // entry index, field number, text
        Insert = 3, // entry index, the five texts of the entry now there
        Remove = 4, // entry index
        Append = 5, // count, then the five texts of each entry appended
        RemoveLast = 6, // count of entries taken off the end
        SetHeader = 7, // the five header texts
        Snapshot = 8, // the five header texts, count, every entry: the whole project
        BaseCopy = 9, // the hash of a complete copy of the base file beside the journal; no change
        InsertBlock = 11, // entry index, count, then the five texts of each entry inserted there
        RemoveBlock = 12, // entry index, count of entries removed from there on
        Move = 10, // forward (1) or undone (0), the target, the run count, then each run's first index and length
    };

    static constexpr std::string_view kSignature { "ORVELRJ\x01", 8 };
    static constexpr std::size_t kFrameBytes = 12;

    // Each appends one record (the signature) to out.
    static void AppendSignature(std::string& out);
    static void AppendHeader(std::string& out, const JournalHeader& header);
    static void AppendField(std::string& out, int index, int field, std::string_view text);
    static void AppendInsert(std::string& out, int index, const KbEntry& entry);
    static void AppendRemove(std::string& out, int index);
    // Entries first to the end of kb.
    static void AppendEntries(std::string& out, const CKnowledgeBase& kb, int first);
    static void AppendRemoveLast(std::string& out, int count);
    // Entries first to first + count of kb, inserted there.
    static void AppendInsertBlock(std::string& out, const CKnowledgeBase& kb, int first, int count);
    static void AppendRemoveBlock(std::string& out, int first, int count);
    static void AppendMove(std::string& out, const EntryBlockMove& move, bool forward);
    static void AppendSetHeader(std::string& out, const KbHeader& header);
    static void AppendSnapshot(std::string& out, const CKnowledgeBase& kb);
    static void AppendBaseCopy(std::string& out, std::uint64_t hash);

    // A record of the whole project written in pieces: its frame (FrameOf, once the payload is complete), then
    // the payload's start and each entry's texts after it.
    static void AppendSnapshotStart(std::string& payload, const KbHeader& header, int count);
    static void AppendEntryTexts(std::string& payload, const KbEntry& entry);
    static std::string FrameOf(std::uint64_t payloadLength, std::uint32_t check);

    // The check stored beside a payload.
    static std::uint32_t Check(std::string_view payload);
};
