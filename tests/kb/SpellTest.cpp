/*
 * Checks the spelling code from the bottom up: splitting text into words, judging them, storing
 * the places of a word, and the tally that lists each misspelt word with its entries. Test texts
 * are written in UTF-8 and pass through cp to the one-byte code page the code works on, while utf8
 * brings results back for comparison. FakeEngine stands in for the dictionaries with a few known
 * words, so the misspelt ones are known beforehand. The random tests change the project first and
 * tell the tally second, then compare it with a plain scan made afresh. Their generators are
 * seeded by the loop counter, so a reported seed and step can be run again.
 */
#include "CodePage1251.h"
#include "KbFileError.h"
#include "KnowledgeBase.h"
#include "PersonalDictionary.h"
#include "PlaceList.h"
#include "SpellChecker.h"
#include "SpellTally.h"
#include "SpellWords.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Language = SpellWords::Language;

// A character the code page lacks fails the running test, since the bytes would no longer stand
// for the text in the table.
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
    // The counter is optional and is not owned; it must outlive the engine.
    FakeEngine(std::set<std::string> russian, std::set<std::string> english, int* asked = nullptr)
        : m_russian(std::move(russian))
        , m_english(std::move(english))
        , m_asked(asked)
    {
    }
    bool HasLanguage(Language language) const override
    {
        // A language with an empty word set counts as missing, which is how a test takes a
        // dictionary away.
        return !(language == Language::Russian ? m_russian : m_english).empty();
    }
    bool Check(Language language, const std::string& word) override
    {
        if (m_asked)
            ++*m_asked;
        // The sets hold UTF-8 and compare exactly, so the checker must hand over words in UTF-8
        // and deal with capitals itself.
        return (language == Language::Russian ? m_russian : m_english).contains(word);
    }
    std::vector<std::string> Suggest(Language language, const std::string& word) override
    {
        (void)language;
        // Seven suggestions, one of them an emoji with no place in the code page and one beyond
        // the five the checker may return.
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
    // превет, кик, дила and helo are left out on purpose of the sets' use here: the tests below
    // count on them being misspelt.
    return std::make_unique<FakeEngine>(
        std::set<std::string> { "привет", "как", "дела", "кто-то", "ёлка", "елка", "Москва", "мир" },
        std::set<std::string> { "hello", "world", "don't" }, asked);
}

std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> out;
    const std::string bytes = cp(text);
    // begin and end are byte offsets into the code-page text, end exclusive, so the word is cut
    // from those bytes and converted afterwards; in UTF-8 the offsets would not fit.
    SpellWords::ForEach(
        bytes, [&](const SpellWords::Word& w) { out.push_back(utf8(bytes.substr(w.begin, w.end - w.begin))); });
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
        { "кто-то -то то- don't 'quoted'", { "кто-то", "то", "то", "don't", "quoted" },
            "inner hyphen and apostrophe join" },
        { "ёлка Ёж hello", { "ёлка", "Ёж", "hello" }, "ё is a letter" },
        { "abc123 x y", {}, "digits and single letters" },
        { "С@лют, здр@вствуй и a@b-c", {}, "a run touching @ is none: stylised letters, an address" },
        { "", {}, "an empty text" },
        { "приvет", { "приvет" }, "mixed letters are one word" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(wordsOf(c.text), c.words) << c.why;
    // A Latin v among Cyrillic letters leaves the word Russian, so a mixed word is looked up there
    // and found misspelt.
    EXPECT_EQ(SpellWords::LanguageOf(cp("приvет")), Language::Russian);
    EXPECT_EQ(SpellWords::LanguageOf(cp("hello")), Language::English);
}

class SpellCheckerTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Members are initialised in the order they are declared, so folder must stay above this path.
    // The two folders in the path do not exist unless a test makes them.
    std::string dictionaryPath = folder.file("data/orvel-project-editor/dictionary.txt");

    std::vector<std::string> misspelt(SpellChecker& checker, const std::string& text)
    {
        std::vector<std::string> out;
        const std::string bytes = cp(text);
        // The callback gets offsets, so bytes must be the very string that was passed in.
        checker.ForEachMisspelt(
            bytes, [&](const SpellWords::Word& w) { out.push_back(utf8(bytes.substr(w.begin, w.end - w.begin))); });
        return out;
    }
};

