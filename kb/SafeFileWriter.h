#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Writes a file so that the old content survives any failure: the new content goes to a temporary file in the
// target's folder, is synced and renamed over the target, and the folder is synced. A symbolic link is followed
// and stays a link; a device or pipe, which cannot be replaced, is written directly.
class SafeFileWriter {
public:
    // Receives the new content in pieces, in order.
    class Output {
    public:
        virtual ~Output() = default;
        // Writes the piece; a failure throws KbFileError.
        virtual void Write(std::string_view piece) = 0;
    };
    using Producer = std::function<void(Output&)>;

    // Writes what produce gives to path and returns the number of bytes written. Returns nothing, without
    // touching anything, when the path cannot be opened for writing (a missing or unwritable folder, an
    // unwritable file, a folder, an empty path or one ending in "/", a link chain that cannot be followed).
    // A later failure throws KbFileError (or what produce throws) and leaves the old file as it was.
    static std::optional<std::size_t> Write(const std::string& path, const Producer& produce);
    // The same for content at hand.
    static std::optional<std::size_t> WriteBytes(const std::string& path, std::string_view bytes);
};
