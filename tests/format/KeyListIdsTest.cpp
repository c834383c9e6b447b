#include "KeyListIds.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <string>

namespace {

// Against a plain numbering: the same id for the same text, the next id for a new one, whatever the table's
// starting room (0 grows it many times over) and with texts that share long starts or are empty.
TEST(KeyListIdsTest, NumbersAsAPlainMapDoes)
{
    for (const std::size_t expected : { std::size_t { 0 }, std::size_t { 1 }, std::size_t { 100 }, std::size_t { 5000 } }) {
        std::mt19937 random(static_cast<std::uint32_t>(expected) + 7);
        std::deque<std::string> texts; // the table keeps views: the texts stay put
        std::map<std::string, int> plain;
        KeyListIds ids(expected);
        for (int step = 0; step < 20000; ++step) {
            const int length = std::uniform_int_distribution<int>(0, 40)(random);
            std::string text(static_cast<std::size_t>(length), '|');
            // Few letters: most texts repeat one seen before.
            for (int c = length > 3 ? length - 3 : 0; c < length; ++c)
                text[static_cast<std::size_t>(c)] = static_cast<char>('a' + std::uniform_int_distribution<int>(0, 3)(random));
            texts.push_back(text);
            const auto [found, inserted] = plain.try_emplace(text, static_cast<int>(plain.size()));
            ASSERT_EQ(ids.idOf(texts.back()), found->second) << "expected " << expected << ", step " << step;
            ASSERT_EQ(ids.size(), static_cast<int>(plain.size()));
        }
        // Every text numbered earlier keeps its number after the table grew.
        for (const auto& [text, id] : plain)
            EXPECT_EQ(ids.idOf(text), id);
        EXPECT_EQ(ids.size(), static_cast<int>(plain.size()));
    }
}

} // namespace
