#pragma once

#include <stdexcept>
#include <string>

// Content of a named input that is refused, its message already beginning with the file's name and the place:
// "bot.json:5:12: entries[2].keys: character U+1F600 is not in code page 1251".
class KbInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
