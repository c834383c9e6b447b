/*
 * Underlines the misspelt words of a text document block by block and finds the one at a given
 * position. Both turn the block into code page bytes, one per character, so the service's byte
 * offsets serve as positions in the block. A new field, a changed setting or an accepted word
 * highlights the whole document again.
 */
#include "SpellHighlighter.h"

#include "SpellService.h"
#include "TextCodec.h"

#include <QTextCharFormat>

SpellHighlighter::SpellHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document)
{
    SpellService& service = SpellService::instance();
    connect(&service, &SpellService::settingsChanged, this, &QSyntaxHighlighter::rehighlight);
    connect(&service, &SpellService::wordsAccepted, this, &QSyntaxHighlighter::rehighlight);
}

void SpellHighlighter::setField(int k)
{
    if (k == m_nField)
        return;
    m_nField = k;
    rehighlight();
}

QPair<int, int> SpellHighlighter::misspeltAt(const QString& block, int position) const
{
    QPair<int, int> found { 0, 0 };
    SpellService& service = SpellService::instance();
    const std::optional<std::string> bytes = TextCodec::fromQString(block);
    if (!bytes || !service.checksField(m_nField))
        return found;
    service.forEachMisspelt(*bytes, [&](const SpellWords::Word& word) {
        // The position just after the word counts as well, so a cursor at its end still finds it.
        if (position >= static_cast<int>(word.begin) && position <= static_cast<int>(word.end))
            found = { static_cast<int>(word.begin), static_cast<int>(word.end - word.begin) };
    });
    return found;
}

void SpellHighlighter::highlightBlock(const QString& text)
{
    SpellService& service = SpellService::instance();
    if (!service.checksField(m_nField))
        return;
    const std::optional<std::string> bytes = TextCodec::fromQString(text);
    // A block that cannot be encoded has no bytes to check and stays without waves.
    if (!bytes)
        return;
    QTextCharFormat wave;
    wave.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    wave.setUnderlineColor(Qt::red);
    service.forEachMisspelt(*bytes, [&](const SpellWords::Word& word) {
        setFormat(static_cast<int>(word.begin), static_cast<int>(word.end - word.begin), wave);
    });
}
