#pragma once

#include "KbField.h"
#include "KbFormat.h"

#include <array>
#include <string>

// Entries as a spreadsheet's CSV (RFC 4180): UTF-8, a header line "keys,list2,list3,author,replies", one record
// per entry, records ended by CR LF. The five header texts are left out: a knowledge base read from CSV has the
// header of a new project. Reading also takes LF line ends, a UTF-8 byte order mark and a missing last line end,
// and skips empty lines; a record spans lines where a quoted field holds line breaks. It takes ";" between the
// fields when the header line has it, and a text that is not UTF-8 as code page 1251 bytes, as a spreadsheet
// set up for Russian saves its CSV.
// The header line's characters: the fields' keys between commas, in field order.
inline constexpr auto kCsvHeaderLine = [] {
    constexpr std::size_t size = [] {
        std::size_t n = kKbFields.size() - 1;
        for (const KbField& field : kKbFields)
            n += field.key.size();
        return n;
    }();
    std::array<char, size> line {};
    std::size_t at = 0;
    for (const KbField& field : kKbFields) {
        if (at > 0)
            line[at++] = ',';
        for (char c : field.key)
            line[at++] = c;
    }
    return line;
}();

class CsvFormat : public KbFormat {
public:
    static constexpr std::string_view kHeaderLine { kCsvHeaderLine.data(), kCsvHeaderLine.size() };

    std::string_view name() const override { return "csv"; }
    std::string_view filter() const override { return "CSV files (*.csv)"; }
    std::string_view extension() const override { return "csv"; }
    // The header line first (with "," or ";"), after an optional byte order mark.
    bool recognises(std::string_view head) const override;
    CKnowledgeBase read(std::istream& in) const override;
    void write(const CKnowledgeBase& kb, std::ostream& out) const override;

    // The separator of the fields: ";" when the header line is read with it and not with ",", else ",".
    static char separatorOf(std::string_view text);
    // Whether the text is read as code page 1251 bytes: it holds bytes that are not UTF-8 and no byte order mark.
    static bool readsAsCodePage1251(std::string_view text);

    // Appends the text as a field of a record, in UTF-8: quoted (inner quotes doubled) when it holds a comma, a
    // quote or a control character below 0x20 or 0x7F, as is otherwise.
    static void appendField(std::string& out, const std::string& bytes);
};
