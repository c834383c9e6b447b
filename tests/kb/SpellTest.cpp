#include "CodePage1251.h"
#include "KbFileError.h"
#include "KnowledgeBase.h"
#include "PersonalDictionary.h"
#include "SpellChecker.h"
#include "SpellTally.h"
#include "SpellWords.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Language = SpellWords::Language;

std::string cp(const std::string& utf8)
{
    std::string out;
    EXPECT_TRUE(CodePage1251::fromUtf8(utf8, out)) << utf8;
    return out;
}

std::string utf8(const std::string& bytes)
{
    return CodePage1251::toUtf8(bytes);
}

// A dictionary of a few words; it counts what it is asked.
class FakeEngine : public SpellEngine {
public:
    FakeEngine(std::set<std::string> russian, std::set<std::string> english, int* asked = nullptr)
        : m_russian(std::move(russian))
        , m_english(std::move(english))
        , m_asked(asked)
    {
    }
    bool HasLanguage(Language language) const override
    {
        return !(language == Language::Russian ? m_russian : m_english).empty();
    }
    bool Check(Language language, const std::string& word) override
    {
        if (m_asked)
            ++*m_asked;
        return (language == Language::Russian ? m_russian : m_english).contains(word);
    }
    std::vector<std::string> Suggest(Language language, const std::string& word) override
    {
        (void)language;
        if (word == "превет")
            return { "привет", "пре вет", "😀", "привета", "приветик", "превед", "при вет" };
        return {};
    }

private:
    std::set<std::string> m_russian;
    std::set<std::string> m_english;
    int* m_asked;
};

std::unique_ptr<SpellEngine> fake(int* asked = nullptr)
{
    return std::make_unique<FakeEngine>(
        std::set<std::string> { "привет", "как", "дела", "кто-то", "ёлка", "елка", "Москва", "мир" },
        std::set<std::string> { "hello", "world", "don't" }, asked);
}

std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> out;
    const std::string bytes = cp(text);
    SpellWords::ForEach(bytes, [&](const SpellWords::Word& w) { out.push_back(utf8(bytes.substr(w.begin, w.end - w.begin))); });
    return out;
}

