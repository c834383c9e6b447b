#pragma once

#include "KnowledgeBase.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The figures of a project an author asks for: its size, its items per field, its distinct keys, the entries
// without replies and who wrote how many entries.
class KbStatistics {
public:
    struct Field {
        std::int64_t items = 0; // in all entries
        std::int64_t largest = 0; // in one entry
        double mean = 0; // per entry
    };

    // Counts the knowledge base's figures in one pass over its texts.
    static KbStatistics Of(const CKnowledgeBase& kb);

    std::int64_t entries = 0;
    // The word lists by field index; the author's slot counts the entries that name one.
    Field fields[KbEntry::kFieldCount];
    // Key items told apart with the filter's letter case folding; empty items are none.
    std::int64_t distinctKeyItems = 0;
    // Reply lists empty or holding only empty items.
    std::int64_t entriesWithoutReplies = 0;
    // Each author (bytes) with the number of entries, most first, then by the bytes.
    std::vector<std::pair<std::string, std::int64_t>> authors;
    // The bytes the project file takes.
    std::int64_t fileSize = 0;

    // The figures as lines of text (UTF-8, Russian), as the editor shows and copies them.
    std::string Text() const;
};
