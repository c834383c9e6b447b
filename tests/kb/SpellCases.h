#pragma once

#include <string>
#include <vector>

// Texts (UTF-8) with the words Hunspell's Debian dictionaries and the personal dictionary kPersonalWords find
// misspelt in them, in order: the one table the tool's and the editor's tests check.
struct SpellCase {
    const char* name;
    const char* text;
    std::vector<std::string> misspelt;
};

inline const char* const kPersonalWords = "орвелл\nFasko\n";

inline const std::vector<SpellCase>& spellCases()
{
    static const std::vector<SpellCase> cases = {
        { "a misspelt word with a capital", "|Превет, _NAME_!", { "Превет" } },
        { "the placeholder and words with digits", "|привет _NAME_ в 2020г. 3х раза", {} },
        { "upper case is the dictionary's word", "|ПРИВЕТ, как дела?", {} },
        { "the personal dictionary, also in upper case", "|орвелл ОРВЕЛЛ Fasko", {} },
        { "a Latin word goes to English", "|hello wrld", { "wrld" } },
        { "ё and е both", "|ёлка елка ещё еще", {} },
        { "a word typed in the wrong layout", "|ghbdtn здраствуйте", { "ghbdtn", "здраствуйте" } },
        { "inner hyphen and apostrophe", "|кто-то don't", {} },
        { "letters stylised with @ and an address", "|С@лют, здр@вствуй! Пиши: orvel@fasko-lab.example", {} },
    };
    return cases;
}
