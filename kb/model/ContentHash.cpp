/*
 * Hashes a byte stream in 32-byte stripes, each spread over four 64-bit lanes, eight bytes to a
 * lane. Feed runs full stripes through Stripe and leaves the rest, at most 31 bytes, in m_pending
 * for the next call, so a stripe holds the same bytes however the stream was cut. Value folds
 * lanes, length and pending bytes into a local variable and changes no member.
 */
#include "ContentHash.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

// r must lie between 1 and 63: at 0 the right shift would be by 64, which is undefined.
std::uint64_t rotl(std::uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

std::uint64_t read64(const unsigned char* p)
{
    // A stripe may start at any address in the caller's data, so the bytes are copied out instead
    // of read through a cast pointer.
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t read32(const unsigned char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t round(std::uint64_t lane, std::uint64_t input)
{
    lane += input * kPrime2;
    return rotl(lane, 31) * kPrime1;
}

std::uint64_t mergeLane(std::uint64_t hash, std::uint64_t lane)
{
    hash ^= round(0, lane);
    return hash * kPrime1 + kPrime4;
}

} // namespace

ContentHash::ContentHash()
    : m_lanes { kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1 }
{
}

void ContentHash::Feed(const char* data, std::size_t size)
{
    // An empty piece may come without any bytes behind it (a null pointer), which memcpy must never see.
    if (size == 0)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    m_nLength += size;
    if (m_nPending > 0) {
        // With 20 bytes pending and 50 fed, 12 complete the stripe, the next 32 are hashed
        // straight from the caller's data and 6 are left pending.
        const std::size_t take = std::min(size, sizeof m_pending - m_nPending);
        std::memcpy(m_pending + m_nPending, p, take);
        m_nPending += take;
        p += take;
        size -= take;
        if (m_nPending < sizeof m_pending)
            return;
        Stripe(m_pending);
        m_nPending = 0;
    }
    // Four independent lanes keep the multiplier busy: several bytes per cycle on large inputs.
    while (size >= 32) {
        Stripe(p);
        p += 32;
        size -= 32;
    }
    std::memcpy(m_pending, p, size);
    m_nPending = size;
}

std::uint64_t ContentHash::Value() const
{
    std::uint64_t hash;
    // Below 32 bytes no stripe has run and the lanes still hold their starting values, so they are
    // not merged.
    if (m_nLength >= 32) {
        hash = rotl(m_lanes[0], 1) + rotl(m_lanes[1], 7) + rotl(m_lanes[2], 12) + rotl(m_lanes[3], 18);
        for (std::uint64_t lane : m_lanes)
            hash = mergeLane(hash, lane);
    } else {
        hash = m_lanes[2] + kPrime5;
    }
    hash += m_nLength;
    const unsigned char* p = m_pending;
    std::size_t left = m_nPending;
    while (left >= 8) {
        hash ^= round(0, read64(p));
        hash = rotl(hash, 27) * kPrime1 + kPrime4;
        p += 8;
        left -= 8;
    }
    if (left >= 4) {
        hash ^= static_cast<std::uint64_t>(read32(p)) * kPrime1;
        hash = rotl(hash, 23) * kPrime2 + kPrime3;
        p += 4;
        left -= 4;
    }
    while (left > 0) {
        hash ^= (*p) * kPrime5;
        hash = rotl(hash, 11) * kPrime1;
        ++p;
        --left;
    }
    // Multiplying carries differences only towards higher bits; the shifts bring them back down to
    // the low ones.
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    hash ^= hash >> 32;
    return hash;
}

std::uint64_t ContentHash::Of(std::string_view bytes)
{
    ContentHash hash;
    hash.Feed(bytes);
    return hash.Value();
}

void ContentHash::Stripe(const unsigned char* stripe)
{
    for (int lane = 0; lane < 4; ++lane)
        m_lanes[lane] = round(m_lanes[lane], read64(stripe + 8 * lane));
}
