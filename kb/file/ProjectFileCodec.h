#pragma once

#include "EntryStore.h"
#include "KbEntry.h"
#include "KbHeader.h"

#include <cstddef>
#include <string>
#include <vector>

// The project file's content: the plain text of a header and its entries, and the shift that stores each byte.
class ProjectFileCodec {
public:
    enum class ShiftDirection { Reading, Writing };

    // Every byte of every project file is shifted by this constant. Saved files depend on it: never change it.
    static constexpr unsigned char kFileShift = 0x37;

    // Shifts bytes in place: Reading turns stored bytes into plain text, Writing plain text into stored bytes.
    static void Shift(char* data, std::size_t size, ShiftDirection direction);
    static void Shift(std::string& text, ShiftDirection direction);

    // Exact length of the plain text of the header and the entries.
    static std::size_t PlainSize(const KbHeader& header, const EntryStore& entries);
    // Appends the plain text of the header, which comes first in a file.
    static void AppendHeader(std::string& out, const KbHeader& header);
    // Appends the plain text of one entry, which follows the header and the entries before it.
    static void AppendEntry(std::string& out, const KbEntry& entry);

    // The reader, fed the plain text in pieces of any size. Every byte sequence gives a header and at least one
    // entry; the entry being gathered is always the last one of the storage, so its texts never move into place.
    class Decoder {
    public:
        // Appends the first entry to entries, which the decoder goes on filling.
        explicit Decoder(EntryStore& entries);

        // Reads the next piece; throws std::length_error when the entries would exceed an int's count.
        void Feed(const char* data, std::size_t size);
        // The header texts of what was fed so far.
        KbHeader Header() const;
        // The entries (ascending) that a zero byte went into so far: the only byte of an entry's texts that the
        // reader takes over which a check of those texts has to look for.
        const std::vector<int>& EntriesWithZeroBytes() const { return m_zeroEntries; }

    private:
        void Append(const unsigned char* begin, const unsigned char* end, bool zero);

        EntryStore& m_entries;
        std::string m_strHeaderText;
        int m_nControl = -1; // of the stretch being read; -1 before the first control byte
        bool m_bReadingReplies = false;
        std::vector<int> m_zeroEntries;
    };
};
