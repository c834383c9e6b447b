#pragma once

#include <span>
#include <string_view>

class KbFormat;

// Every format a knowledge base is read from and written to: the project file first, then the exchange formats.
class KbFormats {
public:
    // All formats, the project file first.
    static std::span<const KbFormat* const> all();
    // The formats other than the project file: what import and export offer.
    static std::span<const KbFormat* const> exchange();
    // The project file's format.
    static const KbFormat& projectFile();
    // The format of that name ("csv"), or null.
    static const KbFormat* byName(std::string_view name);
    // The format whose extension the path has (letter case ignored), or null.
    static const KbFormat* byFileName(std::string_view path);
};
