/*
 * Maps field numbers 0 to 4 to the header texts with one switch, shared by both overloads; a
 * number outside that range throws std::out_of_range.
 */
#include "KbHeader.h"

#include <stdexcept>
#include <utility>

std::string& KbHeader::GetField(int k)
{
    return const_cast<std::string&>(std::as_const(*this).GetField(k));
}

const std::string& KbHeader::GetField(int k) const
{
    switch (k) {
    case 0:
        return m_strName;
    case 1:
        return m_strDescription;
    case 2:
        return m_strPartnerName;
    case 3:
        return m_strAuthor;
    case 4:
        return m_strAuthorMail;
    default:
        throw std::out_of_range("header field index " + std::to_string(k));
    }
}
