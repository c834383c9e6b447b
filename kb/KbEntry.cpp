/*
 * Maps a field number to one of an entry's texts, through a single switch that serves both
 * overloads.
 */
#include "KbEntry.h"

#include <stdexcept>
#include <utility>

std::string& KbEntry::GetField(int k)
{
    // Without as_const this overload would call itself without end.
    return const_cast<std::string&>(std::as_const(*this).GetField(k));
}

const std::string& KbEntry::GetField(int k) const
{
    switch (k) {
    case 0:
        return m_strKeys;
    case 1:
        return m_strList2;
    case 2:
        return m_strList3;
    case 3:
        return m_strAuthor;
    case 4:
        return m_strReplies;
    default:
        // Negative numbers end here too.
        throw std::out_of_range("entry field index " + std::to_string(k));
    }
}
