#include "ProjectFileCodec.h"

#include "KbField.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

// Control bytes of the plain text; each stands for the "|" that introduces an item of its text. The entry's
// fields have theirs in their table.
constexpr unsigned char kHeaderByte = 0x0B;
constexpr unsigned char kKeysByte = kKbFields[KbEntry::kKeys].controlByte;
constexpr unsigned char kRepliesByte = kKbFields[KbEntry::kReplies].controlByte;
constexpr char kBar = '|';

constexpr bool isControl(unsigned char b)
{
    if (b == kHeaderByte)
        return true;
    for (const KbField& field : kKbFields) {
        if (b == field.controlByte)
            return true;
    }
    return false;
}

// The search for stops below counts on every control byte being below 0x0C.
static_assert([] {
    for (const KbField& field : kKbFields) {
        if (field.controlByte >= 0x0C)
            return false;
    }
    return kHeaderByte < 0x0C;
}());

// For each control byte c, the bytes that end the stretch of text begun by c: every other control byte.
// A repeated c only starts another item of the same text, so the stretch runs on over it.
constexpr std::array<std::array<bool, 256>, 12> kStopTables = [] {
    std::array<std::array<bool, 256>, 12> tables {};
    for (std::size_t c = 0; c < tables.size(); ++c) {
        for (std::size_t b = 0; b < 256; ++b)
            tables[c][b] = isControl(static_cast<unsigned char>(b)) && b != c;
    }
    return tables;
}();

// The entry field that each control byte introduces.
constexpr std::array<int, 256> kFieldOfControl = [] {
    std::array<int, 256> fields {};
    fields.fill(-1);
    for (std::size_t k = 0; k < kKbFields.size(); ++k)
        fields[kKbFields[k].controlByte] = static_cast<int>(k);
    return fields;
}();

static_assert(kFieldOfControl[kHeaderByte] < 0, "the header's byte is no entry field's");

constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7F;
constexpr std::uint64_t kHighBits = 0x8080808080808080;
constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// Bit 7 of each byte of the result is set exactly when that byte of the word is below 0x0C, as all control
// bytes are: adding 0x74 to the low seven bits reaches bit 7 from 0x0C up, and bytes from 0x80 up are excluded.
constexpr std::uint64_t bytesBelowTwelve(std::uint64_t word)
{
    return ~(((word & kLowBits) + 0x7474747474747474) | word) & kHighBits;
}

// Bit 7 of each byte of the result is set exactly when that byte of the word is zero.
constexpr std::uint64_t zeroBytes(std::uint64_t word)
{
    return ~(((word & kLowBits) + kLowBits) | word) & kHighBits;
}

// Copies size bytes, every byte equal to from (never equal to to) becoming to. Eight bytes at a time without a
// branch, reading the source only: the texts are short, and reading back bytes just stored would stall.
void copyReplacing(char* target, const char* source, std::size_t size, char from, char to)
{
    if (size < 8) {
        for (std::size_t i = 0; i < size; ++i)
            target[i] = source[i] == from ? to : source[i];
        return;
    }
    const std::uint64_t fromBytes = kEveryByte * static_cast<unsigned char>(from);
    const std::uint64_t toBytes = kEveryByte * static_cast<unsigned char>(to);
    auto copyWord = [&](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, source + at, sizeof word);
        const std::uint64_t matches = (zeroBytes(word ^ fromBytes) >> 7) * 0xFF;
        word = (word & ~matches) | (toBytes & matches);
        std::memcpy(target + at, &word, sizeof word);
    };
    for (std::size_t at = 0; at + 8 < size; at += 8)
        copyWord(at);
    // The last word may overlap the one before; it writes the same bytes there again.
    copyWord(size - 8);
}

// Appends source with every from turned into to.
void appendReplacing(std::string& target, const char* source, std::size_t size, char from, char to)
{
    const std::size_t start = target.size();
    target.resize(start + size);
    copyReplacing(target.data() + start, source, size, from, to);
}

// Appends text with every "|" turned into the control byte of its kind.
void appendReplacingBars(std::string& out, const std::string& text, unsigned char control)
{
    appendReplacing(out, text.data(), text.size(), kBar, static_cast<char>(control));
}

// The first byte from p on that ends the stretch begun by control, looked for eight bytes at a time. Within a
// word only bytes below 0x0C other than control itself can end it, so most words are passed without a branch
// going either way. zero is set when the stretch holds a zero byte: one of the candidates already looked at.
const unsigned char* findStop(const unsigned char* p, const unsigned char* end, unsigned char control, bool& zero)
{
    const std::array<bool, 256>& stops = kStopTables[control];
    const std::uint64_t repeated = kEveryByte * control;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        std::uint64_t candidates = bytesBelowTwelve(word) & ~zeroBytes(word ^ repeated);
        // 0x00 and 0x05 to 0x09 are ordinary bytes below 0x0C: rare, and passed over here.
        for (; candidates != 0; candidates &= candidates - 1) {
            const unsigned char* candidate = p + (std::countr_zero(candidates) >> 3);
            if (stops[*candidate])
                return candidate;
            zero = zero || *candidate == 0;
        }
        p += 8;
    }
    for (; p < end && !stops[*p]; ++p)
        zero = zero || *p == 0;
    return p;
}

// Appends a stretch of items in one piece: each control byte in it becomes the "|" it stands for.
void appendItems(std::string& target, const unsigned char* begin, const unsigned char* end, unsigned char control)
{
    appendReplacing(target, reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin),
        static_cast<char>(control), kBar);
}

