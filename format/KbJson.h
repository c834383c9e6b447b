#pragma once

#include "KbField.h"
#include "KbHeader.h"

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

class CKnowledgeBase;

// The knowledge base as JSON text, both ways:
// {"header": {"name", "description", "partnerName", "author", "authorMail"},
//  "entries": [{"keys", "list2", "list3", "author", "replies"}, ...]}, every text a string of code page 1251
//  characters.
class KbJson {
public:
    static constexpr std::string_view kHeaderKey = "header";
    static constexpr std::string_view kEntriesKey = "entries";
    // The keys of the header texts and of the entry texts, in field order (the index is GetField's k).
    static constexpr std::array<std::string_view, KbHeader::kFieldCount> kHeaderKeys
        = { "name", "description", "partnerName", "author", "authorMail" };
    static constexpr std::array<std::string_view, KbEntry::kFieldCount> kEntryKeys = [] {
        std::array<std::string_view, KbEntry::kFieldCount> keys;
        for (std::size_t k = 0; k < keys.size(); ++k)
            keys[k] = kKbFields[k].key;
        return keys;
    }();

    // The knowledge base as UTF-8 JSON indented by two spaces, with a final newline; every byte becomes the one
    // character code page 1251 gives it, and control characters (0x98 included) are written as \u escapes.
    static std::string write(const CKnowledgeBase& kb);
    // The same text written to a stream as it is made; stops early once the stream fails.
    static void write(const CKnowledgeBase& kb, std::ostream& out);
    // The knowledge base of a JSON text of exactly the shape above with at least one entry; throws KbJsonError
    // naming the first value that does not fit.
    static CKnowledgeBase read(std::string_view jsonText);
    // The same for a text read for this alone, without a copy of it: the string may grow by kReadRoom bytes of
    // room after its end, and holds the same text again when this returns. A caller that reserves them up front
    // spares a copy of the whole text.
    static CKnowledgeBase readInPlace(std::string& jsonText);
    static constexpr std::size_t kReadRoom = 64;
    // The same for size bytes at text followed by kReadRoom bytes of room of any content, which this overwrites:
    // a buffer read from a file needs neither a copy nor to be cleared first.
    static CKnowledgeBase readWithRoom(char* text, std::size_t size);
    // The same for a text in a buffer of readable bytes from its start that this must not change (a file mapped
    // read-only): with kReadRoom of them after the text it is read where it is, else from a copy.
    static CKnowledgeBase read(std::string_view jsonText, std::size_t readable);
    // Entries alone, as copied to the clipboard: {"entries": [...]}, in the same layout; read back into a knowledge
    // base with an empty header (a text with a header is read too).
    static std::string writeEntries(const CKnowledgeBase& kb);
    static CKnowledgeBase readEntries(std::string_view jsonText);
    // The same for a text in a buffer of readable bytes from its start (a clipboard's, which this must not
    // change): with kReadRoom of them after the text it is read where it is, else from a copy.
    static CKnowledgeBase readEntries(std::string_view jsonText, std::size_t readable);

    // The bytes as a JSON string literal: quoted, each byte as its code page 1251 character in UTF-8, control
    // characters as \u escapes; what the texts look like in the JSON text.
    static std::string quote(const std::string& bytes);

    // "header.name" for header text k.
    static std::string headerFieldPath(int k);
    // "entries[3]" for entry i.
    static std::string entryPath(std::size_t i);
    // "entries[3].author" for text k of entry i.
    static std::string entryFieldPath(std::size_t i, int k);

private:
    static void writeTo(const CKnowledgeBase& kb, std::ostream& out, bool withHeader);
};
