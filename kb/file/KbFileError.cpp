/*
 * Turns a failed operation, its path and an errno value into one exception message.
 */
#include "KbFileError.h"

#include <system_error>
#include <utility>

namespace {

std::string describe(const std::string& operation, const std::string& path, int errorNumber)
{
    return "cannot " + operation + " '" + path + "': " + std::generic_category().message(errorNumber);
}

} // namespace

// The base is initialised first, so describe reads both strings before they are moved into the
// members.
KbFileError::KbFileError(std::string operation, std::string path, int errorNumber)
    : std::runtime_error(describe(operation, path, errorNumber))
    , m_strOperation(std::move(operation))
    , m_strPath(std::move(path))
    , m_nErrorNumber(errorNumber)
{
}

std::string KbFileError::reason() const
{
    return std::generic_category().message(m_nErrorNumber);
}
