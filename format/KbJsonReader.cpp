/*
 * Reads a knowledge base from JSON text through nlohmann's SAX events, building no JSON tree, and
 * names the first fault with its path, line and column. Each event is checked against m_place,
 * which moves from Start to Top, from there into Header or Entries and back, between Entries and
 * Entry for each element, and to Done when the outer object closes. Keys select the field that the
 * next value fills. A handler that meets a fault records it through fail() and returns false,
 * which stops the parser; read() then throws the recorded error.
 */
#include "KbJsonReader.h"

#include "CodePage1251.h"
#include "KbJson.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <span>
#include <utility>

namespace {

// The names stand in the order of Kind, whose number value() passes as the index: a new or moved
// Kind needs the same change here.
std::string kindName(int kind)
{
    static constexpr const char* kNames[]
        = { "null", "a boolean", "a number", "a string", "an object", "an array", "binary data" };
    return kNames[kind];
}

// The keys of an object as a phrase: "a", "b" and "c".
std::string keyList(std::span<const std::string_view> keys)
{
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            out += i + 1 == keys.size() ? " and " : ", ";
        out += '"';
        out += keys[i];
        out += '"';
    }
    return out;
}

// Pads to at least four hex digits: 0x20AC gives "U+20AC", 0x1F600 gives "U+1F600".
std::string codePoint(char32_t c)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

// The parser's message without its exception tag, as one printable line: bytes that are not UTF-8 and control
// characters (the parser quotes what it last read) become \x escapes.
std::string cleanParseMessage(std::string_view message)
{
    if (message.starts_with("[json.exception.")) {
        const auto end = message.find("] ");
        if (end != std::string_view::npos)
            message.remove_prefix(end + 2);
    }
    std::string out;
    for (std::size_t i = 0; i < message.size();) {
        char32_t c = 0;
        const std::size_t length = CodePage1251::decodeUtf8(message, i, c);
        // A length of 0 means no character could be decoded here. Just one byte is then escaped
        // and skipped, so decoding resumes at the next byte and the loop still ends.
        if (length == 0 || c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(message[i]));
            out += buffer;
            ++i;
        } else {
            out.append(message.substr(i, length));
            i += length;
        }
    }
    return out;
}

// The text's bytes for the parser, each step telling the reader how far the parser has read.
class CountingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // All copies write through the same pointer, so whatever copy the parser advances, the reader
    // sees its progress. The pointer's target must outlive them.
    CountingIterator(const char* at, const char** read)
        : m_at(at)
        , m_read(read)
    {
    }
    reference operator*() const { return *m_at; }
    CountingIterator& operator++()
    {
        *m_read = ++m_at;
        return *this;
    }
    CountingIterator operator++(int)
    {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return m_at == other.m_at; }

private:
    // The next byte to give; after a step it is also the end of what has been read.
    const char* m_at;
    const char** m_read;
};

// The parser's syntax message without its own place ("parse error at line 1, column 5: "), which the error tells.
std::string_view withoutPlace(std::string_view message)
{
    constexpr std::string_view kLead = "parse error at line ";
    if (!message.starts_with(kLead))
        return message;
    const std::size_t end = message.find(": ");
    return end == std::string_view::npos ? message : message.substr(end + 2);
}

} // namespace

// Throws KbJsonError on the first fault. Without headerRequired a text of entries alone passes
// too.
CKnowledgeBase KbJsonReader::read(std::string_view jsonText, bool headerRequired)
{
    KbJsonReader reader(jsonText);
    reader.m_bHeaderRequired = headerRequired;
    // Set before parsing because the iterators write it only when they advance: for an empty text
    // tokenStart() must still find offset 0.
    reader.m_pRead = jsonText.data();
    const char* begin = jsonText.data();
    const bool parsed = nlohmann::json::sax_parse(
        CountingIterator(begin, &reader.m_pRead), CountingIterator(begin + jsonText.size(), &reader.m_pRead), &reader);
    // The recorded error comes first, as it tells the place and reason; the general one below is
    // for a parse that ended without recording any.
    if (reader.m_error)
        throw *reader.m_error;
    if (!parsed || reader.m_place != Place::Done)
        throw KbJsonError("", "invalid JSON");
    return std::move(reader.m_kb);
}

