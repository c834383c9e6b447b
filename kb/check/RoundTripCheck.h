#pragma once

#include "KbEntry.h"
#include "KbHeader.h"
#include "KnowledgeBase.h"

#include <cstdint>
#include <string>
#include <vector>

// What a project file can hold. A problem is a text that would not come back unchanged from a saved file; a
// notice is a text that comes back but that the bot cannot use fully. The fixes remove every problem and keep
// every notice.
class RoundTripCheck {
public:
    enum class Kind : std::uint8_t {
        // A word list not beginning with "|": its text before the first "|" is read into another text.
        NoLeadingBar,
        // A key list after the first entry that is empty or holds no "|": the entry is read into the one before.
        JoinsPrevious,
        // A reply list before the last entry that is empty or holds no "|": the next entry is read into this one.
        JoinsNext,
        // "|" in an author: dropped on reading.
        BarInAuthor,
        // "|" in a header text: the header texts shift on reading.
        BarInHeader,
        // 0x01 to 0x04, 0x0A or 0x0B: the reader takes it for structure.
        ControlByte,
        // A zero byte, which a project file's texts must not hold.
        ZeroByte,
        // Notice: the key list of an earlier entry; the bot and the merge only ever reach the first of them.
        RepeatedKeys,
        // Notice: an empty key list.
        EmptyKeys,
    };
    static constexpr int kKinds = 9;
    // The entry index of a header text's problem.
    static constexpr int kHeader = -1;

    struct Problem {
        int entry; // kHeader for a header text
        int field; // 0 to 4, GetField's k
        Kind kind;

        friend bool operator==(const Problem&, const Problem&) = default;
    };

    // The kinds found in the texts of the header or of one entry: bit field * kKinds + kind.
    using Mask = std::uint64_t;

    static constexpr Mask Bit(int field, Kind kind) { return Mask { 1 } << (field * kKinds + static_cast<int>(kind)); }
    static constexpr bool IsNotice(Kind kind) { return kind == Kind::RepeatedKeys || kind == Kind::EmptyKeys; }
    // Every notice bit of a mask: the notices belong to the key list, field 0.
    static constexpr Mask kNoticeBits
        = (Mask { 1 } << static_cast<int>(Kind::RepeatedKeys)) | (Mask { 1 } << static_cast<int>(Kind::EmptyKeys));

    // The problems of the header texts, in O(their length).
    static Mask CheckHeader(const KbHeader& header);
    // The problems and the empty-key-list notice of one entry, in O(its length); first and last say whether it
    // is the first or the last entry. RepeatedKeys is never set here: it depends on the entries before.
    static Mask CheckEntry(const KbEntry& entry, bool first, bool last);
    // The same for an entry as the project file's reader made it without a zero byte (KbReadProgress): its texts
    // hold no control byte and its author no "|", so only the shape of its lists is looked at, in O(1) mostly.
    static Mask CheckReadEntry(const KbEntry& entry, bool first, bool last);
    // Appends the kinds of mask as problems of entry (kHeader for the header), in field order, problems of a
    // field before its notices.
    static void AppendProblems(Mask mask, int entry, std::vector<Problem>& out);
    // The n-th kind of mask (0 <= n < its number of bits) as a problem of entry.
    static Problem NthProblem(Mask mask, int n, int entry);

    // Every problem and notice of the knowledge base, in file order.
    static std::vector<Problem> FindAll(const CKnowledgeBase& kb);

    // The first byte of the text that the reader takes for structure (0x01 to 0x04, 0x0A, 0x0B), or -1.
    static int FirstControlByte(const std::string& text);

    // The text of header field that the file gives back unchanged: control and zero bytes removed, "|" made "/".
    static std::string FixedHeaderText(const std::string& text);
    // The text of entry field that the file gives back unchanged where the entry stands: a line break in a word
    // list made an item break ("|"), other control and zero bytes removed, "|" removed from the author, a "|" put
    // in front of a word list that lacks it, and "|" for an empty key list after the first entry or an empty
    // reply list before the last.
    static std::string FixedEntryText(const std::string& text, int field, bool first, bool last);
    // Fixes every text; true when one changed. Notices stay: an empty or repeated key list keeps its text.
    static bool FixHeader(KbHeader& header);
    static bool FixEntry(KbEntry& entry, bool first, bool last);
    // Fixes every text of the knowledge base; the number of texts that changed.
    static std::int64_t FixAll(CKnowledgeBase& kb);
    // The number of texts that hold a problem (not only a notice) in mask.
    static int TextsIn(Mask mask);
};
