/*
 * Counts distinct 64-bit hashes by spreading them by their top bits and passing each bucket
 * through a small set of its own. Equal hashes share a bucket, so the buckets' counts simply add
 * up. BitsFor sets the number of buckets, and the input comes back grouped by bucket.
 */
#include "HashPartition.h"

#include <algorithm>
#include <bit>

int HashPartition::BitsFor(std::size_t n)
{
    constexpr std::size_t kBucket = 1024;
    // For 5000 values 5000 / 1024 is 4, which takes 3 bits: 8 buckets of 625 on average. Past 16
    // bits the buckets grow instead.
    return n <= kBucket ? 0 : std::min(16, static_cast<int>(std::bit_width(n / kBucket)));
}

std::int64_t HashPartition::DistinctCount(std::vector<std::uint64_t>& hashes)
{
    const int bits = BitsFor(hashes.size());
    const std::size_t buckets = std::size_t { 1 } << bits;
    // Counts are kept one place up, so that the running sum turns them into starts: counts 3 and 2
    // give 0, 3, 5.
    std::vector<std::size_t> starts(buckets + 1, 0);
    for (std::uint64_t hash : hashes)
        ++starts[BucketOf(hash, bits) + 1];
    for (std::size_t b = 0; b < buckets; ++b)
        starts[b + 1] += starts[b];
    std::vector<std::uint64_t> spread(hashes.size());
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    for (std::uint64_t hash : hashes)
        spread[next[BucketOf(hash, bits)]++] = hash;
    // Each bucket through a small open-addressing set of its own; 0 marks a free slot, so a hash 0 is told by a
    // flag.
    std::size_t largest = 0;
    for (std::size_t b = 0; b < buckets; ++b)
        largest = std::max(largest, starts[b + 1] - starts[b]);
    std::vector<std::uint64_t> slots(std::bit_ceil(std::max<std::size_t>(16, largest * 2)));
    std::int64_t distinct = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t size = starts[b + 1] - starts[b];
        if (size == 0)
            continue;
        // The set is at most half full, so a probe ends, and a small bucket clears only the slots
        // it uses.
        const std::size_t mask = std::bit_ceil(std::max<std::size_t>(16, size * 2)) - 1;
        std::fill(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(mask + 1), 0);
        bool sawZero = false;
        for (std::size_t at = starts[b]; at < starts[b + 1]; ++at) {
            const std::uint64_t hash = spread[at];
            if (hash == 0) {
                distinct += sawZero ? 0 : 1;
                sawZero = true;
                continue;
            }
            std::size_t slot = static_cast<std::size_t>(hash) & mask;
            while (slots[slot] != 0 && slots[slot] != hash)
                slot = (slot + 1) & mask;
            if (slots[slot] == 0) {
                slots[slot] = hash;
                ++distinct;
            }
        }
    }
    hashes = std::move(spread);
    return distinct;
}
