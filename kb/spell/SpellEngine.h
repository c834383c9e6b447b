#pragma once

#include "SpellWords.h"

#include <string>
#include <vector>

// A dictionary program behind the spelling check: words come and go as UTF-8. The real one is Hunspell; tests
// give a small one of their own.
class SpellEngine {
public:
    virtual ~SpellEngine() = default;
    // Whether a dictionary of the language could be opened; words of a language without one are never misspelt.
    virtual bool HasLanguage(SpellWords::Language language) const = 0;
    // Whether the dictionary knows the word.
    virtual bool Check(SpellWords::Language language, const std::string& utf8) = 0;
    // Its proposals for a word it does not know, best first.
    virtual std::vector<std::string> Suggest(SpellWords::Language language, const std::string& utf8) = 0;
};
