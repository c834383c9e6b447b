/*
 * Turns the bytes of a path into a QString and back without losing any, even where they are not
 * UTF-8. decode asks validSequence for the length of each sequence and stores a byte that starts
 * no valid one as a lone surrogate; encode looks for those surrogates and writes the bytes back.
 * canonical sends a path through encode, realpath and decode in turn. No state is kept between
 * calls.
 */
#include "LocalFileName.h"

#include <QDir>

#include <cstdlib>
#include <memory>

namespace {

// The byte 0xE9 becomes U+DCE9. Bytes below 0x80 are valid by themselves, so the escapes start at
// U+DC80.
constexpr char16_t kEscapeBase = 0xDC00;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at bytes[i], or 0 (overlong forms, surrogates and values above
// U+10FFFF are not valid).
qsizetype validSequence(const QByteArray& bytes, qsizetype i, char32_t& value)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[i + k]); };
    const unsigned char lead = at(0);
    qsizetype length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        value = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the array fails here, before the loop could read past it.
    if (i + length > bytes.size())
        return 0;
    for (qsizetype k = 1; k < length; ++k) {
        if (!isContinuation(at(k)))
            return 0;
        value = (value << 6) | (at(k) & 0x3F);
    }
    // The bytes C0 80 give the value 0, which is below the minimum 0x80 of two bytes, so they are
    // refused.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString LocalFileName::decode(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t value = 0;
        const qsizetype length = validSequence(bytes, i, value);
        if (length == 0) {
            // Only one byte is consumed, so that the next one can still start a valid sequence of
            // its own.
            text.append(QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i]))));
            ++i;
            continue;
        }
        if (value >= 0x10000) {
            const char32_t both[1] = { value };
            text.append(QString::fromUcs4(both, 1));
        } else {
            text.append(QChar(static_cast<char16_t>(value)));
        }
        i += length;
    }
    return text;
}

QByteArray LocalFileName::encode(const QString& path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype runStart = 0;
    // Runs of ordinary text go through Qt's UTF-8 encoder; an escaped byte goes back as itself.
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // A low surrogate right after a high one is half of an ordinary character, not an escaped
        // byte.
        const bool escaped = unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF
            && !(i > 0 && QChar::isHighSurrogate(path[i - 1].unicode()));
        if (!escaped)
            continue;
        bytes += QStringView(path).mid(runStart, i - runStart).toUtf8();
        bytes += static_cast<char>(unit - kEscapeBase);
        runStart = i + 1;
    }
    bytes += QStringView(path).mid(runStart).toUtf8();
    return bytes;
}

QString LocalFileName::canonical(const QString& path)
{
    if (path.isEmpty())
        return {};
    // Given a null buffer, realpath allocates the result with malloc, hence std::free as the
    // deleter.
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(encode(path).constData(), nullptr), &std::free);
    return resolved ? decode(QByteArray(resolved.get())) : QString();
}
