#include "KbJson.h"

#include "CodePage1251.h"
#include "KbJsonReader.h"
#include "KnowledgeBase.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <sstream>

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

// The text as a JSON string literal: quotes, backslashes and control characters escaped, the rest UTF-8.
std::string jsonString(std::string_view utf8)
{
    return escapeInvisibleControls(nlohmann::json(std::string(utf8)).dump());
}

} // namespace

std::string KbJson::write(const CKnowledgeBase& kb)
{
    std::ostringstream out;
    write(kb, out);
    return out.str();
}

void KbJson::write(const CKnowledgeBase& kb, std::ostream& out)
{
    // Written text by text, in the layout nlohmann's dump(2) gives, so a large knowledge base needs no JSON tree.
    out << "{\n  " << jsonString(kHeaderKey) << ": {";
    for (int k = 0; k < 5; ++k) {
        out << (k == 0 ? "\n" : ",\n") << "    " << jsonString(kHeaderKeys[k]) << ": "
            << jsonString(CodePage1251::toUtf8(kb.GetHeader().GetField(k)));
    }
    out << "\n  },\n  " << jsonString(kEntriesKey) << ": [";
    for (int i = 0; i < kb.GetCount() && out; ++i) {
        out << (i == 0 ? "\n" : ",\n") << "    {";
        for (int k = 0; k < 5; ++k) {
            out << (k == 0 ? "\n" : ",\n") << "      " << jsonString(kEntryKeys[k]) << ": "
                << jsonString(CodePage1251::toUtf8(kb.GetEntry(i).GetField(k)));
        }
        out << "\n    }";
    }
    out << (kb.GetCount() > 0 ? "\n  ]\n}\n" : "]\n}\n");
}

CKnowledgeBase KbJson::read(std::string_view jsonText)
{
    return KbJsonReader::read(jsonText);
}

std::string KbJson::quote(const std::string& bytes)
{
    return jsonString(CodePage1251::toUtf8(bytes));
}

std::string KbJson::headerFieldPath(int k)
{
    return std::string(kHeaderKey) + "." + std::string(kHeaderKeys[k]);
}

std::string KbJson::entryPath(std::size_t i)
{
    return std::string(kEntriesKey) + "[" + std::to_string(i) + "]";
}

std::string KbJson::entryFieldPath(std::size_t i, int k)
{
    return entryPath(i) + "." + std::string(kEntryKeys[k]);
}
