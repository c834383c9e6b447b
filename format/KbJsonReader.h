#pragma once

#include "KbJsonError.h"
#include "KnowledgeBase.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Reads the JSON form of a knowledge base event by event, so that the first value that does not fit the shape is
// named by its place ("entries[3].author") and its line and column, and nothing but the knowledge base itself is
// built.
class KbJsonReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    // The knowledge base of the JSON text; throws KbJsonError at the first value that does not fit the shape.
    // Without headerRequired a text of entries alone is read, the header keeping its defaults.
    static CKnowledgeBase read(std::string_view jsonText, bool headerRequired = true);

    // The parser's events.
    bool null() override;
    bool boolean(bool value) override;
    bool number_integer(number_integer_t value) override;
    bool number_unsigned(number_unsigned_t value) override;
    bool number_float(number_float_t value, const string_t& token) override;
    bool string(string_t& value) override;
    bool binary(binary_t& value) override;
    bool start_object(std::size_t elements) override;
    bool key(string_t& value) override;
    bool end_object() override;
    bool start_array(std::size_t elements) override;
    bool end_array() override;
    bool parse_error(
        std::size_t position, const std::string& lastToken, const nlohmann::detail::exception& ex) override;

private:
    enum class Place { Start, Top, Header, Entries, Entry, Done };
    enum class Kind { Null, Boolean, Number, String, Object, Array, Binary };
    // The kind of the token the parser has just read, to find where it began.
    enum class Token { Literal, Number, String, Structure };

    explicit KbJsonReader(std::string_view text)
        : m_text(text)
    {
    }

    bool value(Kind kind);
    bool text(const std::string& utf8);
    bool fail(std::string field, std::string reason, char32_t missingCharacter = 0);
    // The offset of the first byte of the token just read.
    std::size_t tokenStart() const;
    bool missingKeys();
    std::string currentPath() const;

    std::string_view m_text;
    // How far the parser has read the text, and what it read last; the parser reads one byte ahead after a number.
    const char* m_pRead = nullptr;
    Token m_token = Token::Structure;
    // The offset the parser names for a syntax error, or npos.
    std::size_t m_nSyntaxErrorAt = std::string_view::npos;
    Place m_place = Place::Start;
    // The top-level key just read (0 header, 1 entries) or -1.
    int m_nTopKey = -1;
    // The field of the header or entry key just read, or -1.
    int m_nKey = -1;
    std::array<bool, 2> m_seenTop {};
    bool m_bHeaderRequired = true;
    std::array<bool, std::max(KbEntry::kFieldCount, KbHeader::kFieldCount)> m_seen {};
    std::size_t m_nEntry = 0;
    KbHeader m_header;
    KbEntry m_entry;
    CKnowledgeBase m_kb;
    std::optional<KbJsonError> m_error;
};
