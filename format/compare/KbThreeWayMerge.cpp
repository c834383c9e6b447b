/*
 * Merges two changed versions of a project into one and records what they disagree on. Both sides
 * are first matched against the base, and one of them then supplies the order in which the base
 * entries are walked. Each step of the walk settles one base entry through its partner indexes and
 * then places the additions anchored to it. The merged project only grows at its end, so its entry
 * count at any moment is the index of the next entry, and conflicts record that number.
 */
#include "KbThreeWayMerge.h"

#include "KbEntryMatching.h"
#include "KbJson.h"

#include <ostream>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// Anchor of the additions that come before a side's first paired entry. It is no base index, and
// kStart + 1 is 0, so a scan that starts behind it begins at the first base entry.
constexpr int kStart = -1;

// Whether the side keeps the base entries it still has in the base's order.
bool keepsBaseOrder(const KbEntryMatching& m)
{
    int last = -1;
    for (const int j : m.newOfOld) {
        if (j < 0)
            continue;
        // Partners must rise: newOfOld {0, -1, 2, 1} fails when 1 follows 2, while the -1 of a
        // removed entry is passed over and does not count as a move.
        if (j < last)
            return false;
        last = j;
    }
    return true;
}

// For each base index (and kStart) the entries that a side added after it, in that side's order.
std::unordered_map<int, std::vector<int>> additionsByAnchor(const KbEntryMatching& m)
{
    std::unordered_map<int, std::vector<int>> out;
    int anchor = kStart;
    for (int j = 0; j < static_cast<int>(m.oldOfNew.size()); ++j) {
        const int i = m.oldOfNew[static_cast<std::size_t>(j)];
        // An added entry does not become an anchor itself, so a run of them shares one: oldOfNew
        // {-1, 0, -1, -1, 1} gives kStart the list {0} and base entry 0 the list {2, 3}.
        if (i >= 0)
            anchor = i;
        else
            out[anchor].push_back(j);
    }
    return out;
}

// The base entries in the order of the leading side; each one it removed follows the base entry before it.
std::vector<int> slotOrder(const KbEntryMatching& lead, int baseCount)
{
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(baseCount));
    // Appends the unbroken run of removed entries behind i. With newOfOld {1, -1, 0} and oldOfNew
    // {2, 0} the order becomes {2, 0, 1}. Removed entries need a slot too, because the other side
    // may have changed them or anchored additions to them.
    auto followers = [&](int i) {
        for (int next = i + 1; next < baseCount && lead.newOfOld[static_cast<std::size_t>(next)] < 0; ++next)
            order.push_back(next);
    };
    followers(kStart);
    for (const int i : lead.oldOfNew) {
        if (i >= 0) {
            order.push_back(i);
            followers(i);
        }
    }
    return order;
}

// Serves a single merge: run() moves the result out, and the search for equal additions uses up
// m_oursAddedByKeys. The three projects are held by reference and must outlive the object.
class Merger {
public:
    Merger(const CKnowledgeBase& base, const CKnowledgeBase& ours, const CKnowledgeBase& theirs)
        : m_base(base)
        , m_ours(ours)
        , m_theirs(theirs)
        , m_oursMatch(KbEntryMatching::match(base, ours))
        , m_theirsMatch(KbEntryMatching::match(base, theirs))
    {
    }

    KbThreeWayMerge::Result run()
    {
        mergeHeader();
        // When both sides moved entries, ours leads, and the moves of theirs are dropped without a
        // conflict.
        const bool theirsLead = keepsBaseOrder(m_oursMatch) && !keepsBaseOrder(m_theirsMatch);
        const std::vector<int> slots = slotOrder(theirsLead ? m_theirsMatch : m_oursMatch, m_base.GetCount());
        m_oursAdded = additionsByAnchor(m_oursMatch);
        m_theirsAdded = additionsByAnchor(m_theirsMatch);
        // Filled before the walk starts, so that an addition of theirs finds its equal in ours
        // whatever the anchors of the two are.
        for (const auto& [anchor, added] : m_oursAdded) {
            for (const int j : added)
                m_oursAddedByKeys[m_ours.GetEntry(j).m_strKeys].push_back(j);
        }
        addAfter(kStart);
        // Each base index occurs once in slots, so the additions of an anchor are placed in a
        // single visit.
        for (const int i : slots) {
            mergeEntry(i);
            addAfter(i);
        }
        return std::move(m_result);
    }

private:
    void mergeHeader()
    {
        for (int k = 0; k < KbHeader::kFieldCount; ++k) {
            const std::string& b = m_base.GetHeader().GetField(k);
            const std::string& o = m_ours.GetHeader().GetField(k);
            const std::string& t = m_theirs.GetHeader().GetField(k);
            // Base "A", ours "A", theirs "B" gives "B"; with ours "C" the result is "C" and the
            // test below reports a conflict. When both sides made the same change, either text
            // will do.
            m_result.merged.GetHeader().GetField(k) = o == b ? t : o;
            if (o != b && t != b && o != t)
                m_result.conflicts.push_back({ true, k, -1, -1, -1, "", b, o, t });
        }
    }

