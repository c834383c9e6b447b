#pragma once

#include <cstddef>
#include <string>

// How the item editor shows a field: a list one item per line without its bars, the author as one line.
// Lines are joined by '\n'; every offset maps one to one onto the field's bytes after its leading bar.
class ItemLines {
public:
    // The lines shown for a field's text. A list is split at each "|"; a leading part before the first "|"
    // (text that the file cannot keep) becomes the first line.
    static std::string ToLines(const std::string& field, bool isList);
    // What the lines write back: for a list "|" followed by the lines joined by "|", or an empty text when there
    // are no lines; the author as it stands, a line break becoming a blank.
    static std::string FromLines(const std::string& lines, bool isList);
    // The line breaks of lines as the field writes them: a bar in a list, a blank in the author.
    static std::string BreaksToField(std::string lines, bool isList);
    // True when a list's text starts with a leading part that the first line shows.
    static bool HasLeadingPart(const std::string& field);
    // True when FromLines(ToLines(field)) gives field back, so a change in the lines is the same change, one
    // byte further on, in the field.
    static bool IsCanonical(const std::string& field, bool isList);
    // Where line offset p lies in a canonical field's text, and how long its lines are.
    static std::size_t FieldOffset(std::size_t p, bool isList) { return isList ? p + 1 : p; }
    static std::size_t LinesLength(const std::string& canonical, bool isList)
    {
        return isList ? canonical.size() - 1 : canonical.size();
    }
    // How many items the field holds: the bars of a list, plus its leading part; 1 for an author with text.
    static int Count(const std::string& field, bool isList);
};
