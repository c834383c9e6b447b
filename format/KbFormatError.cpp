#include "KbFormatError.h"

#include <utility>

namespace {

std::string describe(const std::string& field, const std::string& reason)
{
    return field.empty() ? reason : field + ": " + reason;
}

} // namespace

KbFormatError::KbFormatError(std::string field, std::string reason)
    : std::runtime_error(describe(field, reason))
    , m_strField(std::move(field))
    , m_strReason(std::move(reason))
{
}
