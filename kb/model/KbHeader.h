#pragma once

#include <string>

// The five header texts of a project, in file order.
struct KbHeader {
    std::string m_strName;
    std::string m_strDescription;
    std::string m_strPartnerName;
    std::string m_strAuthor;
    std::string m_strAuthorMail;

    static constexpr int kFieldCount = 5;

    // Text k (0 to kFieldCount - 1) in the order above.
    std::string& GetField(int k);
    const std::string& GetField(int k) const;

    friend bool operator==(const KbHeader&, const KbHeader&) = default;
};
