/*
 * Decides whether a code page 1251 word is misspelt, converting it to UTF-8 for the engine and the
 * engine's proposals back to bytes. IsMisspelt asks the engine, then Accepted, and stores the
 * verdict under the word's bytes. AddToDictionary and IgnoreEverywhere first change the sets that
 * Accepted reads and then call AcceptMore, which brings the stored verdicts into line.
 */
#include "SpellChecker.h"

#include "CodePage1251.h"
#include "Cp1251Letters.h"

namespace {

std::string folded(std::string_view word)
{
    std::string out(word);
    for (char& b : out)
        b = static_cast<char>(Cp1251Letters::fold(static_cast<unsigned char>(b)));
    return out;
}

} // namespace

SpellChecker::SpellChecker(std::unique_ptr<SpellEngine> engine, PersonalDictionary dictionary)
    : m_engine(std::move(engine))
    , m_dictionary(std::move(dictionary))
{
    ReadPersonalWords();
}

void SpellChecker::ReadPersonalWords()
{
    m_personal.clear();
    for (const std::string& utf8 : m_dictionary.Words()) {
        std::string bytes;
        // A word the code page cannot hold never stands in a project.
        if (CodePage1251::fromUtf8(utf8, bytes))
            m_personal.insert(bytes);
    }
}

bool SpellChecker::IsMisspelt(std::string_view word, Language language)
{
    // Answered before the cache, so a word whose language has no dictionary leaves no verdict
    // behind.
    if (!m_engine->HasLanguage(language))
        return false;
    auto found = m_verdicts.find(word);
    if (found == m_verdicts.end()) {
        const bool misspelt = !m_engine->Check(language, SpellWords::ToUtf8(word)) && !Accepted(word);
        found = m_verdicts.emplace(std::string(word), misspelt).first;
    }
    return found->second;
}

void SpellChecker::AcceptMore()
{
    // Words are only ever accepted more: the verdicts of misspelt words are looked at again, the others stand.
    for (auto& [word, misspelt] : m_verdicts) {
        if (misspelt && Accepted(word))
            misspelt = false;
    }
    ++m_nGeneration;
}

bool SpellChecker::Accepted(std::string_view word) const
{
    if (m_personal.find(word) != m_personal.end() || m_ignored.find(word) != m_ignored.end())
        return true;
    // The folded form widens the match one way: a stored "слово" accepts "Слово", but a stored
    // "Москва" does not accept "москва".
    const std::string lower = folded(word);
    return m_personal.find(lower) != m_personal.end() || m_ignored.find(lower) != m_ignored.end();
}

std::vector<std::string> SpellChecker::Suggestions(std::string_view word, std::size_t most)
{
    std::vector<std::string> out;
    const Language language = SpellWords::LanguageOf(word);
    if (!m_engine->HasLanguage(language))
        return out;
    for (const std::string& utf8 : m_engine->Suggest(language, SpellWords::ToUtf8(word))) {
        std::string bytes;
        // Proposals the code page cannot hold do not count towards most.
        if (out.size() < most && CodePage1251::fromUtf8(utf8, bytes))
            out.push_back(std::move(bytes));
    }
    return out;
}

void SpellChecker::AddToDictionary(std::string_view word)
{
    // Add comes first: when it throws, the word sets, verdicts and generation are still untouched.
    m_dictionary.Add(SpellWords::ToUtf8(word));
    ReadPersonalWords();
    AcceptMore();
}

void SpellChecker::IgnoreEverywhere(std::string_view word)
{
    m_ignored.emplace(word);
    AcceptMore();
}
