#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The words of a code page 1251 text that a spelling check reads: runs of letters (Cyrillic with "ё", Latin)
// joined by an inner hyphen or apostrophe. A run that touches a digit or "_" (a number, the placeholder
// "_NAME_") is no word, and neither is a single letter.
class SpellWords {
public:
    // The dictionary a word is checked against: Russian for a word with a Cyrillic letter, English otherwise.
    enum class Language { Russian, English };

    struct Word {
        std::size_t begin;
        std::size_t end;
        Language language;
    };

    // Calls word(Word) for each word of text, in order.
    template <typename Visit> static void ForEach(std::string_view text, Visit word);
    // The language of the bytes of one word.
    static Language LanguageOf(std::string_view word);
    // The word as UTF-8, the dictionaries' encoding.
    static std::string ToUtf8(std::string_view word);

    static bool IsLetter(unsigned char b) { return Classes()[b] == Class::Cyrillic || Classes()[b] == Class::Latin; }
    // Whether no run of word bytes holds b (a space, a stop): the words on either side of it are read alike
    // whatever stands on the other side.
    static bool IsBreak(unsigned char b) { return Classes()[b] == Class::Other; }

private:
    enum class Class : unsigned char { Other, Cyrillic, Latin, Glue, Joiner };
    static const Class* Classes();
    // Scans the run of word bytes from at; end and whether it may be a word come back.
    static std::size_t RunEnd(const Class* classes, std::string_view text, std::size_t at, bool& word, bool& cyrillic);
};

// Inline: it runs once per word of every text checked.
inline std::size_t SpellWords::RunEnd(
    const Class* classes, std::string_view text, std::size_t at, bool& word, bool& cyrillic)
{
    const std::size_t size = text.size();
    std::size_t end = at;
    while (end < size) {
        const Class c = classes[static_cast<unsigned char>(text[end])];
        if (c == Class::Cyrillic) {
            cyrillic = true;
        } else if (c == Class::Glue) {
            word = false;
        } else if (c == Class::Joiner) {
            // A hyphen or apostrophe joins only when word bytes stand on both sides: "кто-то", "don't".
            const bool before = end > at;
            const bool after = end + 1 < size
                && classes[static_cast<unsigned char>(text[end + 1])] != Class::Other
                && classes[static_cast<unsigned char>(text[end + 1])] != Class::Joiner;
            if (!before || !after)
                break;
        } else if (c != Class::Latin) {
            break;
        }
        ++end;
    }
    return end;
}

template <typename Visit> void SpellWords::ForEach(std::string_view text, Visit word)
{
    const Class* classes = Classes();
    std::size_t at = 0;
    const std::size_t size = text.size();
    while (at < size) {
        const Class c = classes[static_cast<unsigned char>(text[at])];
        if (c != Class::Cyrillic && c != Class::Latin && c != Class::Glue) {
            ++at;
            continue;
        }
        bool isWord = true;
        bool cyrillic = false;
        const std::size_t end = RunEnd(classes, text, at, isWord, cyrillic);
        if (isWord && end - at > 1)
            word(Word { at, end, cyrillic ? Language::Russian : Language::English });
        at = end;
    }
}
