#include "CsvFormat.h"
#include "FuzzSupport.h"
#include "KbFormatError.h"
#include "KnowledgeBase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

// Feeds the bytes to the CSV reading of import: any input either gives a knowledge base with an entry or is
// refused with a one-line KbFormatError; what is read must write as CSV and read back the same.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CsvFormat csv;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const CKnowledgeBase kb = csv.read(in);
        if (kb.GetCount() < 1)
            std::abort();
        std::ostringstream out;
        csv.write(kb, out);
        std::istringstream again(out.str());
        if (!sameContent(kb, csv.read(again)))
            std::abort();
    } catch (const KbFormatError& e) {
        if (std::string(e.what()).find('\n') != std::string::npos)
            std::abort();
    }
    return 0;
}