    void mergeEntry(int i)
    {
        const int o = m_oursMatch.newOfOld[static_cast<std::size_t>(i)];
        const int t = m_theirsMatch.newOfOld[static_cast<std::size_t>(i)];
        const KbEntry& b = m_base.GetEntry(i);
        if (o >= 0 && t >= 0) {
            KbEntry merged;
            // The index the merged entry will get, taken before the insertion because the
            // conflicts found in the loop need it.
            const int at = m_result.merged.GetCount();
            for (int k = 0; k < KbEntry::kFieldCount; ++k) {
                const std::string& bt = b.GetField(k);
                const std::string& ot = m_ours.GetEntry(o).GetField(k);
                const std::string& tt = m_theirs.GetEntry(t).GetField(k);
                merged.GetField(k) = ot == bt ? tt : ot;
                if (ot != bt && tt != bt && ot != tt)
                    m_result.conflicts.push_back({ false, k, i, o, t, b.m_strKeys, bt, ot, tt, at });
            }
            m_result.merged.InsertEntry(m_result.merged.GetCount(), std::move(merged));
            return;
        }
        const bool oursKept = o >= 0;
        const int kept = oursKept ? o : t;
        // Removed on both sides: nothing to keep and nothing to report.
        if (kept < 0)
            return;
        const KbEntry& changed = oursKept ? m_ours.GetEntry(o) : m_theirs.GetEntry(t);
        // The side that kept the entry left it as it was, so the other side's removal stands.
        if (changed == b)
            return;
        // Changed on one side, removed on the other: ours decides, the report names every changed text.
        for (int k = 0; k < KbEntry::kFieldCount; ++k) {
            if (changed.GetField(k) == b.GetField(k))
                continue;
            // The removing side gets an empty text and keeps its index of -1, by which print tells
            // a removal from an emptied text. The merged index is the current count because the
            // entry is appended only after this loop.
            m_result.conflicts.push_back({ false, k, i, o, t, b.m_strKeys, b.GetField(k),
                oursKept ? changed.GetField(k) : "", oursKept ? "" : changed.GetField(k),
                oursKept ? m_result.merged.GetCount() : -1 });
        }
        if (oursKept)
            m_result.merged.AddEntry(changed);
    }

    void addAfter(int anchor)
    {
        if (const auto found = m_oursAdded.find(anchor); found != m_oursAdded.end()) {
            for (const int j : found->second)
                m_result.merged.AddEntry(m_ours.GetEntry(j));
        }
        if (const auto found = m_theirsAdded.find(anchor); found != m_theirsAdded.end()) {
            for (const int j : found->second) {
                const KbEntry& entry = m_theirs.GetEntry(j);
                // An equal entry of ours takes the place of this one, even if it stands elsewhere
                // in the merged project.
                if (!takeSameAddition(entry))
                    m_result.merged.AddEntry(entry);
            }
        }
    }

    // True, and the ours addition used up, when ours added the very same entry.
    bool takeSameAddition(const KbEntry& entry)
    {
        const auto found = m_oursAddedByKeys.find(entry.m_strKeys);
        if (found == m_oursAddedByKeys.end())
            return false;
        std::vector<int>& candidates = found->second;
        for (auto p = candidates.begin(); p != candidates.end(); ++p) {
            if (m_ours.GetEntry(*p) == entry) {
                // Each addition of ours absorbs one of theirs: if ours added an entry once and
                // theirs added it twice, the merge holds it twice. The erase invalidates p, so the
                // loop must end here.
                candidates.erase(p);
                return true;
            }
        }
        return false;
    }

    const CKnowledgeBase& m_base;
    const CKnowledgeBase& m_ours;
    const CKnowledgeBase& m_theirs;
    KbEntryMatching m_oursMatch;
    KbEntryMatching m_theirsMatch;
    std::unordered_map<int, std::vector<int>> m_oursAdded;
    std::unordered_map<int, std::vector<int>> m_theirsAdded;
    // The keys are views, not copies, so the key texts of ours must stay in place while the merge
    // runs.
    std::unordered_map<std::string_view, std::vector<int>> m_oursAddedByKeys;
    KbThreeWayMerge::Result m_result;
};

std::string side(int index, std::string_view name)
{
    return std::string(name) + " " + (index >= 0 ? std::to_string(index) : std::string("removed"));
}

} // namespace

KbThreeWayMerge::Result KbThreeWayMerge::merge(
    const CKnowledgeBase& base, const CKnowledgeBase& ours, const CKnowledgeBase& theirs)
{
    return Merger(base, ours, theirs).run();
}

void KbThreeWayMerge::print(const KbMergeConflict& c, std::ostream& out)
{
    if (c.header) {
        out << "conflict in " << KbJson::headerFieldPath(c.field) << "\n";
    } else {
        out << "conflict in entry " << KbJson::quote(c.keys) << " (" << side(c.baseIndex, "base") << ", "
            << side(c.oursIndex, "ours") << ", " << side(c.theirsIndex, "theirs") << "), "
            << KbJson::kEntryKeys[c.field] << "\n";
    }
    // Header conflicts also carry an index of -1, so the header flag has to be tested first, or
    // their texts would print as removed entries.
    auto text = [&](int index, const std::string& t) {
        return c.header || index >= 0 ? KbJson::quote(t) : "(entry removed)";
    };
    out << "  base:   " << KbJson::quote(c.base) << "\n"
        << "  ours:   " << text(c.oursIndex, c.ours) << "\n"
        << "  theirs: " << text(c.theirsIndex, c.theirs) << "\n";
}
