#pragma once

#include "KnowledgeBase.h"
#include "LintCheck.h"

#include <string>
#include <vector>

// Small projects with every finding they must show, and only those: the checker's tests and the tool's share
// them.
struct LintCase {
    const char* name;
    // Entries as five UTF-8 texts each.
    std::vector<std::vector<const char*>> entries;
    std::vector<LintCheck::Finding> expected;
    // Words the line of the first expected finding holds (UTF-8), when it matters.
    const char* message = "";

    CKnowledgeBase project() const;
};

const std::vector<LintCase>& lintCases();
