/*
 * Carries a failure reason as a QString and, for generic handlers, as what() text.
 */
#include "DocumentFileError.h"

#include "SystemErrorText.h"

DocumentFileError::DocumentFileError(const QString& reason)
    : std::runtime_error(reason.toStdString())
    , m_strReason(reason)
{
}

QString DocumentFileError::systemReason(int errorNumber)
{
    return SystemErrorText::reason(errorNumber);
}
