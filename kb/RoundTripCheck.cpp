/*
 * Finds and repairs texts of a knowledge base that would upset the project format: control and
 * zero bytes, misplaced "|" separators, and word lists that would run into a neighbouring entry.
 * Checks scan each text into flags and pack them into one bit mask per header or entry, which is
 * then unpacked into problems or counted. Repairs rebuild each text by matching rules rather than
 * reading the mask. Entry checks and fixes depend on whether the entry is first or last, so
 * callers must pass its current position.
 */
#include "RoundTripCheck.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

// These match the order of KbEntry::GetField. Fields 1 and 2 need no name because they follow only
// the general word list rule.
constexpr int kKeys = 0;
constexpr int kAuthor = 3;
constexpr int kReplies = 4;
constexpr char kBar = '|';
constexpr char kHeaderBarStandIn = '/';

using Kind = RoundTripCheck::Kind;
using Mask = RoundTripCheck::Mask;

constexpr bool isControlOrZero(unsigned char b)
{
    // Bytes 0x05 to 0x09 and 0x0D pass, so tabs and carriage returns are accepted while a line
    // feed is not.
    return b <= 0x04 || b == 0x0A || b == 0x0B;
}

constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7F;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Bit 7 of each byte of the result is set exactly when that byte of the word is below 0x0C, as the control
// bytes and the zero byte are.
constexpr std::uint64_t bytesBelowTwelve(std::uint64_t word)
{
    // Adding 0x74 carries into bit 7 from 0x0C up: 0x0B gives 0x7F, 0x0C gives 0x80. Masking first
    // keeps each sum within its byte, and OR-ing the word back in rules out bytes from 0x80 up.
    return ~(((word & kLowBits) + 0x7474747474747474) | word) & kHighBits;
}

// Bit 7 of each byte of the result is set exactly when that byte of the word is "|".
constexpr std::uint64_t barBytes(std::uint64_t word)
{
    // The XOR turns each "|" into zero, the one value that adding 0x7F leaves with bit 7 clear.
    word ^= 0x7C7C7C7C7C7C7C7C;
    return ~(((word & kLowBits) + kLowBits) | word) & kHighBits;
}

// Which of the control bytes, the zero byte and (with bars) "|" the text holds, eight bytes at a time: texts
// are scanned whole on opening a project, so the common case of none of them passes without a branch.
struct Scan {
    bool control = false;
    bool zero = false;
    bool bar = false;
};

void noteByte(unsigned char b, Scan& scan)
{
    // Zero must be tested first, since isControlOrZero accepts it too.
    if (b == 0)
        scan.zero = true;
    else if (isControlOrZero(b))
        scan.control = true;
    else if (b == static_cast<unsigned char>(kBar))
        scan.bar = true;
}

Scan scanText(const std::string& text, bool bars)
{
    Scan scan;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + at, sizeof word);
        // This test may be too broad but never misses: a tab is below 0x0C and lands in the byte
        // loop, where noteByte ignores it.
        if ((bytesBelowTwelve(word) | (bars ? barBytes(word) : 0)) == 0)
            continue;
        // Rare: the word's bytes are looked at one by one.
        for (int i = 0; i < 8; ++i) {
            const unsigned char b = p[at + static_cast<std::size_t>(i)];
            if (b == static_cast<unsigned char>(kBar) && !bars)
                continue;
            noteByte(b, scan);
        }
    }
    // The last size % 8 bytes: of 19 bytes, two words are read above and three bytes here.
    for (; at < size; ++at) {
        if (p[at] != static_cast<unsigned char>(kBar) || bars)
            noteByte(p[at], scan);
    }
    return scan;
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
    // A first key list has no entry before it and a last reply list none after it, so neither can
    // join a neighbour.
    const bool gluing = (field == kKeys && !first) || (field == kReplies && !last);
    if (gluing && text.find(kBar) == std::string::npos)
        return RoundTripCheck::Bit(field, field == kKeys ? Kind::JoinsPrevious : Kind::JoinsNext);
    // Reached with a "|" further in, as in "a|b", or where no neighbour is at risk. An empty list
    // is then acceptable.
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

} // namespace

Mask RoundTripCheck::CheckHeader(const KbHeader& header)
{
    Mask mask = 0;
    for (int k = 0; k < 5; ++k) {
        const Scan scan = scanText(header.GetField(k), true);
        mask |= bytesMask(k, scan) | (scan.bar ? Bit(k, Kind::BarInHeader) : 0);
    }
    return mask;
}

