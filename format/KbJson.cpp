#include "KbJson.h"

#include "CodePage1251.h"
#include "KbJsonFastReader.h"
#include "KbJsonReader.h"
#include "KnowledgeBase.h"

#include <array>
#include <cstring>
#include <optional>
#include <ostream>
#include <sstream>

namespace {

constexpr std::size_t kFlushBytes = 64 << 10;
// The longest form of one byte: a \u escape.
constexpr std::size_t kLongestByte = 6;
// A long text goes into the buffer this many bytes at a time.
constexpr std::size_t kPieceBytes = 4 << 10;

// One byte of a code page text as it stands inside a JSON string literal, copied as all 8 bytes at once.
struct alignas(8) JsonByte {
    char text[7];
    unsigned char size;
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

// Puts the JSON forms of the bytes from p on, straight from the table: no UTF-8 copy and no JSON value
// between. Needs room for kLongestByte per byte and 8 more; gives the end.
char* putJsonBytes(char* p, std::string_view bytes)
{
    const std::array<JsonByte, 256>& forms = jsonBytes();
    for (const char b : bytes) {
        const JsonByte& form = forms[static_cast<unsigned char>(b)];
        std::memcpy(p, &form, sizeof form);
        p += form.size;
    }
    return p;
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
    writeTo(kb, out, true);
}

std::string KbJson::writeEntries(const CKnowledgeBase& kb)
{
    std::ostringstream out;
    writeTo(kb, out, false);
    return out.str();
}

CKnowledgeBase KbJson::readEntries(std::string_view jsonText)
{
    if (std::optional<CKnowledgeBase> kb = KbJsonFastReader::read(jsonText, false))
        return std::move(*kb);
    return KbJsonReader::read(jsonText, false);
}

CKnowledgeBase KbJson::readEntries(std::string_view jsonText, std::size_t readable)
{
    static_assert(kReadRoom >= KbJsonFastReader::kPadding);
    if (std::optional<CKnowledgeBase> kb = KbJsonFastReader::readReadable(jsonText, readable, false))
        return std::move(*kb);
    return KbJsonReader::read(jsonText, false);
}

void KbJson::writeTo(const CKnowledgeBase& kb, std::ostream& out, bool withHeader)
{
    // Written text by text, in the layout nlohmann's dump(2) gives, so a large knowledge base needs no JSON tree;
    // the text gathers in one buffer that goes out whenever it has grown past a few pages. Between two checks
    // at most one piece of a text and a few bytes of layout are put in.
    std::string buffer(kFlushBytes + kPieceBytes * kLongestByte + 256, '\0');
    char* const start = buffer.data();
    char* p = start;
    auto flushIfFull = [&] {
        if (static_cast<std::size_t>(p - start) >= kFlushBytes) {
            out.write(start, p - start);
            p = start;
        }
    };
    auto put = [&](std::string_view layout) {
        std::memcpy(p, layout.data(), layout.size());
        p += layout.size();
    };
    auto putString = [&](std::string_view bytes) {
        *p++ = '"';
        for (std::size_t at = 0; at < bytes.size(); at += kPieceBytes) {
            flushIfFull();
            p = putJsonBytes(p, bytes.substr(at, kPieceBytes));
        }
        *p++ = '"';
        flushIfFull();
    };
    auto member = [&](std::string_view separator, std::string_view key, const std::string& value) {
        put(separator);
        putString(key);
        put(": ");
        putString(value);
    };
    put("{\n  ");
    if (withHeader) {
        putString(kHeaderKey);
        put(": {");
        for (int k = 0; k < KbHeader::kFieldCount; ++k)
            member(k == 0 ? "\n    " : ",\n    ", kHeaderKeys[k], kb.GetHeader().GetField(k));
        put("\n  },\n  ");
    }
    putString(kEntriesKey);
    put(": [");
    for (int i = 0; i < kb.GetCount() && out; ++i) {
        put(i == 0 ? "\n    {" : ",\n    {");
        const KbEntry& entry = kb.GetEntry(i);
        for (int k = 0; k < KbEntry::kFieldCount; ++k)
            member(k == 0 ? "\n      " : ",\n      ", kEntryKeys[k], entry.GetField(k));
        put("\n    }");
    }
    put(kb.GetCount() > 0 ? "\n  ]\n}\n" : "]\n}\n");
    if (out)
        out.write(start, p - start);
}

CKnowledgeBase KbJson::readInPlace(std::string& jsonText)
{
    static_assert(kReadRoom >= KbJsonFastReader::kPadding);
    if (std::optional<CKnowledgeBase> kb = KbJsonFastReader::readInPlace(jsonText))
        return std::move(*kb);
    return KbJsonReader::read(jsonText);
}

CKnowledgeBase KbJson::readWithRoom(char* text, std::size_t size)
{
    if (std::optional<CKnowledgeBase> kb = KbJsonFastReader::readWithRoom(text, size))
        return std::move(*kb);
    return KbJsonReader::read(std::string_view(text, size));
}

CKnowledgeBase KbJson::read(std::string_view jsonText)
{
    // The fast reader reads what fits; what does not is read again by the reader that names the fault.
    if (std::optional<CKnowledgeBase> kb = KbJsonFastReader::read(jsonText))
        return std::move(*kb);
    return KbJsonReader::read(jsonText);
}

CKnowledgeBase KbJson::read(std::string_view jsonText, std::size_t readable)
{
    if (std::optional<CKnowledgeBase> kb = KbJsonFastReader::readReadable(jsonText, readable))
        return std::move(*kb);
    return KbJsonReader::read(jsonText);
}

std::string KbJson::quote(const std::string& bytes)
{
    std::string quoted(bytes.size() * kLongestByte + 2 + sizeof(JsonByte), '\0');
    char* p = quoted.data();
    *p++ = '"';
    p = putJsonBytes(p, bytes);
    *p++ = '"';
    quoted.resize(static_cast<std::size_t>(p - quoted.data()));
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
