#include "MatchPattern.h"

#include "BytePatternMatcher.h"
#include "QtTranslation.h"
#include "RegexTextMatcher.h"
#include "Resource.h"
#include "TextCodec.h"

#include <QRegularExpression>

MatchPattern MatchPattern::compile(const QString& text, const MatchOptions& options)
{
    MatchPattern pattern;
    if (!options.regularExpression) {
        const std::optional<std::string> bytes = TextCodec::fromQString(text);
        if (!bytes) {
            pattern.m_error = QString::fromUtf8(IDS_FIND_OUTSIDE_CODE_PAGE);
            return pattern;
        }
        pattern.m_matcher = std::make_shared<BytePatternMatcher>(*bytes, options.matchCase, options.wholeWord);
        return pattern;
    }

    QRegularExpression::PatternOptions flags = QRegularExpression::UseUnicodePropertiesOption;
    if (!options.matchCase)
        flags |= QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression regex(text, flags);
    if (!regex.isValid()) {
        // Qt's reason is quoted in Russian, as the rest of the message is.
        pattern.m_error = QString::fromUtf8(IDS_FIND_BAD_PATTERN)
                              .arg(QtTranslation::russian("QRegularExpression", regex.errorString()))
                              .arg(regex.patternErrorOffset());
        return pattern;
    }
    if (!options.wholeWord) {
        pattern.m_matcher = std::make_shared<RegexTextMatcher>(regex);
        return pattern;
    }
    // Each end of a whole-word match lies next to a non-word character, inside or outside the match. The
    // "\E" closes a quotation the pattern left open; a pattern that still escapes the group (a comment of
    // extended mode running to its end) is checked match by match instead.
    const QRegularExpression wrapped(
        QStringLiteral("(?:(?<!\\w)|(?!\\w))(?:") + text + QStringLiteral("\\E)(?:(?<!\\w)|(?!\\w))"), flags);
    if (wrapped.isValid() && wrapped.captureCount() == regex.captureCount())
        pattern.m_matcher = std::make_shared<RegexTextMatcher>(wrapped);
    else
        pattern.m_matcher = std::make_shared<RegexTextMatcher>(regex, true);
    return pattern;
}
