/*
 * Prints the figures that KbStatistics::Of computes in one call, either as its ready text or as a
 * JSON document built here. The JSON keys keep the order in which they are set, because the
 * document is an ordered_json.
 */
#include "KbStats.h"

#include "CodePage1251.h"
#include "KbField.h"
#include "KbJson.h"
#include "KbStatistics.h"

#include <nlohmann/json.hpp>

#include <ostream>

void KbStats::print(const CKnowledgeBase& kb, bool json, std::ostream& out)
{
    const KbStatistics stats = KbStatistics::Of(kb);
    if (!json) {
        out << stats.Text();
        return;
    }
    nlohmann::ordered_json document;
    document["entries"] = stats.entries;
    document["fileSize"] = stats.fileSize;
    nlohmann::ordered_json items;
    for (int k = 0; k < KbEntry::kFieldCount; ++k) {
        // Only list fields have items to count. The same k indexes kKbFields, stats.fields and
        // kEntryKeys, so the three must keep one field order.
        if (!kKbFields[static_cast<std::size_t>(k)].list)
            continue;
        const KbStatistics::Field& field = stats.fields[k];
        items[std::string(KbJson::kEntryKeys[static_cast<std::size_t>(k)])]
            = { { "total", field.items }, { "largest", field.largest }, { "mean", field.mean } };
    }
    document["items"] = std::move(items);
    document["distinctKeyItems"] = stats.distinctKeyItems;
    document["entriesWithoutReplies"] = stats.entriesWithoutReplies;
    // Made an array from the start, so that a base without authors gives [] and not null.
    nlohmann::ordered_json authors = nlohmann::ordered_json::array();
    for (const auto& [author, count] : stats.authors)
        authors.push_back({ { "author", CodePage1251::toUtf8(author) }, { "entries", count } });
    document["authors"] = std::move(authors);
    out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}
