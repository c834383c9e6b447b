#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A fast 64-bit hash of a byte stream fed in pieces of any size; the same bytes give the same value however they
// are split. It tells changed content apart, it is no protection against someone forging a collision.
class ContentHash {
public:
    ContentHash();

    // Adds the bytes to the stream.
    void Feed(const char* data, std::size_t size);
    void Feed(std::string_view bytes) { Feed(bytes.data(), bytes.size()); }
    // The hash of every byte fed so far; feeding may go on afterwards.
    std::uint64_t Value() const;

    // The hash of bytes alone.
    static std::uint64_t Of(std::string_view bytes);

private:
    void Stripe(const unsigned char* stripe);

    std::uint64_t m_lanes[4];
    std::uint64_t m_nLength = 0;
    unsigned char m_pending[32];
    std::size_t m_nPending = 0;
};
