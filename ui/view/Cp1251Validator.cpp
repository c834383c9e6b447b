/*
 * Accepts text that TextCodec can encode and calls the rest Invalid, never Intermediate.
 */
#include "Cp1251Validator.h"

#include "TextCodec.h"

Cp1251Validator::Cp1251Validator(QObject* parent)
    : QValidator(parent)
{
}

QValidator::State Cp1251Validator::validate(QString& input, int&) const
{
    return TextCodec::isEncodable(input) ? Acceptable : Invalid;
}