bool KbJsonReader::null()
{
    m_token = Token::Literal;
    return value(Kind::Null);
}

bool KbJsonReader::boolean(bool)
{
    m_token = Token::Literal;
    return value(Kind::Boolean);
}

bool KbJsonReader::number_integer(number_integer_t)
{
    m_token = Token::Number;
    return value(Kind::Number);
}

bool KbJsonReader::number_unsigned(number_unsigned_t)
{
    m_token = Token::Number;
    return value(Kind::Number);
}

bool KbJsonReader::number_float(number_float_t, const string_t&)
{
    m_token = Token::Number;
    return value(Kind::Number);
}

// Only inside the header or an entry is a string wanted, and there it goes to text() to be stored.
// Anywhere else value() rejects it as the wrong kind.
bool KbJsonReader::string(string_t& value)
{
    m_token = Token::String;
    if (m_place == Place::Header || m_place == Place::Entry)
        return text(value);
    return this->value(Kind::String);
}

// JSON text has no binary values; nlohmann's SAX interface asks for this handler because it also
// serves binary formats.
bool KbJsonReader::binary(binary_t&)
{
    return value(Kind::Binary);
}

bool KbJsonReader::start_object(std::size_t)
{
    m_token = Token::Structure;
    return value(Kind::Object);
}

bool KbJsonReader::start_array(std::size_t)
{
    m_token = Token::Structure;
    return value(Kind::Array);
}

// Checks that the key is known and new in its object, then remembers its index for the value that
// follows: in m_nTopKey at the top level, in m_nKey inside the header or an entry.
bool KbJsonReader::key(string_t& value)
{
    m_token = Token::String;
    // Quoted as JSON for the message, so control characters show as escapes. The replace handler
    // keeps dump from throwing on bytes that are not UTF-8.
    const std::string quoted = nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (m_place == Place::Top) {
        for (int k = 0; k < 2; ++k) {
            if (value == (k == 0 ? KbJson::kHeaderKey : KbJson::kEntriesKey)) {
                if (m_seenTop[k])
                    return fail(value, "given twice");
                m_seenTop[k] = true;
                m_nTopKey = k;
                return true;
            }
        }
        return fail("", "unknown key " + quoted + " at the top level; expected \"header\" and \"entries\"");
    }
    const bool inHeader = m_place == Place::Header;
    const std::span<const std::string_view> keys = inHeader ? std::span<const std::string_view>(KbJson::kHeaderKeys)
                                                            : std::span<const std::string_view>(KbJson::kEntryKeys);
    for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
        if (value == keys[k]) {
            if (m_seen[k])
                return fail(inHeader ? KbJson::headerFieldPath(k) : KbJson::entryFieldPath(m_nEntry, k), "given twice");
            m_seen[k] = true;
            m_nKey = k;
            return true;
        }
    }
    // m_nKey is -1 between fields, so the path names the object itself, such as "entries[3]".
    return fail(currentPath(),
        "unknown key " + quoted + (inHeader ? "; the header holds " : "; an entry holds ") + keyList(keys));
}

