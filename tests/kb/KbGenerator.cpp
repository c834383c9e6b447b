/*
 * Draws random texts, "|" lists and whole knowledge bases from one generator seeded in the
 * constructor, and adds static helpers that compare, print and re-encode content for tests. The
 * random methods build on one another, roundTripSafe on wordList and plainText, and each draw goes
 * through number(). The draws share m_random, so adding, dropping or reordering one changes what
 * later calls give for the same seed.
 */
#include "KbGenerator.h"

#include "CodePage1251.h"
#include "ProjectFileCodec.h"

#include <cstdio>
#include <stdexcept>

namespace {

// Ordinary bytes, weighted towards Cyrillic letters and blanks like real texts, with the odd ones mixed in.
std::string ordinaryPool()
{
    // The pool has 98 bytes: 64 letters, 17 ASCII characters, 6 more blanks and 11 odd ones, so a
    // blank comes up 7 times in 98. "|" must stay out, or one item would turn into two.
    std::string pool;
    for (int b = 0xC0; b <= 0xFF; ++b)
        pool.push_back(static_cast<char>(b));
    for (char c : std::string("abcXYZ019 ,.!?@_-"))
        pool.push_back(c);
    pool += std::string(6, ' ');
    for (int b : { 0x00, 0x05, 0x09, 0x0C, 0x0D, 0x7F, 0x98, 0xA8, 0xB8, 0x80, 0xA0 })
        pool.push_back(static_cast<char>(b));
    return pool;
}

const std::string& pool()
{
    static const std::string bytes = ordinaryPool();
    return bytes;
}

} // namespace

KbGenerator::KbGenerator(std::uint32_t seed)
    : m_random(seed)
{
}

int KbGenerator::number(int low, int high)
{
    // Both ends are included, and low must not exceed high.
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

std::string KbGenerator::plainText(int maxLength)
{
    std::string text;
    const int length = number(0, maxLength);
    for (int i = 0; i < length; ++i)
        text.push_back(pool()[static_cast<std::size_t>(number(0, static_cast<int>(pool().size()) - 1))]);
    return text;
}

std::string KbGenerator::wordList(int maxItems, int maxItemLength, bool nonEmpty)
{
    std::string list;
    // With nonEmpty, maxItems must be at least 1. The items themselves may still be empty, so "|"
    // alone counts as a non-empty list.
    const int items = number(nonEmpty ? 1 : 0, maxItems);
    for (int i = 0; i < items; ++i) {
        list += '|';
        list += plainText(maxItemLength);
    }
    return list;
}

CKnowledgeBase KbGenerator::roundTripSafe(int maxEntries, int maxTextLength)
{
    CKnowledgeBase kb;
    for (int k = 0; k < 5; ++k)
        kb.GetHeader().GetField(k) = plainText(maxTextLength);
    const int count = number(1, maxEntries);
    for (int i = 0; i < count; ++i) {
        KbEntry entry;
        // With three entries, keys are forced for entries 1 and 2 and replies for entries 0 and 1;
        // a single entry may lack both.
        entry.m_strKeys = wordList(4, maxTextLength, i > 0);
        entry.m_strList2 = wordList(3, maxTextLength, false);
        entry.m_strList3 = wordList(3, maxTextLength, false);
        entry.m_strAuthor = plainText(maxTextLength);
        entry.m_strReplies = wordList(4, maxTextLength, i + 1 < count);
        kb.AddEntry(entry);
    }
    return kb;
}

std::string KbGenerator::cp1251(std::u8string_view utf8)
{
    return CodePage1251::fromUtf8(utf8);
}

std::string KbGenerator::stored(std::string plain)
{
    // A byte below the shift wraps round modulo 256, so no two bytes become the same.
    for (char& c : plain)
        c = static_cast<char>(static_cast<unsigned char>(c) - ProjectFileCodec::kFileShift);
    return plain;
}

std::string KbGenerator::escape(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        // The backslash goes out as \x5C, so a text that really holds "\xE0" can't be mistaken for
        // the byte 0xE0.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

std::string KbGenerator::describe(const CKnowledgeBase& kb)
{
    std::string out = "header";
    for (int k = 0; k < 5; ++k) {
        out += ' ';
        out += escape(kb.GetHeader().GetField(k));
    }
    out += "; " + std::to_string(kb.GetCount()) + " entries";
    // Just the first 20 entries are printed; the count above still tells the full number.
    for (int i = 0; i < kb.GetCount() && i < 20; ++i) {
        out += "\n  [" + std::to_string(i) + "]";
        for (int k = 0; k < 5; ++k) {
            out += ' ';
            out += escape(kb.GetEntry(i).GetField(k));
        }
    }
    return out;
}

bool KbGenerator::sameContent(const CKnowledgeBase& a, const CKnowledgeBase& b)
{
    for (int k = 0; k < 5; ++k) {
        if (a.GetHeader().GetField(k) != b.GetHeader().GetField(k))
            return false;
    }
    // Must come before the loop, which uses a's count to index b.
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i) {
        if (!(a.GetEntry(i) == b.GetEntry(i)))
            return false;
    }
    return true;
}
