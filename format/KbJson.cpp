#include "KbJson.h"

#include "CodePage1251.h"
#include "KbJsonReader.h"
#include "KnowledgeBase.h"

#include <array>
#include <cstring>
#include <ostream>
#include <sstream>

namespace {

constexpr std::size_t kFlushBytes = 64 << 10;
// The longest form of one byte: a \u escape.
constexpr std::size_t kLongestByte = 6;

// One byte of a code page text as it stands inside a JSON string literal.
struct JsonByte {
    char text[8];
    std::size_t size;
};

// Every byte's form: its character in UTF-8, or the escape of a quote, a backslash or a control character.
// Controls are C0 (short escapes where JSON has them), DEL and C1 (0x98 is U+0098): escaped, they cannot upset
// a terminal and stand out in a diff.
const std::array<JsonByte, 256>& jsonBytes()
{
    static const std::array<JsonByte, 256> table = [] {
        static constexpr char kHex[] = "0123456789abcdef";
        std::array<JsonByte, 256> bytes {};
        for (std::size_t b = 0; b < bytes.size(); ++b) {
            const char32_t c = CodePage1251::toUnicode(static_cast<unsigned char>(b));
            std::string form;
            switch (c) {
            case '"':
                form = "\\\"";
                break;
            case '\\':
                form = "\\\\";
                break;
            case '\b':
                form = "\\b";
                break;
            case '\f':
                form = "\\f";
                break;
            case '\n':
                form = "\\n";
                break;
            case '\r':
                form = "\\r";
                break;
            case '\t':
                form = "\\t";
                break;
            default:
                if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
                    form = std::string("\\u00") + kHex[c >> 4] + kHex[c & 0x0F];
                else
                    form = CodePage1251::toUtf8(std::string(1, static_cast<char>(b)));
            }
            form.copy(bytes[b].text, form.size());
            bytes[b].size = form.size();
        }
        return bytes;
    }();
    return table;
}

// Appends the text as a JSON string literal, straight from the table: no UTF-8 copy and no JSON value between.
void appendJsonString(std::string& out, std::string_view bytes)
{
    const std::array<JsonByte, 256>& forms = jsonBytes();
    const std::size_t start = out.size();
    // Room for the longest forms and for the whole 8 bytes that each form is copied as.
    out.resize(start + bytes.size() * kLongestByte + 2 + sizeof(JsonByte::text));
    char* p = out.data() + start;
    *p++ = '"';
    for (const char b : bytes) {
        const JsonByte& form = forms[static_cast<unsigned char>(b)];
        std::memcpy(p, form.text, sizeof form.text);
        p += form.size;
    }
    *p++ = '"';
    out.resize(static_cast<std::size_t>(p - out.data()));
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
    // Written text by text, in the layout nlohmann's dump(2) gives, so a large knowledge base needs no JSON tree;
    // the text gathers in one buffer that goes out whenever it has grown past a few pages.
    std::string text;
    text.reserve(2 * kFlushBytes);
    auto flushIfFull = [&] {
        if (text.size() >= kFlushBytes) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    };
    auto member = [&](std::string_view indent, std::string_view key, const std::string& value) {
        text += indent;
        appendJsonString(text, key);
        text += ": ";
        appendJsonString(text, value);
    };
    text += "{\n  ";
    appendJsonString(text, kHeaderKey);
    text += ": {";
    for (int k = 0; k < 5; ++k) {
        text += k == 0 ? "\n" : ",\n";
        member("    ", kHeaderKeys[k], kb.GetHeader().GetField(k));
    }
    text += "\n  },\n  ";
    appendJsonString(text, kEntriesKey);
    text += ": [";
    for (int i = 0; i < kb.GetCount() && out; ++i) {
        text += i == 0 ? "\n    {" : ",\n    {";
        const KbEntry& entry = kb.GetEntry(i);
        for (int k = 0; k < 5; ++k) {
            text += k == 0 ? "\n" : ",\n";
            member("      ", kEntryKeys[k], entry.GetField(k));
        }
        text += "\n    }";
        flushIfFull();
    }
    text += kb.GetCount() > 0 ? "\n  ]\n}\n" : "]\n}\n";
    if (out)
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

CKnowledgeBase KbJson::read(std::string_view jsonText)
{
    return KbJsonReader::read(jsonText);
}

std::string KbJson::quote(const std::string& bytes)
{
    std::string quoted;
    appendJsonString(quoted, bytes);
    return quoted;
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
