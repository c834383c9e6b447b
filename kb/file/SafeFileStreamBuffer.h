#pragma once

#include "SafeFileWriter.h"

#include <array>
#include <streambuf>

// A stream buffer that hands what a std::ostream writes to a SafeFileWriter's output in pieces of 64 KB, so that
// a writer of streams can write a file safely without building the whole content first. The output's failure
// (KbFileError) comes out of the stream's write when the stream has badbit among its exceptions.
class SafeFileStreamBuffer final : public std::streambuf {
public:
    explicit SafeFileStreamBuffer(SafeFileWriter::Output& output);
    SafeFileStreamBuffer(const SafeFileStreamBuffer&) = delete;
    SafeFileStreamBuffer& operator=(const SafeFileStreamBuffer&) = delete;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void pass();

    SafeFileWriter::Output& m_output;
    std::array<char, 64 * 1024> m_buffer;
};
