#pragma once

#include "KbEntry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What an author should look at although the file holds it: repeated keys, duplicate entries, stray spaces,
// empty items, a misspelt placeholder. Items are the parts of a word list after each "|"; keys and contexts
// compare with the filter's letter case folding (Ё and ё alike), replies and whole entries byte for byte.
class LintCheck {
public:
    // A new kind is one more row here and in Kinds(); its bit field * kKinds + kind must stay below 64.
    enum class Kind : std::uint8_t {
        // A key item that entries with the same context lists (folded) also hold, with other key lists.
        SharedKey,
        // An entry equal in all five texts to an earlier one.
        DuplicateEntry,
        // A key list equal to an earlier entry's: the bot and the merge reach only the first.
        RepeatedKeys,
        // A key list that is empty or holds only empty items.
        EmptyKeys,
        // An item repeated within the key list or the reply list.
        RepeatedItem,
        // An empty item that can go: "|a||b", a list ending in "|".
        EmptyItem,
        // An item beginning or ending with a blank.
        EdgeSpaces,
        // The placeholder written otherwise than "_NAME_".
        Placeholder,
        // A reply list that is empty or holds only empty items.
        EmptyReplies,
    };
    static constexpr int kKinds = 9;

    struct KindInfo {
        Kind kind;
        // The name on the command line and in the settings.
        const char* id;
        // The name in the editor's choice, UTF-8.
        const char* title;
        // The fields (bit k for field k) whose texts it is found in.
        unsigned fields;
    };
    // Every kind, in the order of the enumeration.
    static const std::vector<KindInfo>& Kinds();
    static const KindInfo& Info(Kind kind) { return Kinds()[static_cast<std::size_t>(kind)]; }
    // The kind of a command-line name; false when there is none.
    static bool KindOf(std::string_view id, Kind& kind);

    struct Finding {
        int entry;
        int field;
        Kind kind;

        friend bool operator==(const Finding&, const Finding&) = default;
    };

    // The kinds found in one entry: bit field * kKinds + kind.
    using Mask = std::uint64_t;
    static constexpr Mask Bit(int field, Kind kind) { return Mask { 1 } << (field * kKinds + static_cast<int>(kind)); }
    // Every bit of a kind, in any field.
    static constexpr Mask KindBits(Kind kind)
    {
        Mask bits = 0;
        for (int k = 0; k < KbEntry::kFieldCount; ++k)
            bits |= Bit(k, kind);
        return bits;
    }
    // Every bit of one field.
    static constexpr Mask FieldBits(int field) { return ((Mask { 1 } << kKinds) - 1) << (field * kKinds); }
    // What a word list shows by itself, from what its items hold: whether it has no text before its first "|",
    // its items, the empty ones, whether one has a blank at an edge, one repeats an earlier one (for the fields
    // whose repeats count), and whether a placeholder is misspelt (for the replies).
    struct ListCounts {
        bool onlyItems = true;
        std::int64_t items = 0;
        std::int64_t empty = 0;
        bool edges = false;
        bool repeats = false;
        bool misspelt = false;
    };
    static Mask ListMask(int field, const ListCounts& counts);
    // Whether the text holds a misspelt placeholder; none spans a "|".
    static bool HasMisspeltPlaceholder(std::string_view text);
    // How many words of the text are misspelt placeholders, counted as often as they stand; a word is a run of
    // word bytes, so the count of a text is the sum of its pieces' counts where they are cut between words.
    static std::size_t MisspeltPlaceholderCount(std::string_view text);

    // The n-th finding of mask (0 <= n < its number of bits) as one of entry.
    static Finding NthFinding(Mask mask, int n, int entry);
    static void AppendFindings(Mask mask, int entry, std::vector<Finding>& out);

    // The kinds that one entry's texts show by themselves; the kinds that compare entries are left to LintTally.
    static Mask CheckEntry(const KbEntry& entry);
    // The part of CheckEntry that field k's text shows: its bits of CheckEntry.
    static Mask CheckField(std::string_view text, int field);

    // Calls item(begin, end) for each item of a word list, as offsets into text; text before the first "|" is
    // no item.
    template <typename Item> static void ForEachItem(std::string_view text, Item item);
    // Whether the byte is a blank an item should not begin or end with: space, tab or no-break space.
    static bool IsBlank(unsigned char b) { return b == ' ' || b == '\t' || b == 0xA0; }
    // Whether items of field compare folded: keys and contexts do, replies do not.
    static bool FoldsField(int field) { return field != 4; }
    // A 64-bit hash of the bytes, folded when fold is set; equal texts give equal hashes.
    static std::uint64_t Hash(std::string_view bytes, bool fold, std::uint64_t seed = 0);

    // The items of the text repeated by an earlier item (folded for keys), each once, in order.
    static std::vector<std::string> RepeatedItems(const std::string& text, int field);
    // The items with a blank at an edge, in order.
    static std::vector<std::string> ItemsWithEdgeBlanks(const std::string& text);
    // The misspelt placeholders of a reply list, each once, in order.
    static std::vector<std::string> MisspeltPlaceholders(const std::string& text);
    // The number of empty items.
    static int EmptyItems(const std::string& text);

    // The fixes: each gives the text with only what its name says changed, and never turns a list that keeps
    // entries apart in the file (keys, replies) into an empty one.
    static std::string WithoutRepeatedItems(const std::string& text, int field);
    static std::string WithoutEmptyItems(const std::string& text, int field);
    static std::string WithTrimmedItems(const std::string& text);
};

template <typename Item> void LintCheck::ForEachItem(std::string_view text, Item item)
{
    // Items are short: a plain loop beats a library search per item.
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size && data[at] != '|')
        ++at;
    while (at < size) {
        std::size_t end = at + 1;
        while (end < size && data[end] != '|')
            ++end;
        item(at + 1, end);
        at = end;
    }
}
