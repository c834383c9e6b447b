// libFuzzer harness of the recovery record's replay: any bytes, a damaged record above all, replay without a fault,
// never leave the project without an entry, and the part reported good replays alone to the same project.
#include "JournalCodec.h"
#include "JournalReplay.h"
#include "KnowledgeBase.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

CKnowledgeBase base()
{
    CKnowledgeBase kb;
    for (const char* keys : { "|a", "|b", "|c" })
        kb.AddEntry(KbEntry { keys, "|2", "|3", " au", "|r" });
    return kb;
}

// Random bytes almost never pass a record's check; with the checks made right the fuzzer reaches the changes'
// parsing and their application.
std::string withChecksFixed(std::string bytes)
{
    std::size_t pos = JournalCodec::kSignature.size();
    if (bytes.size() >= pos)
        bytes.replace(0, pos, JournalCodec::kSignature);
    while (bytes.size() >= pos && bytes.size() - pos >= JournalCodec::kFrameBytes) {
        std::uint64_t length = 0;
        for (int i = 0; i < 8; ++i)
            length |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[pos + i])) << (8 * i);
        if (length > bytes.size() - pos - JournalCodec::kFrameBytes)
            break;
        const std::uint32_t check
            = JournalCodec::Check(std::string_view(bytes).substr(pos + JournalCodec::kFrameBytes, length));
        for (int i = 0; i < 4; ++i)
            bytes[pos + 8 + i] = static_cast<char>((check >> (8 * i)) & 0xFF);
        pos += JournalCodec::kFrameBytes + length;
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        bytes = withChecksFixed(std::move(bytes));
    CKnowledgeBase kb = base();
    const JournalReplay::Result result = JournalReplay::Replay(bytes, kb);
    if (kb.GetCount() < 1 || result.goodBytes > bytes.size() || result.applied < 0 || result.lost < 0)
        std::abort();
    CKnowledgeBase again = base();
    const JournalReplay::Result good
        = JournalReplay::Replay(std::string_view(bytes).substr(0, result.goodBytes), again);
    if (good.applied != result.applied || good.lost != 0 || again.GetCount() != kb.GetCount()
        || !(again.GetHeader() == kb.GetHeader()))
        std::abort();
    for (int i = 0; i < kb.GetCount(); ++i) {
        if (!(again.GetEntry(i) == kb.GetEntry(i)))
            std::abort();
    }
    return 0;
}
