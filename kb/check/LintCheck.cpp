#include "LintCheck.h"

#include "Cp1251Letters.h"
#include "KbField.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

using Kind = LintCheck::Kind;
using Mask = LintCheck::Mask;

constexpr int kKeys = KbEntry::kKeys;
constexpr int kReplies = KbEntry::kReplies;
// The field bits of the lists: every field whose items are begun by "|".
constexpr unsigned kLists = [] {
    unsigned bits = 0;
    for (std::size_t k = 0; k < kKbFields.size(); ++k)
        bits |= kKbFields[k].list ? 1u << k : 0u;
    return bits;
}();
constexpr unsigned kKeysBit = 1u << kKeys;
constexpr unsigned kRepliesBit = 1u << kReplies;

// The two lists that keep the entries apart in the file: emptying them would glue entries together.
bool keepsEntriesApart(int field)
{
    return field == kKeys || field == kReplies;
}

bool equalItems(std::string_view a, std::string_view b, bool fold)
{
    if (a.size() != b.size())
        return false;
    if (!fold)
        return a == b;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Cp1251Letters::fold(static_cast<unsigned char>(a[i]))
            != Cp1251Letters::fold(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The text before the first "|", and the items after it.
struct Items {
    std::string_view prefix;
    std::vector<std::string_view> items;
};

Items itemsOf(std::string_view text)
{
    Items parsed;
    parsed.prefix = text.substr(0, std::min(text.find('|'), text.size()));
    LintCheck::ForEachItem(
        text, [&](std::size_t begin, std::size_t end) { parsed.items.push_back(text.substr(begin, end - begin)); });
    return parsed;
}

std::string joined(const Items& parsed)
{
    std::string out(parsed.prefix);
    for (std::string_view item : parsed.items) {
        out.push_back('|');
        out.append(item);
    }
    return out;
}

// Whether a non-empty item equals an earlier one, for short lists without the allocation of repeatsOf.
bool hasRepeat(const std::vector<std::string_view>& items, bool fold)
{
    for (std::size_t i = 1; i < items.size(); ++i) {
        if (items[i].empty())
            continue;
        for (std::size_t j = 0; j < i; ++j) {
            if (equalItems(items[i], items[j], fold))
                return true;
        }
    }
    return false;
}

// For each item, whether an earlier non-empty item equals it. Short lists compare pairwise; long ones sort.
std::vector<bool> repeatsOf(const std::vector<std::string_view>& items, bool fold)
{
    std::vector<bool> repeated(items.size(), false);
    constexpr std::size_t kPairwise = 24;
    if (items.size() <= kPairwise) {
        for (std::size_t i = 1; i < items.size(); ++i) {
            if (items[i].empty())
                continue;
            for (std::size_t j = 0; j < i && !repeated[i]; ++j)
                repeated[i] = equalItems(items[i], items[j], fold);
        }
        return repeated;
    }
    std::vector<std::pair<std::uint64_t, std::size_t>> hashed;
    hashed.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].empty())
            hashed.emplace_back(LintCheck::Hash(items[i], fold), i);
    }
    std::sort(hashed.begin(), hashed.end());
    for (std::size_t a = 0; a < hashed.size();) {
        std::size_t b = a + 1;
        while (b < hashed.size() && hashed[b].first == hashed[a].first)
            ++b;
        for (std::size_t i = a + 1; i < b; ++i) {
            for (std::size_t j = a; j < i && !repeated[hashed[i].second]; ++j)
                repeated[hashed[i].second] = equalItems(items[hashed[i].second], items[hashed[j].second], fold);
        }
        a = b;
    }
    return repeated;
}

bool hasEdgeBlank(std::string_view item)
{
    return !item.empty()
        && (LintCheck::IsBlank(static_cast<unsigned char>(item.front()))
            || LintCheck::IsBlank(static_cast<unsigned char>(item.back())));
}

// Latin letters and the Cyrillic ones that look like them, folded: "_NАМЕ_" typed on the wrong keyboard.
unsigned char placeholderLetter(unsigned char b)
{
    const unsigned char folded = Cp1251Letters::fold(b);
    switch (folded) {
    case 0xE0:
        return 'a';
    case 0xE5:
        return 'e';
    case 0xEC:
        return 'm';
    default:
        return folded;
    }
}

