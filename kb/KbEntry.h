#pragma once

#include <string>

// One entry: four word lists and the author, in file order; the index is the editor's field number.
struct KbEntry {
    std::string m_strKeys;
    std::string m_strList2;
    std::string m_strList3;
    std::string m_strAuthor;
    std::string m_strReplies;

    // Text k (0 to 4) in the order above.
    std::string& GetField(int k);
    const std::string& GetField(int k) const;

    friend bool operator==(const KbEntry&, const KbEntry&) = default;
};
