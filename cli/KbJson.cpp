/*
 * Writes a knowledge base as indented JSON text and passes reading on to KbJsonReader. Field
 * number k is paired with key number k of the key tables, for the header and for entries alike.
 * The path helpers build the place of a value from those same keys, so a place matches what write
 * produces.
 */
#include "KbJson.h"

#include "CodePage1251.h"
#include "KbJsonReader.h"
#include "KnowledgeBase.h"

#include <nlohmann/json.hpp>

namespace {

// nlohmann writes C1 controls and DEL raw; escaped they cannot upset a terminal and stand out in a diff.
// Both stand only inside strings, where the escape means the same character.
std::string escapeInvisibleControls(const std::string& json)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const auto b = static_cast<unsigned char>(json[i]);
        // At the last byte next is 0, which fails the range test, so nothing is read past the end.
        const auto next = i + 1 < json.size() ? static_cast<unsigned char>(json[i + 1]) : 0;
        if (b == 0x7F) {
            out += "\\u007f";
        } else if (b == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += "\\u00";
            out += kHex[next >> 4];
            out += kHex[next & 0x0F];
            ++i;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

} // namespace

std::string KbJson::write(const CKnowledgeBase& kb)
{
    nlohmann::ordered_json header = nlohmann::ordered_json::object();
    for (int k = 0; k < 5; ++k)
        header[std::string(kHeaderKeys[k])] = CodePage1251::toUtf8(kb.GetHeader().GetField(k));

    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (int i = 0; i < kb.GetCount(); ++i) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        for (int k = 0; k < 5; ++k)
            entry[std::string(kEntryKeys[k])] = CodePage1251::toUtf8(kb.GetEntry(i).GetField(k));
        entries.push_back(std::move(entry));
    }

    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document[std::string(kHeaderKey)] = std::move(header);
    document[std::string(kEntriesKey)] = std::move(entries);
    // Escaping has to follow dump, which would otherwise double the backslashes. dump throws on
    // invalid UTF-8, hence the toUtf8 on each field.
    return escapeInvisibleControls(document.dump(2)) + "\n";
}

CKnowledgeBase KbJson::read(std::string_view jsonText)
{
    return KbJsonReader::read(jsonText);
}

std::string KbJson::headerFieldPath(int k)
{
    return std::string(kHeaderKey) + "." + std::string(kHeaderKeys[k]);
}

std::string KbJson::entryPath(std::size_t i)
{
    // i counts from zero, so the third entry is number 2.
    return std::string(kEntriesKey) + "[" + std::to_string(i) + "]";
}

std::string KbJson::entryFieldPath(std::size_t i, int k)
{
    return entryPath(i) + "." + std::string(kEntryKeys[k]);
}
