/*
 * Turns CSV text into a knowledge base and back. Reading loads the whole stream and settles the
 * separator and the encoding before the real parse starts; CsvParser then delivers one record at a
 * time, the first of which must be the header, while each later one becomes an entry. Writing
 * sends every field through appendField, which quotes and converts it. Entries hold code page 1251
 * bytes in memory, so conversion takes place only at these two ends.
 */
#include "CsvFormat.h"

#include "CodePage1251.h"
#include "KbFormatError.h"
#include "KbJson.h"
#include "KnowledgeBase.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <ostream>
#include <vector>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Splits the text into records of fields, keeping each record's first line for messages.
class CsvParser {
public:
    // Only a view is kept, so the caller's text must outlive the parser.
    CsvParser(std::string_view text, char separator)
        : m_text(text)
        , m_separator(separator)
    {
        if (m_text.starts_with(kByteOrderMark))
            m_text.remove_prefix(kByteOrderMark.size());
    }

    // The next record that is not an empty line; false at the end of the text.
    bool next(std::vector<std::string>& fields, std::size_t& line)
    {
        // Skipping here still counts the lines, but keeps an empty line from becoming a record
        // with one empty field.
        while (m_pos < m_text.size() && lineEndAt(m_pos))
            skipLineEnd();
        if (m_pos >= m_text.size())
            return false;
        // Taken before the fields are read, since a quoted field may move m_nLine past the line
        // where the record began.
        line = m_nLine;
        fields.clear();
        // A field stops at the end of the text, a separator or a line end. After a separator the
        // loop runs again even at the end of the text, so "a," gives two fields, "a" and an empty
        // one.
        for (;;) {
            fields.push_back(field(line));
            if (m_pos >= m_text.size())
                return true;
            if (m_text[m_pos] == m_separator) {
                ++m_pos;
                continue;
            }
            skipLineEnd();
            return true;
        }
    }

private:
    bool lineEndAt(std::size_t i) const
    {
        // A carriage return ends a line only together with a line feed; alone it is an ordinary
        // character of the field.
        return m_text[i] == '\n' || (m_text[i] == '\r' && i + 1 < m_text.size() && m_text[i + 1] == '\n');
    }

    void skipLineEnd()
    {
        // Must be called on a line end: a carriage return there is known to have its line feed,
        // hence two bytes.
        m_pos += m_text[m_pos] == '\r' ? 2 : 1;
        ++m_nLine;
    }

    std::string field(std::size_t line)
    {
        std::string out;
        // Only a quote in the very first position opens a quoted field; after a leading space the
        // field is read as unquoted, and the quote then raises the error further down.
        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size())
                    throw KbFormatError("", "a quoted field is not closed", line);
                const char c = m_text[m_pos++];
                if (c == '"') {
                    // Two quotes in a row stand for one, so the field "a""b" is read as a"b; a
                    // quote followed by anything else closes the field.
                    if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                        out.push_back('"');
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                // A line break inside quotes is data, but must be counted for later records to
                // report the right line.
                if (c == '\n')
                    ++m_nLine;
                out.push_back(c);
            }
            // The current line is reported here, as the closing quote may stand well below the
            // record's first line.
            if (m_pos < m_text.size() && m_text[m_pos] != m_separator && !lineEndAt(m_pos))
                throw KbFormatError("", "text after the closing quote of a field", m_nLine);
            return out;
        }
        while (m_pos < m_text.size() && m_text[m_pos] != m_separator && !lineEndAt(m_pos)) {
            if (m_text[m_pos] == '"')
                throw KbFormatError("", "a quote inside a field that does not begin with one", line);
            out.push_back(m_text[m_pos++]);
        }
        return out;
    }

    std::string_view m_text;
    char m_separator;
    std::size_t m_pos = 0;
    std::size_t m_nLine = 1;
};

bool isHeaderRecord(const std::vector<std::string>& fields)
{
    if (fields.size() != KbJson::kEntryKeys.size())
        return false;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (fields[k] != KbJson::kEntryKeys[k])
            return false;
    }
    return true;
}

// The header record read with the separator; false when it is not the header line.
bool readsHeaderWith(std::string_view text, char separator)
{
    // A parser of its own reads just the first record, so the caller's reading still starts at the
    // top.
    CsvParser parser(text, separator);
    std::vector<std::string> fields;
    std::size_t line = 0;
    try {
        return parser.next(fields, line) && isHeaderRecord(fields);
    } catch (const KbFormatError&) {
        // An error only means that this separator does not fit; read parses the header again and
        // reports a real fault itself.
        return false;
    }
}

std::string codePoint(char32_t c)
{
    // Pads to at least four hex digits: U+0416 has four, U+1F600 five. Sixteen bytes hold even
    // eight digits with the prefix and the terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

bool needsQuotes(const std::string& bytes)
{
    for (const char c : bytes) {
        // Where plain char is signed, bytes from 0x80 up are negative and would wrongly count as
        // below 0x20.
        const auto b = static_cast<unsigned char>(c);
        if (c == ',' || c == '"' || b < 0x20 || b == 0x7F)
            return true;
    }
    return false;
}

// The UTF-8 form of each byte's character, looked up instead of converted text by text.
struct Utf8Table {
    // Three bytes are enough, as the code page has no character above U+FFFF. Byte 0xC6, for
    // instance, is U+0416 and is stored as D0 96 with length 2.
    std::array<std::array<char, 3>, 256> bytes {};
    std::array<unsigned char, 256> length {};

    Utf8Table()
    {
        for (int b = 0; b < 256; ++b) {
            const std::string utf8 = CodePage1251::toUtf8(std::string(1, static_cast<char>(b)));
            length[static_cast<std::size_t>(b)] = static_cast<unsigned char>(utf8.size());
            std::copy(utf8.begin(), utf8.end(), bytes[static_cast<std::size_t>(b)].begin());
        }
    }
};

const Utf8Table& utf8Table()
{
    static const Utf8Table table;
    return table;
}

constexpr std::size_t kWritePieceBytes = 1 << 20;

} // namespace

