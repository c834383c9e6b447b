/*
 * Holds the constant format objects and looks them up by exact name or by file extension. The
 * lists and lookups share one fixed array of pointers to these objects, so results stay valid
 * while the program runs and callers must not delete them.
 */
#include "KbFormats.h"

#include "CsvFormat.h"
#include "JsonFormat.h"
#include "ProjectFileFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace {

const ProjectFileFormat kProjectFile;
const JsonFormat kJson;
const CsvFormat kCsv;
// exchange() drops the first element, so the project file must stay there.
const std::array<const KbFormat*, 3> kAll = { &kProjectFile, &kJson, &kCsv };

std::string lowered(std::string_view text)
{
    std::string out(text);
    // Taking unsigned char matters: tolower is undefined for the negative values a plain char may
    // hold.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

} // namespace

std::span<const KbFormat* const> KbFormats::all()
{
    return kAll;
}

std::span<const KbFormat* const> KbFormats::exchange()
{
    return std::span<const KbFormat* const>(kAll).subspan(1);
}

const KbFormat& KbFormats::projectFile()
{
    return kProjectFile;
}

const KbFormat* KbFormats::byName(std::string_view name)
{
    for (const KbFormat* format : kAll) {
        if (format->name() == name)
            return format;
    }
    return nullptr;
}

const KbFormat* KbFormats::byFileName(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // A leading dot starts no extension: ".json" gives null, while "dir.x/Base.JSON" is looked up
    // as "json".
    if (dot == std::string_view::npos || dot == 0)
        return nullptr;
    const std::string extension = lowered(name.substr(dot + 1));
    for (const KbFormat* format : kAll) {
        if (format->extension() == extension)
            return format;
    }
    return nullptr;
}
