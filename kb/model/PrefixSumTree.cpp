/*
 * Keeps running sums in a Fenwick tree: changes climb to larger nodes, while sums strip the lowest
 * set bit.
 */
#include "PrefixSumTree.h"

#include <bit>

void PrefixSumTree::Add(std::size_t i, std::int64_t delta)
{
    m_nTotal += delta;
    for (std::size_t at = i + 1; at < m_tree.size(); at += at & (~at + 1))
        m_tree[at] += delta;
}

void PrefixSumTree::PushBack(std::int64_t count)
{
    // Node i holds the counts of positions i - lowbit(i) to i - 1: the new count and those before it.
    const std::size_t i = m_tree.size();
    m_tree.push_back(count + SumBefore(i - 1) - SumBefore(i - (i & (~i + 1))));
    m_nTotal += count;
}

void PrefixSumTree::PopBack()
{
    const std::size_t n = size();
    // Must come before the pop, as SumBefore(n) still reads the last node.
    m_nTotal -= SumBefore(n) - SumBefore(n - 1);
    m_tree.pop_back();
}

std::int64_t PrefixSumTree::SumBefore(std::size_t i) const
{
    std::int64_t sum = 0;
    for (std::size_t at = i; at > 0; at &= at - 1)
        sum += m_tree[at];
    return sum;
}

std::size_t PrefixSumTree::PositionOf(std::int64_t r) const
{
    std::size_t at = 0;
    for (std::size_t step = std::bit_floor(size()); step > 0; step >>= 1) {
        // With <=, zero counts are passed over: counts 2, 0, 3 and r = 2 give position 2.
        if (at + step <= size() && m_tree[at + step] <= r) {
            at += step;
            r -= m_tree[at];
        }
    }
    return at;
}