bool KbJsonReader::end_object()
{
    m_token = Token::Structure;
    switch (m_place) {
    case Place::Top:
        for (int k = 0; k < 2; ++k) {
            // The entries (k == 1) are required in every case, the header only on request.
            if (!m_seenTop[k] && (k == 1 || m_bHeaderRequired))
                return fail(std::string(k == 0 ? KbJson::kHeaderKey : KbJson::kEntriesKey), "missing");
        }
        // The header waits in m_header until the end, so it may stand before or after the entries.
        // When it was not given, the knowledge base keeps its own.
        if (m_seenTop[0])
            m_kb.GetHeader() = std::move(m_header);
        m_place = Place::Done;
        return true;
    case Place::Header:
        if (!missingKeys())
            return false;
        m_place = Place::Top;
        return true;
    case Place::Entry:
        if (!missingKeys())
            return false;
        // Entries are counted and indexed by int elsewhere, so the count must not pass INT_MAX.
        if (m_nEntry >= static_cast<std::size_t>(INT_MAX))
            return fail(std::string(KbJson::kEntriesKey), "more entries than a knowledge base can hold");
        m_kb.AddEntry(m_entry);
        ++m_nEntry;
        m_place = Place::Entries;
        return true;
    default:
        return fail(currentPath(), "unexpected end of an object");
    }
}

bool KbJsonReader::end_array()
{
    m_token = Token::Structure;
    if (m_place != Place::Entries)
        return fail(currentPath(), "unexpected end of an array");
    // m_nEntry counts the finished entries, so 0 means an empty array.
    if (m_nEntry == 0)
        return fail(std::string(KbJson::kEntriesKey), "holds no entry; a project file needs at least one");
    m_place = Place::Top;
    return true;
}

// Called by the parser for a syntax error. m_pRead and m_token must be set before tokenStart(),
// which works from both; the cap keeps m_pRead inside the text.
bool KbJsonReader::parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex)
{
    // The position counts the bytes read, the offending token included; a string is named by its opening quote.
    m_pRead = m_text.data() + std::min(position, m_text.size());
    m_token
        = position > 0 && position <= m_text.size() && m_text[position - 1] == '"' ? Token::String : Token::Structure;
    m_nSyntaxErrorAt = tokenStart();
    return fail(currentPath(), "invalid JSON: " + std::string(withoutPlace(cleanParseMessage(ex.what()))));
}

// Checks a value that is not a field's text against the place it stands in, and enters the object
// or array it opens. Strings for the header and entries go to text(), so whatever arrives here in
// those places is a fault.
bool KbJsonReader::value(Kind kind)
{
    const std::string found = kindName(static_cast<int>(kind));
    switch (m_place) {
    case Place::Start:
        if (kind != Kind::Object)
            return fail("", "expected an object holding \"header\" and \"entries\", found " + found);
        m_place = Place::Top;
        return true;
    case Place::Top:
        if (m_nTopKey == 0) {
            if (kind != Kind::Object)
                return fail(std::string(KbJson::kHeaderKey), "expected an object, found " + found);
            m_place = Place::Header;
        } else {
            if (kind != Kind::Array)
                return fail(std::string(KbJson::kEntriesKey), "expected an array, found " + found);
            m_place = Place::Entries;
        }
        // The key is used up: a later fault at the top level must not be blamed on it. m_seen
        // serves the header and each entry in turn, so it is cleared whenever one opens.
        m_nTopKey = -1;
        m_seen = {};
        return true;
    case Place::Entries:
        if (kind != Kind::Object)
            return fail(currentPath(), "expected an object, found " + found);
        // A fresh entry, so no text of the previous one carries over.
        m_entry = KbEntry();
        m_seen = {};
        m_place = Place::Entry;
        return true;
    case Place::Header:
    case Place::Entry:
        return fail(currentPath(), "expected a string, found " + found);
    case Place::Done:
        break;
    }
    return fail("", "unexpected value after the end");
}

// Converts a field's text to code page 1251 and stores it under m_nKey, which key() has set. A
// character the code page lacks is passed on in the error, whose position is the string's opening
// quote.
bool KbJsonReader::text(const std::string& utf8)
{
    std::string bytes;
    CodePage1251::Utf8Failure failure;
    if (!CodePage1251::fromUtf8(utf8, bytes, &failure)) {
        if (failure.invalidUtf8)
            return fail(currentPath(), "invalid UTF-8");
        return fail(currentPath(), "character " + codePoint(failure.character) + " is not in code page 1251",
            failure.character);
    }
    if (m_place == Place::Header)
        m_header.GetField(m_nKey) = std::move(bytes);
    else
        m_entry.GetField(m_nKey) = std::move(bytes);
    // From here to the next key, faults are named by the object, not by this field.
    m_nKey = -1;
    return true;
}

