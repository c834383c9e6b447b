#pragma once

#include <string>

// One entry: four word lists and the author, in file order; the index is the editor's field number. What each
// field is (its names, its byte in the file) stands in one table, kKbFields in KbField.h.
struct KbEntry {
    std::string m_strKeys;
    std::string m_strList2;
    std::string m_strList3;
    std::string m_strAuthor;
    std::string m_strReplies;

    // The field numbers, in the order above.
    static constexpr int kKeys = 0;
    static constexpr int kList2 = 1;
    static constexpr int kList3 = 2;
    static constexpr int kAuthor = 3;
    static constexpr int kReplies = 4;
    static constexpr int kFieldCount = 5;

    // Text k (0 to kFieldCount - 1) in the order above.
    std::string& GetField(int k);
    const std::string& GetField(int k) const;

    friend bool operator==(const KbEntry&, const KbEntry&) = default;
};
