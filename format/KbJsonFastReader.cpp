#include "KbJsonFastReader.h"

#include "CodePage1251.h"
#include "KbJson.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <utility>

namespace {

namespace od = simdjson::ondemand;

// A string value as code page 1251 bytes; false for any other value, for a control character written as it is
// (JSON wants it escaped, and simdjson lets it through), or for a character code page 1251 lacks.
bool readText(od::value value, std::string& out)
{
    // The token runs to the next comma or bracket: the white space after its closing quote, which holds no quote,
    // is left out.
    std::string_view raw = value.raw_json_token();
    if (raw.empty() || raw.front() != '"')
        return false;
    raw = raw.substr(0, raw.rfind('"'));
    // Text without an escape or a control character is the string itself (the parser has checked its UTF-8):
    // converted from the document directly, not from the parser's unescaped copy, in the same pass that looks
    // for them.
    if (!raw.empty() && CodePage1251::fromPlainUtf8(raw.substr(1), out))
        return true;
    for (char c : raw) {
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    std::string_view utf8;
    if (value.get_string().get(utf8))
        return false;
    return CodePage1251::fromUtf8(utf8, out);
}

// The texts of an object with exactly the keys given, each once.
template <typename Fields, std::size_t N>
bool readFields(od::value value, const std::array<std::string_view, N>& keys, Fields& fields)
{
    od::object object;
    if (value.get_object().get(object))
        return false;
    std::array<bool, N> seen {};
    for (auto result : object) {
        od::field field;
        std::string_view key;
        if (std::move(result).get(field) || field.unescaped_key().get(key))
            return false;
        int k = 0;
        while (k < static_cast<int>(N) && keys[static_cast<std::size_t>(k)] != key)
            ++k;
        if (k == static_cast<int>(N) || seen[static_cast<std::size_t>(k)])
            return false;
        seen[static_cast<std::size_t>(k)] = true;
        if (!readText(field.value(), fields.GetField(k)))
            return false;
    }
    for (bool given : seen) {
        if (!given)
            return false;
    }
    return true;
}

bool readEntries(od::value value, CKnowledgeBase& kb)
{
    od::array array;
    if (value.get_array().get(array))
        return false;
    std::size_t count = 0;
    for (auto result : array) {
        od::value element;
        if (std::move(result).get(element))
            return false;
        KbEntry entry;
        if (!readFields(element, KbJson::kEntryKeys, entry))
            return false;
        if (count >= static_cast<std::size_t>(INT_MAX))
            return false;
        kb.InsertEntry(kb.GetCount(), std::move(entry));
        ++count;
    }
    return count > 0;
}

} // namespace

std::optional<CKnowledgeBase> KbJsonFastReader::read(std::string_view jsonText, bool headerRequired)
{
    if (jsonText.size() > simdjson::SIMDJSON_MAXSIZE_BYTES)
        return std::nullopt;
    const simdjson::padded_string padded(jsonText);
    return readPadded(padded, headerRequired);
}

std::optional<CKnowledgeBase> KbJsonFastReader::readInPlace(std::string& jsonText, bool headerRequired)
{
    static_assert(kPadding >= simdjson::SIMDJSON_PADDING);
    const std::size_t size = jsonText.size();
    if (size > simdjson::SIMDJSON_MAXSIZE_BYTES)
        return std::nullopt;
    // Blanks, not bytes left as they were: what the parser reads there is defined, and reads as white space.
    jsonText.append(kPadding, ' ');
    std::optional<CKnowledgeBase> kb;
    try {
        kb = readPadded(simdjson::padded_string_view(jsonText.data(), size, jsonText.size()), headerRequired);
    } catch (...) {
        jsonText.resize(size);
        throw;
    }
    jsonText.resize(size);
    return kb;
}

std::optional<CKnowledgeBase> KbJsonFastReader::readWithRoom(char* text, std::size_t size, bool headerRequired)
{
    if (size > simdjson::SIMDJSON_MAXSIZE_BYTES)
        return std::nullopt;
    std::memset(text + size, ' ', kPadding);
    return readPadded(simdjson::padded_string_view(text, size, size + kPadding), headerRequired);
}

std::optional<CKnowledgeBase> KbJsonFastReader::readReadable(
    std::string_view jsonText, std::size_t readable, bool headerRequired)
{
    if (jsonText.size() > simdjson::SIMDJSON_MAXSIZE_BYTES)
        return std::nullopt;
    if (readable < jsonText.size() || readable - jsonText.size() < kPadding)
        return read(jsonText, headerRequired);
    return readPadded(simdjson::padded_string_view(jsonText.data(), jsonText.size(), readable), headerRequired);
}

std::optional<CKnowledgeBase> KbJsonFastReader::readPadded(simdjson::padded_string_view padded, bool headerRequired)
{
    od::parser parser;
    od::document document;
    od::object top;
    if (parser.iterate(padded).get(document) || document.get_object().get(top))
        return std::nullopt;
    CKnowledgeBase kb;
    KbHeader header;
    bool seenHeader = false;
    bool seenEntries = false;
    for (auto result : top) {
        od::field field;
        std::string_view key;
        if (std::move(result).get(field) || field.unescaped_key().get(key))
            return std::nullopt;
        if (key == KbJson::kHeaderKey && !seenHeader) {
            seenHeader = true;
            if (!readFields(field.value(), KbJson::kHeaderKeys, header))
                return std::nullopt;
        } else if (key == KbJson::kEntriesKey && !seenEntries) {
            seenEntries = true;
            if (!readEntries(field.value(), kb))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // Nothing but white space may follow the object: the document has no token left.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS || !seenEntries
        || (headerRequired && !seenHeader))
        return std::nullopt;
    if (seenHeader)
        kb.GetHeader() = std::move(header);
    return kb;
}
