#pragma once

#include "KbFormat.h"

// The project file (.op): the plain text of header and entries with every byte shifted. Every byte sequence
// reads as a knowledge base.
class ProjectFileFormat : public KbFormat {
public:
    std::string_view name() const override { return "op"; }
    std::string_view filter() const override { return "orvel Project Files (*.op)"; }
    std::string_view extension() const override { return "op"; }
    bool recognises(std::string_view head) const override;
    CKnowledgeBase read(std::istream& in) const override;
    void write(const CKnowledgeBase& kb, std::ostream& out) const override;

    // The knowledge base of a project file's bytes, as Load reads them from a file.
    static CKnowledgeBase fromBytes(std::string bytes);
    // The bytes that Save writes to a file.
    static std::string toBytes(const CKnowledgeBase& kb);
    // Throws KbFormatError naming the first text that holds a byte the file takes for structure (0x01 to 0x04,
    // 0x0A, 0x0B): saved, it would come back as other entries.
    static void requireStorable(const CKnowledgeBase& kb);
};