TEST_F(SpellCheckerTest, FindsTheMisspeltWordsOfATable)
{
    ::mkdir(folder.file("data").c_str(), 0700);
    ::mkdir(folder.file("data/orvel-project-editor").c_str(), 0700);
    TempFolder::writeBytes(dictionaryPath, "орвел\nFasko\n");
    PersonalDictionary dictionary(dictionaryPath);
    // Constructing a PersonalDictionary does not read its file; without Load the words written
    // above would be reported as misspelt.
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
    // 4000 words are looked at, but only four are distinct. The misspelt one is remembered as well
    // as the good ones, so the engine is asked four times and not again.
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(checker.CachedWords(), 4u);
}

// A run of letters typed one by one is a new word at each keystroke: beyond a dictionary's longest word none is
// kept, yet each is misspelt, listed by the tally, and skipped when asked.
TEST_F(SpellCheckerTest, LongWordsAreCheckedAtEachSightAndNotKept)
{
    SpellChecker checker(fake(), PersonalDictionary(dictionaryPath));
    SpellTally tally(checker);
    CKnowledgeBase kb;
    kb.AddEntry(KbEntry {});
    std::string typed = "|";
    tally.Reset(kb);
    for (int i = 0; i < 300; ++i) {
        typed += static_cast<char>('a' + i % 26);
        // Field 4 is the reply, which the tally checks without SetCheckKeys. Each pass replaces
        // the long word by one a letter longer and keeps helo beside it as a word that stays
        // listed.
        kb.GetEntry(0).GetField(4) = typed + " helo";
        tally.EntryChanged(kb, 0);
    }
    // At most one word of each length up to kLongestKnown may be kept, plus helo. If all lengths
    // were kept, the 300 keystrokes would leave nearly 300 words.
    EXPECT_LE(checker.CachedWords(), SpellChecker::kLongestKnown + 1);
    // The leading bar parts items and is not in the word.
    const std::string word = typed.substr(1);
    EXPECT_TRUE(checker.IsMisspelt(word));
    ASSERT_EQ(tally.LineCount(), 2);
    EXPECT_EQ(tally.LineWord(0), word);
    EXPECT_EQ(tally.LineEntries(0), (std::vector<int> { 0 }));
    checker.IgnoreEverywhere(word);
    // The tally does not learn by itself that the checker now accepts a word; Recheck drops the
    // lines that no longer apply.
    tally.Recheck();
    EXPECT_FALSE(checker.IsMisspelt(word));
    ASSERT_EQ(tally.LineCount(), 1);
    EXPECT_EQ(tally.LineWord(0), "helo");
    // LineOf gives -1 for a word that has no line.
    EXPECT_EQ(tally.LineOf(word), -1);
}

TEST_F(SpellCheckerTest, SuggestionsAreThoseTheCodePageHoldsAtMostFive)
{
    SpellChecker checker(fake(), PersonalDictionary(dictionaryPath));
    std::vector<std::string> got;
    for (const std::string& s : checker.Suggestions(cp("превет")))
        got.push_back(utf8(s));
    // Of the engine's seven suggestions the emoji goes first, as the code page cannot hold it;
    // five of the remaining six are kept in their order, so the last, при вет, is cut.
    EXPECT_EQ(got, (std::vector<std::string> { "привет", "пре вет", "привета", "приветик", "превед" }));
}

