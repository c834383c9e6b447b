// Replace-alls keep the document's findings and misspelt words current: random replaces in one field or in all
// of them, over projects whose key lists, contexts and whole entries collide often, with undo and redo among them;
// after each step the live document's findings and spelling lines are those of a fresh check, and the texts those
// of a plain model.
#include "BytePatternMatcher.h"
#include "EntryReplacer.h"
#include "EntryScan.h"
#include "KnowledgeBase.h"
#include "LintTally.h"
#include "OrvelProjectEditorDoc.h"
#include "ProjectFindings.h"
#include "ProjectSpelling.h"
#include "ScriptedPrompts.h"
#include "SpellService.h"
#include "SpellTally.h"

#include <QTest>
#include <QUndoStack>

#include <random>
#include <string>
#include <vector>

namespace {

class Generator {
public:
    explicit Generator(std::uint32_t seed)
        : m_random(seed)
    {
    }
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    template <std::size_t N> const char* of(const char* const (&choice)[N])
    {
        return choice[static_cast<std::size_t>(pick(0, static_cast<int>(N) - 1))];
    }

    // Few items, some of them misspelt words, so that a replace makes and parts groups and words.
    std::string list(bool nonEmpty)
    {
        static const char* const kItems[] = { "a", "A", "b", "ab", " a", "", "zq", "ghbdtn", "hello", "_name_" };
        std::string text;
        for (int i = 0, n = pick(nonEmpty ? 1 : 0, 3); i < n; ++i)
            text += std::string("|") + of(kItems);
        return text;
    }
    KbEntry entry()
    {
        static const char* const kContexts[] = { "", "", "|a", "|b", "|zq a" };
        return { list(pick(0, 6) > 0), of(kContexts), pick(0, 3) == 0 ? "|b" : "", pick(0, 1) ? "x" : "",
            list(pick(0, 6) > 0) };
    }

private:
    std::mt19937 m_random;
};

std::vector<KbEntry> entriesOf(const CKnowledgeBase& kb)
{
    std::vector<KbEntry> entries;
    for (int i = 0; i < kb.GetCount(); ++i)
        entries.push_back(kb.GetEntry(i));
    return entries;
}

// The misspelt words' lines, each word with its entries.
std::vector<std::pair<std::string, std::vector<int>>> linesOf(const SpellTally& tally)
{
    std::vector<std::pair<std::string, std::vector<int>>> lines;
    for (std::int64_t n = 0; n < tally.LineCount(); ++n)
        lines.emplace_back(tally.LineWord(n), tally.LineEntries(n));
    return lines;
}

} // namespace

class ReplaceRandomTest : public QObject {
    Q_OBJECT
private slots:
    void replacesUndoAndRedoKeepFindingsAndSpellingCurrent();
};

void ReplaceRandomTest::replacesUndoAndRedoKeepFindingsAndSpellingCurrent()
{
    ScriptedPrompts prompts;
    SpellService& spelling = SpellService::instance();
    QVERIFY(spelling.isEnabled());
    static const char* const kFinds[] = { "a", "A", "b", "zq", "|", " ", "gh", "hello" };
    static const char* const kReplacements[] = { "", "a", "b", "zq", "|", "|a", "ghbdtn", " " };
    for (std::uint32_t seed = 1; seed <= 16; ++seed) {
        // The key and context lists are checked for spelling in half of the projects.
        spelling.setChecksKeys(seed % 2 == 0);
        Generator generator(seed);
        COrvelProjectEditorDoc doc;
        CKnowledgeBase start;
        start.GetHeader() = doc.GetKnowledgeBase().GetHeader();
        // Now and then enough entries that a replace is told to the spelling as a block, copies among them.
        const int count = seed % 3 == 0 ? generator.pick(150, 400) : generator.pick(1, 30);
        for (int i = 0; i < count; ++i)
            start.AddEntry(i > 0 && generator.pick(0, 3) == 0 ? start.GetEntry(generator.pick(0, i - 1)) : generator.entry());
        doc.ReplaceContent(start);
        QVERIFY(!doc.GetFindings().isChecking() && !doc.GetSpelling().isChecking());
        std::vector<std::vector<KbEntry>> history { entriesOf(start) };
        for (int step = 0; step < 40; ++step) {
            QUndoStack& undo = doc.GetUndoStack();
            const int what = generator.pick(0, 5);
            QString done;
            if (what == 0 && undo.canUndo()) {
                done = QStringLiteral("undo");
                undo.undo();
            } else if (what == 1 && undo.canRedo()) {
                done = QStringLiteral("redo");
                undo.redo();
            } else {
                const int field = generator.pick(EntryScan::kAllFields, 4);
                const std::string find = generator.of(kFinds);
                const std::string replacement = generator.of(kReplacements);
                const bool matchCase = generator.pick(0, 1) == 1;
                done = QStringLiteral("replace \"%1\" by \"%2\" in %3")
                           .arg(QString::fromStdString(find), QString::fromStdString(replacement))
                           .arg(field);
                const BytePatternMatcher matcher(find, matchCase, false);
                EntryReplacer::Plan plan
                    = EntryReplacer(matcher, field, replacement).planAll(doc.GetKnowledgeBase());
                if (plan.changes.empty())
                    continue;
                // The plain model: the same texts written one by one.
                std::vector<KbEntry> model = history[static_cast<std::size_t>(undo.index())];
                for (const EntryReplacer::FieldChange& change : plan.changes)
                    model[static_cast<std::size_t>(change.entry)].GetField(change.field) = change.newText;
                doc.ReplaceTexts(std::move(plan.changes));
                history.resize(static_cast<std::size_t>(undo.index()));
                history.push_back(std::move(model));
            }
            const QByteArray where = QStringLiteral("seed %1 step %2 after %3").arg(seed).arg(step).arg(done).toUtf8();
            const CKnowledgeBase& kb = doc.GetKnowledgeBase();
            QVERIFY2(entriesOf(kb) == history[static_cast<std::size_t>(undo.index())], where.constData());
            LintTally findings;
            findings.Reset(kb);
            const LintTally& kept = doc.GetFindings().tally();
            QVERIFY2(kept.AllFindings() == findings.AllFindings(), where.constData());
            for (int i = 0; i < kb.GetCount(); ++i) {
                QVERIFY2(kept.FirstEqualTo(i) == findings.FirstEqualTo(i), where.constData());
                QVERIFY2(kept.FirstWithKeysOf(i) == findings.FirstWithKeysOf(i), where.constData());
            }
            SpellTally words(spelling.checker());
            words.SetCheckKeys(spelling.checksKeys());
            words.Reset(kb);
            QVERIFY2(doc.GetSpelling().tally(), where.constData());
            QVERIFY2(linesOf(*doc.GetSpelling().tally()) == linesOf(words), where.constData());
        }
    }
    spelling.setChecksKeys(false);
}

QTEST_MAIN(ReplaceRandomTest)
#include "tst_replace_random.moc"
