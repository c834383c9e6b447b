/*
 * Runs the tool's spell command on JSON projects made from reply texts and compares the words it
 * lists, its exit status and its error output. Before each test the fixture fills the personal
 * dictionary at its default path, so the words there count as known. The statuses seen are 0 for
 * nothing misspelt, 1 for misspelt words and 2 for trouble.
 */
#include "KbTool.h"
#include "PersonalDictionary.h"
#include "SpellCases.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ToolResult {
    int status;
    std::string out;
    std::string err;
};

ToolResult tool(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    const int status = KbTool::run(args, out, err, in);
    return { status, out.str(), err.str() };
}

// Escapes double quotes only, so the texts passed in must hold no backslash and no control
// character, which JSON would need escaped too.
std::string quoted(const std::string& utf8)
{
    std::string out = "\"";
    for (char c : utf8)
        out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

// A project in JSON whose entry i replies with texts[i], and whose keys hold a misspelling that only --keys sees.
std::string project(const std::vector<std::string>& replies)
{
    std::string entries;
    for (const std::string& r : replies)
        entries += std::string(entries.empty() ? "" : ",") + R"({"keys": "|ghbdtn", "list2": "", "list3": "", )"
            + R"("author": "Превет", "replies": )" + quoted(r) + "}";
    return R"({"header": {"name": "Бот", "description": "", "partnerName": "", "author": "", "authorMail": ""},)"
        + std::string(R"( "entries": [)") + entries + "]}";
}

class KbSpellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The personal dictionary where the editor keeps it.
        PersonalDictionary dictionary(PersonalDictionary::DefaultPath());
        std::istringstream words(kPersonalWords);
        // Each line of the shared text is one word, added as it stands.
        for (std::string word; std::getline(words, word);)
            dictionary.Add(word);
    }

    TempFolder folder;
};

TEST_F(KbSpellTest, ListsTheMisspeltWordsOfEachReplyOfTheTable)
{
    std::vector<std::string> replies;
    std::string expected;
    for (const SpellCase& c : spellCases()) {
        // Taken before the text is added, so it is the index that the reply's entry gets in the
        // project.
        const int entry = static_cast<int>(replies.size());
        replies.push_back(c.text);
        for (const std::string& word : c.misspelt)
            expected += "entry " + std::to_string(entry) + ": replies: " + word + "\n";
    }
    const std::string path = folder.file("bot.json");
    TempFolder::writeBytes(path, project(replies));
    const ToolResult r = tool({ "spell", path });
    EXPECT_EQ(r.status, 1) << r.err;
    // Each line: "FILE: entry N: replies: WORD" and the suggestions after an arrow.
    std::string got;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // ASSERT, because the next line cuts off the path and the two characters after it without
        // looking.
        ASSERT_EQ(line.rfind(path + ": ", 0), 0u) << line;
        line.erase(0, path.size() + 2);
        // A word without suggestions has no arrow; find then gives npos and substr keeps the whole
        // line.
        got += line.substr(0, line.find(" → ")) + "\n";
    }
    EXPECT_EQ(got, expected);
    EXPECT_NE(r.out.find(": replies: здраствуйте → здравствуйте"), std::string::npos) << r.out;
}

TEST_F(KbSpellTest, KeysOnlyWhenAskedAndJsonAsTold)
{
    const std::string path = folder.file("bot.json");
    TempFolder::writeBytes(path, project({ "|привет" }));
    ToolResult r = tool({ "spell", path });
    // The keys hold "ghbdtn" and the author "Превет", so status 0 shows that neither is looked at
    // by default.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    r = tool({ "spell", "--keys", "--json", path });
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find(R"("entry": 0,)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("field": "keys",)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("word": "ghbdtn",)"), std::string::npos) << r.out;
    // The entry's author is a name, never checked.
    EXPECT_EQ(r.out.find("Превет"), std::string::npos) << r.out;
}

TEST_F(KbSpellTest, TroubleIsTwo)
{
    const std::string path = folder.file("bot.json");
    TempFolder::writeBytes(path, project({ "|превет" }));
    // The last row's project holds a misspelt reply, so with a dictionary it would give 1; the 2
    // comes from DICPATH leading nowhere.
    const struct {
        std::vector<std::string> args;
        const char* dicpath;
        const char* why;
    } cases[] = {
        { { "spell", folder.file("missing.op") }, nullptr, "a file that is not there" },
        { { "spell" }, nullptr, "no file" },
        { { "spell", "--bogus", path }, nullptr, "an unknown option" },
        { { "spell", path }, "/nonexistent", "no dictionary" },
    };
    for (const auto& c : cases) {
        // Set for this run only and taken away right after it, so that later runs find the
        // dictionaries again.
        if (c.dicpath)
            ::setenv("DICPATH", c.dicpath, 1);
        const ToolResult r = tool(c.args);
        ::unsetenv("DICPATH");
        EXPECT_EQ(r.status, 2) << c.why;
        EXPECT_FALSE(r.err.empty()) << c.why;
        EXPECT_EQ(r.out, "") << c.why;
    }
}

} // namespace
