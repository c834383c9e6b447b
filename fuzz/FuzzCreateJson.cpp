#include "FuzzSupport.h"
#include "KbJson.h"
#include "KbJsonError.h"
#include "KbRoundTrip.h"
#include "KnowledgeBase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The entries of the text as a paste reads them; nothing when they are refused.
std::optional<CKnowledgeBase> pastedEntries(std::string_view text, std::size_t readable)
{
    try {
        return KbJson::readEntries(text, readable);
    } catch (const KbJsonError&) {
        return std::nullopt;
    }
}

} // namespace

// Feeds the bytes to the JSON reading of "orvel-kb create": any input either gives a knowledge base or is refused
// with a KbJsonError; what is read must write as JSON and read back the same, and its round-trip check must run;
// a paste's read of the entries gives the same where the text lies as from a copy.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const CKnowledgeBase kb = KbJson::read(text);
        if (kb.GetCount() < 1)
            std::abort();
        KbRoundTrip::findProblems(kb);
        const CKnowledgeBase again = KbJson::read(KbJson::write(kb));
        if (!sameContent(kb, again))
            std::abort();
    } catch (const KbJsonError& e) {
        if (std::string_view(e.what()).find('\n') != std::string_view::npos)
            std::abort();
    }
    // A paste reads its own clipboard where it lies: room after the text that could continue it changes nothing.
    std::string buffer(text);
    buffer.append(KbJson::kReadRoom, '"');
    const std::optional<CKnowledgeBase> inPlace = pastedEntries(std::string_view(buffer.data(), size), buffer.size());
    const std::optional<CKnowledgeBase> copied = pastedEntries(text, size);
    if (inPlace.has_value() != copied.has_value() || (inPlace && !sameContent(*inPlace, *copied)))
        std::abort();
    return 0;
}
