#pragma once

#include <iosfwd>

class CKnowledgeBase;

// The tool's 'stats': the figures of a project as the editor's statistics show them, or as JSON.
class KbStats {
public:
    static void print(const CKnowledgeBase& kb, bool json, std::ostream& out);
};
