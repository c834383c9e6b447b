#include "KbEntryMatching.h"

#include "KeyListIds.h"
#include "KnowledgeBase.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// The positions (in order) of one longest run whose values rise with the position: patience sorting.
std::vector<int> longestRisingRun(const std::vector<int>& values)
{
    // The usual case, nothing moved, needs no search.
    if (std::is_sorted(values.begin(), values.end())) {
        std::vector<int> all(values.size());
        for (std::size_t p = 0; p < all.size(); ++p)
            all[p] = static_cast<int>(p);
        return all;
    }
    std::vector<int> tails;
    std::vector<int> before(values.size(), -1);
    for (int p = 0; p < static_cast<int>(values.size()); ++p) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[static_cast<std::size_t>(p)],
            [&](int tail, int value) { return values[static_cast<std::size_t>(tail)] < value; });
        if (at != tails.begin())
            before[static_cast<std::size_t>(p)] = *(at - 1);
        if (at == tails.end())
            tails.push_back(p);
        else
            *at = p;
    }
    std::vector<int> run;
    for (int p = tails.empty() ? -1 : tails.back(); p >= 0; p = before[static_cast<std::size_t>(p)])
        run.push_back(p);
    std::reverse(run.begin(), run.end());
    return run;
}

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
    std::vector<int> news;
    for (int i = 0; i < static_cast<int>(m.newOfOld.size()); ++i) {
        if (m.newOfOld[static_cast<std::size_t>(i)] >= 0) {
            olds.push_back(i);
            news.push_back(m.newOfOld[static_cast<std::size_t>(i)]);
        }
    }
    for (const int i : olds)
        m.moved[static_cast<std::size_t>(i)] = true;
    for (const int p : longestRisingRun(news))
        m.moved[static_cast<std::size_t>(olds[static_cast<std::size_t>(p)])] = false;
}

// One longest common subsequence of a and b as pairs of their offsets (Myers' greedy search), or false when the
// two need more than maxEdits insertions and removals, which would cost too much time and memory.
bool commonSubsequence(std::span<const int> a, std::span<const int> b, int maxEdits, Pairs& out)
{
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    const int limit = std::min(maxEdits, n + m);
    const int offset = limit + 1;
    std::vector<int> v(static_cast<std::size_t>(2 * limit + 3), 0);
    // After each number of edits d, the furthest x of the diagonals -d..d, for the way back.
    std::vector<std::vector<int>> trace;
    auto at = [&](int k) -> int& { return v[static_cast<std::size_t>(k + offset)]; };
    for (int d = 0; d <= limit; ++d) {
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            int y = x - k;
            while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) {
                ++x;
                ++y;
            }
            at(k) = x;
            if (x >= n && y >= m) {
                trace.emplace_back(v.begin() + offset - d, v.begin() + offset + d + 1);
                // Back from the end: each step of d edits came from d - 1 edits on a neighbouring diagonal.
                Pairs reversed;
                int px = n;
                int py = m;
                for (int e = d; e > 0; --e) {
                    const std::vector<int>& prev = trace[static_cast<std::size_t>(e - 1)];
                    auto prevAt = [&](int kk) { return prev[static_cast<std::size_t>(kk + e - 1)]; };
                    const int kk = px - py;
                    const bool down = kk == -e || (kk != e && prevAt(kk - 1) < prevAt(kk + 1));
                    const int prevK = down ? kk + 1 : kk - 1;
                    const int prevX = prevAt(prevK);
                    const int prevY = prevX - prevK;
                    const int startX = down ? prevX : prevX + 1;
                    const int startY = down ? prevY + 1 : prevY;
                    while (px > startX && py > startY)
                        reversed.emplace_back(--px, --py);
                    px = prevX;
                    py = prevY;
                }
                while (px > 0 && py > 0)
                    reversed.emplace_back(--px, --py);
                out.insert(out.end(), reversed.rbegin(), reversed.rend());
                return true;
            }
        }
        trace.emplace_back(v.begin() + offset - d, v.begin() + offset + d + 1);
    }
    return false;
}

// Pairs equal ids of a[oldFirst, oldEnd) and b[newFirst, newEnd): the common start and end directly, the middle
// by its longest common subsequence when that is cheap enough; what stays unpaired is paired later in order.
void pairGap(const std::vector<int>& a, const std::vector<int>& b, int oldFirst, int oldEnd, int newFirst,
    int newEnd, KbEntryMatching& m)
{
    auto pair = [&](int i, int j) {
        m.newOfOld[static_cast<std::size_t>(i)] = j;
        m.oldOfNew[static_cast<std::size_t>(j)] = i;
    };
    while (oldFirst < oldEnd && newFirst < newEnd
        && a[static_cast<std::size_t>(oldFirst)] == b[static_cast<std::size_t>(newFirst)])
        pair(oldFirst++, newFirst++);
    while (oldFirst < oldEnd && newFirst < newEnd
        && a[static_cast<std::size_t>(oldEnd - 1)] == b[static_cast<std::size_t>(newEnd - 1)])
        pair(--oldEnd, --newEnd);
    if (oldFirst == oldEnd || newFirst == newEnd)
        return;
    // The search costs about (length × edits) steps and edits² of memory: a bound on both.
    constexpr std::int64_t kWork = 50'000'000;
    const std::int64_t length = (oldEnd - oldFirst) + (newEnd - newFirst);
    const int maxEdits = static_cast<int>(std::clamp<std::int64_t>(kWork / length, 64, 4000));
    Pairs pairs;
    const std::span<const int> oldIds(a.data() + oldFirst, static_cast<std::size_t>(oldEnd - oldFirst));
    const std::span<const int> newIds(b.data() + newFirst, static_cast<std::size_t>(newEnd - newFirst));
    if (!commonSubsequence(oldIds, newIds, maxEdits, pairs))
        return;
    for (const auto& [i, j] : pairs)
        pair(oldFirst + i, newFirst + j);
}

} // namespace

