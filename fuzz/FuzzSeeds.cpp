// Writes the seed corpus of the reader's fuzzer: a few project files the reader must handle, as stored bytes.
#include "KnowledgeBase.h"
#include "ProjectFileCodec.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Takes its text by value because Shift changes the string in place; the caller's text stays as it
// was.
std::string stored(std::string plain)
{
    ProjectFileCodec::Shift(plain, ProjectFileCodec::ShiftDirection::Writing);
    return plain;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means wrong usage, 1 a file that could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    CKnowledgeBase defaults;
    defaults.InitDefaults();
    defaults.AddEntry(KbEntry { "|", "", "", "", "|" });

    // Kept as separate strings because a hex escape swallows the hex digits after it: "\x0BA"
    // would be one escape, not the mark followed by "A".
    const std::string H = "\x0B", K = "\x01", L2 = "\x02", L3 = "\x03", AU = "\x04", R = "\x0A";
    // The zero byte at the end of the last seed needs std::string(1, '\0'), since a literal would
    // be cut at it.
    const std::vector<std::pair<std::string, std::string>> seeds {
        { "worked-example.op", stored(H + "A" + H + "B" + H + "C" + H + "D" + H + "E" + K + "k" + AU + "X" + R + "r") },
        { "defaults.op", stored(defaults.EncodePlainText()) },
        { "empty.op", "" },
        { "header-only.op", stored(H + "one" + H + "two" + H + "three") },
        { "glued-entries.op", stored(K + "a" + L2 + "p" + K + "b" + L3 + "q" + R + "r" + K + "c" + R + "s") },
        { "author-bars.op", stored(K + "k" + AU + "a|u" + AU + "th" + R + "r") },
        { "header-after-entries.op", stored("junk" + H + "A" + K + "k" + R + "r" + H + "B" + K + "m" + R + "s") },
        { "cyrillic.op", stored(H + "\xC3\xEB\xF3\xEF\xE5\xF6" + K + "\xEF\xF0\xE8\x98" + R + std::string(1, '\0')) },
    };
    for (const auto& [name, bytes] : seeds) {
        // Binary mode keeps line-end bytes untranslated. The folder must already exist: ofstream
        // creates none, and the failed open shows in the check below.
        std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
            return 1;
        }
    }
    return 0;
}
