#pragma once

#include <stdexcept>
#include <string>

// Bytes that are not a knowledge base in the format read, or a knowledge base that the format cannot hold:
// where ("entries[3].author", "line 4: entries[2].replies", or empty for the whole text) and why.
class KbFormatError : public std::runtime_error {
public:
    KbFormatError(std::string field, std::string reason);

    // The place of the offending value, as printed before the reason; empty for the text as a whole.
    const std::string& field() const { return m_strField; }
    // What is wrong with it.
    const std::string& reason() const { return m_strReason; }

private:
    std::string m_strField;
    std::string m_strReason;
};
