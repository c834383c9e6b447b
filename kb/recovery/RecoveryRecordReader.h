#pragma once

#include "JournalHeader.h"
#include "JournalReplay.h"
#include "KnowledgeBase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A recovery record as the next start reads it: its journal, mapped read-only and never waited on, the project
// file it began from (or the copy of it beside the journal), and the project they give back. It restores the
// project the window showed at the record's last flush or, where that cannot be known, says so: it never applies
// changes to a project they were not made on.
class RecoveryRecordReader {
public:
    enum class State {
        Readable,
        Unreadable, // no signature or header: nothing to restore from
        NotAFile, // the journal is a pipe, a device or a folder: never opened for reading
        TooLarge, // the journal does not fit into the address space
    };
    // The project's file now, beside the project the record began from.
    enum class FileState {
        None, // the project was never saved
        Base, // the file holds what the record began from
        Changed, // the file holds something else
        Gone, // no regular file at its path
    };
    struct Restored {
        CKnowledgeBase project;
        JournalReplay::Result replay;
    };

    // Reads the record whose files are recordBase followed by ".journal" and ".base" (RecoveryLock::base()).
    explicit RecoveryRecordReader(std::string recordBase);
    RecoveryRecordReader(const RecoveryRecordReader&) = delete;
    RecoveryRecordReader& operator=(const RecoveryRecordReader&) = delete;
    ~RecoveryRecordReader();

    State state() const { return m_state; }
    // The header; only when state() is Readable.
    const JournalHeader& header() const { return m_header; }
    FileState fileState() const { return m_fileState; }
    // True when the project the record began from is known: the record holds the whole project, or began from a
    // new project's defaults, or from a file of which a complete copy or the file itself is still there.
    bool canRestore() const { return m_bCanRestore; }
    // The project at the record's last flush; nothing when canRestore() is false. Exhausted memory throws
    // std::bad_alloc, a read error of the base KbFileError.
    std::optional<Restored> restore() const;
    // How many changes the journal holds (JournalReplay::CountChanges); 0 unless state() is Readable.
    int changeCount() const;

private:
    // The project a base file gives, as opening it does: an empty file holds a new project's defaults.
    static std::optional<CKnowledgeBase> loadBase(const std::string& path);

    std::string m_strBase;
    State m_state = State::Unreadable;
    JournalHeader m_header;
    JournalReplay::Plan m_plan;
    FileState m_fileState = FileState::None;
    bool m_bCopyIsBase = false;
    bool m_bCanRestore = false;
    const char* m_pMapped = nullptr;
    std::size_t m_nMapped = 0;
};
