/*
 * Gathers a project's figures in one walk over its entries and prints them as Russian text. Of
 * sums text sizes, item counts and entries without replies as it goes, but sets the key hashes
 * aside to be counted together after the walk. Authors are tallied in a short list that gives way
 * to a hash table when it grows, and are sorted at the end. Both hold views of the entries'
 * strings, so the knowledge base must not change until Of returns; the result owns copies.
 */
#include "KbStatistics.h"

#include "CodePage1251.h"
#include "HashPartition.h"
#include "KbField.h"
#include "LintCheck.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string_view>
#include <unordered_map>

namespace {

// Gives one decimal with a comma, "2,5" for 2.5.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string out = text;
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

} // namespace

KbStatistics KbStatistics::Of(const CKnowledgeBase& kb)
{
    KbStatistics stats;
    const int count = kb.GetCount();
    stats.entries = count;
    // Beside the texts, the size takes one byte per header field here and one per non-empty author
    // below; the bars of a list are already part of its text.
    std::int64_t size = KbHeader::kFieldCount;
    for (int k = 0; k < KbHeader::kFieldCount; ++k)
        size += static_cast<std::int64_t>(kb.GetHeader().GetField(k).size());
    // The key items' hashes are counted once all are known: a table filled in the entries' order would be
    // touched at random.
    std::vector<std::uint64_t> keyItems;
    keyItems.reserve(static_cast<std::size_t>(count) * 3);
    // A project has few authors: they are looked for among those seen so far before any hashing, the one of the
    // entry before first.
    std::vector<std::pair<std::string_view, std::int64_t>> authors;
    std::size_t lastAuthor = 0;
    // Entries by one author in a row cost one comparison each. lastAuthor is an index, so it stays
    // good when the vector grows.
    const auto countAuthor = [&](std::string_view author) {
        if (lastAuthor < authors.size() && authors[lastAuthor].first == author) {
            ++authors[lastAuthor].second;
            return;
        }
        for (std::size_t a = 0; a < authors.size(); ++a) {
            if (authors[a].first == author) {
                ++authors[a].second;
                lastAuthor = a;
                return;
            }
        }
        lastAuthor = authors.size();
        authors.emplace_back(author, 1);
    };
    // Beyond a few dozen authors a table is the faster.
    constexpr std::size_t kListedAuthors = 32;
    std::unordered_map<std::string_view, std::int64_t> manyAuthors;
    for (int i = 0; i < count; ++i) {
        const KbEntry& entry = kb.GetEntry(i);
        for (std::size_t k = 0; k < kKbFields.size(); ++k) {
            // The texts are read through the table's members, without the field switch.
            const std::string& text = entry.*kKbFields[k].member;
            size += static_cast<std::int64_t>(text.size());
            // Bars are counted, so empty items count and text ahead of the first bar does not:
            // "|a||b" has 3 items. A field that is no list counts 1 when filled.
            const std::int64_t items
                = !kKbFields[k].list ? (text.empty() ? 0 : 1) : std::count(text.begin(), text.end(), '|');
            stats.fields[k].items += items;
            stats.fields[k].largest = std::max(stats.fields[k].largest, items);
        }
        if (!entry.m_strAuthor.empty())
            ++size;
        const std::string& keys = entry.m_strKeys;
        LintCheck::ForEachItem(keys, [&](std::size_t begin, std::size_t end) {
            if (begin < end)
                keyItems.push_back(LintCheck::Hash(std::string_view(keys).substr(begin, end - begin), true));
        });
        const std::string& replies = entry.m_strReplies;
        // An empty text and "||" both count, as all_of holds for no characters; "|a" does not.
        if ((replies.empty() || replies.front() == '|')
            && std::all_of(replies.begin(), replies.end(), [](char c) { return c == '|'; }))
            ++stats.entriesWithoutReplies;
        // The entry that brings in the 32nd author is still counted in the list, which is then
        // copied whole into the table; later entries go to the table alone, so none is counted
        // twice.
        if (authors.size() < kListedAuthors || manyAuthors.empty()) {
            countAuthor(entry.m_strAuthor);
            if (authors.size() >= kListedAuthors) {
                for (const auto& [author, entries] : authors)
                    manyAuthors[author] += entries;
            }
        } else {
            ++manyAuthors[entry.m_strAuthor];
        }
    }
    // Once the table is in use, the list's numbers are out of date and are replaced.
    if (!manyAuthors.empty())
        authors.assign(manyAuthors.begin(), manyAuthors.end());
    for (Field& field : stats.fields)
        field.mean = count > 0 ? static_cast<double>(field.items) / count : 0;
    stats.distinctKeyItems = HashPartition::DistinctCount(keyItems);
    stats.authors.reserve(authors.size());
    for (const auto& [author, entries] : authors)
        stats.authors.emplace_back(std::string(author), entries);
    // Ties are settled by name, so the table's arbitrary order does not show.
    std::sort(stats.authors.begin(), stats.authors.end(),
        [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    stats.fileSize = size;
    return stats;
}

std::string KbStatistics::Text() const
{
    std::string out = "Записей: " + std::to_string(entries) + "\n";
    out += "Размер файла: " + std::to_string(fileSize) + " байт\n";
    out += "Элементы (всего, больше всего в записи, в среднем на запись):\n";
    for (int k = 0; k < KbEntry::kFieldCount; ++k) {
        const KbField& field = kKbFields[static_cast<std::size_t>(k)];
        if (!field.list)
            continue;
        out += "  " + std::string(field.name) + ": " + std::to_string(fields[k].items) + ", "
            + std::to_string(fields[k].largest) + ", " + number(fields[k].mean) + "\n";
    }
    out += "Разных ключей: " + std::to_string(distinctKeyItems) + "\n";
    out += "Записей без ответов: " + std::to_string(entriesWithoutReplies) + "\n";
    out += "Авторы (записей):\n";
    // Names are kept in code page 1251 and turned into UTF-8 here, to match the rest of the text.
    for (const auto& [author, count] : authors)
        out += "  " + (author.empty() ? std::string("(без автора)") : CodePage1251::toUtf8(author)) + ": "
            + std::to_string(count) + "\n";
    return out;
}
