#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A sequence of counts with its running sums: the sum before any position and the position where a running sum
// falls, each in O(log n) (a Fenwick tree).
class PrefixSumTree {
public:
    // Makes the sequence countOf(0) to countOf(n - 1); O(n).
    template <typename CountOf> void Assign(std::size_t n, CountOf countOf);
    // Adds delta to the count at position i.
    void Add(std::size_t i, std::int64_t delta);
    // Appends a count at the end, or takes the last one away; O(log n).
    void PushBack(std::int64_t count);
    void PopBack();
    // The sum of the counts before position i, 0 <= i <= size.
    std::int64_t SumBefore(std::size_t i) const;
    // The position i whose count holds running sum r: SumBefore(i) <= r < SumBefore(i + 1); 0 <= r < Total().
    std::size_t PositionOf(std::int64_t r) const;
    std::int64_t Total() const { return m_nTotal; }
    std::size_t size() const { return m_tree.size() - 1; }

private:
    std::vector<std::int64_t> m_tree { 0 }; // 1-based; m_tree[0] unused
    std::int64_t m_nTotal = 0;
};

template <typename CountOf> void PrefixSumTree::Assign(std::size_t n, CountOf countOf)
{
    m_tree.assign(n + 1, 0);
    m_nTotal = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        const std::int64_t count = countOf(i - 1);
        m_tree[i] += count;
        m_nTotal += count;
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
}
