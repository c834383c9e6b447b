#include "KbJsonReader.h"

#include "CodePage1251.h"
#include "KbJson.h"

#include <climits>
#include <cstdio>
#include <utility>

namespace {

std::string kindName(int kind)
{
    static constexpr const char* kNames[]
        = { "null", "a boolean", "a number", "a string", "an object", "an array", "binary data" };
    return kNames[kind];
}

// The keys of an object as a phrase: "a", "b" and "c".
template <std::size_t N> std::string keyList(const std::array<std::string_view, N>& keys)
{
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0)
            out += i + 1 == N ? " and " : ", ";
        out += "\"" + std::string(keys[i]) + "\"";
    }
    return out;
}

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

} // namespace

CKnowledgeBase KbJsonReader::read(std::string_view jsonText)
{
    KbJsonReader reader;
    const bool parsed = nlohmann::json::sax_parse(jsonText.data(), jsonText.data() + jsonText.size(), &reader);
    if (reader.m_error)
        throw *reader.m_error;
    if (!parsed || reader.m_place != Place::Done)
        throw KbJsonError("", "invalid JSON");
    return std::move(reader.m_kb);
}

bool KbJsonReader::null()
{
    return value(Kind::Null);
}

bool KbJsonReader::boolean(bool)
{
    return value(Kind::Boolean);
}

bool KbJsonReader::number_integer(number_integer_t)
{
    return value(Kind::Number);
}

bool KbJsonReader::number_unsigned(number_unsigned_t)
{
    return value(Kind::Number);
}

bool KbJsonReader::number_float(number_float_t, const string_t&)
{
    return value(Kind::Number);
}

bool KbJsonReader::string(string_t& value)
{
    if (m_place == Place::Header || m_place == Place::Entry)
        return text(value);
    return this->value(Kind::String);
}

bool KbJsonReader::binary(binary_t&)
{
    return value(Kind::Binary);
}

bool KbJsonReader::start_object(std::size_t)
{
    return value(Kind::Object);
}

bool KbJsonReader::start_array(std::size_t)
{
    return value(Kind::Array);
}

bool KbJsonReader::key(string_t& value)
{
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
    const auto& keys = inHeader ? KbJson::kHeaderKeys : KbJson::kEntryKeys;
    for (int k = 0; k < 5; ++k) {
        if (value == keys[k]) {
            if (m_seen[k])
                return fail(inHeader ? KbJson::headerFieldPath(k) : KbJson::entryFieldPath(m_nEntry, k), "given twice");
            m_seen[k] = true;
            m_nKey = k;
            return true;
        }
    }
    return fail(currentPath(),
        "unknown key " + quoted + (inHeader ? "; the header holds " : "; an entry holds ") + keyList(keys));
}

bool KbJsonReader::end_object()
{
    switch (m_place) {
    case Place::Top:
        for (int k = 0; k < 2; ++k) {
            if (!m_seenTop[k])
                return fail(std::string(k == 0 ? KbJson::kHeaderKey : KbJson::kEntriesKey), "missing");
        }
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
    if (m_place != Place::Entries)
        return fail(currentPath(), "unexpected end of an array");
    if (m_nEntry == 0)
        return fail(std::string(KbJson::kEntriesKey), "holds no entry; a project file needs at least one");
    m_place = Place::Top;
    return true;
}

bool KbJsonReader::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex)
{
    return fail(currentPath(), "invalid JSON: " + cleanParseMessage(ex.what()));
}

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
        m_nTopKey = -1;
        m_seen = {};
        return true;
    case Place::Entries:
        if (kind != Kind::Object)
            return fail(currentPath(), "expected an object, found " + found);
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

bool KbJsonReader::text(const std::string& utf8)
{
    std::string bytes;
    CodePage1251::Utf8Failure failure;
    if (!CodePage1251::fromUtf8(utf8, bytes, &failure)) {
        if (failure.invalidUtf8)
            return fail(currentPath(), "invalid UTF-8");
        return fail(currentPath(), "character " + codePoint(failure.character) + " is not in code page 1251");
    }
    if (m_place == Place::Header)
        m_header.GetField(m_nKey) = std::move(bytes);
    else
        m_entry.GetField(m_nKey) = std::move(bytes);
    m_nKey = -1;
    return true;
}

bool KbJsonReader::fail(std::string field, std::string reason)
{
    if (!m_error)
        m_error.emplace(std::move(field), std::move(reason));
    return false;
}

bool KbJsonReader::missingKeys()
{
    const bool inHeader = m_place == Place::Header;
    for (int k = 0; k < 5; ++k) {
        if (!m_seen[k]) {
            return fail(inHeader ? KbJson::headerFieldPath(k) : KbJson::entryFieldPath(m_nEntry, k),
                inHeader ? "missing; the header holds " + keyList(KbJson::kHeaderKeys)
                         : "missing; every entry holds " + keyList(KbJson::kEntryKeys));
        }
    }
    return true;
}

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
        return KbJson::entryPath(m_nEntry);
    case Place::Entry:
        return m_nKey >= 0 ? KbJson::entryFieldPath(m_nEntry, m_nKey) : KbJson::entryPath(m_nEntry);
    case Place::Start:
    case Place::Done:
        break;
    }
    return "";
}