// Keeps the first fault only and returns false always, so a handler can return its result directly
// to stop the parser.
bool KbJsonReader::fail(std::string field, std::string reason, char32_t missingCharacter)
{
    if (!m_error) {
        const std::size_t at = m_nSyntaxErrorAt != std::string_view::npos ? m_nSyntaxErrorAt : tokenStart();
        const KbFormatError::Position position = KbFormatError::positionIn(m_text, at);
        m_error.emplace(std::move(field), std::move(reason), position.line, position.column, missingCharacter);
    }
    return false;
}

// The offset where the token just read begins, found by walking back from the last byte read,
// since the SAX events carry no position. m_token must already tell the kind of token.
std::size_t KbJsonReader::tokenStart() const
{
    std::size_t end = static_cast<std::size_t>(m_pRead - m_text.data());
    auto isTokenByte = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("+-.", c); };
    switch (m_token) {
    case Token::Structure:
        // A bracket or brace is one byte long and was the last one read.
        return end > 0 ? end - 1 : 0;
    case Token::Number:
        // The parser read the byte after the number, unless the text ended.
        if (end > 0 && !isTokenByte(m_text[end - 1]))
            --end;
        [[fallthrough]];
    case Token::Literal:
        // For "[12," four bytes are read: the comma is dropped above, then the walk passes "2" and
        // "1" and stops at offset 1.
        while (end > 0 && isTokenByte(m_text[end - 1]))
            --end;
        return end;
    case Token::String:
        // Back from the closing quote to the first quote that no odd run of backslashes escapes.
        for (std::size_t at = end >= 2 ? end - 2 : 0; at > 0; --at) {
            if (m_text[at] != '"')
                continue;
            // An odd run of backslashes means the quote belongs to the text, as in "a\"b"; in an
            // even run the backslashes escape each other.
            std::size_t slashes = 0;
            while (slashes < at && m_text[at - 1 - slashes] == '\\')
                ++slashes;
            if (slashes % 2 == 0)
                return at;
        }
        // The loop does not test offset 0, where the opening quote is when the string starts the
        // text.
        return 0;
    }
    return end;
}

// True when no key is missing. Otherwise reports the first missing one in field order, placed at
// the closing brace.
bool KbJsonReader::missingKeys()
{
    const bool inHeader = m_place == Place::Header;
    for (int k = 0; k < (inHeader ? KbHeader::kFieldCount : KbEntry::kFieldCount); ++k) {
        if (!m_seen[k]) {
            return fail(inHeader ? KbJson::headerFieldPath(k) : KbJson::entryFieldPath(m_nEntry, k),
                inHeader ? "missing; the header holds " + keyList(KbJson::kHeaderKeys)
                         : "missing; every entry holds " + keyList(KbJson::kEntryKeys));
        }
    }
    return true;
}

// The path of what is being read, for error messages: the field while its key awaits a value, else
// the enclosing object, or empty at the outermost level.
std::string KbJsonReader::currentPath() const
{
    switch (m_place) {
    case Place::Top:
        if (m_nTopKey >= 0)
            return std::string(m_nTopKey == 0 ? KbJson::kHeaderKey : KbJson::kEntriesKey);
        return "";
    case Place::Header:
        return m_nKey >= 0 ? KbJson::headerFieldPath(m_nKey) : std::string(KbJson::kHeaderKey);
    case Place::Entries:
        // The count of finished entries is also the index of the one being read: after three, a
        // bad element is "entries[3]".
        return KbJson::entryPath(m_nEntry);
    case Place::Entry:
        return m_nKey >= 0 ? KbJson::entryFieldPath(m_nEntry, m_nKey) : KbJson::entryPath(m_nEntry);
    case Place::Start:
    case Place::Done:
        break;
    }
    return "";
}
