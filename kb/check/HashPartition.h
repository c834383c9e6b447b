#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Well-mixed 64-bit hashes spread by their top bits into buckets, each small enough for the caches: a table
// filled bucket after bucket is touched region after region rather than at random.
class HashPartition {
public:
    // The number of top bits that gives buckets of about a thousand of n values.
    static int BitsFor(std::size_t n);
    // The bucket of a hash under bits top bits.
    static std::size_t BucketOf(std::uint64_t hash, int bits)
    {
        return bits == 0 ? 0 : static_cast<std::size_t>(hash >> (64 - bits));
    }
    // The number of distinct values; reorders them.
    static std::int64_t DistinctCount(std::vector<std::uint64_t>& hashes);
};
