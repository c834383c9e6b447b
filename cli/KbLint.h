#pragma once

#include "LintCheck.h"

#include <iosfwd>
#include <string>
#include <vector>

class CKnowledgeBase;

// The tool's 'lint': the findings of a project, one line each ("bot.op: entry 12: keys: ключ «привет» также в
// записях 40") or as JSON.
class KbLint {
public:
    // Writes the findings of kb of the kinds given (every kind when none is), file naming the project; the
    // number of findings written.
    static std::size_t print(const CKnowledgeBase& kb, const std::string& file,
        const std::vector<LintCheck::Kind>& kinds, bool json, std::ostream& out);
};