TEST_F(SpellCheckerTest, AddedWordIsWrittenAndKeepsWordsAnotherProgramAdded)
{
    SpellChecker checker(fake(), PersonalDictionary(dictionaryPath));
    EXPECT_EQ(misspelt(checker, "превет хелло"), (std::vector<std::string> { "превет", "хелло" }));
    // orvel-kb or another editor adds a word meanwhile: it stays.
    PersonalDictionary other(dictionaryPath);
    // This creates the file and the folders above it, and the checker's own dictionary object
    // knows nothing of the word.
    other.Add("другое");
    const unsigned before = checker.Generation();
    checker.AddToDictionary(cp("превет"));
    // A new generation tells holders of earlier results that the verdicts may have changed.
    EXPECT_NE(checker.Generation(), before);
    // The verdict on превет was already remembered as misspelt, so adding the word must replace
    // it; the lower-case word also covers the capitalised one.
    EXPECT_EQ(misspelt(checker, "превет Превет хелло"), (std::vector<std::string> { "хелло" }));
    // The other program's word comes first: the file is taken in again before writing, not
    // overwritten from memory.
    EXPECT_EQ(TempFolder::readBytes(dictionaryPath), "другое\nпревет\n");
    checker.IgnoreEverywhere(cp("хелло"));
    EXPECT_TRUE(misspelt(checker, "хелло").empty());
    // Skipping lasts for the run: a new checker reads the file only.
    SpellChecker later(fake(), [&] {
        PersonalDictionary d(dictionaryPath);
        d.Load();
        return d;
    }());
    // хелло is misspelt again because it was skipped but never written to the file; the two added
    // words are read from there.
    EXPECT_EQ(misspelt(later, "превет другое хелло"), (std::vector<std::string> { "хелло" }));
}

TEST_F(SpellCheckerTest, FailedWriteLeavesTheWordOutAndTellsWhy)
{
    // A file where the folder should be.
    TempFolder::writeBytes(folder.file("data"), "x");
    SpellChecker checker(fake(), PersonalDictionary(dictionaryPath));
    // The dictionary's folder would have to be made where a plain file stands, so the write fails
    // with an exception instead of being dropped silently.
    EXPECT_THROW(checker.AddToDictionary(cp("превет")), KbFileError);
    // The word must not be accepted in memory either, or the editor would treat as known a word
    // that is missing at the next start.
    EXPECT_EQ(misspelt(checker, "превет"), (std::vector<std::string> { "превет" }));
}

TEST_F(SpellCheckerTest, MissingLanguageChecksNothingOfIt)
{
    // With no Russian dictionary each Russian word would look misspelt, so превет must go
    // unreported while helo is still found.
    SpellChecker checker(std::make_unique<FakeEngine>(std::set<std::string> {}, std::set<std::string> { "hello" }),
        PersonalDictionary(dictionaryPath));
    EXPECT_EQ(misspelt(checker, "превет helo"), (std::vector<std::string> { "helo" }));
}

// What the tally must list: every misspelt word with the entries holding it, counted afresh; of a tally still
// reading, the entries it has read.
std::map<std::string, std::vector<int>> plainLines(
    SpellChecker& checker, const CKnowledgeBase& kb, bool keys, int checked = std::numeric_limits<int>::max())
{
    std::map<std::string, std::vector<int>> lines;
    auto scan = [&](const std::string& text, int entry) {
        checker.ForEachMisspelt(text, [&](const SpellWords::Word& w) {
            std::vector<int>& entries = lines[text.substr(w.begin, w.end - w.begin)];
            // Entries are scanned in rising order, so comparing with the last one is enough to
            // list an entry once however often it holds the word.
            if (entries.empty() || entries.back() != entry)
                entries.push_back(entry);
        });
    };
    // The header's five fields are all checked, with or without keys. It is scanned first, so
    // kHeader must be lower than any entry index for the lists to stay sorted.
    for (int k = 0; k < 5; ++k)
        scan(kb.GetHeader().GetField(k), SpellTally::kHeader);
    for (int i = 0; i < kb.GetCount() && i < checked; ++i) {
        std::string texts = kb.GetEntry(i).GetField(4);
        // Fields 0 to 2 count only when keys are checked and field 3, the author, never does. The
        // spaces keep the last word of one field from running into the first of the next.
        if (keys)
            texts += " " + kb.GetEntry(i).GetField(0) + " " + kb.GetEntry(i).GetField(1) + " "
                + kb.GetEntry(i).GetField(2);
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
        // Two lines with the same word would fall together in the map, but LineOf can give back
        // only one number, so this check would fail for the other.
        EXPECT_EQ(tally.LineOf(tally.LineWord(n)), n);
    }
    return lines;
}

