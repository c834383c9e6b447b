#pragma once

#include "KnowledgeBase.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace simdjson {
class padded_string_view;
}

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
    // The same without a copy of the text: the parser reads past its end, so the string gets kPadding bytes of
    // room there (no new buffer when it has them already) and comes back with the text it held.
    static std::optional<CKnowledgeBase> readInPlace(std::string& jsonText, bool headerRequired = true);
    // The same for size bytes at text followed by kPadding bytes of room of any content, which become blanks.
    static std::optional<CKnowledgeBase> readWithRoom(char* text, std::size_t size, bool headerRequired = true);
    // The same for a text whose buffer holds readable bytes from its start: with kPadding of them after the text
    // the parser reads there (their content does not matter to it) and writes nothing; else the text is copied.
    static std::optional<CKnowledgeBase> readReadable(
        std::string_view jsonText, std::size_t readable, bool headerRequired = true);

    // The room the parser needs after the text.
    static constexpr std::size_t kPadding = 64;

private:
    static std::optional<CKnowledgeBase> readPadded(simdjson::padded_string_view padded, bool headerRequired);
};
