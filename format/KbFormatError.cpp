/*
 * Composes the message of a format error and turns a byte offset into a line and column.
 */
#include "KbFormatError.h"

#include <algorithm>
#include <utility>

namespace {

std::string describe(const std::string& field, const std::string& reason)
{
    return field.empty() ? reason : field + ": " + reason;
}

} // namespace

// The base class is initialised first, so describe sees both strings before they are moved into
// the members.
KbFormatError::KbFormatError(
    std::string field, std::string reason, std::size_t line, std::size_t column, char32_t missingCharacter)
    : std::runtime_error(describe(field, reason))
    , m_strField(std::move(field))
    , m_strReason(std::move(reason))
    , m_nLine(line)
    , m_nColumn(column)
    , m_missingCharacter(missingCharacter)
{
}

KbFormatError::Position KbFormatError::positionIn(std::string_view text, std::size_t offset)
{
    const std::string_view before = text.substr(0, std::min(offset, text.size()));
    const std::size_t lineStart = before.find_last_of('\n') + 1;
    Position position { 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')), 1 };
    // UTF-8 continuation bytes belong to the character before them.
    for (const char c : before.substr(lineStart))
        position.column += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    return position;
}
