#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// A move of some entries as one block: the entries of the runs (in the order before the move) are taken out,
// keeping their order among themselves, and go in as one block at target of the entries that stay. Undone, the
// block at target goes back to the runs' places. Costs follow the number of runs, not of entries.
class EntryBlockMove {
public:
    struct Run {
        int first;
        int length;
        friend bool operator==(const Run&, const Run&) = default;
    };

    EntryBlockMove() = default;
    // runs ascending, each at least one entry long; touching runs are joined.
    EntryBlockMove(std::vector<Run> runs, int target);
    // The runs of ascending indexes, each once.
    static std::vector<Run> RunsOf(const std::vector<int>& indexes);

    const std::vector<Run>& Runs() const { return m_runs; }
    int Target() const { return m_nTarget; }
    // Entries in the block.
    int Count() const { return m_nCount; }
    // True when the runs are well formed for count entries and the block fits (a record read back is checked).
    bool Fits(int count) const;
    // True when no entry changes its place.
    bool IsIdentity() const;
    // The index after the move of the entry at index before it (forward), or the other way round.
    int Map(int index, bool forward) const;
    // The first and last index whose entry may change its place.
    std::pair<int, int> Span() const;

    // Applies the move (or its undo) to a sequence of entries or of their pointers.
    template <typename Sequence> void ApplyTo(Sequence& sequence, bool forward) const
    {
        Sequence result;
        const int total = static_cast<int>(sequence.size());
        // Where each entry of result comes from.
        for (int j = 0; j < total; ++j)
            result.push_back(std::move(sequence[static_cast<std::size_t>(Map(j, !forward))]));
        sequence = std::move(result);
    }

    // The same for a sequence of one element per entry, of which only the span is rearranged.
    template <typename Sequence> void ApplyToSpan(Sequence& sequence, bool forward) const
    {
        if (m_runs.size() == 1) {
            // One run is a rotation of the span: the block and the entries it passes swap places.
            const auto at = [&](int i) { return sequence.begin() + i; };
            const int first = m_runs.front().first;
            const int length = m_runs.front().length;
            if (m_nTarget < first)
                forward ? std::rotate(at(m_nTarget), at(first), at(first + length))
                        : std::rotate(at(m_nTarget), at(m_nTarget + length), at(first + length));
            else
                forward ? std::rotate(at(first), at(first + length), at(m_nTarget + length))
                        : std::rotate(at(first), at(m_nTarget), at(m_nTarget + length));
            return;
        }
        const auto [first, last] = Span();
        std::vector<typename Sequence::value_type> result;
        result.reserve(static_cast<std::size_t>(last - first + 1));
        for (int j = first; j <= last; ++j)
            result.push_back(std::move(sequence[static_cast<std::size_t>(Map(j, !forward))]));
        std::move(result.begin(), result.end(), sequence.begin() + first);
    }

private:
    // The index before the move of the entry at index after it, and the other way.
    int before(int index) const;
    int after(int index) const;

    std::vector<Run> m_runs;
    // Entries in the runs before each run, and in all of them.
    std::vector<int> m_before;
    int m_nTarget = 0;
    int m_nCount = 0;
};
