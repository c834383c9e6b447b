#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

// The one conversion between the model's code-page-1251 bytes and the widgets' text: one character per byte,
// so a text nobody touched goes back byte for byte.
class TextCodec {
public:
    static QString toQString(std::string_view bytes);
    // The bytes of text, or nothing when a character has no byte in the code page.
    static std::optional<std::string> fromQString(const QString& text);
    // True when every character of text has a byte in the code page.
    static bool isEncodable(const QString& text);
};
