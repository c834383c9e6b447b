#include "RoundTripCheck.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

constexpr int kKeys = KbEntry::kKeys;
constexpr int kAuthor = KbEntry::kAuthor;
constexpr int kReplies = KbEntry::kReplies;
constexpr char kBar = '|';
constexpr char kHeaderBarStandIn = '/';

using Kind = RoundTripCheck::Kind;
using Mask = RoundTripCheck::Mask;

constexpr bool isControlOrZero(unsigned char b)
{
    return b <= 0x04 || b == 0x0A || b == 0x0B;
}

// Which of the control bytes, the zero byte and (with bars) "|" the text holds.
struct Scan {
    bool control = false;
    bool zero = false;
    bool bar = false;
};

// The exact answer, byte by byte: only for the rare text that the fast look below finds suspect.
Scan scanBytes(const std::string& text, bool bars)
{
    Scan scan;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0)
            scan.zero = true;
        else if (isControlOrZero(b))
            scan.control = true;
        else if (bars && c == kBar)
            scan.bar = true;
    }
    return scan;
}

constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7F;
constexpr std::uint64_t kHighBits = 0x8080808080808080;
constexpr std::uint64_t kEveryByte = 0x0101010101010101;
// Fills the rest of the word of a text shorter than eight bytes: a byte no check looks for.
constexpr std::uint64_t kFiller = kEveryByte * 'a';

// Bit 7 of each byte of the result is set when that byte of the word is below 0x0C: adding 0x74 to the low
// seven bits reaches bit 7 from 0x0C up, and bytes from 0x80 up are excluded.
constexpr std::uint64_t bytesBelowTwelve(std::uint64_t word)
{
    return ~(((word & kLowBits) + 0x7474747474747474) | word) & kHighBits;
}

// Bit 7 of each byte of the result is set exactly when that byte of the word is zero.
constexpr std::uint64_t zeroBytes(std::uint64_t word)
{
    return ~(((word & kLowBits) + kLowBits) | word) & kHighBits;
}

// Not zero when the word holds a byte below 0x0C or, with bars, a "|".
constexpr std::uint64_t suspectBytes(std::uint64_t word, bool bars)
{
    return bytesBelowTwelve(word) | (bars ? zeroBytes(word ^ (kEveryByte * static_cast<unsigned char>(kBar))) : 0);
}

// Sixteen bytes at once; the compiler makes vector instructions of it where the machine has them.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

// Texts are scanned whole on opening a project: sixteen bytes at a time without a branch, the last block
// overlapping the one before, and a short text as one or two words of eight bytes. Bytes 0x05 to 0x09 and, without
// bars, "|" only make the text suspect; a suspect text is looked at again byte by byte.
Scan scanText(const std::string& text, bool bars)
{
    const char* p = text.data();
    const std::size_t size = text.size();
    bool suspect;
    if (size < 8) {
        std::uint64_t word = kFiller;
        std::memcpy(&word, p, size);
        suspect = suspectBytes(word, bars) != 0;
    } else if (size < 16) {
        // Two words, overlapping unless the text is sixteen bytes less one.
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, p, sizeof head);
        std::memcpy(&tail, p + size - 8, sizeof tail);
        suspect = (suspectBytes(head, bars) | suspectBytes(tail, bars)) != 0;
    } else {
        const unsigned char bar = bars ? static_cast<unsigned char>(kBar) : 0;
        auto flags = [bar](const char* at) {
            Bytes16 block;
            std::memcpy(&block, at, sizeof block);
            return reinterpret_cast<Bytes16>((block < 12) | (block == bar));
        };
        Bytes16 found {};
        for (std::size_t at = 0; at + 16 < size; at += 16)
            found |= flags(p + at);
        found |= flags(p + size - 16);
        std::uint64_t halves[2];
        std::memcpy(halves, &found, sizeof halves);
        suspect = (halves[0] | halves[1]) != 0;
    }
    return suspect ? scanBytes(text, bars) : Scan {};
}