// Calls found(token) for each word of the text that means the placeholder but is not written "_NAME_": "name"
// in any letter case with underscores missing, doubled or around another case. A plain word "name" is no
// placeholder.
template <typename Found> void forEachMisspeltPlaceholder(std::string_view text, Found found)
{
    const auto& words = Cp1251Letters::wordTable();
    auto isWord = [&](std::size_t at) { return words[static_cast<unsigned char>(text[at])]; };
    // A placeholder has an underscore at one edge at least: only the words around underscores are looked at.
    std::size_t from = 0;
    for (std::size_t bar = text.find('_'); bar != std::string_view::npos; bar = text.find('_', from)) {
        std::size_t at = bar;
        while (at > from && isWord(at - 1))
            --at;
        std::size_t end = bar;
        while (end < text.size() && isWord(end))
            ++end;
        from = end;
        const std::string_view token = text.substr(at, end - at);
        const std::size_t lead = std::min(token.find_first_not_of('_'), token.size());
        if (lead == token.size())
            continue;
        const std::size_t trail = token.size() - 1 - token.find_last_not_of('_');
        const std::string_view core = token.substr(lead, token.size() - lead - trail);
        if (core.size() != 4 || lead + trail == 0)
            continue;
        bool name = true;
        for (std::size_t i = 0; i < 4 && name; ++i)
            name = placeholderLetter(static_cast<unsigned char>(core[i])) == "name"[i];
        if (name && !(lead == 1 && trail == 1 && core == "NAME"))
            found(token);
    }
}

// The kinds of one word list by itself; items is room for the items of the lists whose repeats count.
Mask listMask(std::string_view text, int field, std::vector<std::string_view>& items)
{
    const std::size_t firstBar = text.find('|');
    const bool onlyItems = firstBar == 0 || text.empty();
    const bool repeatsCount = (LintCheck::Info(Kind::RepeatedItem).fields & (1u << field)) != 0;
    items.clear();
    int count = 0;
    int empty = 0;
    bool edges = false;
    LintCheck::ForEachItem(text, [&](std::size_t begin, std::size_t end) {
        const std::string_view item = text.substr(begin, end - begin);
        ++count;
        empty += item.empty() ? 1 : 0;
        edges = edges || hasEdgeBlank(item);
        if (repeatsCount)
            items.push_back(item);
    });
    LintCheck::ListCounts counts;
    counts.onlyItems = onlyItems;
    counts.items = count;
    counts.empty = empty;
    counts.edges = edges;
    if (repeatsCount && items.size() > 1) {
        constexpr std::size_t kPairwise = 24;
        if (items.size() <= kPairwise) {
            counts.repeats = hasRepeat(items, LintCheck::FoldsField(field));
        } else {
            const std::vector<bool> repeated = repeatsOf(items, LintCheck::FoldsField(field));
            counts.repeats = std::find(repeated.begin(), repeated.end(), true) != repeated.end();
        }
    }
    if (field == kReplies && text.find('_') != std::string_view::npos)
        counts.misspelt = LintCheck::HasMisspeltPlaceholder(text);
    return LintCheck::ListMask(field, counts);
}

