// Moves, insertions and removals of blocks of entries keep the author's data and what the editor found in it:
// random sequences of block moves, pastes, deletes, typing, undo and redo on the live document against a plain
// model of the entries; after each step the two hold the same, and the problems and findings the document kept
// current are those of a fresh check of the whole project. Entries with empty key or reply lists make problems
// that depend on being first or last, and repeated texts make findings that depend on which entry comes first.
#include "EntryBlockMove.h"
#include "KnowledgeBase.h"
#include "LintTally.h"
#include "OrvelProjectEditorDoc.h"
#include "RoundTripTally.h"
#include "ScriptedPrompts.h"

#include <QTest>
#include <QUndoStack>

#include <algorithm>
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

    // Few distinct texts, so that equal key lists, shared key items and whole repeated entries are common.
    KbEntry entry()
    {
        static const char* const kKeys[] = { "|a", "|a|b", "|b", "", "a", "|A", "|a ", "|c||c" };
        static const char* const kReplies[] = { "|ok", "|ok|ok", "", "|_name_", "|" };
        return { kKeys[pick(0, 7)], pick(0, 3) == 0 ? "|x" : "", "", pick(0, 1) ? "x" : "", kReplies[pick(0, 4)] };
    }

private:
    std::mt19937 m_random;
};

bool same(const CKnowledgeBase& kb, const std::vector<KbEntry>& model)
{
    if (kb.GetCount() != static_cast<int>(model.size()))
        return false;
    for (int i = 0; i < kb.GetCount(); ++i) {
        if (!(kb.GetEntry(i) == model[static_cast<std::size_t>(i)]))
            return false;
    }
    return true;
}

// Whether the kept problems are a fresh check's: every entry's mask, the counts and every line.
bool sameProblems(const RoundTripTally& kept, const CKnowledgeBase& kb)
{
    RoundTripTally fresh;
    fresh.Reset(kb);
    if (kept.GetEntryCount() != fresh.GetEntryCount() || kept.ProblemCount() != fresh.ProblemCount()
        || kept.LineCount() != fresh.LineCount())
        return false;
    for (int i = 0; i < kb.GetCount(); ++i) {
        if (kept.EntryMask(i) != fresh.EntryMask(i) || kept.FirstLineOf(i) != fresh.FirstLineOf(i))
            return false;
    }
    for (std::int64_t n = 0; n < fresh.LineCount(); ++n) {
        const RoundTripTally::Problem a = kept.LineAt(n);
        const RoundTripTally::Problem b = fresh.LineAt(n);
        if (a.entry != b.entry || a.field != b.field || a.kind != b.kind)
            return false;
    }
    return true;
}

// The same of the findings, their descriptions (which name other entries) included.
bool sameFindings(const LintTally& kept, const CKnowledgeBase& kb)
{
    LintTally fresh;
    fresh.Reset(kb);
    if (kept.AllFindings() != fresh.AllFindings() || kept.LineCount() != fresh.LineCount())
        return false;
    for (std::int64_t n = 0; n < fresh.LineCount(); ++n) {
        const LintTally::Finding finding = fresh.LineAt(n);
        if (!(kept.LineAt(n) == finding) || kept.Describe(kb, finding) != fresh.Describe(kb, finding))
            return false;
    }
    for (int i = 0; i < kb.GetCount(); ++i) {
        if (kept.FirstLineOf(i) != fresh.FirstLineOf(i))
            return false;
    }
    return true;
}

// Gives doc a project of lowest to highest random entries, which come back as the plain model.
std::vector<KbEntry> startWithRandomEntries(COrvelProjectEditorDoc& doc, Generator& generator, int lowest, int highest)
{
    std::vector<KbEntry> model;
    const int count = generator.pick(lowest, highest);
    for (int i = 0; i < count; ++i)
        model.push_back(generator.entry());
    CKnowledgeBase start;
    start.GetHeader() = doc.GetKnowledgeBase().GetHeader();
    for (const KbEntry& entry : model)
        start.AddEntry(entry);
    doc.ReplaceContent(std::move(start));
    return model;
}

} // namespace

class BlocksRandomTest : public QObject {
    Q_OBJECT
private slots:
    void blockChangesKeepDataProblemsAndFindings();
    void removalsAtTheFrontAndTheirUndoKeepProblemsAndFindings();
};

