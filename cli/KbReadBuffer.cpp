#include "KbReadBuffer.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include <sys/mman.h>

namespace {

// From this size on a buffer is mapped by itself, aligned to the huge page: a file of tens of megabytes then
// costs a few page faults instead of thousands, and its memory goes back to the system whole when it is freed.
constexpr std::size_t kMappedBytes = std::size_t { 4 } << 20;
constexpr std::size_t kHugePage = std::size_t { 2 } << 20;

} // namespace

KbReadBuffer::KbReadBuffer(std::size_t room)
    : m_room(room)
{
}

KbReadBuffer::KbReadBuffer(KbReadBuffer&& other) noexcept
    : m_block(std::exchange(other.m_block, Block {}))
    , m_size(std::exchange(other.m_size, 0))
    , m_capacity(std::exchange(other.m_capacity, 0))
    , m_room(other.m_room)
{
}

KbReadBuffer& KbReadBuffer::operator=(KbReadBuffer&& other) noexcept
{
    if (this != &other) {
        release(m_block);
        m_block = std::exchange(other.m_block, Block {});
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_room = other.m_room;
    }
    return *this;
}

KbReadBuffer::~KbReadBuffer()
{
    release(m_block);
}

KbReadBuffer::Block KbReadBuffer::allocate(std::size_t size)
{
    if (size < kMappedBytes)
        return Block { new char[size], nullptr, 0 };
    if (size > std::numeric_limits<std::size_t>::max() - 2 * kHugePage)
        throw std::bad_alloc();
    const std::size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
    // One huge page more than needed, so that the buffer can start on a huge page's boundary.
    const std::size_t mappingSize = length + kHugePage;
    void* mapping = ::mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    auto* bytes = reinterpret_cast<char*>(aligned);
    // Only a hint: without huge pages the buffer is read in ordinary ones.
    ::madvise(bytes, length, MADV_HUGEPAGE);
    return Block { bytes, mapping, mappingSize };
}

void KbReadBuffer::release(Block& block)
{
    if (block.mapping)
        ::munmap(block.mapping, block.mappingSize);
    else
        delete[] block.bytes;
    block = Block {};
}

void KbReadBuffer::reserve(std::size_t wanted)
{
    if (m_capacity - m_size >= wanted && m_block.bytes)
        return;
    if (wanted > std::numeric_limits<std::size_t>::max() - m_size - m_room)
        throw std::length_error("a file too large to read");
    const std::size_t capacity = m_size + wanted;
    Block block = allocate(capacity + m_room);
    if (m_size > 0)
        std::memcpy(block.bytes, m_block.bytes, m_size);
    release(m_block);
    m_block = block;
    m_capacity = capacity;
}

char* KbReadBuffer::free()
{
    return m_block.bytes + m_size;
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
    return m_block.bytes;
}

std::string_view KbReadBuffer::view() const
{
    return { m_block.bytes, m_size };
}
