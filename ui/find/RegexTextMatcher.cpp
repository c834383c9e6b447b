/*
 * Runs a Qt regular expression over code-page bytes by widening each byte to one UTF-16 unit, so
 * an offset in the widened text is the same number in the bytes. subject() fills the shared
 * buffer, matchFrom() searches it, and the public methods build on that pair. A view from
 * subject() holds good until the next call of subject(), which rewrites the buffer.
 */
#include "RegexTextMatcher.h"

#include "CodePage1251.h"
#include "Cp1251Letters.h"

#include <array>

namespace {

// Code page 1251 has no characters beyond the basic plane, so the subject needs no surrogate pairs
// and Qt can skip its UTF-16 check on each search.
constexpr auto kMatchOptions = QRegularExpression::DontCheckSubjectStringMatchOption;

const std::array<char16_t, 256>& byteCharacters()
{
    // Filled on first use; after that a byte costs one array lookup in place of a conversion call.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t {};
        for (int b = 0; b < 256; ++b)
            t[b] = static_cast<char16_t>(CodePage1251::toUnicode(static_cast<unsigned char>(b)));
        return t;
    }();
    return table;
}

// The whole-word rule of the byte matcher: neither end of the match cuts through a word.
bool cutsNoWord(std::string_view text, std::size_t start, std::size_t end)
{
    auto word = [&](std::size_t i) { return Cp1251Letters::isWordByte(static_cast<unsigned char>(text[i])); };
    // An end is free at the edge of the text or where at least one neighbour is a non-word byte.
    // In "cat dog" the range 0 to 3 passes, while 0 to 2 fails because 'a' and 't' on both sides
    // of offset 2 are word bytes. The edge tests come first, which keeps the indexes inside the
    // text.
    const bool startFree = start == 0 || start == text.size() || !word(start - 1) || !word(start);
    const bool endFree = end == text.size() || end == 0 || !word(end) || !word(end - 1);
    return startFree && endFree;
}

} // namespace

RegexTextMatcher::RegexTextMatcher(QRegularExpression regex, bool checkWordBounds)
    : m_regex(std::move(regex))
    , m_bCheckWordBounds(checkWordBounds)
{
    // Compiles the pattern now, so that the cost does not fall on the first text matched.
    m_regex.optimize();
}

QStringView RegexTextMatcher::subject(std::string_view text) const
{
    // One buffer for every text: the conversion costs no allocation once it has grown.
    const auto& chars = byteCharacters();
    m_subject.resize(static_cast<qsizetype>(text.size()));
    char16_t* out = reinterpret_cast<char16_t*>(m_subject.data());
    for (unsigned char b : text)
        *out++ = chars[b];
    return QStringView(m_subject);
}

QRegularExpressionMatch RegexTextMatcher::matchFrom(QStringView view, std::string_view text, qsizetype from) const
{
    for (;;) {
        QRegularExpressionMatch m = m_regex.match(view, from, QRegularExpression::NormalMatch, kMatchOptions);
        if (!m.hasMatch() || !m_bCheckWordBounds)
            return m;
        const auto start = static_cast<std::size_t>(m.capturedStart(0));
        if (cutsNoWord(text, start, static_cast<std::size_t>(m.capturedEnd(0))))
            return m;
        // A rejected match is retried one character past its start, not past its end, so a later
        // match that overlaps it can still be found. For "at" in "cat at", the match at 1 cuts a
        // word, the search resumes at 2, and the match at 4 is accepted.
        from = static_cast<qsizetype>(start) + 1;
        if (from > view.size())
            return QRegularExpressionMatch();
    }
}

bool RegexTextMatcher::matches(std::string_view text) const
{
    const QStringView view = subject(text);
    return matchFrom(view, text, 0).hasMatch();
}

std::optional<TextMatcher::Match> RegexTextMatcher::find(std::string_view text, std::size_t from) const
{
    // An offset equal to the size goes through, since an empty match can lie at the very end.
    if (from > text.size())
        return std::nullopt;
    const QStringView view = subject(text);
    const QRegularExpressionMatch m = matchFrom(view, text, static_cast<qsizetype>(from));
    if (!m.hasMatch())
        return std::nullopt;
    return Match { static_cast<std::size_t>(m.capturedStart(0)), static_cast<std::size_t>(m.capturedLength(0)) };
}

std::size_t RegexTextMatcher::replaceAll(std::string_view text, std::string_view replacement, std::string& out) const
{
    const QStringView view = subject(text);
    std::string result;
    std::size_t copied = 0;
    std::size_t count = 0;
    // Copies the untouched text since the last match, then the expanded replacement; copied is the
    // source offset up to which text has been dealt with. Replacing \d+ by "<\0>" in "a1b22"
    // appends "a<1>" and then "b<22>", with copied going from 0 to 2 to 5.
    auto take = [&](const QRegularExpressionMatch& m) {
        const auto start = static_cast<std::size_t>(m.capturedStart(0));
        result.append(text.substr(copied, start - copied));
        appendReplacement(result, text, replacement, m);
        copied = static_cast<std::size_t>(m.capturedEnd(0));
        ++count;
    };
    if (!m_bCheckWordBounds) {
        // The iterator steps over empty matches the way the engine defines.
        QRegularExpressionMatchIterator it
            = m_regex.globalMatch(view, 0, QRegularExpression::NormalMatch, kMatchOptions);
        while (it.hasNext())
            take(it.next());
    } else {
        qsizetype from = 0;
        while (from <= view.size()) {
            const QRegularExpressionMatch m = matchFrom(view, text, from);
            if (!m.hasMatch())
                break;
            take(m);
            // An empty match steps on by one, or the same place would match forever.
            from = m.capturedEnd(0) + (m.capturedLength(0) == 0 ? 1 : 0);
        }
    }
    // With no match, out keeps what it held; the returned 0 tells the caller so.
    if (count == 0)
        return 0;
    result.append(text.substr(copied));
    // Assigned once the source has been read in full, so text may be a view of the very string
    // that out refers to.
    out = std::move(result);
    return count;
}

void RegexTextMatcher::appendReplacement(
    std::string& out, std::string_view text, std::string_view replacement, const QRegularExpressionMatch& m) const
{
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (c != '\\' || i + 1 == replacement.size()) {
            out.push_back(c);
            continue;
        }
        const char next = replacement[i + 1];
        // One digit is read, so "\12" means group 1 followed by the character 2.
        if (next >= '0' && next <= '9') {
            // A group that took no part, or that the pattern lacks, stands for nothing.
            const int group = next - '0';
            // Both tests are needed: when "(a)|(b)|(c)" matches "b", the last captured index is 2,
            // so group 3 fails the first test, and group 1 fails the second with a start of -1.
            if (group <= m.lastCapturedIndex() && m.capturedStart(group) >= 0)
                out.append(text.substr(static_cast<std::size_t>(m.capturedStart(group)),
                    static_cast<std::size_t>(m.capturedLength(group))));
            ++i;
        } else if (next == '\\') {
            out.push_back('\\');
            ++i;
        } else {
            // Before other characters the backslash stays and i is not moved further, so the next
            // turn copies the character itself: "\n" comes out as a backslash and an n.
            out.push_back(c);
        }
    }
}
