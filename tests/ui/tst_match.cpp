// The find patterns as the filter bar and the replace dialog compile them: the regular-expression form on
// code-page texts beside the byte form, the same whole-word rule in both, references in replacements, and
// invalid patterns.
#include "BytePatternMatcher.h"
#include "MatchPattern.h"
#include "TextCodec.h"
#include "TextMatcher.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <string>
#include <vector>

namespace {

// The result is unwrapped without a check, so a text passed here has to be one the code page can
// hold.
std::string cp(const QString& text)
{
    return TextCodec::fromQString(text).value();
}

// The flags are filled in by position: three bools in another order would still compile and
// quietly test something else.
MatchOptions options(bool matchCase, bool wholeWord, bool regex)
{
    return MatchOptions { matchCase, wholeWord, regex };
}

// Collects the starts of matches, overlapping ones too, because each search resumes one past the
// last start: "aa" in "aaa" gives 0 and 1. The pattern must not match empty text, or a match at
// the very end would start the next search beyond the text.
std::vector<std::size_t> positions(const TextMatcher& matcher, const std::string& text)
{
    std::vector<std::size_t> found;
    for (auto m = matcher.find(text, 0); m; m = matcher.find(text, m->position + 1))
        found.push_back(m->position);
    return found;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and "_data" added. The
// cases share no state; each compiles its own pattern.
class TestMatch : public QObject {
    Q_OBJECT
private slots:
    void regexMatches_data();
    void regexMatches();
    void regexReplaces_data();
    void regexReplaces();
    void invalidPatterns_data();
    void invalidPatterns();
    void regexAgreesWithBytesOnLiterals();
};

void TestMatch::regexMatches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("expected");

    QTest::newRow("any character") << "прив.т"
                                   << "|привет" << true << false << true;
    QTest::newRow("letter case matters") << "ПРИВЕТ"
                                         << "|привет" << true << false << false;
    QTest::newRow("Cyrillic folded") << "ПРИВЕТ"
                                     << "|привет" << false << false << true;
    // Ё lies outside the unbroken run А to Я, in Unicode as in the code page, so a folding that
    // only shifts that range would miss it.
    QTest::newRow("Ё folded") << "Ёж"
                              << "|ёжик" << false << false << true;
    // Folding joins the two cases of one letter and does not join different letters, even those
    // often written for each other.
    QTest::newRow("Ё is not Е") << "ёж"
                                << "|ежик" << false << false << false;
    // By default \w in the regular-expression library covers ASCII only, so this row fails if the
    // pattern is compiled without Unicode classes.
    QTest::newRow("\\w covers Cyrillic") << "^\\|\\w+$"
                                         << "|здравствуй" << true << false << true;
    QTest::newRow("\\b at a Cyrillic word's end") << "дел\\b"
                                                  << "|дела" << true << false << false;
    QTest::newRow("anchors hold per text") << "^да$"
                                           << "да" << true << false << true;
    // An empty match counts as a match: find() must return a value at position 0 of a text with no
    // characters.
    QTest::newRow("empty text") << "^$"
                                << "" << true << false << true;
    // 0x98 is the one byte windows-1251 leaves unassigned. It still has to pass through the codec
    // and be reachable from a pattern.
    QTest::newRow("0x98 is a character") << "\\x{98}" << QString(QChar(0x98)) << true << false << true;
    QTest::newRow("whole word not inside a word") << "да"
                                                  << "|даже" << true << true << false;
    // The first "да", at 1, runs on into "же" and is refused; the search must go on to the one at
    // 6.
    QTest::newRow("whole word between bars") << "да"
                                             << "|даже|да" << true << true << true;
    // The match begins with the bar itself, so the "у" before it does not make it part of a longer
    // word.
    QTest::newRow("whole word with its own bar") << "\\|да"
                                                 << "ну|да" << true << true << true;
    // The first alternative matches "ab", which the "c" after it rules out. The bounds must
    // therefore take part in the matching, so that "abc" is tried at the same place; testing only
    // the first hit afterwards would find nothing.
    QTest::newRow("whole word: the longer alternative") << "ab|abc"
                                                        << "abc" << true << true << true;
    // \Q without \E quotes up to the pattern's end, so a word bound simply appended to the pattern
    // would be read as literal text.
    QTest::newRow("whole word: open quotation") << "\\Qa.b"
                                                << "x a.b" << true << true << true;
    QTest::newRow("whole word: open quotation inside") << "\\Qa.b"
                                                       << "xa.b" << true << true << false;
    // In extended mode the comment runs to the end of the line and would swallow anything appended
    // there, a closing parenthesis included.
    QTest::newRow("whole word: extended-mode comment") << "(?x) да # the word"
                                                       << "|да|" << true << true << true;
    QTest::newRow("whole word: extended-mode comment inside") << "(?x) да # the word"
                                                              << "|даже" << true << true << false;
    QTest::newRow("whole word folded") << "ДА"
                                       << "|Да" << false << true << true;
}

void TestMatch::regexMatches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(bool, expected);
    const MatchPattern compiled = MatchPattern::compile(pattern, options(matchCase, wholeWord, true));
    QVERIFY2(compiled.isValid(), qPrintable(compiled.error()));
    // Both entry points are held to one answer, so a yes-or-no test cannot drift from the search
    // that gives positions.
    QCOMPARE(compiled.matcher()->matches(cp(text)), expected);
    QCOMPARE(compiled.matcher()->find(cp(text), 0).has_value(), expected);
}

