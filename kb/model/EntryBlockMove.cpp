/*
 * Translates indexes between the orders before and after a block move without listing the entries.
 * The constructor joins touching runs and builds m_before, the running total that after and before
 * use to turn an index into a place; Map picks between the two. The target counts only the entries
 * that stay. In the examples below, runs {1, 2} and {5, 1} with target 3 give m_before {0, 2} and
 * a count of 3.
 */
#include "EntryBlockMove.h"

#include <algorithm>
#include <climits>

EntryBlockMove::EntryBlockMove(std::vector<Run> runs, int target)
    : m_nTarget(target)
{
    for (const Run& run : runs) {
        if (!m_runs.empty() && m_runs.back().first + m_runs.back().length == run.first)
            m_runs.back().length += run.length;
        else
            m_runs.push_back(run);
    }
    m_before.reserve(m_runs.size());
    for (const Run& run : m_runs) {
        m_before.push_back(m_nCount);
        m_nCount += run.length;
    }
}

std::vector<EntryBlockMove::Run> EntryBlockMove::RunsOf(const std::vector<int>& indexes)
{
    std::vector<Run> runs;
    for (int index : indexes) {
        if (!runs.empty() && runs.back().first + runs.back().length == index)
            ++runs.back().length;
        else
            runs.push_back({ index, 1 });
    }
    return runs;
}

bool EntryBlockMove::Fits(int count) const
{
    if (m_runs.empty() || m_nTarget < 0)
        return false;
    // Starting at -1 rejects a negative first index, and the comparison with end rejects
    // overlapping, unordered or touching runs. The sums are 64-bit because first + length may
    // exceed an int.
    long long end = -1;
    long long total = 0;
    for (const Run& run : m_runs) {
        if (run.length < 1 || run.first <= end)
            return false;
        end = static_cast<long long>(run.first) + run.length;
        total += run.length;
    }
    return end <= count && total <= count && m_nTarget <= count - total;
}

bool EntryBlockMove::IsIdentity() const
{
    return m_runs.size() == 1 && m_runs.front().first == m_nTarget;
}

std::pair<int, int> EntryBlockMove::Span() const
{
    // Needs at least one run. In the example, min(1, 3) and max(6, 6) - 1 give the span 1 to 5.
    const Run& last = m_runs.back();
    return { std::min(m_runs.front().first, m_nTarget), std::max(last.first + last.length, m_nTarget + m_nCount) - 1 };
}

int EntryBlockMove::Map(int index, bool forward) const
{
    return forward ? after(index) : before(index);
}

int EntryBlockMove::after(int index) const
{
    // The last run that starts at or before index.
    const auto next
        = std::upper_bound(m_runs.begin(), m_runs.end(), index, [](int i, const Run& run) { return i < run.first; });
    // Counts the block's entries before index. In the example, index 4 has taken 2 and rest 2,
    // below the target, so it goes to 2; index 6 has taken 3 and rest 3, so it lands behind the
    // block at 6.
    int taken = 0;
    if (next != m_runs.begin()) {
        const auto r = static_cast<std::size_t>(next - m_runs.begin() - 1);
        const Run& run = m_runs[r];
        if (index < run.first + run.length)
            return m_nTarget + m_before[r] + (index - run.first);
        taken = m_before[r] + run.length;
    }
    const int rest = index - taken;
    return rest < m_nTarget ? rest : rest + m_nCount;
}

int EntryBlockMove::before(int index) const
{
    if (index >= m_nTarget && index < m_nTarget + m_nCount) {
        const int k = index - m_nTarget;
        const auto next = std::upper_bound(m_before.begin(), m_before.end(), k);
        const auto r = static_cast<std::size_t>(next - m_before.begin() - 1);
        return m_runs[r].first + (k - m_before[r]);
    }
    const int rest = index < m_nTarget ? index : index - m_nCount;
    // The runs wholly before the entry: those whose first entry has at most rest staying entries before it.
    std::size_t low = 0;
    std::size_t high = m_runs.size();
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        // With ascending runs this difference never falls from one run to the next, as the
        // bisection needs. In the example the differences are 1 and 3: index 2 has rest 2, only
        // the first run lies before it, and the entry came from 2 + 2 = 4.
        if (m_runs[mid].first - m_before[mid] <= rest)
            low = mid + 1;
        else
            high = mid;
    }
    return rest + (low == 0 ? 0 : m_before[low - 1] + m_runs[low - 1].length);
}
