#pragma once

#include "PersonalDictionary.h"
#include "SpellEngine.h"
#include "SpellWords.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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
    std::size_t CachedWords() const { return m_verdicts.size(); }

private:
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
    std::unordered_map<std::string, bool, Hash, std::equal_to<>> m_verdicts; // word: misspelt
    WordSet m_personal; // code page bytes
    WordSet m_ignored;
    unsigned m_nGeneration = 0;
};

template <typename Visit> void SpellChecker::ForEachMisspelt(std::string_view text, Visit misspelt)
{
    SpellWords::ForEach(text, [&](const Word& word) {
        if (IsMisspelt(text.substr(word.begin, word.end - word.begin), word.language))
            misspelt(word);
    });
}
