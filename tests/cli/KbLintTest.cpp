/*
 * Runs the lint and stats commands in process on small projects from a shared table and compares
 * what they print with the findings that the table expects. Each project is saved to a temporary
 * folder first, so the commands read a real file. Findings from the JSON output and from the table
 * are turned into the same kind of text and compared as strings, which checks their order too.
 * Lint ends with 0 for no findings, 1 for findings and 2 for trouble.
 */
#include "KbJson.h"
#include "KbTool.h"
#include "LintCases.h"
#include "TempFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct ToolResult {
    int status;
    std::string out;
    std::string err;
};

// Standard input is an empty stream, and both outputs are caught apart from each other.
ToolResult tool(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    const int status = KbTool::run(args, out, err, in);
    return { status, out.str(), err.str() };
}

// Writes each finding as entry, field and kind, for example " (0, keys, empty-item)". at() throws
// when a name is missing, so a changed JSON layout fails the test instead of passing as empty.
std::string findingsOf(const nlohmann::json& document)
{
    std::string out;
    for (const nlohmann::json& f : document.at("findings"))
        out += " (" + std::to_string(f.at("entry").get<int>()) + ", " + f.at("field").get<std::string>() + ", "
            + f.at("kind").get<std::string>() + ")";
    return out;
}

// Builds the same text from the table, so it must match findingsOf character for character. The
// field is used as an index into the JSON names of the entry fields. With only set, findings of
// other kinds are left out; with null, all are taken.
std::string expectedOf(const std::vector<LintCheck::Finding>& findings, LintCheck::Kind* only = nullptr)
{
    std::string out;
    for (const LintCheck::Finding& f : findings) {
        if (!only || f.kind == *only)
            out += " (" + std::to_string(f.entry) + ", "
                + std::string(KbJson::kEntryKeys[static_cast<std::size_t>(f.field)]) + ", " + LintCheck::Info(f.kind).id
                + ")";
    }
    return out;
}

class KbLintTest : public ::testing::Test {
protected:
    TempFolder m_folder;

    std::string saved(const LintCase& c)
    {
        CKnowledgeBase kb = c.project();
        // The name is the same for all cases, so each call overwrites the project saved before. A
        // test has to be done with one case before it saves the next.
        const std::string path = m_folder.file("bot.op");
        EXPECT_TRUE(kb.Save(path));
        return path;
    }
};

TEST_F(KbLintTest, EachSmallProjectListsExactlyItsFindings)
{
    for (const LintCase& c : lintCases()) {
        const std::string path = saved(c);
        const ToolResult json = tool({ "lint", "--json", path });
        EXPECT_EQ(json.status, c.expected.empty() ? 0 : 1) << c.name << json.err;
        const nlohmann::json document = nlohmann::json::parse(json.out);
        EXPECT_EQ(document.at("file"), path);
        EXPECT_EQ(findingsOf(document), expectedOf(c.expected)) << c.name;

        const ToolResult lines = tool({ "lint", path });
        EXPECT_EQ(lines.status, json.status) << c.name;
        // The text form has one line for each finding, so counting line breaks is enough to see
        // that none is missing or doubled.
        EXPECT_EQ(std::count(lines.out.begin(), lines.out.end(), '\n'), static_cast<long>(c.expected.size()))
            << lines.out;
        if (!c.expected.empty()) {
            const LintCheck::Finding& first = c.expected.front();
            const std::string start = path + ": entry " + std::to_string(first.entry) + ": "
                + std::string(KbJson::kEntryKeys[static_cast<std::size_t>(first.field)]) + ": ";
            // rfind with position 0 can match at the start alone, so this tests for a prefix. The
            // first line must therefore belong to the first expected finding; the message is then
            // looked for anywhere in the output.
            EXPECT_EQ(lines.out.rfind(start, 0), 0u) << c.name << ": " << lines.out;
            EXPECT_NE(lines.out.find(c.message), std::string::npos) << c.name << ": " << lines.out;
        }
    }
}

