/*
 * Runs the spell command from its arguments to its exit status: it loads the file, gathers the
 * misspelt words of the header and then of the entries, asks for suggestions and prints text or
 * JSON. Words stay in the bytes of code page 1251 while they are searched, compared and looked up,
 * and become UTF-8 only for the output. Failures while loading or checking arrive as exceptions,
 * which run turns into a message and the status for trouble.
 */
#include "KbSpell.h"

#include "CodePage1251.h"
#include "HunspellEngine.h"
#include "KbFileError.h"
#include "KbFormat.h"
#include "KbFormatError.h"
#include "KbFormats.h"
#include "KbJson.h"
#include "KnowledgeBase.h"
#include "PersonalDictionary.h"
#include "SpellChecker.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

namespace {

constexpr int kNone = 0;
constexpr int kSome = 1;
constexpr int kTrouble = 2;

constexpr std::string_view kUsage = R"(Usage: orvel-kb spell [--keys] [--json] FILE

Lists the misspelt words of FILE, one line per word and text: "FILE: entry 12: replies: превет → привет, пре вет"
(the arrow and the suggestions only when the dictionary has some). Checked are the reply lists and the five
header texts; the key, second and third lists with --keys. A word with a Cyrillic letter is checked against
Hunspell's Russian dictionary (ru_RU), any other against English (en_US), both looked for in $DICPATH or else
/usr/share/hunspell; words with digits, the placeholder "_NAME_" and single letters are skipped, and so are the
words of the personal dictionary the editor keeps, $XDG_DATA_HOME/orvel-project-editor/dictionary.txt.
A .json or .csv FILE is read in its format, any other as a project file.

Options:
  -k, --keys           check the key, second and third lists too
      --json           print {"file", "words": [{"entry", "field", "word", "suggestions"}]} instead
  -h, --help           show this help

Exit status: 0 when nothing is misspelt, 1 when something is, 2 on trouble (no dictionary is trouble).
)";

CKnowledgeBase read(const std::string& path)
{
    // An unknown extension gives a null format and is treated like a project file. Both go through
    // Load, which takes the path itself, while the other formats read from a stream.
    const KbFormat* format = KbFormats::byFileName(path);
    if (!format || format == &KbFormats::projectFile()) {
        CKnowledgeBase kb;
        // Cleared so that a value left by an earlier call is not reported as the reason. If Load
        // fails without setting errno, EIO stands in for it.
        errno = 0;
        if (!kb.Load(path))
            throw KbFileError("open", path, errno != 0 ? errno : EIO);
        return kb;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw KbFileError("open", path, errno != 0 ? errno : EIO);
    return format->read(in);
}

// One misspelt word of one text. The entry also decides which table names the field: kHeaderKeys
// for -1, kEntryKeys otherwise.
struct Found {
    int entry; // -1: the header
    int field;
    std::string word;
};

} // namespace