void TestMatch::regexReplaces_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("count");

    QTest::newRow("groups swap") << "(\\w+)@(\\w+)"
                                 << "|иван@дом|x"
                                 << "\\2 у \\1" << false << "|дом у иван|x" << 1;
    QTest::newRow("\\0 is the match") << "да"
                                      << "да, да"
                                      << "<\\0>" << false << "<да>, <да>" << 2;
    // The replacement is two backslashes and a 1. The pair is taken first and gives one backslash,
    // so the 1 is plain text and no group reference.
    QTest::newRow("\\\\ is a backslash") << "x"
                                         << "x"
                                         << "\\\\1" << false << "\\1" << 1;
    // At "a" the second group takes no part and gives "[]"; at "b" it holds the letter and gives
    // "[b]".
    QTest::newRow("missing group is empty") << "(a)|(b)"
                                            << "ab"
                                            << "[\\2]" << false << "[][b]" << 2;
    QTest::newRow("group beyond the pattern is empty") << "a"
                                                       << "a"
                                                       << "\\7." << false << "." << 1;
    // A backslash before a letter, and one that ends the replacement, come out as written.
    QTest::newRow("other escapes stay") << "a"
                                        << "a"
                                        << "\\n\\" << false << "\\n\\" << 1;
    // Empty matches at 0, 1 and 2 each insert a dash. The loop has to step over a character after
    // an empty match, or it would never leave position 0.
    QTest::newRow("empty matches insert") << "x*"
                                          << "ab"
                                          << "-" << false << "-a-b-" << 3;
    QTest::newRow("every item of a list") << "\\|([^|]*)"
                                          << "|а|б"
                                          << "|<\\1>" << false << "|<а>|<б>" << 2;
    // The user's first group must stay number 1, so whatever is put around the pattern for the
    // word rule must not capture.
    QTest::newRow("whole words keep groups") << "(д)а"
                                             << "|да|даже"
                                             << "\\1о" << true << "|до|даже" << 1;
    // The same result is due for a pattern whose trailing comment rules out simply appending the
    // bounds.
    QTest::newRow("checked bounds keep groups") << "(?x)(д)а # c"
                                                << "|да|даже"
                                                << "\\1о" << true << "|до|даже" << 1;
    // With no match the count is 0 and the output string is left untouched: the expected text is
    // the value it held before the call.
    QTest::newRow("nothing found") << "z"
                                   << "abc"
                                   << "-" << false << "unchanged" << 0;
}

