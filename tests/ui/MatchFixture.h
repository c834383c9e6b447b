#pragma once

// The project that the filter and replace tests search: Cyrillic letter case, Ё, whole words and every field.
#include "EditorFixture.h"
#include "MatchControls.h"

#include <vector>

namespace fixture {

// Keys, second and third lists, author and replies of the searched project.
inline std::vector<KbEntry> matchEntries()
{
    return {
        entry("|Привет|hi", "|мир", "", "Иван", "|Здравствуй, _NAME_!"),
        entry("|ПРИВЕТСТВИЕ", "", "|как|дела", "Пётр", "|ответ"),
        entry("|пока", "|привет", "", "Ёжик", "|ответ"),
        entry("|ёлка", "", "|дела", "ёжик", "|Привет!"),
        entry("|key12", "", "", "", "|ответ"),
        entry("|key3", "", "", "", "|ответ"),
    };
}

// The field choices of the match controls: the list's shown field, and all five.
inline constexpr int kShown = MatchControls::kShownField;
inline constexpr int kAll = -1;

} // namespace fixture