Mask RoundTripCheck::CheckEntry(const KbEntry& entry, bool first, bool last)
{
    // An empty key list in a later entry gets this bit and JoinsPrevious as well.
    Mask mask = entry.m_strKeys.empty() ? Bit(kKeys, Kind::EmptyKeys) : 0;
    for (int k = 0; k < 5; ++k) {
        const std::string& text = entry.GetField(k);
        if (text.empty()) {
            if (k != kAuthor)
                mask |= listMask(text, k, first, last);
            continue;
        }
        if (k == kAuthor) {
            const Scan scan = scanText(text, true);
            mask |= bytesMask(k, scan) | (scan.bar ? Bit(k, Kind::BarInAuthor) : 0);
        } else {
            mask |= bytesMask(k, scanText(text, false)) | listMask(text, k, first, last);
        }
    }
    return mask;
}

void RoundTripCheck::AppendProblems(Mask mask, int entry, std::vector<Problem>& out)
{
    // Clearing the lowest set bit each round yields problems by ascending field, then kind: bit
    // kKinds + 2 is field 1, kind 2.
    for (; mask != 0; mask &= mask - 1) {
        const int bit = std::countr_zero(mask);
        out.push_back({ entry, bit / kKinds, static_cast<Kind>(bit % kKinds) });
    }
}

RoundTripCheck::Problem RoundTripCheck::NthProblem(Mask mask, int n, int entry)
{
    // n counts from 0 in the order of AppendProblems and must be below the number of set bits;
    // otherwise the mask runs empty and the result names no real problem.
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
    // The views point into the entries' own strings, so kb must stay unchanged while the map
    // lives.
    std::unordered_map<std::string_view, int> firstWithKeys;
    for (int i = 0; i < count; ++i) {
        const KbEntry& entry = kb.GetEntry(i);
        Mask mask = CheckEntry(entry, i == 0, i + 1 == count);
        // emplace fails when the key list is already present, so the first holder stays unmarked
        // and each later one is reported.
        if (!firstWithKeys.emplace(entry.m_strKeys, i).second)
            mask |= Bit(kKeys, Kind::RepeatedKeys);
        AppendProblems(mask, i, problems);
    }
    return problems;
}

int RoundTripCheck::FirstControlByte(const std::string& text)
{
    const auto found
        = std::find_if(text.begin(), text.end(), [](char c) { return isControlOrZero(static_cast<unsigned char>(c)); });
    // The result is the byte's value, not its position; 0 means a zero byte was found, hence -1
    // for none.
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
    // Stripping comes first because it can expose a leading "|": byte 0x01 followed by "|a"
    // becomes "|a" and needs no second bar.
    std::string fixed = withoutControlBytes(text);
    if (field == kAuthor) {
        fixed.erase(std::remove(fixed.begin(), fixed.end(), kBar), fixed.end());
        return fixed;
    }
    // The smallest change that keeps the entries apart: one "|" in front, an empty list becoming one empty item.
    const bool needsItem = (field == kKeys && !first) || (field == kReplies && !last);
    if ((!fixed.empty() && fixed.front() != kBar) || (fixed.empty() && needsItem))
        fixed.insert(fixed.begin(), kBar);
    return fixed;
}

std::int64_t RoundTripCheck::FixAll(CKnowledgeBase& kb)
{
    // Counted before the repair, which would clear the problems from the mask.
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
    // One field's worth of kind bits, so a text with several problems still counts once.
    constexpr Mask kFieldBits = (Mask { 1 } << kKinds) - 1;
    int texts = 0;
    for (int k = 0; k < 5; ++k)
        texts += ((mask & ~kNoticeBits) >> (k * kKinds) & kFieldBits) != 0 ? 1 : 0;
    return texts;
}

bool RoundTripCheck::FixHeader(KbHeader& header)
{
    bool changed = false;
    for (int k = 0; k < 5; ++k) {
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
    for (int k = 0; k < 5; ++k) {
        std::string fixed = FixedEntryText(entry.GetField(k), k, first, last);
        // Assigning only on a difference leaves sound texts untouched and makes the result tell
        // whether anything changed.
        if (fixed != entry.GetField(k)) {
            entry.GetField(k) = std::move(fixed);
            changed = true;
        }
    }
    return changed;
}