void TestMatch::regexReplaces()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(QString, replacement);
    QFETCH(bool, wholeWord);
    QFETCH(QString, expected);
    QFETCH(int, count);
    const MatchPattern compiled = MatchPattern::compile(pattern, options(true, wholeWord, true));
    QVERIFY2(compiled.isValid(), qPrintable(compiled.error()));
    std::string out = "unchanged";
    QCOMPARE(compiled.matcher()->replaceAll(cp(text), cp(replacement), out), std::size_t(count));
    QCOMPARE(TextCodec::toQString(out), expected);
}

void TestMatch::invalidPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QString>("errorHolds");

    // Positions count characters from zero; a missing parenthesis is noticed at the pattern's end,
    // here 3.
    QTest::newRow("open group") << "(да" << true << "позиция 3";
    // Put inside a group this would become (?:a)|(b), which is valid. The pattern has to be judged
    // by itself, before anything is wrapped around it.
    QTest::newRow("unbalanced group") << "a)|(b" << true << "позиция 1";
    // Wrapped in a group, the backslash would escape the closing parenthesis, and the error would
    // describe a pattern the user did not type.
    QTest::newRow("lone backslash") << "\\" << true << "позиция 1";
    QTest::newRow("bad class") << "[z-a]" << true << "позиция";
    QTest::newRow("text outside the code page") << QString::fromUtf8("中") << false << "1251";
}

void TestMatch::invalidPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(bool, regex);
    QFETCH(QString, errorHolds);
    // The whole-word form must refuse the same patterns with the same positions, which is why each
    // row runs both ways.
    for (bool wholeWord : { false, true }) {
        const MatchPattern compiled = MatchPattern::compile(pattern, options(true, wholeWord, regex));
        QVERIFY(!compiled.isValid());
        QVERIFY(!compiled.matcher());
        QVERIFY2(compiled.error().contains(errorHolds), qPrintable(compiled.error()));
    }
}

void TestMatch::regexAgreesWithBytesOnLiterals()
{
    // An escaped literal as a regular expression finds what the byte form finds, with and without letter case
    // and whole words: the two forms share one word rule and one case folding.
    const QString alphabet = QString::fromUtf8("aAяЯёЁ| _1");
    // A fixed seed repeats the same texts on every run, so a failure can be reproduced.
    QRandomGenerator random(5);
    auto textOf = [&](int maxLength) {
        QString text;
        // The upper bound of bounded() is excluded, hence the + 1: lengths run from 0 to
        // maxLength.
        const int n = random.bounded(maxLength + 1);
        for (int i = 0; i < n; ++i)
            text += alphabet[random.bounded(alphabet.size())];
        return text;
    };
    for (int round = 0; round < 4000; ++round) {
        QString pattern = textOf(3);
        if (pattern.isEmpty())
            pattern = QStringLiteral("a");
        const std::string text = cp(textOf(12));
        // Four rounds go through the four combinations of case and whole word: round 1 sets case
        // only, round 2 word only, round 3 both.
        const MatchOptions plain = options(round % 2, (round / 2) % 2, false);
        MatchOptions regex = plain;
        regex.regularExpression = true;
        const MatchPattern bytes = MatchPattern::compile(pattern, plain);
        // The alphabet holds a bar, which unescaped would turn "a|Я" into two alternatives.
        const MatchPattern expression = MatchPattern::compile(QRegularExpression::escape(pattern), regex);
        QVERIFY(bytes.isValid() && expression.isValid());
        const auto expected = positions(*bytes.matcher(), text);
        const auto found = positions(*expression.matcher(), text);
        if (found != expected)
            QFAIL(qPrintable(QStringLiteral("%1 in %2, case %3, word %4")
                                 .arg(pattern, TextCodec::toQString(text))
                                 .arg(plain.matchCase)
                                 .arg(plain.wholeWord)));
    }
}

QTEST_GUILESS_MAIN(TestMatch)
#include "tst_match.moc"
