/*
 * Gathers small stream writes and passes them on in order when the buffer runs full or the stream
 * is flushed; destruction passes nothing on, so the last bytes need a flush.
 */
#include "SafeFileStreamBuffer.h"

#include <cstring>
#include <string_view>

SafeFileStreamBuffer::SafeFileStreamBuffer(SafeFileWriter::Output& output)
    : m_output(output)
{
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

void SafeFileStreamBuffer::pass()
{
    if (pptr() > pbase())
        m_output.Write(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
    // Not reached when Write throws, so the bytes then stay pending.
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

SafeFileStreamBuffer::int_type SafeFileStreamBuffer::overflow(int_type c)
{
    pass();
    // With eof there is no character to store, and returning eof would signal failure.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize SafeFileStreamBuffer::xsputn(const char* s, std::streamsize n)
{
    const auto size = static_cast<std::size_t>(n);
    const auto room = static_cast<std::size_t>(epptr() - pptr());
    if (size <= room) {
        std::memcpy(pptr(), s, size);
        pbump(static_cast<int>(size));
        return n;
    }
    // A piece larger than the room left goes out as it is, after what the buffer holds.
    pass();
    // With 60000 bytes held, a piece of 10000 exceeds the room of 5536 and is buffered after the
    // pass; 65536 or more bypass the buffer.
    if (size >= m_buffer.size()) {
        m_output.Write(std::string_view(s, size));
        return n;
    }
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(size));
    return n;
}

int SafeFileStreamBuffer::sync()
{
    pass();
    return 0;
}
