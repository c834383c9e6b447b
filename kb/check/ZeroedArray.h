#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include <sys/mman.h>

// An array of plain values that starts as zeros without writing them: a large one is mapped pages the kernel
// clears when each is first touched, so that making a table of hundreds of megabytes costs nothing at once.
template <typename T> class ZeroedArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    ZeroedArray() = default;
    explicit ZeroedArray(std::size_t n)
        : m_size(n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes == 0)
            return;
        if (bytes < kMapped) {
            m_data = static_cast<T*>(std::calloc(n, sizeof(T)));
        } else {
            void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            m_data = pages == MAP_FAILED ? nullptr : static_cast<T*>(pages);
            // Read at random: on 4 KB pages nearly every lookup would miss the TLB. A kernel that says no
            // leaves the small pages.
            if (m_data)
                ::madvise(pages, bytes, MADV_HUGEPAGE);
        }
        if (!m_data)
            throw std::bad_alloc();
    }
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;
    ZeroedArray(ZeroedArray&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_size(std::exchange(other.m_size, 0))
    {
    }
    ZeroedArray& operator=(ZeroedArray&& other) noexcept
    {
        if (this != &other) {
            release();
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    ~ZeroedArray() { release(); }

    std::size_t size() const { return m_size; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }

    // Writes the pages of the bytes from `from` on, up to `bytes` of them, so that the kernel maps them now
    // rather than at the first look at each, which for a table read at random comes in one burst. Returns the
    // byte reached; the values stay zero.
    std::size_t MapPages(std::size_t from, std::size_t bytes)
    {
        constexpr std::size_t kPage = 4096;
        const std::size_t total = m_size * sizeof(T);
        const std::size_t end = std::min(total, from + bytes);
        auto* raw = reinterpret_cast<volatile unsigned char*>(m_data);
        for (std::size_t at = from; at < end; at += kPage)
            raw[at] = 0;
        return end;
    }

private:
    static constexpr std::size_t kMapped = std::size_t { 1 } << 20;

    void release()
    {
        if (!m_data)
            return;
        if (m_size * sizeof(T) < kMapped)
            std::free(m_data);
        else
            ::munmap(m_data, m_size * sizeof(T));
        m_data = nullptr;
        m_size = 0;
    }

    T* m_data = nullptr;
    std::size_t m_size = 0;
};