KbEntryMatching KbEntryMatching::match(const CKnowledgeBase& oldKb, const CKnowledgeBase& newKb)
{
    KbEntryMatching m;
    const int oldCount = oldKb.GetCount();
    const int newCount = newKb.GetCount();
    m.newOfOld.assign(static_cast<std::size_t>(oldCount), -1);
    m.oldOfNew.assign(static_cast<std::size_t>(newCount), -1);

    // Key lists as small numbers, with how often each occurs on each side.
    KeyListIds ids(static_cast<std::size_t>(oldCount));
    std::vector<int> a(static_cast<std::size_t>(oldCount));
    std::vector<int> b(static_cast<std::size_t>(newCount));
    std::vector<int> oldTimes;
    std::vector<int> newTimes;
    std::vector<int> oldPlace;
    std::vector<int> newPlace;
    auto idFor = [&](std::string_view keys) {
        const int id = ids.idOf(keys);
        if (id == static_cast<int>(oldTimes.size())) {
            oldTimes.push_back(0);
            newTimes.push_back(0);
            oldPlace.push_back(-1);
            newPlace.push_back(-1);
        }
        return id;
    };
    for (int i = 0; i < oldCount; ++i) {
        const int id = idFor(oldKb.GetEntry(i).m_strKeys);
        a[static_cast<std::size_t>(i)] = id;
        ++oldTimes[static_cast<std::size_t>(id)];
        oldPlace[static_cast<std::size_t>(id)] = i;
    }
    for (int j = 0; j < newCount; ++j) {
        const int id = idFor(newKb.GetEntry(j).m_strKeys);
        b[static_cast<std::size_t>(j)] = id;
        ++newTimes[static_cast<std::size_t>(id)];
        newPlace[static_cast<std::size_t>(id)] = j;
    }

    // Key lists found once on each side are sure pairs; the longest run of them in the same order on both sides
    // anchors the rest, and entries of repeated key lists pair up by their neighbourhood between two anchors, as
    // diff tools pair lines.
    std::vector<int> anchorOlds;
    std::vector<int> anchorNews;
    for (int i = 0; i < oldCount; ++i) {
        const auto id = static_cast<std::size_t>(a[static_cast<std::size_t>(i)]);
        if (oldTimes[id] == 1 && newTimes[id] == 1) {
            anchorOlds.push_back(i);
            anchorNews.push_back(newPlace[id]);
        }
    }
    int oldFirst = 0;
    int newFirst = 0;
    for (const int p : longestRisingRun(anchorNews)) {
        const int i = anchorOlds[static_cast<std::size_t>(p)];
        const int j = anchorNews[static_cast<std::size_t>(p)];
        pairGap(a, b, oldFirst, i, newFirst, j, m);
        m.newOfOld[static_cast<std::size_t>(i)] = j;
        m.oldOfNew[static_cast<std::size_t>(j)] = i;
        oldFirst = i + 1;
        newFirst = j + 1;
    }
    pairGap(a, b, oldFirst, oldCount, newFirst, newCount, m);

    // What is left (entries that moved past an anchor, gaps too different to search) pairs in order: among the
    // unpaired entries of one key list the first with the first, the second with the second, and so on.
    std::vector<int> nextSame(static_cast<std::size_t>(oldCount), -1);
    std::vector<int> firstFree(oldTimes.size(), -1);
    for (int i = oldCount - 1; i >= 0; --i) {
        if (m.newOfOld[static_cast<std::size_t>(i)] >= 0)
            continue;
        int& first = firstFree[static_cast<std::size_t>(a[static_cast<std::size_t>(i)])];
        nextSame[static_cast<std::size_t>(i)] = first;
        first = i;
    }
    for (int j = 0; j < newCount; ++j) {
        if (m.oldOfNew[static_cast<std::size_t>(j)] >= 0)
            continue;
        int& first = firstFree[static_cast<std::size_t>(b[static_cast<std::size_t>(j)])];
        if (first < 0)
            continue;
        const int i = first;
        first = nextSame[static_cast<std::size_t>(i)];
        m.newOfOld[static_cast<std::size_t>(i)] = j;
        m.oldOfNew[static_cast<std::size_t>(j)] = i;
    }
    markMoved(m);
    return m;
}