// Besides the lines, the next entry of a word after any entry, as the editor's "next misspelling" asks it.
void expectNextEntries(const SpellTally& tally, const std::map<std::string, std::vector<int>>& plain, int count)
{
    for (std::int64_t n = 0; n < tally.LineCount(); ++n) {
        // The caller has already compared the tally with plain, so the word is certain to be in
        // the map.
        const std::vector<int>& entries = plain.at(tally.LineWord(n));
        // Asking starts from the header and ends one past the last entry, so both ends of the list
        // are covered.
        for (int after = SpellTally::kHeader; after <= count; ++after) {
            // The next entry is strictly after the given one: with places 0, 3 and 6, asking after
            // 3 gives 6. After 6 nothing is left, and kHeader stands for that.
            const auto next = std::upper_bound(entries.begin(), entries.end(), after);
            ASSERT_EQ(tally.EntryAfter(n, after), next == entries.end() ? SpellTally::kHeader : *next)
                << utf8(tally.LineWord(n)) << " after " << after;
        }
    }
}

// A word's places under insertions and removals anywhere, singly and in runs, against a plain vector: the gap at
// the front must never show, whether it grows, is stepped into or is closed.
TEST(PlaceList, FollowsAPlainVectorThroughChangesAtBothEnds)
{
    for (unsigned seed = 1; seed <= 24; ++seed) {
        std::mt19937 random(seed);
        // An empty range gives 0, which spares the callers a division by zero.
        auto below = [&](std::size_t n) { return n == 0 ? std::size_t { 0 } : random() % n; };
        PlaceList list;
        std::vector<int> plain;
        for (int k = 0; k < 200; ++k) {
            list.push_back(k * 2);
            plain.push_back(k * 2);
        }
        for (int step = 0; step < 3000; ++step) {
            // Mostly near the front, where the gap works.
            const std::size_t at
                = below(3) == 0 ? below(plain.size() + 1) : below(std::min<std::size_t>(plain.size() + 1, 4));
            // Two draws in six insert one value and two erase one; the other two erase or insert a
            // run. Two thirds of the positions lie among the first four, the rest anywhere up to
            // the end.
            switch (below(6)) {
            case 0:
            case 1:
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), step);
                plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(at), step);
                break;
            case 2:
            case 3:
                // The position may be one past the last element, which is good for inserting but
                // not for erasing.
                if (at < plain.size()) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
                    plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(at));
                }
                break;
            case 4: {
                // The run is cut to what lies behind the position: with 10 elements, position 8
                // and a draw of 4, two are erased. A run of none is allowed and must change
                // nothing.
                const std::size_t n = std::min(plain.size() - std::min(at, plain.size()), below(5));
                const auto a = static_cast<std::ptrdiff_t>(std::min(at, plain.size()));
                list.erase(list.begin() + a, list.begin() + a + static_cast<std::ptrdiff_t>(n));
                plain.erase(plain.begin() + a, plain.begin() + a + static_cast<std::ptrdiff_t>(n));
                break;
            }
            default: {
                // Run values are negative after step 0, unlike the single ones, so a mismatch
                // shows which kind of insertion went astray.
                const std::vector<int> run { -step, -step - 1, -step - 2 };
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
                plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
                break;
            }
            }
            // About six times a seed the list is cut to half from the back, so later changes also
            // meet a list that shrank all at once.
            if (below(500) == 0) {
                list.resize(plain.size() / 2);
                plain.resize(plain.size() / 2);
            }
            ASSERT_EQ(list.ToVector(), plain) << "seed " << seed << " step " << step;
            ASSERT_EQ(list.size(), plain.size());
            // front and back have no meaning for an empty list, which erasing can leave.
            if (!plain.empty()) {
                ASSERT_EQ(list.front(), plain.front());
                ASSERT_EQ(list.back(), plain.back());
            }
        }
    }
}

