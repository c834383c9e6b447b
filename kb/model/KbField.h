#pragma once

#include "KbEntry.h"

#include <array>
#include <string_view>

// What one text of an entry is. A new field is a member of KbEntry, a row here and a row of the view's form;
// the file codec, the journal, the checks, the exchange formats, diff and merge read the rest from this table.
struct KbField {
    std::string KbEntry::*member;
    // Its name in JSON, in the CSV header line and in the tool's messages.
    std::string_view key;
    // Its name in the messages to the author (UTF-8, lower case).
    std::string_view name;
    // The byte that introduces each of its items in a project file.
    unsigned char controlByte;
    // A list of items, each begun by "|"; otherwise plain text that keeps no "|" and is left out when empty.
    bool list;
};

inline constexpr std::array<KbField, KbEntry::kFieldCount> kKbFields = { {
    { &KbEntry::m_strKeys, "keys", "ключи", 0x01, true },
    { &KbEntry::m_strList2, "list2", "второй список", 0x02, true },
    { &KbEntry::m_strList3, "list3", "третий список", 0x03, true },
    { &KbEntry::m_strAuthor, "author", "автор", 0x04, false },
    { &KbEntry::m_strReplies, "replies", "ответы", 0x0A, true },
} };

static_assert(kKbFields[KbEntry::kKeys].member == &KbEntry::m_strKeys
    && kKbFields[KbEntry::kReplies].member == &KbEntry::m_strReplies);
