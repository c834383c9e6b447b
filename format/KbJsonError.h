#pragma once

#include "KbFormatError.h"

// JSON text that is not a knowledge base: where ("entries[3].author", "header", or empty for the whole text) and why.
class KbJsonError : public KbFormatError {
public:
    using KbFormatError::KbFormatError;
};