bool CsvFormat::recognises(std::string_view head) const
{
    if (head.starts_with(kByteOrderMark))
        head.remove_prefix(kByteOrderMark.size());
    // The header line with "," or, as a spreadsheet set up for Russian writes it, with ";".
    std::string semicolons(kHeaderLine);
    std::replace(semicolons.begin(), semicolons.end(), ',', ';');
    if (!head.starts_with(kHeaderLine) && !head.starts_with(semicolons))
        return false;
    // Swapping commas for semicolons keeps the length, so one cut fits both forms of the header.
    head.remove_prefix(kHeaderLine.size());
    // The header must end here, or a longer last key would pass too. An empty rest is accepted,
    // because head may stop right after the header.
    return head.empty() || head.starts_with("\n") || head.starts_with("\r\n");
}

CKnowledgeBase CsvFormat::read(std::istream& in) const
{
    const std::string text = readAll(in);
    const char separator = separatorOf(text);
    const bool codePage = readsAsCodePage1251(text);
    CsvParser parser(text, separator);
    std::vector<std::string> fields;
    std::size_t line = 0;
    if (!parser.next(fields, line))
        throw KbFormatError("", "empty; expected the header line " + std::string(kHeaderLine));
    if (!isHeaderRecord(fields))
        throw KbFormatError("", "expected the header line " + std::string(kHeaderLine), line);

    CKnowledgeBase kb;
    // The defaults supply the header texts; the entry that comes with them is removed, so that
    // only the file's entries remain and requireEntries can catch a file with nothing but a header
    // line.
    kb.InitDefaults();
    kb.RemoveEntry(0);
    // Counts entries from 0 for the error paths, whereas line is a place in the text; empty lines
    // and multi-line fields make the two drift apart.
    std::size_t index = 0;
    while (parser.next(fields, line)) {
        if (fields.size() != 5) {
            throw KbFormatError("",
                std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields")
                    + "; every record holds the five fields " + std::string(kHeaderLine),
                line);
        }
        if (index >= static_cast<std::size_t>(INT_MAX))
            throw KbFormatError("", "more entries than a knowledge base can hold", line);
        KbEntry entry;
        for (int k = 0; k < KbEntry::kFieldCount; ++k) {
            if (codePage) {
                // The bytes are already in the form an entry holds, and next clears fields before
                // refilling them, so they can be moved.
                entry.GetField(k) = std::move(fields[k]);
                continue;
            }
            CodePage1251::Utf8Failure failure;
            if (!CodePage1251::fromUtf8(fields[k], entry.GetField(k), &failure)) {
                // Only after a byte order mark can the text be UTF-8 that is not well formed.
                if (failure.invalidUtf8)
                    throw KbFormatError(KbJson::entryFieldPath(index, k), "invalid UTF-8", line);
                throw KbFormatError(KbJson::entryFieldPath(index, k),
                    "character " + codePoint(failure.character) + " is not in code page 1251", line, 0,
                    failure.character);
            }
        }
        kb.AddEntry(entry);
        ++index;
    }
    requireEntries(kb);
    return kb;
}

// The comma also wins when neither separator reads the header, and read then reports what is
// wrong.
char CsvFormat::separatorOf(std::string_view text)
{
    // A spreadsheet set up for a language whose decimal mark is the comma writes ";" between fields.
    return !readsHeaderWith(text, ',') && readsHeaderWith(text, ';') ? ';' : ',';
}

bool CsvFormat::readsAsCodePage1251(std::string_view text)
{
    // The mark declares UTF-8, so malformed bytes after it are an error for read to report and no
    // sign of the code page.
    if (text.starts_with(kByteOrderMark))
        return false;
    for (std::size_t i = 0; i < text.size();) {
        // ASCII bytes mean the same in both encodings and decide nothing; a text made only of them
        // gives false.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        const std::size_t length = CodePage1251::decodeUtf8(text, i, c);
        if (length == 0)
            return true;
        i += length;
    }
    return false;
}

void CsvFormat::write(const CKnowledgeBase& kb, std::ostream& out) const
{
    // Throws before the first byte goes out, so a refused knowledge base leaves the stream
    // untouched.
    requireEntries(kb);
    // Records are gathered into pieces of about a megabyte, so the stream sees few large writes.
    std::string piece(kHeaderLine);
    piece += "\r\n";
    for (int i = 0; i < kb.GetCount() && out; ++i) {
        const KbEntry& entry = kb.GetEntry(i);
        for (int k = 0; k < KbEntry::kFieldCount; ++k) {
            if (k > 0)
                piece.push_back(',');
            appendField(piece, entry.GetField(k));
        }
        piece += "\r\n";
        // Tested only after a whole record, so a piece can exceed the limit by part of its last
        // record.
        if (piece.size() >= kWritePieceBytes) {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            piece.clear();
        }
    }
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

void CsvFormat::appendField(std::string& out, const std::string& bytes)
{
    const Utf8Table& table = utf8Table();
    const bool quoted = needsQuotes(bytes);
    if (quoted)
        out.push_back('"');
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            // A quote occurs only where quoted is true, since needsQuotes looks for it, so
            // doubling never happens in an unquoted field.
            if (c == '"')
                out.push_back('"');
            out.push_back(c);
        } else {
            out.append(table.bytes[b].data(), table.length[b]);
        }
    }
    if (quoted)
        out.push_back('"');
}
