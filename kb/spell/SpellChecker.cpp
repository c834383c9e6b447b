#include "SpellChecker.h"

#include "CodePage1251.h"
#include "Cp1251Letters.h"

#include <algorithm>

namespace {

// The table's first size: a reply or two never grows it.
constexpr std::size_t kFirstSlots = 1024;

std::string folded(std::string_view word)
{
    // The table once, not a call per byte: a long run of letters is folded at each keystroke in it.
    const auto& fold = Cp1251Letters::foldTable();
    std::string out(word);
    for (char& b : out)
        b = static_cast<char>(fold[static_cast<unsigned char>(b)]);
    return out;
}

} // namespace

SpellChecker::SpellChecker(std::unique_ptr<SpellEngine> engine, PersonalDictionary dictionary)
    : m_engine(std::move(engine))
    , m_dictionary(std::move(dictionary))
    , m_slots(kFirstSlots, 0)
{
    ReadPersonalWords();
}

void SpellChecker::ReadPersonalWords()
{
    m_personal.clear();
    for (const std::string& utf8 : m_dictionary.Words()) {
        std::string bytes;
        // A word the code page cannot hold never stands in a project.
        if (CodePage1251::fromUtf8(utf8, bytes)) {
            m_nLongestAccepted = std::max(m_nLongestAccepted, bytes.size());
            m_personal.insert(bytes);
        }
    }
}

std::uint32_t SpellChecker::Learn(std::string_view word, Language language, std::uint64_t hash, std::size_t slot)
{
    const bool misspelt = Verdict(word, language);
    const auto index = static_cast<std::uint32_t>(m_known.size());
    m_known.push_back({ hash, static_cast<std::uint32_t>(m_bytes.size()), static_cast<std::uint32_t>(word.size()),
        misspelt });
    m_bytes.append(word);
    m_slots[slot] = index + 1;
    if (m_known.size() * 2 > m_slots.size())
        Grow();
    return index;
}

bool SpellChecker::Verdict(std::string_view word, Language language)
{
    // Only here does a word become UTF-8: the dictionary sees each distinct word once, a long one at each sight.
    // No dictionary holds a word of a kilobyte: a long run of letters is not converted for it at each keystroke.
    constexpr std::size_t kNoDictionaryWord = 1024;
    return m_engine->HasLanguage(language)
        && (word.size() > kNoDictionaryWord || !m_engine->Check(language, SpellWords::ToUtf8(word)))
        && !Accepted(word);
}

void SpellChecker::Grow()
{
    std::vector<std::uint32_t> slots(m_slots.size() * 2, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = 0; i < m_known.size(); ++i) {
        std::size_t at = m_known[i].hash & mask;
        while (slots[at] != 0)
            at = (at + 1) & mask;
        slots[at] = static_cast<std::uint32_t>(i + 1);
    }
    m_slots = std::move(slots);
}

void SpellChecker::AcceptMore()
{
    // Words are only ever accepted more: the verdicts of misspelt words are looked at again, the others stand.
    for (Known& known : m_known) {
        if (known.misspelt && Accepted(KnownWord(known)))
            known.misspelt = false;
    }
    ++m_nGeneration;
}

bool SpellChecker::Accepted(std::string_view word) const
{
    // Folding and looking up costs a pass over the word; none longer than the longest accepted one is accepted.
    if (word.size() > m_nLongestAccepted)
        return false;
    if (m_personal.find(word) != m_personal.end() || m_ignored.find(word) != m_ignored.end())
        return true;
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
        if (out.size() < most && CodePage1251::fromUtf8(utf8, bytes))
            out.push_back(std::move(bytes));
    }
    return out;
}

void SpellChecker::AddToDictionary(std::string_view word)
{
    m_dictionary.Add(SpellWords::ToUtf8(word));
    ReadPersonalWords();
    AcceptMore();
}

void SpellChecker::IgnoreEverywhere(std::string_view word)
{
    m_ignored.emplace(word);
    m_nLongestAccepted = std::max(m_nLongestAccepted, word.size());
    AcceptMore();
}
