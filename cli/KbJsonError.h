#pragma once

#include <stdexcept>
#include <string>

// JSON text that is not a knowledge base: where ("entries[3].author", "header", or empty for the whole text) and why.
class KbJsonError : public std::runtime_error {
public:
    KbJsonError(std::string field, std::string reason);

    // The path of the offending value, as printed before the reason; empty for the text as a whole.
    const std::string& field() const { return m_strField; }
    // What is wrong with it.
    const std::string& reason() const { return m_strReason; }

private:
    std::string m_strField;
    std::string m_strReason;
};
