#pragma once

#include "SpellEngine.h"

#include <memory>
#include <string>
#include <vector>

class Hunspell;

// The spelling check's dictionaries: Hunspell's Russian (ru_RU) and English (en_US), looked for in the folders
// of $DICPATH (colon-separated, as Hunspell's own tools read it) or else where Debian puts them.
class HunspellEngine : public SpellEngine {
public:
    HunspellEngine();
    ~HunspellEngine() override;

    // The folders a dictionary is looked for in, in order.
    static std::vector<std::string> SearchFolders();
    // The names of the dictionaries not found ("ru_RU"), empty when both were.
    const std::vector<std::string>& Missing() const { return m_missing; }

    bool HasLanguage(SpellWords::Language language) const override;
    bool Check(SpellWords::Language language, const std::string& utf8) override;
    std::vector<std::string> Suggest(SpellWords::Language language, const std::string& utf8) override;

private:
    std::unique_ptr<Hunspell> m_russian;
    std::unique_ptr<Hunspell> m_english;
    std::vector<std::string> m_missing;
};
