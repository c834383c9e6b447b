#pragma once

#include "KnowledgeBase.h"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

// Seeded random knowledge bases and texts for the tests.
class KbGenerator {
public:
    explicit KbGenerator(std::uint32_t seed);

    // A knowledge base that a save and load must give back unchanged: every list empty or starting with "|",
    // key lists non-empty after the first entry, reply lists non-empty before the last, no "|" in header
    // texts and authors, no control byte anywhere. Cyrillic letters, 0x98 and 0x00 included.
    CKnowledgeBase roundTripSafe(int maxEntries, int maxTextLength);
    // Ordinary bytes only: no "|" and no control byte.
    std::string plainText(int maxLength);
    // "" or "|item|item...", items of ordinary bytes, possibly empty; never empty when nonEmpty is set.
    std::string wordList(int maxItems, int maxItemLength, bool nonEmpty);
    int number(int low, int high);

    // The code page 1251 bytes of a UTF-8 text.
    static std::string cp1251(std::u8string_view utf8);
    // The plain text with every byte shifted as the project file stores it.
    static std::string stored(std::string plain);
    // Same header texts, same count and same entries.
    static bool sameContent(const CKnowledgeBase& a, const CKnowledgeBase& b);
    // Header and entries, readable in a failure message (bytes outside printable ASCII in hex).
    static std::string describe(const CKnowledgeBase& kb);
    static std::string escape(const std::string& text);

private:
    std::mt19937 m_random;
};
