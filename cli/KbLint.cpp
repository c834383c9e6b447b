/*
 * Prints the lint findings of a knowledge base as text lines or as one JSON document. A LintTally
 * is built over the whole base first, because it later words each finding and names the other
 * entries involved. Each entry's mask is then cut down to the chosen kinds and expanded into one
 * flat list, which both output forms walk in the same order and whose size is the result.
 */
#include "KbLint.h"

#include "KbJson.h"
#include "KnowledgeBase.h"
#include "LintTally.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>
#include <set>

namespace {

using Kind = LintCheck::Kind;

// The other entries a finding names.
std::vector<int> namedEntries(const CKnowledgeBase& kb, const LintTally& tally, const LintCheck::Finding& finding)
{
    switch (finding.kind) {
    case Kind::DuplicateEntry:
        return { tally.FirstEqualTo(finding.entry) };
    case Kind::RepeatedKeys:
        return { tally.FirstWithKeysOf(finding.entry) };
    // Several items of one key list can be shared, each with different entries. The set merges
    // them, so an entry that shares two items is named once and the numbers come out ascending.
    case Kind::SharedKey: {
        std::set<int> entries;
        const std::string& keys = kb.GetEntry(finding.entry).m_strKeys;
        LintCheck::ForEachItem(keys, [&](std::size_t begin, std::size_t end) {
            for (int other :
                tally.EntriesSharingKey(kb, finding.entry, std::string_view(keys).substr(begin, end - begin)))
                entries.insert(other);
        });
        return { entries.begin(), entries.end() };
    }
    default:
        return {};
    }
}

} // namespace

std::size_t KbLint::print(const CKnowledgeBase& kb, const std::string& file, const std::vector<LintCheck::Kind>& kinds,
    bool json, std::ostream& out)
{
    LintTally tally;
    tally.Reset(kb);
    // Without kinds all bits are set; otherwise the mask starts at zero and collects the bits of
    // the kinds given, so a repeated kind changes nothing.
    LintCheck::Mask chosen = kinds.empty() ? ~LintCheck::Mask { 0 } : 0;
    for (Kind kind : kinds)
        chosen |= LintCheck::KindBits(kind);
    std::vector<LintCheck::Finding> findings;
    for (int i = 0; i < tally.GetEntryCount(); ++i) {
        if ((tally.EntryMask(i) & chosen) != 0)
            LintCheck::AppendFindings(tally.EntryMask(i) & chosen, i, findings);
    }
    if (!json) {
        for (const LintCheck::Finding& finding : findings)
            out << file << ": entry " << finding.entry << ": "
                << KbJson::kEntryKeys[static_cast<std::size_t>(finding.field)] << ": " << tally.Describe(kb, finding)
                << "\n";
        return findings.size();
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const LintCheck::Finding& finding : findings) {
        nlohmann::ordered_json item;
        item["entry"] = finding.entry;
        item["field"] = KbJson::kEntryKeys[static_cast<std::size_t>(finding.field)];
        item["kind"] = LintCheck::Info(finding.kind).id;
        item["message"] = tally.Describe(kb, finding);
        // A finding that names no other entry gets no "entries" key at all, rather than an empty
        // array.
        if (std::vector<int> entries = namedEntries(kb, tally, finding); !entries.empty())
            item["entries"] = entries;
        list.push_back(std::move(item));
    }
    nlohmann::ordered_json document;
    document["file"] = file;
    document["findings"] = std::move(list);
    // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default handler
    // would throw on them.
    out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return findings.size();
}