void BlocksRandomTest::blockChangesKeepDataProblemsAndFindings()
{
    ScriptedPrompts prompts;
    for (std::uint32_t seed = 1; seed <= 16; ++seed) {
        Generator generator(seed);
        COrvelProjectEditorDoc doc;
        std::vector<KbEntry> model = startWithRandomEntries(doc, generator, 1, 30);
        std::vector<std::vector<KbEntry>> history { model };
        for (int step = 0; step < 150; ++step) {
            doc.EndTyping();
            const int before = doc.GetUndoStack().index();
            const int n = static_cast<int>(model.size());
            const int what = generator.pick(0, 9);
            QString done;
            bool recorded = true;
            if (what <= 3) {
                // Some entries, in runs apart, to a place among the others.
                std::vector<int> chosen;
                for (int i = 0; i < n; ++i) {
                    if (generator.pick(0, 3) == 0)
                        chosen.push_back(i);
                }
                if (chosen.empty())
                    chosen.push_back(generator.pick(0, n - 1));
                const int staying = n - static_cast<int>(chosen.size());
                EntryBlockMove move(EntryBlockMove::RunsOf(chosen), generator.pick(0, staying));
                done = QStringLiteral("move %1 entries to %2").arg(chosen.size()).arg(move.Target());
                recorded = !move.IsIdentity();
                move.ApplyTo(model, true);
                doc.MoveEntries(std::move(move));
            } else if (what <= 5) {
                const int at = generator.pick(0, n);
                std::vector<KbEntry> entries;
                const int added = generator.pick(1, 5);
                for (int i = 0; i < added; ++i)
                    entries.push_back(generator.pick(0, 1) && n > 0 ? model[std::size_t(generator.pick(0, n - 1))]
                                                                    : generator.entry());
                done = QStringLiteral("insert %1 at %2").arg(added).arg(at);
                model.insert(model.begin() + at, entries.begin(), entries.end());
                doc.InsertEntries(at, std::move(entries), "insert");
            } else if (what == 6 && n > 1) {
                std::vector<int> chosen;
                for (int i = 0; i < n; ++i) {
                    if (generator.pick(0, 2) == 0)
                        chosen.push_back(i);
                }
                done = QStringLiteral("remove %1").arg(chosen.size());
                recorded = !chosen.empty() && static_cast<int>(chosen.size()) < n;
                if (recorded) {
                    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
                        model.erase(model.begin() + *it);
                }
                doc.RemoveEntries(chosen);
            } else if (what == 7) {
                const int i = generator.pick(0, n - 1);
                const int k = generator.pick(0, 1) ? 0 : 4;
                const std::string text = generator.entry().GetField(k);
                done = QStringLiteral("type %1.%2").arg(i).arg(k);
                recorded = model[static_cast<std::size_t>(i)].GetField(k) != text;
                model[static_cast<std::size_t>(i)].GetField(k) = text;
                doc.SetEntryField(i, k, text);
            } else {
                recorded = false;
                if (generator.pick(0, 1) && doc.GetUndoStack().canUndo()) {
                    done = QStringLiteral("undo");
                    doc.GetUndoStack().undo();
                } else if (doc.GetUndoStack().canRedo()) {
                    done = QStringLiteral("redo");
                    doc.GetUndoStack().redo();
                }
                model = history[static_cast<std::size_t>(doc.GetUndoStack().index())];
            }
            if (recorded) {
                QCOMPARE(doc.GetUndoStack().index(), before + 1);
                history.resize(static_cast<std::size_t>(before + 1));
                history.push_back(model);
            }
            const QByteArray where = QStringLiteral("seed %1 step %2 after %3").arg(seed).arg(step).arg(done).toUtf8();
            const CKnowledgeBase& kb = doc.GetKnowledgeBase();
            QVERIFY2(same(kb, model), where.constData());
            QVERIFY2(sameProblems(doc.GetProblems().tally(), kb), where.constData());
            QVERIFY2(sameFindings(doc.GetFindings().tally(), kb), where.constData());
        }
    }
}

