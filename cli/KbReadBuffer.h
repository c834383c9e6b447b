#pragma once

#include <cstddef>
#include <string_view>

// The bytes of a file as they are read: the buffer is not zero-filled first, since the read overwrites it, and it
// keeps a stated number of bytes of room after them for a reader that looks past the end.
class KbReadBuffer {
public:
    explicit KbReadBuffer(std::size_t room);
    KbReadBuffer(KbReadBuffer&& other) noexcept;
    KbReadBuffer& operator=(KbReadBuffer&& other) noexcept;
    KbReadBuffer(const KbReadBuffer&) = delete;
    KbReadBuffer& operator=(const KbReadBuffer&) = delete;
    ~KbReadBuffer();

    // Room for at least wanted bytes more before the room after them; the bytes read so far are kept. Throws
    // std::bad_alloc when the memory cannot be had.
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
    // The memory of the bytes: a large buffer is mapped on its own, in huge pages where the system has them.
    struct Block {
        char* bytes = nullptr;
        void* mapping = nullptr;
        std::size_t mappingSize = 0;
    };
    static Block allocate(std::size_t size);
    static void release(Block& block);

    Block m_block;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0; // without the room
    std::size_t m_room;
};
