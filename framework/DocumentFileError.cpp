#include "DocumentFileError.h"

#include <system_error>

DocumentFileError::DocumentFileError(const QString& reason)
    : std::runtime_error(reason.toStdString())
    , m_strReason(reason)
{
}

QString DocumentFileError::systemReason(int errorNumber)
{
    return QString::fromStdString(std::generic_category().message(errorNumber));
}
