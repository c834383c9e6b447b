#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Key lists as small numbers, the first seen 0, the next new one 1, and so on: an open-addressing table that keeps
// views of the texts, which must outlive it. Two projects of a million entries each hash two million key lists,
// and a table of nodes spends most of that time allocating them and following pointers.
class KeyListIds {
public:
    // Room for expected key lists without growing.
    explicit KeyListIds(std::size_t expected);

    // The number of keys, numbering it as the next one when it is new.
    int idOf(std::string_view keys);
    // How many different key lists were numbered.
    int size() const { return static_cast<int>(m_keys.size()); }

private:
    struct Slot {
        std::uint32_t tag = 0; // the high half of the hash: most mismatches need no look at the text
        std::int32_t id = -1;
    };

    void grow();
    std::size_t firstSlot(std::size_t hash) const { return hash & (m_slots.size() - 1); }

    std::vector<Slot> m_slots;
    std::vector<std::string_view> m_keys;
};