// Every change the document tells, singly, in blocks, moved and taken back, while the project is read afresh in
// steps and after; the tally must list what a check afresh lists after each of them.
TEST_F(SpellCheckerTest, TallyFollowsRandomChangesAsACheckAfreshWouldList)
{
    // Good and misspelt words come in pairs one letter apart, and the last two are no words at
    // all, so about half of the real words are reported.
    const char* words[] = { "привет", "превет", "как", "кик", "дела", "дила", "hello", "helo", "_NAME_", "2х" };
    for (unsigned seed = 1; seed <= 24; ++seed) {
        std::mt19937 random(seed);
        auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        SpellChecker checker(fake(), PersonalDictionary(dictionaryPath));
        auto text = [&] {
            std::string t;
            // A text has none to three items of two words each, so empty fields occur too.
            for (int n = below(4); n > 0; --n)
                t += "|" + cp(words[below(static_cast<int>(std::size(words)))]) + " "
                    + cp(words[below(static_cast<int>(std::size(words)))]);
            return t;
        };
        auto entry = [&] {
            KbEntry e;
            for (int k = 0; k < 5; ++k)
                e.GetField(k) = text();
            return e;
        };
        // A few seeds remove hundreds of entries one by one, beyond the empty places the tally keeps unpacked.
        const bool large = seed % 4 == 0;
        CKnowledgeBase kb;
        for (int i = 0; i < (large ? 400 : 30); ++i)
            kb.AddEntry(entry());
        const bool keys = seed % 2 == 0;
        SpellTally tally(checker);
        tally.SetCheckKeys(keys);
        tally.BeginCompute(kb);
        // Odd seeds change the project while it is still being read.
        if (seed % 3 != 1) {
            // Reads on seven entries at a time until ComputeSome reports the end. Seeds 1, 4, 7
            // and so on up to 22 skip this and meet their changes with the project partly read.
            while (!tally.ComputeSome(kb, 7)) { }
        }
        // Takes back the latest change that moved entries. Each operation that shifts indexes
        // replaces it, so the indexes it holds still fit when it runs; changes to texts alone
        // leave it standing.
        std::function<void()> undo;
        for (int step = 0; step < (large ? 430 : 300); ++step) {
            // While the project is partly read, a third of the steps read three more entries, so
            // changes fall before, at and beyond the place reached.
            if (!tally.IsComplete() && below(3) == 0)
                tally.ComputeSome(kb, 3);
            // The count never reaches 0, because both kinds of removal leave an entry; below
            // divides by it.
            const int count = kb.GetCount();
            // The large seeds remove mostly at the front, where each word loses its first entry, and now and
            // then take the removal back.
            const int i = large && below(2) == 0 ? below(std::min(count, 3)) : below(count);
            // Up to step 380 a large seed draws only removals, with an undo in one step of ten.
            // Otherwise the twelve values fall on the cases below, and 9 to 11 go to the default,
            // a change of one text.
            const int op = large && step < 380 ? (below(10) == 0 ? 7 : 1) : below(12);
            switch (op) {
            case 0:
                // The project changes before the tally is told, because the tally reads the new
                // entry's texts from it.
                kb.InsertEntry(i, entry());
                tally.EntryInserted(kb, i);
                undo = [&, i] {
                    kb.RemoveEntry(i);
                    tally.EntryRemoved(i);
                };
                break;
            case 1:
                if (count > 1) {
                    // The copy is taken before the removal, since undoing needs the texts that are
                    // then gone.
                    KbEntry removed = kb.GetEntry(i);
                    kb.RemoveEntry(i);
                    tally.EntryRemoved(i);
                    undo = [&, i, removed] {
                        kb.InsertEntry(i, removed);
                        tally.EntryInserted(kb, i);
                    };
                }
                break;
            case 2:
                kb.GetHeader().GetField(below(5)) = text();
                tally.HeaderChanged(kb);
                break;
            case 3:
                // An accepted word stays accepted for the whole seed, and only four words are
                // misspelt at all; doing this each time would soon leave nothing to list.
                if (below(3) == 0) {
                    checker.IgnoreEverywhere(cp(words[below(static_cast<int>(std::size(words)))]));
                    tally.Recheck();
                }
                break;
            case 4: {
                // One past the last entry is a valid place here, so blocks are also added at the
                // end, which the single insertion never does.
                const int at = below(count + 1);
                const int n = 1 + below(5);
                std::vector<KbEntry> added;
                for (int k = 0; k < n; ++k)
                    added.push_back(entry());
                kb.InsertEntries(at, added);
                tally.EntriesInserted(kb, at, n);
                undo = [&, at, n] {
                    kb.RemoveEntries(at, n);
                    tally.EntriesRemoved(at, n);
                };
                break;
            }
            case 5: {
                // The block leaves at least one entry and must fit behind i: of 4 entries, a draw
                // of 3 at i = 2 would run past the end, and the step does nothing.
                const int n = std::min(count - 1, 1 + below(5));
                if (n < 1 || i + n > count)
                    break;
                std::vector<KbEntry> removed;
                for (int k = i; k < i + n; ++k)
                    removed.push_back(kb.GetEntry(k));
                kb.RemoveEntries(i, n);
                tally.EntriesRemoved(i, n);
                undo = [&, i, n, removed] {
                    kb.InsertEntries(i, removed);
                    tally.EntriesInserted(kb, i, n);
                };
                break;
            }
            case 6: {
                // About a quarter of the entries is picked, usually in several separate runs; if
                // none is, entry i moves alone.
                std::vector<int> chosen;
                std::vector<int> rest;
                for (int k = 0; k < count; ++k)
                    (below(4) == 0 ? chosen : rest).push_back(k);
                if (chosen.empty())
                    chosen.push_back(i);
                // The destination is counted among the entries that stay: with 10 entries and 3
                // chosen it is drawn from 0 to 7.
                const EntryBlockMove move(
                    EntryBlockMove::RunsOf(chosen), below(count - static_cast<int>(chosen.size()) + 1));
                // move is captured by value, because undo keeps a copy of this function and runs
                // it after this case has ended.
                auto apply = [&, move](bool forward) {
                    // With forward false the same move is carried out backwards, in the project
                    // and in the tally alike.
                    kb.MoveEntries(move, forward);
                    // The editor checks afresh a project it has not read through.
                    if (tally.IsComplete())
                        tally.EntriesMoved(move, forward);
                    else
                        tally.BeginCompute(kb);
                };
                apply(true);
                undo = [apply] { apply(false); };
                break;
            }
            case 8: {
                // A replace over the project: several entries, one of them perhaps twice, told at once.
                std::vector<int> changed;
                for (int n = 1 + below(6); n > 0; --n) {
                    changed.push_back(below(count));
                    kb.GetEntry(changed.back()).GetField(below(5)) = text();
                }
                tally.EntriesChanged(kb, changed);
                break;
            }
            case 7:
                if (undo) {
                    // Undo is cleared after it has run, as running it twice would remove or insert
                    // entries a second time.
                    undo();
                    undo = nullptr;
                }
                break;
            default:
                kb.GetEntry(i).GetField(below(5)) = text();
                tally.EntryChanged(kb, i);
                break;
            }
            // A tally still reading can know only the entries it has read, so the plain scan stops
            // at ComputedCount. Once reading is done that is the whole project.
            const auto plain = plainLines(checker, kb, keys, tally.ComputedCount());
            ASSERT_EQ(tallyLines(tally), plain) << "seed " << seed << " step " << step << " op " << op;
            // This check costs lines times entries at each step, so the seeds with 400 entries go
            // without it.
            if (!large)
                expectNextEntries(tally, plain, kb.GetCount());
        }
        while (!tally.ComputeSome(kb, 7)) { }
        // With the reading finished, the comparison has no limit: changes made along the way must
        // not have left an entry out or counted it twice.
        ASSERT_EQ(tallyLines(tally), plainLines(checker, kb, keys)) << "seed " << seed;
    }
}

