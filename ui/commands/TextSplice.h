#pragma once

#include <cstddef>
#include <string>

// One change of a text as the bytes it replaced: at m_nPos, m_strBytes stand where the text now holds m_nLength
// bytes. Applying it to that text swaps the two, so the same splice undoes and redoes a change, and it costs
// what was typed rather than the whole text.
class TextSplice {
public:
    // The splice that turns before into after: the bytes between their common beginning and end.
    static TextSplice between(const std::string& before, const std::string& after);
    // The splice that puts bytes where a text holds length bytes at pos: a change known as it was made.
    static TextSplice replacing(std::size_t pos, std::size_t length, std::string bytes);

    // Swaps the held bytes with the ones they stand for in text; text must be the text the splice was made for.
    void applyTo(std::string& text);
    // Takes in a later splice made on the text that this one produced; current is the text after both. This one
    // then turns the text before both into current.
    void absorb(const TextSplice& later, const std::string& current);

    // True when it changes nothing.
    bool isEmpty() const { return m_nLength == 0 && m_strBytes.empty(); }
    // Where the change starts, and how many bytes it puts there.
    std::size_t position() const { return m_nPos; }
    std::size_t length() const { return m_nLength; }
    // The bytes held for the swap.
    const std::string& bytes() const { return m_strBytes; }

private:
    std::size_t m_nPos = 0;
    std::size_t m_nLength = 0;
    std::string m_strBytes;
};
