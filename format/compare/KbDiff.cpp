/*
 * Lists how two knowledge bases differ and prints that list. compare takes the pairing of entries
 * from KbEntryMatching and walks it: unpaired old entries are removals, unpaired new ones
 * additions, and each pair goes through compareEntries. The differences hold only indexes and
 * field numbers, not texts, so print must be given the same two knowledge bases, unchanged and in
 * the same order.
 */
#include "KbDiff.h"

#include "KbEntryMatching.h"
#include "KbJson.h"
#include "KnowledgeBase.h"

#include <ostream>

namespace {

constexpr int kKeys = 0;

std::string entryTitle(const KbDifference& d)
{
    switch (d.kind) {
    case KbDifference::Kind::Removed:
        return "entry " + std::to_string(d.oldIndex) + " removed";
    case KbDifference::Kind::Added:
        return "entry " + std::to_string(d.newIndex) + " added";
    default:
        break;
    }
    const bool changed = !d.fields.empty();
    const std::string what = d.moved ? (changed ? "moved and changed" : "moved") : "changed";
    // Indexes can differ without a move: an entry added in front turns old entry 3 into new entry
    // 4, and a changed text then gives "entry 3 -> 4 changed".
    if (d.oldIndex == d.newIndex)
        return "entry " + std::to_string(d.oldIndex) + " " + what;
    return "entry " + std::to_string(d.oldIndex) + " -> " + std::to_string(d.newIndex) + " " + what;
}

// The texts of a whole entry but its key list, which the title shows: the non-empty ones.
void printEntry(const KbEntry& entry, char sign, std::ostream& out)
{
    // Starting after the key list relies on it being the field at KbEntry::kKeys, with the other
    // texts following it.
    for (int k = KbEntry::kKeys + 1; k < KbEntry::kFieldCount; ++k) {
        if (!entry.GetField(k).empty())
            out << "  " << sign << " " << KbJson::kEntryKeys[k] << " " << KbJson::quote(entry.GetField(k)) << "\n";
    }
}

void printChange(std::string_view name, const std::string& oldText, const std::string& newText, std::ostream& out)
{
    out << "  " << name << "\n"
        << "  - " << KbJson::quote(oldText) << "\n"
        << "  + " << KbJson::quote(newText) << "\n";
}

} // namespace

std::vector<KbDifference> KbDiff::compare(const CKnowledgeBase& oldKb, const CKnowledgeBase& newKb)
{
    return compare(oldKb, newKb, KbEntryMatching::match(oldKb, newKb));
}

std::vector<KbDifference> KbDiff::compare(
    const CKnowledgeBase& oldKb, const CKnowledgeBase& newKb, const KbEntryMatching& m)
{
    std::vector<KbDifference> out;
    for (int k = 0; k < KbHeader::kFieldCount; ++k) {
        // Each differing header text becomes a difference of its own, with its field number as the
        // only element of fields; print relies on that.
        if (oldKb.GetHeader().GetField(k) != newKb.GetHeader().GetField(k))
            out.push_back({ KbDifference::Kind::Header, -1, -1, false, { k } });
    }
    for (int i = 0; i < oldKb.GetCount(); ++i) {
        if (m.newOfOld[static_cast<std::size_t>(i)] < 0)
            out.push_back({ KbDifference::Kind::Removed, i, -1, false, {} });
    }
    for (int j = 0; j < newKb.GetCount(); ++j) {
        // Walking the new side gives additions and changes in new order. The moved flags, however,
        // are indexed by the old entry, hence the lookup with i below.
        const int i = m.oldOfNew[static_cast<std::size_t>(j)];
        if (i < 0) {
            out.push_back({ KbDifference::Kind::Added, -1, j, false, {} });
            continue;
        }
        if (std::optional<KbDifference> d = compareEntries(oldKb, newKb, i, j, m.moved[static_cast<std::size_t>(i)]))
            out.push_back(std::move(*d));
    }
    return out;
}

std::optional<KbDifference> KbDiff::compareEntries(
    const CKnowledgeBase& oldKb, const CKnowledgeBase& newKb, int i, int j, bool moved)
{
    KbDifference d { KbDifference::Kind::Changed, i, j, moved, {} };
    // The key list is left out because entries are paired by equal key lists, so it cannot differ
    // within a matched pair.
    for (int k = KbEntry::kKeys + 1; k < KbEntry::kFieldCount; ++k) {
        if (oldKb.GetEntry(i).GetField(k) != newKb.GetEntry(j).GetField(k))
            d.fields.push_back(k);
    }
    // A mere shift of index is no difference: a pair at 3 and 4 with equal texts and no move
    // yields nothing.
    if (!d.moved && d.fields.empty())
        return std::nullopt;
    return d;
}

void KbDiff::print(const std::vector<KbDifference>& differences, const CKnowledgeBase& oldKb,
    const CKnowledgeBase& newKb, std::ostream& out)
{
    for (const KbDifference& d : differences) {
        // Handled before the entry code, since both indexes are -1 here and neither knowledge base
        // has such an entry.
        if (d.kind == KbDifference::Kind::Header) {
            const int k = d.fields.front();
            out << KbJson::headerFieldPath(k) << " changed\n"
                << "  - " << KbJson::quote(oldKb.GetHeader().GetField(k)) << "\n"
                << "  + " << KbJson::quote(newKb.GetHeader().GetField(k)) << "\n";
            continue;
        }
        // A changed entry is titled from the old side, which serves for both because the key lists
        // are equal; only an added entry has no old index.
        const KbEntry& entry = d.oldIndex >= 0 ? oldKb.GetEntry(d.oldIndex) : newKb.GetEntry(d.newIndex);
        out << entryTitle(d) << ": " << KbJson::kEntryKeys[kKeys] << " " << KbJson::quote(entry.m_strKeys) << "\n";
        if (d.kind == KbDifference::Kind::Removed)
            printEntry(entry, '-', out);
        else if (d.kind == KbDifference::Kind::Added)
            printEntry(entry, '+', out);
        // Removed and added entries have no fields, so this loop does nothing for them; an entry
        // that only moved prints its title line alone.
        for (const int k : d.fields)
            printChange(KbJson::kEntryKeys[k], oldKb.GetEntry(d.oldIndex).GetField(k),
                newKb.GetEntry(d.newIndex).GetField(k), out);
    }
}