// A plain text (the author) keeps no "|": neither the ones standing for its byte nor its own.
void appendPlain(std::string& target, const unsigned char* begin, const unsigned char* end, unsigned char control)
{
    const std::size_t start = target.size();
    target.append(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    const auto kept = std::remove_if(target.begin() + static_cast<std::ptrdiff_t>(start), target.end(),
        [control](char c) { return c == static_cast<char>(control) || c == kBar; });
    target.erase(kept, target.end());
}

void startEntry(EntryStore& entries)
{
    if (entries.size() >= static_cast<std::size_t>(INT_MAX))
        throw std::length_error("too many entries in a knowledge base");
    entries.emplaceBack();
}

// Takes the first item off working and moves what followed it to the front, so that a header of fewer than
// five items is read cyclically. The first byte stands for the "|" of the first item, whatever it is.
std::string takeHeaderItem(std::string& working)
{
    const std::size_t bar = working.find(kBar, 1);
    if (bar == std::string::npos)
        return working.size() <= 1 ? std::string() : working.substr(1);
    std::string item = working.substr(1, bar - 1);
    std::string rotated;
    rotated.reserve(working.size());
    rotated.append(working, bar, std::string::npos);
    rotated.append(working, 0, bar);
    working = std::move(rotated);
    return item;
}

} // namespace

void ProjectFileCodec::Shift(char* data, std::size_t size, ShiftDirection direction)
{
    const unsigned char delta
        = direction == ShiftDirection::Reading ? kFileShift : static_cast<unsigned char>(256 - kFileShift);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(static_cast<unsigned char>(data[i]) + delta);
}

void ProjectFileCodec::Shift(std::string& text, ShiftDirection direction)
{
    Shift(text.data(), text.size(), direction);
}

std::size_t ProjectFileCodec::PlainSize(const KbHeader& header, const EntryStore& entries)
{
    std::size_t length = KbHeader::kFieldCount;
    for (int k = 0; k < KbHeader::kFieldCount; ++k)
        length += header.GetField(k).size();
    for (const KbEntry& entry : entries) {
        for (const KbField& field : kKbFields) {
            const std::string& text = entry.*field.member;
            if (field.list)
                length += text.size();
            else if (!text.empty())
                length += 1 + text.size();
        }
    }
    return length;
}

void ProjectFileCodec::AppendHeader(std::string& out, const KbHeader& header)
{
    for (int k = 0; k < KbHeader::kFieldCount; ++k) {
        out.push_back(static_cast<char>(kHeaderByte));
        appendReplacingBars(out, header.GetField(k), kHeaderByte);
    }
}

void ProjectFileCodec::AppendEntry(std::string& out, const KbEntry& entry)
{
    for (const KbField& field : kKbFields) {
        const std::string& text = entry.*field.member;
        if (field.list) {
            appendReplacingBars(out, text, field.controlByte);
        } else if (!text.empty()) {
            // A plain text is one item, introduced by its byte.
            out.push_back(static_cast<char>(field.controlByte));
            out.append(text);
        }
    }
}

ProjectFileCodec::Decoder::Decoder(EntryStore& entries)
    : m_entries(entries)
{
    startEntry(m_entries);
}

void ProjectFileCodec::Decoder::Feed(const char* data, std::size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* const end = p + size;
    if (m_nControl < 0) {
        // Bytes before the first control byte belong to no text; stretch 0 ends at every control byte.
        bool ignored = false;
        p = findStop(p, end, 0, ignored);
    } else {
        // The stretch of the previous piece goes on.
        bool zero = false;
        const unsigned char* stretchEnd = findStop(p, end, static_cast<unsigned char>(m_nControl), zero);
        Append(p, stretchEnd, zero);
        p = stretchEnd;
    }
    while (p < end) {
        const unsigned char control = *p;
        // Only a key list that follows a reply list starts a new entry; otherwise the fields keep gathering.
        if (control == kKeysByte && m_bReadingReplies)
            startEntry(m_entries);
        m_bReadingReplies = control == kRepliesByte;
        m_nControl = control;
        bool zero = false;
        const unsigned char* stretchEnd = findStop(p + 1, end, control, zero);
        Append(p, stretchEnd, zero);
        p = stretchEnd;
    }
}

KbHeader ProjectFileCodec::Decoder::Header() const
{
    std::string working = m_strHeaderText;
    KbHeader header;
    for (int k = 0; k < KbHeader::kFieldCount; ++k)
        header.GetField(k) = takeHeaderItem(working);
    return header;
}

void ProjectFileCodec::Decoder::Append(const unsigned char* begin, const unsigned char* end, bool zero)
{
    if (begin == end)
        return;
    const auto control = static_cast<unsigned char>(m_nControl);
    if (control == kHeaderByte) {
        appendItems(m_strHeaderText, begin, end, control);
        return;
    }
    if (const int entry = static_cast<int>(m_entries.size()) - 1;
        zero && (m_zeroEntries.empty() || m_zeroEntries.back() != entry))
        m_zeroEntries.push_back(entry);
    if (const KbField& field = kKbFields[static_cast<std::size_t>(kFieldOfControl[control])]; field.list)
        appendItems(m_entries.back().*field.member, begin, end, control);
    else
        appendPlain(m_entries.back().*field.member, begin, end, control);
}
