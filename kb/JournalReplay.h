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
        int applied = 0; // changes applied, in order
        int lost = 0; // changes from the first damaged one to the end: cut short, failing their check, or not
                      // applicable to the project (an entry index beyond its end)
        std::uint64_t goodBytes = 0; // length of the part up to the end of the last change applied
    };

    // The header, or nothing when the signature or the header record is missing or damaged.
    static std::optional<JournalHeader> ReadHeader(std::string_view bytes);
    // Applies every change after the header to kb, in order, and stops at the first damaged one. Each change is
    // applied whole or not at all; kb is never left with no entry. Bytes without a readable header apply nothing.
    static Result Replay(std::string_view bytes, CKnowledgeBase& kb);
};
