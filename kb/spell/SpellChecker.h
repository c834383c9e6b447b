#pragma once

#include "PersonalDictionary.h"
#include "SpellEngine.h"
#include "SpellWords.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The spelling check of code page 1251 texts: each distinct word goes to the dictionary once and its verdict is
// remembered, so a large project costs about a pass over its words. A word is accepted as the dictionary,
// the personal dictionary (also in lower case) or "skip everywhere" of this run has it.
class SpellChecker {
public:
    using Word = SpellWords::Word;
    using Language = SpellWords::Language;

    SpellChecker(std::unique_ptr<SpellEngine> engine, PersonalDictionary dictionary);

    bool HasLanguage(Language language) const { return m_engine->HasLanguage(language); }
    // Whether the word (bytes of one word as SpellWords finds it) is misspelt.
    bool IsMisspelt(std::string_view word, Language language);
    bool IsMisspelt(std::string_view word) { return IsMisspelt(word, SpellWords::LanguageOf(word)); }
    // Calls misspelt(Word) for each misspelt word of text, in order.
    template <typename Visit> void ForEachMisspelt(std::string_view text, Visit misspelt);
    // The number of the word among the distinct words seen so far, the same for the checker's life; the
    // dictionary is asked on the first sight of a word only. A word longer than kLongestKnown is not remembered:
    // no dictionary holds one, and typing a long run of letters would keep every length of it.
    static constexpr std::size_t kLongestKnown = 100;
    static constexpr std::uint32_t kNotKnown = 0xFFFFFFFF;
    std::uint32_t KnownIndex(std::string_view word, Language language);
    // Calls misspelt(Word, known index) for each misspelt word of text, in order; kNotKnown for a long word.
    template <typename Visit> void ForEachMisspeltKnown(std::string_view text, Visit misspelt);
    // Up to most of the dictionary's proposals that code page 1251 can hold, as its bytes.
    std::vector<std::string> Suggestions(std::string_view word, std::size_t most = 5);

    // Adds the word to the personal dictionary file; a failure throws KbFileError and changes nothing.
    void AddToDictionary(std::string_view word);
    // Accepts the word until the checker goes.
    void IgnoreEverywhere(std::string_view word);
    const PersonalDictionary& Dictionary() const { return m_dictionary; }
    // Counts the changes of what is accepted (dictionary, skipped words), so that holders of verdicts can tell.
    unsigned Generation() const { return m_nGeneration; }
    // The number of distinct words asked of the dictionary so far.
    std::size_t CachedWords() const { return m_known.size(); }

private:
    struct Known {
        std::uint64_t hash;
        std::uint32_t offset; // in m_bytes
        std::uint32_t size;
        bool misspelt;
    };
    // Eight bytes at a time: most words fit in one or two steps.
    static std::uint64_t HashOf(std::string_view word);
    std::uint32_t Learn(std::string_view word, Language language, std::uint64_t hash, std::size_t slot);
    bool Verdict(std::string_view word, Language language);
    void Grow();
    std::string_view KnownWord(const Known& known) const { return { m_bytes.data() + known.offset, known.size }; }

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
    };
    using WordSet = std::unordered_set<std::string, Hash, std::equal_to<>>;

    bool Accepted(std::string_view word) const;
    void AcceptMore();
    void ReadPersonalWords();

    std::unique_ptr<SpellEngine> m_engine;
    PersonalDictionary m_dictionary;
    // The verdicts: a flat table with open addressing over the distinct words, whose bytes stand one after
    // another; a word is looked up without building a string of it.
    std::string m_bytes;
    std::vector<Known> m_known;
    std::vector<std::uint32_t> m_slots; // known index + 1, 0 for none; a power of two, at most half full
    WordSet m_personal; // code page bytes
    WordSet m_ignored;
    std::size_t m_nLongestAccepted = 0; // of m_personal and m_ignored
    unsigned m_nGeneration = 0;
};

inline std::uint64_t SpellChecker::HashOf(std::string_view word)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ word.size();
    const char* p = word.data();
    std::size_t n = word.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    h = (h ^ v) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

inline bool SpellChecker::IsMisspelt(std::string_view word, Language language)
{
    const std::uint32_t index = KnownIndex(word, language);
    return index == kNotKnown ? Verdict(word, language) : m_known[index].misspelt;
}

inline std::uint32_t SpellChecker::KnownIndex(std::string_view word, Language language)
{
    if (word.size() > kLongestKnown)
        return kNotKnown;
    const std::uint64_t hash = HashOf(word);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint32_t slot = m_slots[at];
        if (slot == 0)
            return Learn(word, language, hash, at);
        const Known& known = m_known[slot - 1];
        if (known.hash == hash && known.size == word.size()
            && std::memcmp(m_bytes.data() + known.offset, word.data(), word.size()) == 0)
            return slot - 1;
    }
}

template <typename Visit> void SpellChecker::ForEachMisspeltKnown(std::string_view text, Visit misspelt)
{
    SpellWords::ForEach(text, [&](const Word& word) {
        const std::string_view bytes = text.substr(word.begin, word.end - word.begin);
        const std::uint32_t index = KnownIndex(bytes, word.language);
        if (index == kNotKnown ? Verdict(bytes, word.language) : m_known[index].misspelt)
            misspelt(word, index);
    });
}

template <typename Visit> void SpellChecker::ForEachMisspelt(std::string_view text, Visit misspelt)
{
    ForEachMisspeltKnown(text, [&](const Word& word, std::uint32_t) { misspelt(word); });
}