Mask bytesMask(int field, const Scan& scan)
{
    return (scan.control ? RoundTripCheck::Bit(field, Kind::ControlByte) : 0)
        | (scan.zero ? RoundTripCheck::Bit(field, Kind::ZeroByte) : 0);
}

// The structure problem of a word list where its entry stands.
Mask listMask(const std::string& text, int field, bool first, bool last)
{
    if (!text.empty() && text.front() == kBar)
        return 0;
    const bool gluing = (field == kKeys && !first) || (field == kReplies && !last);
    if (gluing && text.find(kBar) == std::string::npos)
        return RoundTripCheck::Bit(field, field == kKeys ? Kind::JoinsPrevious : Kind::JoinsNext);
    return text.empty() ? 0 : RoundTripCheck::Bit(field, Kind::NoLeadingBar);
}

std::string withoutControlBytes(const std::string& text)
{
    std::string out = text;
    out.erase(
        std::remove_if(out.begin(), out.end(), [](char c) { return isControlOrZero(static_cast<unsigned char>(c)); }),
        out.end());
    return out;
}

// A word list's text with every line break (LF, or CR LF) starting a new item, as a spreadsheet's cell of one
// reply per line means it, and the other control and zero bytes removed. Empty lines give no item.
std::string withLineBreaksAsItems(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool lineBreak = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            lineBreak = true;
            continue;
        }
        if (isControlOrZero(static_cast<unsigned char>(c)))
            continue;
        if (lineBreak && !out.empty() && c != kBar)
            out.push_back(kBar);
        lineBreak = false;
        out.push_back(c);
    }
    return out;
}

} // namespace

Mask RoundTripCheck::CheckHeader(const KbHeader& header)
{
    Mask mask = 0;
    for (int k = 0; k < KbHeader::kFieldCount; ++k) {
        const Scan scan = scanText(header.GetField(k), true);
        mask |= bytesMask(k, scan) | (scan.bar ? Bit(k, Kind::BarInHeader) : 0);
    }
    return mask;
}

Mask RoundTripCheck::CheckEntry(const KbEntry& entry, bool first, bool last)
{
    Mask mask = entry.m_strKeys.empty() ? Bit(kKeys, Kind::EmptyKeys) : 0;
    auto list = [&](const std::string& text, int field) {
        mask |= listMask(text, field, first, last);
        if (!text.empty())
            mask |= bytesMask(field, scanText(text, false));
    };
    list(entry.m_strKeys, kKeys);
    list(entry.m_strList2, KbEntry::kList2);
    list(entry.m_strList3, KbEntry::kList3);
    if (!entry.m_strAuthor.empty()) {
        const Scan scan = scanText(entry.m_strAuthor, true);
        mask |= bytesMask(kAuthor, scan) | (scan.bar ? Bit(kAuthor, Kind::BarInAuthor) : 0);
    }
    list(entry.m_strReplies, kReplies);
    return mask;
}

RoundTripCheck::Mask RoundTripCheck::CheckReadEntry(const KbEntry& entry, bool first, bool last)
{
    return (entry.m_strKeys.empty() ? Bit(kKeys, Kind::EmptyKeys) : 0) | listMask(entry.m_strKeys, kKeys, first, last)
        | listMask(entry.m_strList2, KbEntry::kList2, first, last)
        | listMask(entry.m_strList3, KbEntry::kList3, first, last)
        | listMask(entry.m_strReplies, kReplies, first, last);
}

void RoundTripCheck::AppendProblems(Mask mask, int entry, std::vector<Problem>& out)
{
    for (; mask != 0; mask &= mask - 1) {
        const int bit = std::countr_zero(mask);
        out.push_back({ entry, bit / kKinds, static_cast<Kind>(bit % kKinds) });
    }
}

RoundTripCheck::Problem RoundTripCheck::NthProblem(Mask mask, int n, int entry)
{
    for (int i = 0; i < n; ++i)
        mask &= mask - 1;
    const int bit = std::countr_zero(mask);
    return { entry, bit / kKinds, static_cast<Kind>(bit % kKinds) };
}

