/*
 * Finds the two Hunspell dictionaries on disk and answers spelling questions with them. The
 * constructor tries to open both and notes the names it could not find. Later calls pick a
 * dictionary by language, and an absent one raises no objection, so checking goes on with
 * whichever was found.
 */
#include "HunspellEngine.h"

#include <hunspell.hxx>

#include <cstdlib>
#include <unistd.h>

namespace {

// The first folder holding both files wins; an .aff in one folder and a .dic in another do not
// make a pair.
std::unique_ptr<Hunspell> open(const std::string& name, std::vector<std::string>& missing)
{
    for (const std::string& folder : HunspellEngine::SearchFolders()) {
        const std::string aff = folder + "/" + name + ".aff";
        const std::string dic = folder + "/" + name + ".dic";
        // Hunspell reports an unreadable file only on its standard error: look first.
        if (::access(aff.c_str(), R_OK) == 0 && ::access(dic.c_str(), R_OK) == 0)
            return std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
    }
    missing.push_back(name);
    return nullptr;
}

} // namespace

HunspellEngine::HunspellEngine()
{
    m_russian = open("ru_RU", m_missing);
    m_english = open("en_US", m_missing);
}

// Defined here, where Hunspell is a complete type, because unique_ptr needs that to delete it.
HunspellEngine::~HunspellEngine() = default;

std::vector<std::string> HunspellEngine::SearchFolders()
{
    const char* path = std::getenv("DICPATH");
    if (!path)
        return { "/usr/share/hunspell" };
    std::vector<std::string> folders;
    std::string rest = path;
    // Each pass cuts off the part before the next colon: "/a::/b" gives "/a", then an empty part
    // that is skipped, and leaves "/b" for the step after the loop.
    for (std::size_t colon; (colon = rest.find(':')) != std::string::npos; rest.erase(0, colon + 1)) {
        if (colon > 0)
            folders.push_back(rest.substr(0, colon));
    }
    if (!rest.empty())
        folders.push_back(rest);
    return folders;
}

bool HunspellEngine::HasLanguage(SpellWords::Language language) const
{
    return (language == SpellWords::Language::Russian ? m_russian : m_english) != nullptr;
}

bool HunspellEngine::Check(SpellWords::Language language, const std::string& utf8)
{
    Hunspell* dictionary = (language == SpellWords::Language::Russian ? m_russian : m_english).get();
    return !dictionary || dictionary->spell(utf8);
}

std::vector<std::string> HunspellEngine::Suggest(SpellWords::Language language, const std::string& utf8)
{
    Hunspell* dictionary = (language == SpellWords::Language::Russian ? m_russian : m_english).get();
    return dictionary ? dictionary->suggest(utf8) : std::vector<std::string> {};
}