// The misspelt words of entry i as a check afresh reads them, sorted.
std::vector<std::string> plainWordsOf(SpellChecker& checker, const KbEntry& entry, bool keys)
{
    // The set drops repeats and sorts, which is the form WordsOf is brought into before the
    // comparison.
    std::set<std::string> words;
    for (int k = 0; k < 5; ++k) {
        // The reply always counts, fields 0 to 2 with keys only, and the author never: the same
        // choice plainLines makes.
        if (k == 4 || (keys && k <= 2)) {
            const std::string& text = entry.GetField(k);
            checker.ForEachMisspelt(
                text, [&](const SpellWords::Word& w) { words.insert(text.substr(w.begin, w.end - w.begin)); });
        }
    }
    return { words.begin(), words.end() };
}

// Typing into large and small texts: splices anywhere (inside a word, splitting it, joining two, at either end,
// over a hyphen or a digit), and now and then an entry coming or going before the typed one, a text set whole or
// a word accepted. After each, the lines and each entry's words are those a check afresh finds. Most seeds count
// the words of entries from a few hundred bytes on, so that small texts take the way of large ones too.
TEST_F(SpellCheckerTest, TallyFollowsRandomSplicesAsACheckAfreshWouldList)
{
    // кто and то are misspelt alone, yet кто-то is in the dictionary, and so is don't though don
    // is not. Adding or removing a single hyphen or apostrophe thus changes the verdict on its
    // neighbours.
    const char* pieces[] = { "привет", "превет", "как", "кик", "дела", "дила", "hello", "helo", "кто", "то", "don",
        "t", "_NAME_", "2", "х", "@", "-", "'", " ", " ", ", ", "|", "ё", "к" };
    for (unsigned seed = 1; seed <= 24; ++seed) {
        std::mt19937 random(seed);
        auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        auto piece = [&] { return cp(pieces[below(std::size(pieces))]); };
        // Words mostly apart, now and then glued to the next piece, so that runs of several pieces form.
        auto text = [&](std::size_t bytes) {
            std::string t;
            // The last piece may carry the text past the length asked for, so bytes is a lower
            // bound.
            while (t.size() < bytes)
                t += piece() + (below(3) == 0 ? "" : " ");
            return t;
        };
        SpellChecker checker(fake(), PersonalDictionary(dictionaryPath));
        const bool keys = seed % 2 == 0;
        CKnowledgeBase kb;
        const bool real = seed == 1;
        // Seed 1 runs with the real limit and texts just above it. The others lower the limit to
        // 256 bytes and ask for 300 or more, so one field in four starts out above it.
        const std::size_t large = real ? SpellTally::kCountedBytes + 100 : 300;
        auto entry = [&] {
            KbEntry e;
            for (int k = 0; k < 5; ++k)
                e.GetField(k) = text(below(4) == 0 ? large + below(large / 8) : below(40));
            return e;
        };
        for (int i = 0; i < 5; ++i)
            kb.AddEntry(entry());
        SpellTally tally(checker, real ? SpellTally::kCountedBytes : 256);
        tally.SetCheckKeys(keys);
        tally.Reset(kb);
        for (int step = 0; step < (real ? 150 : 400); ++step) {
            const int i = static_cast<int>(below(static_cast<std::size_t>(kb.GetCount())));
            const int k = static_cast<int>(below(5));
            // The reference is used only in the branches that neither add nor remove an entry;
            // after those it would no longer stand for entry i.
            std::string& field = kb.GetEntry(i).GetField(k);
            const std::int64_t linesBefore = tally.LineCount();
            const std::size_t op = below(40);
            if (op == 0) {
                kb.InsertEntry(0, entry());
                tally.EntryInserted(kb, 0);
            } else if (op == 1 && kb.GetCount() > 2) {
                kb.RemoveEntry(0);
                tally.EntryRemoved(0);
            } else if (op == 2) {
                field = text(below(2) == 0 ? large : 20);
                tally.EntryChanged(kb, i);
            } else if (op == 3) {
                checker.IgnoreEverywhere(piece());
                tally.Recheck();
            } else {
                // At an end, beside a break byte, or anywhere (mostly inside a word).
                std::size_t pos = below(field.size() + 1);
                const std::size_t where = below(6);
                if (where == 0)
                    pos = 0;
                else if (where == 1)
                    pos = field.size();
                else if (where == 2 && !field.empty()) {
                    // The next space from pos on is looked for, and the splice starts right before
                    // or right after it, where words join or part. With no space ahead it starts
                    // at the end.
                    const std::size_t space = field.find(' ', pos);
                    pos = space == std::string::npos ? field.size() : space + below(2);
                }
                // A third of the splices remove nothing. The others mostly remove 1 to 3 bytes,
                // and one in eight of them up to 40, enough to take out whole words.
                std::size_t length = below(3) == 0 ? 0 : below(below(8) == 0 ? 40 : 3) + 1;
                // The length is cut at the end of the text: in 10 bytes, a removal of 3 from
                // position 8 takes 2.
                length = std::min(length, field.size() - pos);
                std::string inserted;
                for (std::size_t n = below(3); n > 0; --n)
                    inserted += piece();
                // A splice that neither removes nor inserts would test nothing, so it inserts a
                // space.
                if (length == 0 && inserted.empty())
                    inserted = " ";
                // The removed bytes are saved before the replacement. The tally is given them in
                // full but only the size of the inserted ones, which it can find in the project at
                // pos.
                const std::string removed = field.substr(pos, length);
                field.replace(pos, length, inserted);
                // k may be a field that is not checked, the author or a key while keys are off;
                // the tally must then list the same as before.
                tally.EntrySpliced(kb, i, k, pos, removed, inserted.size());
            }
            const std::string context = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " op "
                + std::to_string(op);
            ASSERT_EQ(tallyLines(tally), plainLines(checker, kb, keys)) << context;
            for (int e = 0; e < kb.GetCount(); ++e) {
                // The order of WordsOf is not part of what is tested, so it is sorted to match the
                // plain list.
                std::vector<std::string> words = tally.WordsOf(e);
                std::sort(words.begin(), words.end());
                ASSERT_EQ(words, plainWordsOf(checker, kb.GetEntry(e), keys)) << context << " entry " << e;
            }
            if (!tally.Renumbered()) {
                // The changes told account for every line that came or went.
                std::int64_t delta = 0;
                // A word that goes away has one old line and no new one and adds -1: from 5 lines
                // before, 4 must be left. A view that follows these changes would drift from the
                // tally if the sum were off.
                for (const SpellTally::LineChange& change : tally.LastChanges())
                    delta += change.newLines - change.oldLines;
                ASSERT_EQ(linesBefore + delta, tally.LineCount()) << context;
            }
        }
    }
}