int KbSpell::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    bool keys = false;
    bool json = false;
    std::vector<std::string> operands;
    // Starts at 1, because args[0] is the command's own name.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            out << kUsage;
            // The flush brings out a write error that the buffer would hide, so help that could
            // not be printed ends as trouble.
            return out.flush() ? kNone : kTrouble;
        }
        if (arg == "-k" || arg == "--keys")
            keys = true;
        else if (arg == "--json")
            json = true;
        else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not come here: the length test above leaves it to the operands.
            err << "orvel-kb spell: unknown option '" << arg << "'\n" << kUsage;
            return kTrouble;
        } else
            operands.push_back(arg);
    }
    if (operands.size() != 1) {
        err << "orvel-kb spell: " << (operands.empty() ? "missing FILE" : "one FILE only") << "\n" << kUsage;
        return kTrouble;
    }
    const std::string& path = operands[0];
    try {
        const CKnowledgeBase kb = read(path);
        auto engine = std::make_unique<HunspellEngine>();
        // Has to be asked before the engine is moved into the checker, after which this pointer is
        // null. One missing dictionary is enough to stop.
        if (!engine->Missing().empty()) {
            for (const std::string& name : engine->Missing())
                err << "orvel-kb spell: no Hunspell dictionary " << name << " (install hunspell-ru and hunspell-en-us)\n";
            return kTrouble;
        }
        PersonalDictionary dictionary(PersonalDictionary::DefaultPath());
        dictionary.Load();
        SpellChecker checker(std::move(engine), std::move(dictionary));

        std::vector<Found> found;
        auto scan = [&](const std::string& text, int entry, int field) {
            // The set lives for one text: a word that occurs three times in a reply list is
            // reported once, but again for the next entry that holds it. Words are compared byte
            // by byte, so "Cat" and "cat" count as two.
            std::set<std::string> seen;
            checker.ForEachMisspelt(text, [&](const SpellWords::Word& w) {
                // begin and end are byte offsets into text, with end just past the word.
                std::string word = text.substr(w.begin, w.end - w.begin);
                if (seen.insert(word).second)
                    found.push_back({ entry, field, std::move(word) });
            });
        };
        // The header goes first and the entries follow in ascending order, which is also the order
        // of the output.
        for (int k = 0; k < KbHeader::kFieldCount; ++k)
            scan(kb.GetHeader().GetField(k), -1, k);
        for (int i = 0; i < kb.GetCount(); ++i) {
            for (int k = 0; k < KbEntry::kFieldCount; ++k) {
                // With --keys the fields numbered up to kList3 are checked as well. This relies on
                // the key, second and third lists having the lowest field numbers.
                if (k == KbEntry::kReplies || (keys && k <= KbEntry::kList3))
                    scan(kb.GetEntry(i).GetField(k), i, k);
            }
        }
        // Hunspell's suggestions are slow: each distinct word is asked once.
        std::map<std::string, std::vector<std::string>> suggestions;
        for (const Found& f : found) {
            // A word without suggestions is stored with an empty list, so it is not asked again
            // either.
            if (!suggestions.contains(f.word)) {
                std::vector<std::string> utf8;
                for (const std::string& s : checker.Suggestions(f.word))
                    utf8.push_back(CodePage1251::toUtf8(s));
                suggestions.emplace(f.word, std::move(utf8));
            }
        }
        if (json) {
            nlohmann::ordered_json words = nlohmann::ordered_json::array();
            for (const Found& f : found) {
                nlohmann::ordered_json item;
                // Both branches are wrapped in a JSON value because the conditional operator needs
                // one common type for a string and a number.
                item["entry"] = f.entry < 0 ? nlohmann::ordered_json("header") : nlohmann::ordered_json(f.entry);
                item["field"] = f.entry < 0 ? KbJson::kHeaderKeys[static_cast<std::size_t>(f.field)]
                                            : KbJson::kEntryKeys[static_cast<std::size_t>(f.field)];
                item["word"] = CodePage1251::toUtf8(f.word);
                // The loop above stored a list for each word in found, so this lookup adds nothing
                // to the map.
                item["suggestions"] = suggestions[f.word];
                words.push_back(std::move(item));
            }
            nlohmann::ordered_json document;
            document["file"] = path;
            document["words"] = std::move(words);
            out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
        } else {
            for (const Found& f : found) {
                out << path << ": ";
                if (f.entry < 0)
                    out << "header: " << KbJson::kHeaderKeys[static_cast<std::size_t>(f.field)];
                else
                    out << "entry " << f.entry << ": " << KbJson::kEntryKeys[static_cast<std::size_t>(f.field)];
                out << ": " << CodePage1251::toUtf8(f.word);
                const std::vector<std::string>& s = suggestions[f.word];
                // The first suggestion follows an arrow and later ones a comma, as in "превет →
                // привет, пре вет"; with no suggestions the line ends after the word.
                for (std::size_t n = 0; n < s.size(); ++n)
                    out << (n == 0 ? " → " : ", ") << s[n];
                out << "\n";
            }
        }
        // Flushed before the test, since an error in writing buffered text may show only now.
        // Incomplete output must not end with the status for a clean or a misspelt file.
        out.flush();
        if (!out) {
            err << "orvel-kb spell: cannot write the output\n";
            return kTrouble;
        }
        return found.empty() ? kNone : kSome;
    } catch (const KbFileError& e) {
        err << "orvel-kb: " << e.what() << "\n";
    } catch (const KbFormatError& e) {
        // The path is put before the message here, whereas the other two handlers print the
        // message alone. std::exception has to stay last, because it would also take types derived
        // from it.
        err << "orvel-kb: " << path << ": " << e.what() << "\n";
    } catch (const std::exception& e) {
        err << "orvel-kb: " << e.what() << "\n";
    }
    // Reached only from the handlers above, as the try block returns on each of its own paths.
    return kTrouble;
}
