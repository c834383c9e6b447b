#pragma once

#include "JournalHeader.h"

#include <cstdint>
#include <optional>
#include <string_view>

class CKnowledgeBase;

// Reads the bytes of a recovery record (JournalCodec) back: its header, and its changes applied to a project.
class JournalReplay {
public:
    struct Result {
        int applied = 0; // changes applied, in order, from the last whole project on
        int lost = 0; // changes from the first damaged one to the end: cut short, failing their check, or not
                      // applicable to the project (an entry index beyond its end)
        std::uint64_t goodBytes = 0; // length of the part up to the end of the last change applied
        bool wholeProject = false; // the replay began at a record of the whole project: the base did not matter
    };

    // Where a replay begins: the last record of the whole project, or else the first change, which needs the
    // project the record began from.
    struct Plan {
        bool readable = false; // signature and header are there
        std::size_t start = 0; // offset of the first record replayed
        bool wholeProject = false; // that record holds the whole project
        std::optional<std::uint64_t> baseCopyHash; // the record's base was copied whole beside it, with this hash
    };

    static Plan Inspect(std::string_view bytes);

    // The header, or nothing when the signature or the header record is missing or damaged.
    static std::optional<JournalHeader> ReadHeader(std::string_view bytes);
    // Applies the changes to kb, in order, from the last record of the whole project (or else from the first
    // change, onto kb as the record's base), and stops at the first damaged one. Each change is applied whole or
    // not at all; kb is never left with no entry. Bytes without a readable header apply nothing.
    static Result Replay(std::string_view bytes, CKnowledgeBase& kb);
    // The number of changes the record holds beside whole projects, as far as its records can be told apart.
    static int CountChanges(std::string_view bytes);
};
