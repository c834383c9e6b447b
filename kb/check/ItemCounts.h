#pragma once

#include "LintCheck.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The counts of one long word list's items that its findings of itself follow from, kept up to date splice by
// splice: a keystroke in a list of thousands of items costs the items around it, not the whole list, and a
// keystroke in one item of a megabyte costs about a search for the bars around it. The items repeated are
// counted by their hash (folded where the field folds); a long item is hashed only while another item has its
// length, since only such an item can equal it.
class ItemCounts {
public:
    // Items this long and longer are hashed only while their length is shared.
    static constexpr std::size_t kLongItem = 1024;

    // Counts text, the list of field, afresh.
    void Assign(std::string_view text, int field);
    // The list is text now: at position, length bytes stand where the bytes removed stood.
    void Splice(std::string_view text, std::size_t position, std::size_t length, std::string_view removed);
    // What the list shows by itself, as LintCheck::CheckEntry finds it in the field.
    LintCheck::Mask Mask(std::string_view text) const;
    int Field() const { return m_field; }

private:
    // A piece of the list as it was or is: up to three runs of bytes one after another. A piece around a splice
    // has bars only at its first byte and in its middle run, the bytes removed or put in.
    struct Piece {
        std::string_view runs[3];
        bool barsOnlyInMiddle = false;
        std::size_t size() const { return runs[0].size() + runs[1].size() + runs[2].size(); }
        char at(std::size_t i) const;
        // The first "|" at or after from, or npos.
        std::size_t findBar(std::size_t from) const;
        // Bytes begin to end, copied into scratch only when they span runs.
        std::string_view bytes(std::size_t begin, std::size_t end, std::string& scratch) const;
    };
    // The items of the same long length, hashed while there are two or more.
    struct LongItems {
        std::uint32_t count = 0;
        bool hashed = false;
        std::unordered_map<std::uint64_t, std::uint32_t> hashes;
    };

    // Counts the items of a piece of the list (sign -1 takes them back): the piece begins the text (its part
    // before the first "|" no item then) or begins with a "|", and ends at a "|" or the end of the text.
    void Count(const Piece& piece, int sign);
    void CountItem(const Piece& piece, std::size_t begin, std::size_t end, int sign);
    void CountLongItem(const Piece& piece, std::size_t begin, std::size_t end, int sign);
    // Hashes the long items whose length became shared, reading them from the whole text.
    void HashSharedLengths(std::string_view text);
    // The misspelt placeholders among the words around a splice, before and after it.
    void CountPlaceholders(std::string_view text, std::size_t position, std::size_t length, std::string_view removed);

    int m_field = 0;
    bool m_bFold = false;
    bool m_bRepeatsCount = false;
    std::int64_t m_nItems = 0;
    std::int64_t m_nEmpty = 0;
    std::int64_t m_nEdges = 0;
    std::int64_t m_nMisspelt = 0; // misspelt placeholders of the whole text, the part before the first "|" too
    std::int64_t m_nRepeats = 0; // items equal to another one, less one a kind
    std::unordered_map<std::uint64_t, std::uint32_t> m_seen; // short items by hash
    std::unordered_map<std::size_t, LongItems> m_long; // long items by length
    std::vector<std::size_t> m_sharedLengths; // long lengths shared since they were last hashed
    std::string m_scratch;
};