// Deleting the first entry again and again, runs of such deletes, blocks deleted or moved from the front, all
// taken back and done again in runs: the tallies keep room before their first entry, which these steps grow,
// use and close. After each step the problems and findings are a fresh check's.
void BlocksRandomTest::removalsAtTheFrontAndTheirUndoKeepProblemsAndFindings()
{
    ScriptedPrompts prompts;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        Generator generator(seed);
        COrvelProjectEditorDoc doc;
        std::vector<KbEntry> model = startWithRandomEntries(doc, generator, 120, 300);
        std::vector<std::vector<KbEntry>> history { model };
        // Each command is one step of the undo stack, recorded with the entries it leaves.
        auto record = [&](int before) {
            if (doc.GetUndoStack().index() != before + 1)
                return false;
            history.resize(static_cast<std::size_t>(before + 1));
            history.push_back(model);
            return true;
        };
        for (int step = 0; step < 80; ++step) {
            doc.EndTyping();
            const int n = static_cast<int>(model.size());
            const int what = generator.pick(0, 9);
            QString done;
            if (what <= 2 && n > 1) {
                const int run = generator.pick(1, std::min(n - 1, 60));
                done = QStringLiteral("delete at the front %1 times").arg(run);
                for (int r = 0; r < run; ++r) {
                    const int i = generator.pick(0, 3) == 0 ? 1 : 0;
                    const int before = doc.GetUndoStack().index();
                    model.erase(model.begin() + i);
                    doc.RemoveEntry(i);
                    QVERIFY(record(before));
                }
            } else if (what == 3 && n > 1) {
                // A block from the front, one from the back, or all but one entry.
                const int kind = generator.pick(0, 2);
                const int length = kind == 2 ? n - 1 : generator.pick(1, n - 1);
                const int keep = generator.pick(0, n - 1);
                std::vector<int> chosen;
                for (int i = 0; i < n; ++i) {
                    if (kind == 0 ? i < length : kind == 1 ? i >= n - length : i != keep)
                        chosen.push_back(i);
                }
                done = QStringLiteral("delete %1 (kind %2)").arg(chosen.size()).arg(kind);
                const int before = doc.GetUndoStack().index();
                for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
                    model.erase(model.begin() + *it);
                doc.RemoveEntries(chosen);
                QVERIFY(record(before));
            } else if (what == 4) {
                std::vector<KbEntry> entries;
                const int added = generator.pick(1, 40);
                for (int i = 0; i < added; ++i)
                    entries.push_back(generator.entry());
                const int at = generator.pick(0, 1) ? 0 : generator.pick(0, std::min(n, 3));
                done = QStringLiteral("insert %1 at %2").arg(added).arg(at);
                const int before = doc.GetUndoStack().index();
                model.insert(model.begin() + at, entries.begin(), entries.end());
                doc.InsertEntries(at, std::move(entries), "insert");
                QVERIFY(record(before));
            } else if (what == 5 && n > 1) {
                // The first entries to the end, or the last ones to the front.
                const int length = generator.pick(1, n - 1);
                const bool toEnd = generator.pick(0, 1) != 0;
                EntryBlockMove move(
                    { { toEnd ? generator.pick(0, n - length) / 4 : n - length, length } }, toEnd ? n - length : 0);
                done = QStringLiteral("move %1 to %2").arg(length).arg(move.Target());
                const int before = doc.GetUndoStack().index();
                const bool recorded = !move.IsIdentity();
                move.ApplyTo(model, true);
                doc.MoveEntries(std::move(move));
                if (recorded)
                    QVERIFY(record(before));
            } else if (what == 6) {
                const int i = generator.pick(0, std::min(n - 1, 5));
                const std::string text = generator.entry().GetField(0);
                done = QStringLiteral("type %1").arg(i);
                const int before = doc.GetUndoStack().index();
                const bool recorded = model[static_cast<std::size_t>(i)].GetField(0) != text;
                model[static_cast<std::size_t>(i)].GetField(0) = text;
                doc.SetEntryField(i, 0, text);
                doc.EndTyping();
                if (recorded)
                    QVERIFY(record(before));
            } else {
                // Undone or done again several steps in a row.
                const bool back = generator.pick(0, 2) != 0;
                const int times = generator.pick(1, 40);
                done = QStringLiteral("%1 %2 times").arg(back ? "undo" : "redo").arg(times);
                for (int t = 0; t < times; ++t) {
                    if (back && doc.GetUndoStack().canUndo())
                        doc.GetUndoStack().undo();
                    else if (!back && doc.GetUndoStack().canRedo())
                        doc.GetUndoStack().redo();
                }
                model = history[static_cast<std::size_t>(doc.GetUndoStack().index())];
            }
            const QByteArray where = QStringLiteral("seed %1 step %2 after %3").arg(seed).arg(step).arg(done).toUtf8();
            const CKnowledgeBase& kb = doc.GetKnowledgeBase();
            QVERIFY2(same(kb, model), where.constData());
            QVERIFY2(sameProblems(doc.GetProblems().tally(), kb), where.constData());
            QVERIFY2(sameFindings(doc.GetFindings().tally(), kb), where.constData());
        }
    }
}

QTEST_MAIN(BlocksRandomTest)
#include "tst_blocks_random.moc"
