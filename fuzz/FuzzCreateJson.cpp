#include "FuzzSupport.h"
#include "KbJson.h"
#include "KbJsonError.h"
#include "KbRoundTrip.h"
#include "KnowledgeBase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

} // namespace

// Feeds the bytes to the JSON reading of "orvel-kb create": any input either gives a knowledge base or is refused
// with a KbJsonError; what is read must write as JSON and read back the same, and its round-trip check must run.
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
    return 0;
}
