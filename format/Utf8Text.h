#pragma once

#include <string>
#include <string_view>

// UTF-8 texts of the text formats turned into the code page 1251 bytes of the knowledge base.
class Utf8Text {
public:
    // The code page 1251 bytes of utf8 in bytes and an empty result, or why it has none ("invalid UTF-8",
    // "character U+20AD is not in code page 1251"; the first offending character is named).
    static std::string toCp1251(std::string_view utf8, std::string& bytes);
};
