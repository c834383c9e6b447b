/*
 * Wraps the conversion to code page 1251, turning its failure record into a short phrase that a
 * caller can put into an error message.
 */
#include "Utf8Text.h"

#include "CodePage1251.h"

#include <cstdio>

std::string Utf8Text::toCp1251(std::string_view utf8, std::string& bytes)
{
    CodePage1251::Utf8Failure failure;
    if (CodePage1251::fromUtf8(utf8, bytes, &failure))
        return "";
    if (failure.invalidUtf8)
        return "invalid UTF-8";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(failure.character));
    return std::string("character ") + buffer + " is not in code page 1251";
}
