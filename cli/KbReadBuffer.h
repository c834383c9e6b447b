#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

// The bytes of a file as they are read: the buffer is not zero-filled first, since the read overwrites it, and it
// keeps a stated number of bytes of room after them for a reader that looks past the end.
class KbReadBuffer {
public:
    explicit KbReadBuffer(std::size_t room);

    // Room for at least wanted bytes more before the room after them; the bytes read so far are kept.
    void reserve(std::size_t wanted);
    // Where the next bytes go, and how many fit there.
    char* free();
    std::size_t freeSize() const;
    // Counts n bytes more as read (n <= freeSize()).
    void grow(std::size_t n);

    std::size_t size() const;
    // The bytes read, followed by the room; the room holds no defined bytes.
    char* data();
    std::string_view view() const;

private:
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0; // without the room
    std::size_t m_room;
};
