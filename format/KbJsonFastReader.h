#pragma once

#include "KnowledgeBase.h"

#include <optional>
#include <string_view>

// Reads the JSON form of a knowledge base at the speed of simdjson's on-demand parser, straight into the
// knowledge base. It only tells whether a text fits: anything that does not (a syntax error, a value of the
// wrong kind, a key unknown or given twice, a character outside code page 1251) gives nothing, and KbJsonReader
// reads the text again to name the first fault with its line and column. What it accepts, KbJsonReader would
// read the same.
class KbJsonFastReader {
public:
    // The knowledge base of the text, or nothing when the text does not fit the shape. Without headerRequired a
    // text of entries alone is read, the header keeping its defaults.
    static std::optional<CKnowledgeBase> read(std::string_view jsonText, bool headerRequired = true);
};
