#pragma once

#include <QString>

#include <memory>

class TextMatcher;

// What the user asks to find: the text and the three toggles.
struct MatchOptions {
    bool matchCase = false;
    bool wholeWord = false;
    bool regularExpression = false;

    friend bool operator==(const MatchOptions&, const MatchOptions&) = default;
};

// A find text compiled under its options into a matcher of code-page texts, or the reason it cannot be
// (an invalid regular expression).
class MatchPattern {
public:
    static MatchPattern compile(const QString& text, const MatchOptions& options);

    bool isValid() const { return m_matcher != nullptr; }
    // Why the text has no matcher, for the user.
    const QString& error() const { return m_error; }
    std::shared_ptr<const TextMatcher> matcher() const { return m_matcher; }

private:
    std::shared_ptr<const TextMatcher> m_matcher;
    QString m_error;
};
