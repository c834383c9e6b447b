/*
 * Finds an entry's text by field number through kKbFields; the const overload checks the range and
 * the other calls it.
 */
#include "KbEntry.h"

#include "KbField.h"

#include <stdexcept>
#include <utility>

std::string& KbEntry::GetField(int k)
{
    return const_cast<std::string&>(std::as_const(*this).GetField(k));
}

const std::string& KbEntry::GetField(int k) const
{
    if (k < 0 || k >= kFieldCount)
        throw std::out_of_range("entry field index " + std::to_string(k));
    return this->*kKbFields[static_cast<std::size_t>(k)].member;
}