TEST_F(SpellCheckerTest, LineTellsTheWordAndItsEntries)
{
    SpellChecker checker(fake(), PersonalDictionary(dictionaryPath));
    CKnowledgeBase kb;
    for (int i = 0; i < 30; ++i) {
        KbEntry e;
        // Multiples of 3 win over the second test, so превет is in 0, 3 and so on to 27, ten
        // entries. Of 1, 11 and 21 only the first two get кик, as 21 is a multiple of 3.
        e.GetField(4) = cp(i % 3 == 0 ? "|превет" : i % 10 == 1 ? "|кик" : "|привет");
        e.GetField(0) = cp("|ghbdtn");
        kb.AddEntry(e);
    }
    kb.GetHeader().GetField(1) = cp("кик");
    SpellTally tally(checker);
    tally.Reset(kb);
    // The misspelt key ghbdtn is in all thirty entries but has no line yet, as keys are not
    // checked by default.
    ASSERT_EQ(tally.LineCount(), 2);
    // The header is named apart and not counted among the entries, so the two are 1 and 11. The
    // Russian noun takes its form from the number: 2 записи, but 9 and 10 записей.
    EXPECT_EQ(tally.Describe(0), "«кик» — заголовок, 2 записи: 1, 11");
    EXPECT_EQ(tally.Describe(1), "«превет» — 10 записей: 0, 3, 6, 9, 12, 15, 18, 21, 24, 27");
    kb.GetEntry(0).GetField(4) = cp("|привет");
    tally.EntryChanged(kb, 0);
    ASSERT_EQ(tally.LastChanges().size(), 1u);
    EXPECT_EQ(tally.LastChanges()[0].firstLine, 1);
    EXPECT_EQ(tally.Describe(1), "«превет» — 9 записей: 3, 6, 9, 12, 15, 18, 21, 24, 27");
    tally.SetCheckKeys(true);
    // Switching keys on does not count them by itself here; the tally is read anew to take them
    // in.
    tally.Reset(kb);
    EXPECT_EQ(tally.LineCount(), 3);
    EXPECT_EQ(tally.Describe(0), "«ghbdtn» — 30 записей: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, …");
}

} // namespace
