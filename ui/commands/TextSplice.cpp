#include "TextSplice.h"

#include <algorithm>
#include <cstring>

namespace {

// Texts are compared a block at a time: a keystroke in a text of megabytes costs a few memcmp calls.
constexpr std::size_t kBlock = 256;

// The length of the common beginning of a and b.
std::size_t commonPrefix(const char* a, std::size_t aSize, const char* b, std::size_t bSize)
{
    const std::size_t limit = std::min(aSize, bSize);
    std::size_t n = 0;
    while (n + kBlock <= limit && std::memcmp(a + n, b + n, kBlock) == 0)
        n += kBlock;
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

// The length of the common end of a and b, at most limit.
std::size_t commonSuffix(const char* a, std::size_t aSize, const char* b, std::size_t bSize, std::size_t limit)
{
    std::size_t n = 0;
    while (n + kBlock <= limit && std::memcmp(a + aSize - n - kBlock, b + bSize - n - kBlock, kBlock) == 0)
        n += kBlock;
    while (n < limit && a[aSize - 1 - n] == b[bSize - 1 - n])
        ++n;
    return n;
}

} // namespace

TextSplice TextSplice::between(const std::string& before, const std::string& after)
{
    const std::size_t prefix = commonPrefix(before.data(), before.size(), after.data(), after.size());
    const std::size_t suffix = commonSuffix(
        before.data(), before.size(), after.data(), after.size(), std::min(before.size(), after.size()) - prefix);
    TextSplice splice;
    splice.m_nPos = prefix;
    splice.m_nLength = after.size() - prefix - suffix;
    splice.m_strBytes = before.substr(prefix, before.size() - prefix - suffix);
    return splice;
}

TextSplice TextSplice::replacing(std::size_t pos, std::size_t length, std::string bytes)
{
    TextSplice splice;
    splice.m_nPos = pos;
    splice.m_nLength = length;
    splice.m_strBytes = std::move(bytes);
    return splice;
}

void TextSplice::applyTo(std::string& text)
{
    std::string removed = text.substr(m_nPos, m_nLength);
    text.replace(m_nPos, m_nLength, m_strBytes);
    m_nLength = m_strBytes.size();
    m_strBytes = std::move(removed);
}

void TextSplice::absorb(const TextSplice& later, const std::string& current)
{
    // In the text between the two (t1) this splice's bytes stand at [m_nPos, m_nPos + m_nLength) and the later
    // one's held bytes at [later.m_nPos, later.m_nPos + its held length). Both lie in [start, end1) of t1.
    const std::size_t laterHeld = later.m_strBytes.size();
    const std::size_t start = std::min(m_nPos, later.m_nPos);
    const std::size_t end1 = std::max(m_nPos + m_nLength, later.m_nPos + laterHeld);
    const std::size_t end2 = end1 - laterHeld + later.m_nLength;

    // t1's bytes in [start, end1), from current and the later splice's held bytes.
    std::string between;
    between.reserve(end1 - start);
    between.append(current, start, later.m_nPos - start);
    between.append(later.m_strBytes);
    between.append(current, later.m_nPos + later.m_nLength, end2 - (later.m_nPos + later.m_nLength));

    // The bytes before both in the same range: this splice's held bytes in place of what it put there.
    std::string before;
    before.reserve(between.size() - m_nLength + m_strBytes.size());
    before.append(between, 0, m_nPos - start);
    before.append(m_strBytes);
    before.append(between, m_nPos + m_nLength - start, std::string::npos);

    // Only the bytes that really differ stay, so typing undone by hand leaves nothing to undo.
    const char* now = current.data() + start;
    const std::size_t nowSize = end2 - start;
    const std::size_t prefix = commonPrefix(before.data(), before.size(), now, nowSize);
    const std::size_t suffix
        = commonSuffix(before.data(), before.size(), now, nowSize, std::min(before.size(), nowSize) - prefix);
    m_nPos = start + prefix;
    m_nLength = nowSize - prefix - suffix;
    m_strBytes = before.substr(prefix, before.size() - prefix - suffix);
}