TEST(SpellWords, SplitsRunsOfLettersAndSkipsWhatIsNoWord)
{
    const struct {
        const char* text;
        std::vector<std::string> words;
        const char* why;
    } cases[] = {
        { "|привет|как дела", { "привет", "как", "дела" }, "the item bar parts words" },
        { "Привет, _NAME_!", { "Привет" }, "the placeholder is no word" },
        { "_NAME_ов и 2х раза", { "раза" }, "a run touching _ or a digit is none; one letter is none" },
        { "кто-то -то то- don't 'quoted'", { "кто-то", "то", "то", "don't", "quoted" }, "inner hyphen and apostrophe join" },
        { "ёлка Ёж hello", { "ёлка", "Ёж", "hello" }, "ё is a letter" },
        { "abc123 x y", {}, "digits and single letters" },
        { "С@лют, здр@вствуй и a@b-c", {}, "a run touching @ is none: stylised letters, an address" },
        { "", {}, "an empty text" },
        { "приvет", { "приvет" }, "mixed letters are one word" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(wordsOf(c.text), c.words) << c.why;
    EXPECT_EQ(SpellWords::LanguageOf(cp("приvет")), Language::Russian);
    EXPECT_EQ(SpellWords::LanguageOf(cp("hello")), Language::English);
}

class SpellCheckerTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string dictionaryPath = folder.file("data/orvel-project-editor/dictionary.txt");

    std::vector<std::string> misspelt(SpellChecker& checker, const std::string& text)
    {
        std::vector<std::string> out;
        const std::string bytes = cp(text);
        checker.ForEachMisspelt(bytes,
            [&](const SpellWords::Word& w) { out.push_back(utf8(bytes.substr(w.begin, w.end - w.begin))); });
        return out;
    }
};

TEST_F(SpellCheckerTest, FindsTheMisspeltWordsOfATable)
{
    ::mkdir(folder.file("data").c_str(), 0700);
    ::mkdir(folder.file("data/orvel-project-editor").c_str(), 0700);
    TempFolder::writeBytes(dictionaryPath, "орвел\nFasko\n");
    PersonalDictionary dictionary(dictionaryPath);
    dictionary.Load();
    SpellChecker checker(fake(), dictionary);
    const struct {
        const char* text;
        std::vector<std::string> misspelt;
        const char* why;
    } cases[] = {
        { "|превет|как дела", { "превет" }, "a reply item misspelt" },
        { "привет, _NAME_! _NAMES_", {}, "the placeholder and what looks like it are skipped" },
        { "в 2020г. 3х раза", { "раза" }, "words with digits are skipped, the rest checked" },
        { "орвел ОРВЕЛ Fasko fasko", { "fasko" }, "the personal dictionary, also in lower case" },
        { "hello wrld", { "wrld" }, "a Latin word goes to English" },
        { "ёлка елка ёлкa", { "ёлкa" }, "ё and е as the dictionary has them; a Latin a inside is Russian" },
        { "helo превет helo", { "helo", "превет", "helo" }, "each occurrence is told" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(misspelt(checker, c.text), c.misspelt) << c.why;
}

TEST_F(SpellCheckerTest, AsksTheDictionaryOncePerDistinctWord)
{
    int asked = 0;
    SpellChecker checker(fake(&asked), PersonalDictionary(dictionaryPath));
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "|привет превет как дела ";
    misspelt(checker, text);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(checker.CachedWords(), 4u);
}

TEST_F(SpellCheckerTest, SuggestionsAreThoseTheCodePageHoldsAtMostFive)
{
    SpellChecker checker(fake(), PersonalDictionary(dictionaryPath));
    std::vector<std::string> got;
    for (const std::string& s : checker.Suggestions(cp("превет")))
        got.push_back(utf8(s));
    EXPECT_EQ(got, (std::vector<std::string> { "привет", "пре вет", "привета", "приветик", "превед" }));
}

TEST_F(SpellCheckerTest, AddedWordIsWrittenAndKeepsWordsAnotherProgramAdded)
{
    SpellChecker checker(fake(), PersonalDictionary(dictionaryPath));
    EXPECT_EQ(misspelt(checker, "превет хелло"), (std::vector<std::string> { "превет", "хелло" }));
    // orvel-kb or another editor adds a word meanwhile: it stays.
    PersonalDictionary other(dictionaryPath);
    other.Add("другое");
    const unsigned before = checker.Generation();
    checker.AddToDictionary(cp("превет"));
    EXPECT_NE(checker.Generation(), before);
    EXPECT_EQ(misspelt(checker, "превет Превет хелло"), (std::vector<std::string> { "хелло" }));
    EXPECT_EQ(TempFolder::readBytes(dictionaryPath), "другое\nпревет\n");
    checker.IgnoreEverywhere(cp("хелло"));
    EXPECT_TRUE(misspelt(checker, "хелло").empty());
    // Skipping lasts for the run: a new checker reads the file only.
    SpellChecker later(fake(), [&] {
        PersonalDictionary d(dictionaryPath);
        d.Load();
        return d;
    }());
    EXPECT_EQ(misspelt(later, "превет другое хелло"), (std::vector<std::string> { "хелло" }));
}

TEST_F(SpellCheckerTest, FailedWriteLeavesTheWordOutAndTellsWhy)
{
    // A file where the folder should be.
    TempFolder::writeBytes(folder.file("data"), "x");
    SpellChecker checker(fake(), PersonalDictionary(dictionaryPath));
    EXPECT_THROW(checker.AddToDictionary(cp("превет")), KbFileError);
    EXPECT_EQ(misspelt(checker, "превет"), (std::vector<std::string> { "превет" }));
}

TEST_F(SpellCheckerTest, MissingLanguageChecksNothingOfIt)
{
    SpellChecker checker(std::make_unique<FakeEngine>(std::set<std::string> {}, std::set<std::string> { "hello" }),
        PersonalDictionary(dictionaryPath));
    EXPECT_EQ(misspelt(checker, "превет helo"), (std::vector<std::string> { "helo" }));
}

// What the tally must list: every misspelt word with the entries holding it, counted afresh.
std::map<std::string, std::vector<int>> plainLines(SpellChecker& checker, const CKnowledgeBase& kb, bool keys)
{
    std::map<std::string, std::vector<int>> lines;
    auto scan = [&](const std::string& text, int entry) {
        checker.ForEachMisspelt(text, [&](const SpellWords::Word& w) {
            std::vector<int>& entries = lines[text.substr(w.begin, w.end - w.begin)];
            if (entries.empty() || entries.back() != entry)
                entries.push_back(entry);
        });
    };
    for (int k = 0; k < 5; ++k)
        scan(kb.GetHeader().GetField(k), SpellTally::kHeader);
    for (int i = 0; i < kb.GetCount(); ++i) {
        std::string texts = kb.GetEntry(i).GetField(4);
        if (keys)
            texts += " " + kb.GetEntry(i).GetField(0) + " " + kb.GetEntry(i).GetField(1) + " " + kb.GetEntry(i).GetField(2);
        scan(texts, i);
    }
    return lines;
}

std::map<std::string, std::vector<int>> tallyLines(const SpellTally& tally)
{
    std::map<std::string, std::vector<int>> lines;
    std::string previous;
    for (std::int64_t n = 0; n < tally.LineCount(); ++n) {
        lines[tally.LineWord(n)] = tally.LineEntries(n);
        EXPECT_EQ(tally.LineOf(tally.LineWord(n)), n);
    }
    return lines;
}

TEST_F(SpellCheckerTest, TallyFollowsRandomChangesAsACheckAfreshWouldList)
{
    const char* words[] = { "привет", "превет", "как", "кик", "дела", "дила", "hello", "helo", "_NAME_", "2х" };
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        SpellChecker checker(fake(), PersonalDictionary(dictionaryPath));
        auto text = [&] {
            std::string t;
            for (int n = static_cast<int>(random() % 4); n > 0; --n)
                t += "|" + cp(words[random() % std::size(words)]) + " " + cp(words[random() % std::size(words)]);
            return t;
        };
        auto entry = [&] {
            KbEntry e;
            for (int k = 0; k < 5; ++k)
                e.GetField(k) = text();
            return e;
        };
        CKnowledgeBase kb;
        for (int i = 0; i < 30; ++i)
            kb.AddEntry(entry());
        const bool keys = seed % 2 == 0;
        SpellTally tally(checker);
        tally.SetCheckKeys(keys);
        tally.BeginCompute(kb);
        while (!tally.ComputeSome(kb, 7)) {
        }
        for (int step = 0; step < 200; ++step) {
            const int count = kb.GetCount();
            const int i = static_cast<int>(random() % static_cast<unsigned>(count));
            switch (random() % 6) {
            case 0:
                kb.InsertEntry(i, entry());
                tally.EntryInserted(kb, i);
                break;
            case 1:
                if (count > 1) {
                    kb.RemoveEntry(i);
                    tally.EntryRemoved(i);
                }
                break;
            case 2:
                kb.GetHeader().GetField(static_cast<int>(random() % 5)) = text();
                tally.HeaderChanged(kb);
                break;
            case 3:
                checker.IgnoreEverywhere(cp(words[random() % std::size(words)]));
                tally.Recheck();
                break;
            default:
                kb.GetEntry(i).GetField(static_cast<int>(random() % 5)) = text();
                tally.EntryChanged(kb, i);
                break;
            }
            ASSERT_EQ(tallyLines(tally), plainLines(checker, kb, keys)) << "seed " << seed << " step " << step;
        }
    }
}

TEST_F(SpellCheckerTest, LineTellsTheWordAndItsEntries)
{
    SpellChecker checker(fake(), PersonalDictionary(dictionaryPath));
    CKnowledgeBase kb;
    for (int i = 0; i < 30; ++i) {
        KbEntry e;
        e.GetField(4) = cp(i % 3 == 0 ? "|превет" : i % 10 == 1 ? "|кик" : "|привет");
        e.GetField(0) = cp("|ghbdtn");
        kb.AddEntry(e);
    }
    kb.GetHeader().GetField(1) = cp("кик");
    SpellTally tally(checker);
    tally.Reset(kb);
    ASSERT_EQ(tally.LineCount(), 2);
    EXPECT_EQ(tally.Describe(0), "«кик» — заголовок, 2 записи: 1, 11");
    EXPECT_EQ(tally.Describe(1), "«превет» — 10 записей: 0, 3, 6, 9, 12, 15, 18, 21, 24, 27");
    kb.GetEntry(0).GetField(4) = cp("|привет");
    tally.EntryChanged(kb, 0);
    ASSERT_EQ(tally.LastChanges().size(), 1u);
    EXPECT_EQ(tally.LastChanges()[0].firstLine, 1);
    EXPECT_EQ(tally.Describe(1), "«превет» — 9 записей: 3, 6, 9, 12, 15, 18, 21, 24, 27");
    tally.SetCheckKeys(true);
    tally.Reset(kb);
    EXPECT_EQ(tally.LineCount(), 3);
    EXPECT_EQ(tally.Describe(0), "«ghbdtn» — 30 записей: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, …");
}

} // namespace