// Eight bytes at a time, each word mixed in; the length ends it, so "a" and "a\0" differ. Folding is a template
// argument: the unfolded hash then reads whole words.
template <bool Fold> std::uint64_t hashOf(std::string_view bytes, std::uint64_t seed)
{
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    static const auto& table = Cp1251Letters::foldTable();
    std::uint64_t hash = seed ^ 0x2545F4914F6CDD1DULL;
    std::size_t at = 0;
    auto mix = [&](std::uint64_t w) {
        hash = (hash ^ w) * kMultiplier;
        hash ^= hash >> 29;
    };
    auto wordAt = [&](std::size_t i) {
        unsigned char word[8];
        std::memcpy(word, bytes.data() + i, sizeof word);
        if constexpr (Fold) {
            for (unsigned char& b : word)
                b = table[b];
        }
        std::uint64_t w;
        std::memcpy(&w, word, sizeof w);
        return w;
    };
    if (bytes.size() >= 64) {
        // A long text is read in four lanes at once, the mixing of one not waiting on the others': a keystroke
        // in an entry of a megabyte hashes the whole entry for the duplicates.
        std::uint64_t lanes[4] = { hash, hash ^ 0x9E6C63D0676A9A99ULL, hash ^ 0xC2B2AE3D27D4EB4FULL,
            hash ^ 0x165667B19E3779F9ULL };
        for (; at + 32 <= bytes.size(); at += 32) {
            for (std::size_t lane = 0; lane < 4; ++lane) {
                lanes[lane] = (lanes[lane] ^ wordAt(at + 8 * lane)) * kMultiplier;
                lanes[lane] ^= lanes[lane] >> 29;
            }
        }
        hash = lanes[0];
        for (std::size_t lane = 1; lane < 4; ++lane)
            mix(lanes[lane]);
    }
    for (; at + 8 <= bytes.size(); at += 8)
        mix(wordAt(at));
    std::uint64_t tail = 0;
    for (std::size_t i = at; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        tail = (tail << 8) | (Fold ? table[b] : b);
    }
    mix(tail);
    mix(bytes.size());
    return hash ^ (hash >> 32);
}

} // namespace

const std::vector<LintCheck::KindInfo>& LintCheck::Kinds()
{
    // The fields each kind is found in, as bits by field number.
    static const std::vector<KindInfo> kinds {
        { Kind::SharedKey, "shared-key", "Общие ключи", kKeysBit },
        { Kind::DuplicateEntry, "duplicate-entry", "Повторяющиеся записи", kKeysBit },
        { Kind::RepeatedKeys, "repeated-keys", "Повторные списки ключей", kKeysBit },
        { Kind::EmptyKeys, "empty-keys", "Пустые списки ключей", kKeysBit },
        { Kind::RepeatedItem, "repeated-item", "Повторы элементов", kKeysBit | kRepliesBit },
        { Kind::EmptyItem, "empty-item", "Пустые элементы", kLists },
        { Kind::EdgeSpaces, "edge-spaces", "Пробелы по краям элементов", kLists },
        { Kind::Placeholder, "placeholder", "Написание _NAME_", kRepliesBit },
        { Kind::EmptyReplies, "empty-replies", "Записи без ответов", kRepliesBit },
    };
    return kinds;
}

bool LintCheck::KindOf(std::string_view id, Kind& kind)
{
    for (const KindInfo& info : Kinds()) {
        if (id == info.id) {
            kind = info.kind;
            return true;
        }
    }
    return false;
}

LintCheck::Mask LintCheck::ListMask(int field, const ListCounts& counts)
{
    Mask mask = 0;
    const bool onlyEmpty = counts.onlyItems && counts.empty == counts.items;
    if (onlyEmpty && field == kKeys)
        mask |= Bit(field, Kind::EmptyKeys);
    if (onlyEmpty && field == kReplies)
        mask |= Bit(field, Kind::EmptyReplies);
    // The one empty item that keeps the entries apart is no finding: its fix would leave it.
    if (counts.empty > 0 && !(keepsEntriesApart(field) && counts.items == 1))
        mask |= Bit(field, Kind::EmptyItem);
    if (counts.edges)
        mask |= Bit(field, Kind::EdgeSpaces);
    if (counts.repeats && (Info(Kind::RepeatedItem).fields & (1u << field)) != 0)
        mask |= Bit(field, Kind::RepeatedItem);
    if (counts.misspelt && field == kReplies)
        mask |= Bit(field, Kind::Placeholder);
    return mask;
}

bool LintCheck::HasMisspeltPlaceholder(std::string_view text)
{
    bool misspelt = false;
    forEachMisspeltPlaceholder(text, [&](std::string_view) { misspelt = true; });
    return misspelt;
}

std::size_t LintCheck::MisspeltPlaceholderCount(std::string_view text)
{
    std::size_t count = 0;
    forEachMisspeltPlaceholder(text, [&](std::string_view) { ++count; });
    return count;
}

LintCheck::Finding LintCheck::NthFinding(Mask mask, int n, int entry)
{
    for (int i = 0; i < n; ++i)
        mask &= mask - 1;
    const int bit = std::countr_zero(mask);
    return { entry, bit / kKinds, static_cast<Kind>(bit % kKinds) };
}

