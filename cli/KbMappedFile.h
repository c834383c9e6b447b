#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A regular file mapped into memory read-only, with at least a page of readable zero bytes after its end for a
// reader that looks past it: the page cache's own pages, neither copied nor faulted in one by one.
//
// A file cut short by another program while it is mapped would end the process with SIGBUS; while a mapping is
// open, that signal instead ends it with a message naming the file and the status of a file error. The process
// is then between reading its input and writing its output, which is replaced only once the new one is complete.
class KbMappedFile {
public:
    // The file at path mapped, or nothing when it is not a regular file of minimumSize bytes or more or cannot be
    // opened or mapped: the caller then reads it the ordinary way, which tells why it cannot.
    static std::optional<KbMappedFile> open(const std::string& path, std::size_t minimumSize);

    KbMappedFile(KbMappedFile&& other) noexcept;
    KbMappedFile& operator=(KbMappedFile&&) = delete;
    KbMappedFile(const KbMappedFile&) = delete;
    KbMappedFile& operator=(const KbMappedFile&) = delete;
    ~KbMappedFile();

    std::string_view view() const;
    // How many bytes can be read from the start of view(): more than its size by a page at least.
    std::size_t readable() const;

private:
    KbMappedFile(const std::string& path, void* mapping, std::size_t size, std::size_t length);

    void* m_mapping;
    std::size_t m_size;
    std::size_t m_length;
};
