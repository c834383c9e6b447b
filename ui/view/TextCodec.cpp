/*
 * Converts between code-page bytes and QString one character at a time: a table of 256 characters,
 * built on first use, serves one direction and byteOf the other. Because fromQString and
 * isEncodable both ask byteOf, they agree on which texts can be stored.
 */
#include "TextCodec.h"

#include "CodePage1251.h"

#include <array>

namespace {

const std::array<QChar, 256>& byteChars()
{
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> chars {};
        for (int b = 0; b < 256; ++b)
            chars[b] = QChar(static_cast<char16_t>(CodePage1251::toUnicode(static_cast<unsigned char>(b))));
        return chars;
    }();
    return table;
}

int byteOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u;
    return CodePage1251::fromUnicode(u);
}

} // namespace

QString TextCodec::toQString(std::string_view bytes)
{
    const auto& chars = byteChars();
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    // The unsigned type matters: a byte such as 0xC0 in a signed char would be a negative index.
    for (unsigned char b : bytes)
        *out++ = chars[b];
    return text;
}

std::optional<std::string> TextCodec::fromQString(const QString& text)
{
    std::string bytes(static_cast<size_t>(text.size()), '\0');
    size_t i = 0;
    for (QChar c : text) {
        const int b = byteOf(c);
        // One character without a byte discards the whole result, so callers don't get a shortened
        // text.
        if (b < 0)
            return std::nullopt;
        bytes[i++] = static_cast<char>(b);
    }
    return bytes;
}

bool TextCodec::isEncodable(const QString& text)
{
    for (QChar c : text) {
        if (byteOf(c) < 0)
            return false;
    }
    return true;
}