void LintCheck::AppendFindings(Mask mask, int entry, std::vector<Finding>& out)
{
    for (; mask != 0; mask &= mask - 1) {
        const int bit = std::countr_zero(mask);
        out.push_back({ entry, bit / kKinds, static_cast<Kind>(bit % kKinds) });
    }
}

LintCheck::Mask LintCheck::CheckEntry(const KbEntry& entry)
{
    Mask mask = 0;
    // Room for the items kept from one entry to the next: a project is checked entry after entry.
    thread_local std::vector<std::string_view> items;
    for (int k = 0; k < KbEntry::kFieldCount; ++k) {
        if (kLists & (1u << k))
            mask |= listMask(entry.GetField(k), k, items);
    }
    return mask;
}

LintCheck::Mask LintCheck::CheckField(std::string_view text, int field)
{
    thread_local std::vector<std::string_view> items;
    return (kLists & (1u << field)) != 0 ? listMask(text, field, items) : 0;
}

std::uint64_t LintCheck::Hash(std::string_view bytes, bool fold, std::uint64_t seed)
{
    return fold ? hashOf<true>(bytes, seed) : hashOf<false>(bytes, seed);
}

std::vector<std::string> LintCheck::RepeatedItems(const std::string& text, int field)
{
    const Items parsed = itemsOf(text);
    const std::vector<bool> repeated = repeatsOf(parsed.items, FoldsField(field));
    std::vector<std::string> out;
    for (std::size_t i = 0; i < parsed.items.size(); ++i) {
        if (!repeated[i])
            continue;
        const bool listed = std::any_of(out.begin(), out.end(),
            [&](const std::string& seen) { return equalItems(seen, parsed.items[i], FoldsField(field)); });
        if (!listed)
            out.emplace_back(parsed.items[i]);
    }
    return out;
}

std::vector<std::string> LintCheck::ItemsWithEdgeBlanks(const std::string& text)
{
    std::vector<std::string> out;
    for (std::string_view item : itemsOf(text).items) {
        if (hasEdgeBlank(item))
            out.emplace_back(item);
    }
    return out;
}

std::vector<std::string> LintCheck::MisspeltPlaceholders(const std::string& text)
{
    std::vector<std::string> out;
    forEachMisspeltPlaceholder(text, [&](std::string_view token) {
        if (std::find(out.begin(), out.end(), token) == out.end())
            out.emplace_back(token);
    });
    return out;
}

int LintCheck::EmptyItems(const std::string& text)
{
    int empty = 0;
    ForEachItem(text, [&](std::size_t begin, std::size_t end) { empty += begin == end ? 1 : 0; });
    return empty;
}

std::string LintCheck::WithoutRepeatedItems(const std::string& text, int field)
{
    // The words of a context list are a phrase, whose repeats are meant.
    if ((Info(Kind::RepeatedItem).fields & (1u << field)) == 0)
        return text;
    Items parsed = itemsOf(text);
    const std::vector<bool> repeated = repeatsOf(parsed.items, FoldsField(field));
    std::vector<std::string_view> kept;
    for (std::size_t i = 0; i < parsed.items.size(); ++i) {
        if (!repeated[i])
            kept.push_back(parsed.items[i]);
    }
    parsed.items = std::move(kept);
    return joined(parsed);
}

std::string LintCheck::WithoutEmptyItems(const std::string& text, int field)
{
    Items parsed = itemsOf(text);
    if (parsed.items.empty())
        return text;
    std::erase_if(parsed.items, [](std::string_view item) { return item.empty(); });
    if (parsed.items.empty() && keepsEntriesApart(field))
        parsed.items.emplace_back();
    return joined(parsed);
}

std::string LintCheck::WithTrimmedItems(const std::string& text)
{
    Items parsed = itemsOf(text);
    for (std::string_view& item : parsed.items) {
        while (!item.empty() && IsBlank(static_cast<unsigned char>(item.front())))
            item.remove_prefix(1);
        while (!item.empty() && IsBlank(static_cast<unsigned char>(item.back())))
            item.remove_suffix(1);
    }
    return joined(parsed);
}
