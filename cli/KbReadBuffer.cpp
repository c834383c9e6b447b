/*
 * Collects a file's bytes in one block: reserve makes space, the caller writes at free() and
 * reports the amount with grow. A reserve that reallocates ends the pointers and views taken
 * before it.
 */
#include "KbReadBuffer.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

KbReadBuffer::KbReadBuffer(std::size_t room)
    : m_room(room)
{
}

void KbReadBuffer::reserve(std::size_t wanted)
{
    // The pointer test makes even reserve(0) allocate on a new buffer, so that the room exists for
    // an empty file too.
    if (m_capacity - m_size >= wanted && m_bytes)
        return;
    // Compared by subtraction, since the sum of the three sizes could wrap round and pass the
    // test.
    if (wanted > std::numeric_limits<std::size_t>::max() - m_size - m_room)
        throw std::length_error("a file too large to read");
    const std::size_t capacity = m_size + wanted;
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity + m_room);
    if (m_size > 0)
        std::memcpy(bytes.get(), m_bytes.get(), m_size);
    m_bytes = std::move(bytes);
    m_capacity = capacity;
}

char* KbReadBuffer::free()
{
    return m_bytes.get() + m_size;
}

std::size_t KbReadBuffer::freeSize() const
{
    return m_capacity - m_size;
}

void KbReadBuffer::grow(std::size_t n)
{
    m_size += n;
}

std::size_t KbReadBuffer::size() const
{
    return m_size;
}

char* KbReadBuffer::data()
{
    return m_bytes.get();
}

std::string_view KbReadBuffer::view() const
{
    return { m_bytes.get(), m_size };
}
