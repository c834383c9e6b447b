#include "KbEntryMatching.h"

#include "KnowledgeBase.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace {

// Marks the pairs outside one longest run of partners whose new indexes rise with their old ones.
void markMoved(KbEntryMatching& m)
{
    m.moved.assign(m.newOfOld.size(), false);
    // The usual case, nothing moved, needs no search.
    int last = -1;
    bool rising = true;
    for (const int j : m.newOfOld) {
        if (j >= 0) {
            rising = rising && j > last;
            last = j;
        }
    }
    if (rising)
        return;
    std::vector<int> olds;
    for (int i = 0; i < static_cast<int>(m.newOfOld.size()); ++i) {
        if (m.newOfOld[static_cast<std::size_t>(i)] >= 0)
            olds.push_back(i);
    }
    // Patience sorting: tails[l] is the position in olds of the smallest end of a rising run of length l + 1.
    std::vector<int> tails;
    std::vector<int> before(olds.size(), -1);
    auto newIndex
        = [&](int position) { return m.newOfOld[static_cast<std::size_t>(olds[static_cast<std::size_t>(position)])]; };
    for (int p = 0; p < static_cast<int>(olds.size()); ++p) {
        const auto at = std::lower_bound(
            tails.begin(), tails.end(), newIndex(p), [&](int tail, int value) { return newIndex(tail) < value; });
        if (at != tails.begin())
            before[static_cast<std::size_t>(p)] = *(at - 1);
        if (at == tails.end())
            tails.push_back(p);
        else
            *at = p;
    }
    for (const int i : olds)
        m.moved[static_cast<std::size_t>(i)] = true;
    for (int p = tails.empty() ? -1 : tails.back(); p >= 0; p = before[static_cast<std::size_t>(p)])
        m.moved[static_cast<std::size_t>(olds[static_cast<std::size_t>(p)])] = false;
}

} // namespace

KbEntryMatching KbEntryMatching::match(const CKnowledgeBase& oldKb, const CKnowledgeBase& newKb)
{
    KbEntryMatching m;
    m.newOfOld.assign(static_cast<std::size_t>(oldKb.GetCount()), -1);
    m.oldOfNew.assign(static_cast<std::size_t>(newKb.GetCount()), -1);
    // Per key list the first old entry not taken yet; the old entries of one key list are chained in order, so no
    // key list needs a list of its own.
    const auto oldCount = static_cast<std::size_t>(oldKb.GetCount());
    std::vector<int> nextSame(oldCount, -1);
    std::unordered_map<std::string_view, int> firstFree;
    firstFree.reserve(oldCount);
    for (int i = static_cast<int>(oldCount) - 1; i >= 0; --i) {
        // Walking backwards, each entry goes in front of the chain of its key list.
        const auto [at, inserted] = firstFree.try_emplace(oldKb.GetEntry(i).m_strKeys, i);
        if (!inserted) {
            nextSame[static_cast<std::size_t>(i)] = at->second;
            at->second = i;
        }
    }
    for (int j = 0; j < newKb.GetCount(); ++j) {
        const auto found = firstFree.find(newKb.GetEntry(j).m_strKeys);
        if (found == firstFree.end() || found->second < 0)
            continue;
        const int i = found->second;
        found->second = nextSame[static_cast<std::size_t>(i)];
        m.newOfOld[static_cast<std::size_t>(i)] = j;
        m.oldOfNew[static_cast<std::size_t>(j)] = i;
    }
    markMoved(m);
    return m;
}
