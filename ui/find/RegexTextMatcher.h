#pragma once

#include "TextMatcher.h"

#include <QRegularExpression>
#include <QString>

// A regular expression (Qt's, Unicode) on code-page texts. Each text is seen as one character per byte, so
// the positions it reports are byte positions. Not for use from two threads at once: it keeps one subject buffer.
class RegexTextMatcher : public TextMatcher {
public:
    // regex must be valid. With checkWordBounds set, a match only counts where it cuts through no word (for
    // patterns that the whole-word wrapping cannot enclose).
    explicit RegexTextMatcher(QRegularExpression regex, bool checkWordBounds = false);

    bool matches(std::string_view text) const override;
    std::optional<Match> find(std::string_view text, std::size_t from) const override;
    // "\0" to "\9" in the replacement stand for the match and its groups, "\\" for one backslash.
    std::size_t replaceAll(std::string_view text, std::string_view replacement, std::string& out) const override;

private:
    QStringView subject(std::string_view text) const;
    QRegularExpressionMatch matchFrom(QStringView view, std::string_view text, qsizetype from) const;
    void appendReplacement(
        std::string& out, std::string_view text, std::string_view replacement, const QRegularExpressionMatch& m) const;

    QRegularExpression m_regex;
    bool m_bCheckWordBounds;
    mutable QString m_subject;
};
