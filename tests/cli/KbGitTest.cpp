/*
 * Tests orvel-kb as a helper of git, in real repositories made in a temporary folder. A small
 * class sets up the configuration, saves and commits versions of one project file, and runs git
 * through the shell. Each test commits a base, changes the file in the working tree or on two
 * branches, and then looks at git's output and at the project that results. The output of a git
 * call lasts until the next call, so it has to be read or copied before then.
 */
#include "KnowledgeBase.h"
#include "TempFolder.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

// The nested use below matters: git hands the configured commands to a shell of its own, so the
// tool's path needs quotes that survive the first shell.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A git repository whose project files diff through orvel-kb dump and merge through orvel-kb merge3, configured
// as the README tells authors to.
class GitRepository {
public:
    GitRepository()
    {
        const std::string tool = quoted(std::string(kBinDir) + "/orvel-kb");
        // Names the first branch outright, because the tests later check out main and git's
        // default name depends on its configuration.
        EXPECT_EQ(git("init -q -b main"), 0);
        // git refuses to commit without an identity, so the repository gets its own.
        git("config user.name Tester");
        git("config user.email tester@example.org");
        git("config diff.orvel.textconv " + quoted(tool + " dump"));
        // git replaces %O, %A and %B with files holding the base, our version and theirs, and
        // expects the result in the %A file, hence the -o %A. A status other than 0 tells git that
        // there is a conflict. %P is the path in the repository, used for the messages.
        git("config merge.orvel.driver " + quoted(tool + " merge3 %O %A %B -o %A -L %P"));
        // Ties the two configurations to project files. It is committed along with the first
        // version, so it does not show up later as an untracked file.
        TempFolder::writeBytes(m_folder.file(".gitattributes"), "*.op diff=orvel merge=orvel\n");
    }

    // Runs git in the repository; its output goes to the file "out" beside it, its exit status is returned.
    int git(const std::string& arguments)
    {
        // The output goes to a separate folder; inside the repository, "git add -A" would commit
        // it and the status check would list it. The variable makes git ignore the system-wide
        // configuration. Each call overwrites the output of the one before.
        const std::string command = "cd " + quoted(m_folder.path()) + " && GIT_CONFIG_NOSYSTEM=1 git " + arguments
            + " >" + quoted(m_out.file("out")) + " 2>&1";
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::string output() const { return TempFolder::readBytes(m_out.file("out")); }

    void saveProject(const std::vector<std::string>& replies)
    {
        CKnowledgeBase kb;
        kb.GetHeader().m_strName = "kb";
        // Keys come from the position, "|k0", "|k1" and so on, so entry i has the same key list in
        // all versions and a changed reply reads as a change of that entry.
        for (std::size_t i = 0; i < replies.size(); ++i)
            kb.AddEntry({ "|k" + std::to_string(i), "", "", "", replies[i] });
        ASSERT_TRUE(kb.Save(m_folder.file("p.op")));
    }
    std::vector<std::string> projectReplies() const
    {
        // Reads the file from the working tree, so after a merge this is what the driver left
        // there.
        CKnowledgeBase kb;
        EXPECT_TRUE(kb.Load(m_folder.file("p.op")));
        std::vector<std::string> replies;
        for (int i = 0; i < kb.GetCount(); ++i)
            replies.push_back(kb.GetEntry(i).m_strReplies);
        return replies;
    }
    void commit(const std::string& message)
    {
        ASSERT_EQ(git("add -A") + git("commit -q -m " + quoted(message)), 0) << output();
    }

private:
    TempFolder m_folder;
    TempFolder m_out;
};

} // namespace

TEST(OrvelKbWithGit, DiffShowsTheChangedEntryAsJsonLines)
{
    GitRepository repo;
    repo.saveProject({ "|one", "|two" });
    repo.commit("base");
    repo.saveProject({ "|one", "|zwei" });
    // git diff returns 0 even when there are differences, unless it is told otherwise. Without
    // colour codes the plain - and + at the start of a line can be searched for.
    ASSERT_EQ(repo.git("diff --no-color -- p.op"), 0);
    const std::string diff = repo.output();
    EXPECT_NE(diff.find("-      \"replies\": \"|two\""), std::string::npos) << diff;
    EXPECT_NE(diff.find("+      \"replies\": \"|zwei\""), std::string::npos) << diff;
    // This notice is what git prints for a binary file that it cannot show as text, so it would
    // mean that the conversion was not used.
    EXPECT_EQ(diff.find("Binary files"), std::string::npos) << diff;
}

TEST(OrvelKbWithGit, BranchesThatChangeDifferentEntriesMergeCleanly)
{
    GitRepository repo;
    repo.saveProject({ "|one", "|two", "|three" });
    repo.commit("base");
    ASSERT_EQ(repo.git("checkout -q -b theirs"), 0);
    repo.saveProject({ "|one", "|two", "|drei", "|four" });
    repo.commit("theirs changes the third entry and adds one");
    ASSERT_EQ(repo.git("checkout -q main"), 0);
    // The checkout has put the base version back, so this changes the first entry alone. Both
    // branches have now changed the file, which is the case where git calls the merge driver.
    repo.saveProject({ "|eins", "|two", "|three" });
    repo.commit("ours changes the first entry");

    EXPECT_EQ(repo.git("merge -q --no-edit theirs"), 0) << repo.output();
    // Holds a change from each side and the entry that theirs added: "|eins" from ours, "|drei"
    // and "|four" from theirs, "|two" untouched.
    EXPECT_EQ(repo.projectReplies(), (std::vector<std::string> { "|eins", "|two", "|drei", "|four" }));
    ASSERT_EQ(repo.git("status --porcelain"), 0);
    // An empty status means that the merge was committed and that neither git nor the driver left
    // a file behind.
    EXPECT_EQ(repo.output(), "");
}

TEST(OrvelKbWithGit, BranchesThatChangeOneEntryConflictAndKeepOurs)
{
    GitRepository repo;
    repo.saveProject({ "|one", "|two" });
    repo.commit("base");
    ASSERT_EQ(repo.git("checkout -q -b theirs"), 0);
    repo.saveProject({ "|one", "|theirs" });
    repo.commit("theirs");
    ASSERT_EQ(repo.git("checkout -q main"), 0);
    repo.saveProject({ "|one", "|ours" });
    repo.commit("ours");

    EXPECT_NE(repo.git("merge --no-edit theirs"), 0);
    // Copied at once, because the git calls further down replace the output.
    const std::string report = repo.output();
    // The driver's messages name the project's path, not git's temporary file.
    EXPECT_NE(report.find("p.op: conflict in entry \"|k1\""), std::string::npos) << report;
    EXPECT_NE(report.find("p.op: 1 conflict; the merge keeps ours for it"), std::string::npos) << report;
    EXPECT_EQ(report.find(".merge_file"), std::string::npos) << report;
    EXPECT_NE(report.find("theirs: \"|theirs\""), std::string::npos) << report;
    // The filter U lists unmerged paths, which shows that git took the driver's status as a
    // conflict.
    ASSERT_EQ(repo.git("diff --name-only --diff-filter=U"), 0);
    EXPECT_EQ(repo.output(), "p.op\n");
    // The file still loads as a project and holds our reply. The conflict is told in the messages,
    // with no markers written into the file.
    EXPECT_EQ(repo.projectReplies(), (std::vector<std::string> { "|one", "|ours" }));
}
