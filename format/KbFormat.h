#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

class CKnowledgeBase;

// One file format that a knowledge base is read from and written to. The dialogs and orvel-kb list the
// formats (KbFormats) instead of naming them.
class KbFormat {
public:
    virtual ~KbFormat() = default;

    // The short name that orvel-kb's --format takes ("json").
    virtual std::string_view name() const = 0;
    // The file dialog's filter for it: "JSON files (*.json)".
    virtual std::string_view filter() const = 0;
    // The extension of its files, without the dot ("json").
    virtual std::string_view extension() const = 0;
    // Whether bytes that start a file (any number of them) look like this format.
    virtual bool recognises(std::string_view head) const = 0;
    // The knowledge base of every byte of the stream, with at least one entry; throws KbFormatError naming the
    // first place that does not fit, or when the stream cannot be read.
    virtual CKnowledgeBase read(std::istream& in) const = 0;
    // Writes the knowledge base to the stream; throws KbFormatError when it has no entry, which no format holds.
    // A failing stream is left failed for the caller to see.
    virtual void write(const CKnowledgeBase& kb, std::ostream& out) const = 0;

    // The whole stream as bytes; throws KbFormatError when it cannot be read.
    static std::string readAll(std::istream& in);
    // Throws KbFormatError unless the knowledge base has an entry.
    static void requireEntries(const CKnowledgeBase& kb);
};
