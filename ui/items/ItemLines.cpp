/*
 * Turns a field's text into newline-joined lines and back by swapping single bytes, so only a
 * list's first bar changes the length.
 */
#include "ItemLines.h"

#include <algorithm>

std::string ItemLines::ToLines(const std::string& field, bool isList)
{
    if (!isList)
        return field;
    // Both "|a|b" and "a|b" become two lines, a and b; written back they give "|a|b", so only the
    // first form survives the round trip.
    std::string lines = field.starts_with('|') ? field.substr(1) : field;
    std::replace(lines.begin(), lines.end(), '|', '\n');
    return lines;
}

std::string ItemLines::FromLines(const std::string& lines, bool isList)
{
    if (isList && !lines.empty()) {
        std::string field(1, '|');
        field += BreaksToField(lines, true);
        return field;
    }
    return BreaksToField(lines, isList);
}

std::string ItemLines::BreaksToField(std::string lines, bool isList)
{
    std::replace(lines.begin(), lines.end(), '\n', isList ? '|' : ' ');
    return lines;
}

bool ItemLines::HasLeadingPart(const std::string& field)
{
    return !field.empty() && field.front() != '|';
}

bool ItemLines::IsCanonical(const std::string& field, bool isList)
{
    // A raw line break would come back as a bar or a blank, changing the text.
    if (field.find('\n') != std::string::npos)
        return false;
    // "|" shows as no lines, which would write back an empty text; typing there still writes "|" plus the line.
    return !isList || field.starts_with('|');
}

int ItemLines::Count(const std::string& field, bool isList)
{
    if (!isList)
        return field.empty() ? 0 : 1;
    // "a|b" has one bar plus its leading part, so 2.
    return static_cast<int>(std::count(field.begin(), field.end(), '|')) + (HasLeadingPart(field) ? 1 : 0);
}
