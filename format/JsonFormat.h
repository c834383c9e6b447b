#pragma once

#include "KbFormat.h"

// The JSON form of orvel-kb dump and create (KbJson), UTF-8.
class JsonFormat : public KbFormat {
public:
    std::string_view name() const override { return "json"; }
    std::string_view filter() const override { return "JSON files (*.json)"; }
    std::string_view extension() const override { return "json"; }
    // A JSON object: "{" after optional white space.
    bool recognises(std::string_view head) const override;
    CKnowledgeBase read(std::istream& in) const override;
    void write(const CKnowledgeBase& kb, std::ostream& out) const override;
};