TEST_F(KbLintTest, KindsChooseTheFindings)
{
    // Cases are picked by their place in the table, here and in the tests below, so a case put in
    // before them changes what these tests run on.
    const LintCase& c = lintCases()[12]; // only empty items: empty keys, empty items, empty replies
    const std::string path = saved(c);
    LintCheck::Kind emptyItem = LintCheck::Kind::EmptyItem;
    const ToolResult one = tool({ "lint", "--json", "--kind", "empty-item", path });
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(findingsOf(nlohmann::json::parse(one.out)), expectedOf(c.expected, &emptyItem));

    // Naming the option twice adds the kinds up; the last one does not replace the first. One line
    // for each of the two kinds would not be reached if it did.
    const ToolResult two = tool({ "lint", "--kind=empty-keys", "-k", "empty-replies", path });
    EXPECT_EQ(two.status, 1);
    EXPECT_EQ(std::count(two.out.begin(), two.out.end(), '\n'), 2) << two.out;

    // The status follows the chosen kinds: this project has findings, but none of this kind, so
    // the result is 0 with no output.
    const ToolResult none = tool({ "lint", "--kind", "placeholder", path });
    EXPECT_EQ(none.status, 0) << none.out;
    EXPECT_EQ(none.out, "");
}

TEST_F(KbLintTest, TroubleIsTwo)
{
    // Unknown kinds, unreadable files, a missing operand and an option that lint does not take
    // share status 2, which keeps 1 free for a project that was read and has findings.
    const ToolResult unknownKind = tool({ "lint", "--kind", "spelling", saved(lintCases()[0]) });
    EXPECT_EQ(unknownKind.status, 2);
    EXPECT_NE(unknownKind.err.find("unknown kind 'spelling'"), std::string::npos) << unknownKind.err;
    EXPECT_EQ(tool({ "lint", m_folder.file("missing.op") }).status, 2);
    EXPECT_EQ(tool({ "lint" }).status, 2);
    EXPECT_EQ(tool({ "lint", "--output", "x", "a.op" }).status, 2);
}

TEST_F(KbLintTest, LintReadsJsonAsCheckDoes)
{
    const std::string json = m_folder.file("bot.json");
    // The project goes straight to JSON here, without being saved as a project file, and the
    // message must name the JSON file as its source. The finding sits at entry 0 and points to
    // entry 1, which has the same key.
    TempFolder::writeBytes(json, KbJson::write(lintCases()[0].project()));
    const ToolResult result = tool({ "lint", json });
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out.rfind(json + ": entry 0: keys: ключ «привет» также в записи 1", 0), 0u) << result.out;
}

TEST_F(KbLintTest, StatsPrintTheFiguresAsTextAndJson)
{
    const std::string path = saved(lintCases()[1]);
    const ToolResult text = tool({ "stats", path });
    EXPECT_EQ(text.status, 0) << text.err;
    // The text form is in Russian; these two lines are the number of entries and of different
    // keys, the same 4 and 5 that the JSON form gives below.
    EXPECT_NE(text.out.find("Записей: 4\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Разных ключей: 5\n"), std::string::npos) << text.out;

    const ToolResult json = tool({ "stats", "--json", path });
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json figures = nlohmann::json::parse(json.out);
    EXPECT_EQ(figures.at("entries"), 4);
    EXPECT_EQ(figures.at("distinctKeyItems"), 5);
    // Counts repeats as well: 7 key items of which 5 are different, so two of them repeat a key
    // counted before.
    EXPECT_EQ(figures.at("items").at("keys").at("total"), 7);
    EXPECT_EQ(figures.at("items").at("keys").at("largest"), 2);
    // The size is that of the file on disk in bytes, so it is compared with the bytes read back
    // and not with a number that depends on the storage format.
    EXPECT_EQ(figures.at("fileSize"), static_cast<std::int64_t>(TempFolder::readBytes(path).size()));
    EXPECT_EQ(figures.at("authors").size(), 1u);
    // Choosing kinds belongs to lint; stats treats the option as bad usage even though the file
    // itself is fine.
    EXPECT_EQ(tool({ "stats", "--kind", "x", path }).status, 2);
}

} // namespace