std::vector<RoundTripCheck::Problem> RoundTripCheck::FindAll(const CKnowledgeBase& kb)
{
    const int count = kb.GetCount();
    std::vector<Problem> problems;
    AppendProblems(CheckHeader(kb.GetHeader()), kHeader, problems);
    std::unordered_map<std::string_view, int> firstWithKeys;
    for (int i = 0; i < count; ++i) {
        const KbEntry& entry = kb.GetEntry(i);
        Mask mask = CheckEntry(entry, i == 0, i + 1 == count);
        if (!firstWithKeys.emplace(entry.m_strKeys, i).second)
            mask |= Bit(kKeys, Kind::RepeatedKeys);
        AppendProblems(mask, i, problems);
    }
    return problems;
}

int RoundTripCheck::FirstControlByte(const std::string& text)
{
    const auto found = std::find_if(
        text.begin(), text.end(), [](char c) { return c != '\0' && isControlOrZero(static_cast<unsigned char>(c)); });
    return found == text.end() ? -1 : static_cast<unsigned char>(*found);
}

std::string RoundTripCheck::FixedHeaderText(const std::string& text)
{
    std::string fixed = withoutControlBytes(text);
    std::replace(fixed.begin(), fixed.end(), kBar, kHeaderBarStandIn);
    return fixed;
}

std::string RoundTripCheck::FixedEntryText(const std::string& text, int field, bool first, bool last)
{
    if (field == kAuthor) {
        std::string fixed = withoutControlBytes(text);
        fixed.erase(std::remove(fixed.begin(), fixed.end(), kBar), fixed.end());
        return fixed;
    }
    std::string fixed = withLineBreaksAsItems(text);
    // The smallest change that keeps the entries apart: one "|" in front, an empty list becoming one empty item.
    const bool needsItem = (field == kKeys && !first) || (field == kReplies && !last);
    if ((!fixed.empty() && fixed.front() != kBar) || (fixed.empty() && needsItem))
        fixed.insert(fixed.begin(), kBar);
    return fixed;
}

std::int64_t RoundTripCheck::FixAll(CKnowledgeBase& kb)
{
    std::int64_t changed = TextsIn(CheckHeader(kb.GetHeader()));
    FixHeader(kb.GetHeader());
    const int count = kb.GetCount();
    for (int i = 0; i < count; ++i) {
        KbEntry& entry = kb.GetEntry(i);
        const Mask mask = CheckEntry(entry, i == 0, i + 1 == count);
        if ((mask & ~kNoticeBits) != 0) {
            changed += TextsIn(mask);
            FixEntry(entry, i == 0, i + 1 == count);
        }
    }
    return changed;
}

int RoundTripCheck::TextsIn(Mask mask)
{
    constexpr Mask kFieldBits = (Mask { 1 } << kKinds) - 1;
    int texts = 0;
    for (int k = 0; k < std::max(KbEntry::kFieldCount, KbHeader::kFieldCount); ++k)
        texts += ((mask & ~kNoticeBits) >> (k * kKinds) & kFieldBits) != 0 ? 1 : 0;
    return texts;
}

bool RoundTripCheck::FixHeader(KbHeader& header)
{
    bool changed = false;
    for (int k = 0; k < KbHeader::kFieldCount; ++k) {
        std::string fixed = FixedHeaderText(header.GetField(k));
        if (fixed != header.GetField(k)) {
            header.GetField(k) = std::move(fixed);
            changed = true;
        }
    }
    return changed;
}

bool RoundTripCheck::FixEntry(KbEntry& entry, bool first, bool last)
{
    bool changed = false;
    for (int k = 0; k < KbEntry::kFieldCount; ++k) {
        std::string fixed = FixedEntryText(entry.GetField(k), k, first, last);
        if (fixed != entry.GetField(k)) {
            entry.GetField(k) = std::move(fixed);
            changed = true;
        }
    }
    return changed;
}
