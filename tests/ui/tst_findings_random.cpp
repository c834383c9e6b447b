// The quick fixes keep the author's data: random sequences of typing, adding, removing, every quick fix, undo and
// redo, saving and opening again, on the live document against a plain model of the entries; after each step the
// two hold the same, and the findings the document kept current are those of a fresh check. A large project's
// check afresh, which waits for the window's events and then runs in slices, is as good with edits made before it
// begins, between its slices and after it.
#include "EntryBlockMove.h"
#include "KnowledgeBase.h"
#include "LintCheck.h"
#include "LintTally.h"
#include "OrvelProjectEditorDoc.h"
#include "ProjectFindings.h"
#include "ScriptedPrompts.h"
#include "TextCodec.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

using Kind = LintCheck::Kind;

// The entries as a plain list, and what each quick fix makes of them.
struct Model {
    std::vector<KbEntry> entries;

    CKnowledgeBase knowledgeBase(const KbHeader& header) const
    {
        CKnowledgeBase kb;
        kb.GetHeader() = header;
        for (const KbEntry& entry : entries)
            kb.AddEntry(entry);
        return kb;
    }

    // The fix of kind on the entries a fresh check names; false when nothing changes.
    bool fix(Kind kind, const KbHeader& header)
    {
        const CKnowledgeBase kb = knowledgeBase(header);
        LintTally fresh;
        fresh.Reset(kb);
        const std::vector<int> named = fresh.EntriesWith(kind);
        if (kind == Kind::DuplicateEntry) {
            for (auto it = named.rbegin(); it != named.rend(); ++it)
                entries.erase(entries.begin() + *it);
            return !named.empty();
        }
        bool changed = false;
        for (int i : named) {
            for (int k = 0; k < 5; ++k) {
                if ((fresh.EntryMask(i) & LintCheck::Bit(k, kind)) == 0)
                    continue;
                std::string& text = entries[static_cast<std::size_t>(i)].GetField(k);
                const std::string fixed = kind == Kind::RepeatedItem ? LintCheck::WithoutRepeatedItems(text, k)
                    : kind == Kind::EmptyItem                        ? LintCheck::WithoutEmptyItems(text, k)
                                                                     : LintCheck::WithTrimmedItems(text);
                changed = changed || fixed != text;
                text = fixed;
            }
        }
        return changed;
    }
};

class Generator {
public:
    explicit Generator(std::uint32_t seed)
        : m_random(seed)
    {
    }
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    // A word list the file keeps (it begins with "|"), of few items so that repeats and blanks are common.
    std::string list(bool nonEmpty)
    {
        static const char* const kItems[] = { "a", "A", "b", "\xB8", "\xA8", " a", "a ", "", "_name_", "\xE4" };
        std::string text;
        const int items = pick(nonEmpty ? 1 : 0, 4);
        for (int i = 0; i < items; ++i)
            text += std::string("|") + kItems[pick(0, static_cast<int>(std::size(kItems)) - 1)];
        return text;
    }
    KbEntry entry()
    {
        return { list(true), pick(0, 2) == 0 ? list(false) : "", pick(0, 3) == 0 ? "|b" : "", pick(0, 1) ? "x" : "",
            list(true) };
    }

private:
    std::mt19937 m_random;
};

bool same(const CKnowledgeBase& kb, const Model& model)
{
    if (kb.GetCount() != static_cast<int>(model.entries.size()))
        return false;
    for (int i = 0; i < kb.GetCount(); ++i) {
        if (!(kb.GetEntry(i) == model.entries[static_cast<std::size_t>(i)]))
            return false;
    }
    return true;
}

} // namespace

class FindingsRandomTest : public QObject {
    Q_OBJECT
private slots:
    void fixesUndoAndRedoFollowThePlainModel();
    void aLargeProjectsCheckTakesEveryEditAlong();
    void aFewEntriesOfManyKeyItemsAreCheckedWhole();
    void aBlockChangeBeforeOrDuringALargeCheckIsFoundWithIt_data();
    void aBlockChangeBeforeOrDuringALargeCheckIsFoundWithIt();
};

void FindingsRandomTest::fixesUndoAndRedoFollowThePlainModel()
{
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("p.op"));
    constexpr Kind kFixes[] = { Kind::RepeatedItem, Kind::EmptyItem, Kind::EdgeSpaces, Kind::DuplicateEntry };
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        Generator generator(seed);
        COrvelProjectEditorDoc doc;
        const KbHeader header = doc.GetKnowledgeBase().GetHeader();
        Model model;
        // Now and then many copies, so that removing them is told at once rather than one by one.
        const int count = seed % 3 == 0 ? 150 : generator.pick(1, 25);
        for (int i = 0; i < count; ++i)
            model.entries.push_back(i > 0 && seed % 3 == 0 && generator.pick(0, 1)
                    ? model.entries[static_cast<std::size_t>(generator.pick(0, i - 1))]
                    : generator.entry());
        doc.ReplaceContent(model.knowledgeBase(header));
        std::vector<Model> history { model };
        for (int step = 0; step < 120; ++step) {
            doc.EndTyping();
            const int before = doc.GetUndoStack().index();
            const int n = static_cast<int>(model.entries.size());
            const int what = generator.pick(0, 12);
            QString done;
            bool recorded = true;
            if (what <= 2) {
                const int i = generator.pick(0, n - 1);
                const int k = generator.pick(0, 4);
                std::string text = k == 3
                    ? std::string(generator.pick(0, 1) ? "x" : "")
                    : (generator.pick(0, 2) == 0
                            ? model.entries[static_cast<std::size_t>(generator.pick(0, n - 1))].GetField(k)
                            : generator.list(k == 0 || k == 4));
                done = QStringLiteral("type %1.%2").arg(i).arg(k);
                if (model.entries[static_cast<std::size_t>(i)].GetField(k) == text)
                    recorded = false;
                model.entries[static_cast<std::size_t>(i)].GetField(k) = text;
                doc.SetEntryField(i, k, text);
            } else if (what == 3) {
                done = QStringLiteral("add");
                model.entries.push_back({ "|", "", "", header.m_strAuthor, "|" });
                doc.AddEntry();
            } else if (what == 4 && n > 1) {
                const int i = generator.pick(0, n - 1);
                done = QStringLiteral("remove %1").arg(i);
                model.entries.erase(model.entries.begin() + i);
                doc.RemoveEntry(i);
            } else if (what <= 8) {
                const Kind kind = kFixes[generator.pick(0, 3)];
                done = QStringLiteral("fix %1").arg(QString::fromLatin1(LintCheck::Info(kind).id));
                recorded = model.fix(kind, header);
                QCOMPARE(doc.FixFindings(kind), recorded);
            } else if (what <= 10) {
                recorded = false;
                if (generator.pick(0, 1) && doc.GetUndoStack().canUndo()) {
                    done = QStringLiteral("undo");
                    doc.GetUndoStack().undo();
                } else if (doc.GetUndoStack().canRedo()) {
                    done = QStringLiteral("redo");
                    doc.GetUndoStack().redo();
                }
                model = history[static_cast<std::size_t>(doc.GetUndoStack().index())];
            } else {
                // Saved and read again from the file, as when another program touched it: the next change is the
                // first after a load.
                done = QStringLiteral("save and reload");
                QVERIFY(doc.OnSaveDocument(path));
                doc.SetPathName(path);
                CKnowledgeBase fresh;
                QString reason;
                QVERIFY2(doc.ReadFileAgain(fresh, reason), qPrintable(reason));
                doc.ReloadFromFile(std::move(fresh));
            }
            if (recorded && doc.GetUndoStack().index() == before + 1) {
                history.resize(static_cast<std::size_t>(before + 1));
                history.push_back(model);
            }
            const QByteArray where = QStringLiteral("seed %1 step %2 after %3").arg(seed).arg(step).arg(done).toUtf8();
            QVERIFY2(same(doc.GetKnowledgeBase(), model), where.constData());
            LintTally fresh;
            fresh.Reset(doc.GetKnowledgeBase());
            QVERIFY2(doc.GetFindings().tally().AllFindings() == fresh.AllFindings(), where.constData());
            QVERIFY2(!doc.GetProblems().hasProblems(), where.constData());
        }
    }
}

void FindingsRandomTest::aLargeProjectsCheckTakesEveryEditAlong()
{
    ScriptedPrompts prompts;
    constexpr Kind kFixes[] = { Kind::RepeatedItem, Kind::EmptyItem, Kind::EdgeSpaces, Kind::DuplicateEntry };
    for (std::uint32_t seed = 1; seed <= 2; ++seed) {
        Generator generator(seed);
        COrvelProjectEditorDoc doc;
        const KbHeader header = doc.GetKnowledgeBase().GetHeader();
        Model model;
        // A pool of a few hundred entries makes repeated entries and shared keys common.
        std::vector<KbEntry> pool;
        for (int i = 0; i < 300; ++i)
            pool.push_back(generator.entry());
        auto fill = [&] {
            model.entries.clear();
            const int count = ProjectFindings::kAtOnce + generator.pick(1, 3000);
            for (int i = 0; i < count; ++i)
                model.entries.push_back(pool[static_cast<std::size_t>(generator.pick(0, 299))]);
            doc.ReplaceContent(model.knowledgeBase(header));
        };
        fill();
        ProjectFindings& findings = doc.GetFindings();
        int checked = 0;
        for (int step = 0; step < 40; ++step) {
            const int n = static_cast<int>(model.entries.size());
            const int what = generator.pick(0, 9);
            QString done;
            if (what <= 3) {
                const int i = generator.pick(0, n - 1);
                const int k = generator.pick(0, 4);
                const std::string text = generator.list(k == 0 || k == 4);
                done = QStringLiteral("type %1.%2").arg(i).arg(k);
                model.entries[static_cast<std::size_t>(i)].GetField(k) = text;
                doc.SetEntryField(i, k, text);
                doc.EndTyping();
            } else if (what == 4) {
                done = QStringLiteral("add");
                model.entries.push_back({ "|", "", "", header.m_strAuthor, "|" });
                doc.AddEntry();
            } else if (what == 5) {
                const int i = generator.pick(0, n - 1);
                done = QStringLiteral("remove %1").arg(i);
                model.entries.erase(model.entries.begin() + i);
                doc.RemoveEntry(i);
            } else if (what == 6) {
                // A block of entries moved to the end.
                const int first = generator.pick(0, n - 2);
                const int length = generator.pick(1, std::min(50, n - 1 - first));
                done = QStringLiteral("move %1+%2").arg(first).arg(length);
                std::rotate(model.entries.begin() + first, model.entries.begin() + first + length, model.entries.end());
                doc.MoveEntries(EntryBlockMove({ { first, length } }, n - length));
            } else if (what == 7) {
                const Kind kind = kFixes[generator.pick(0, 3)];
                done = QStringLiteral("fix %1").arg(QString::fromLatin1(LintCheck::Info(kind).id));
                QCOMPARE(doc.FixFindings(kind), model.fix(kind, header));
            } else if (what == 8) {
                done = QStringLiteral("new content");
                fill();
            } else {
                done = QStringLiteral("undo");
                if (!doc.GetUndoStack().canUndo())
                    continue;
                doc.GetUndoStack().undo();
                CKnowledgeBase now = doc.GetKnowledgeBase();
                model.entries.clear();
                for (int i = 0; i < now.GetCount(); ++i)
                    model.entries.push_back(now.GetEntry(i));
            }
            const QByteArray where = QStringLiteral("seed %1 step %2 after %3").arg(seed).arg(step).arg(done).toUtf8();
            QVERIFY2(same(doc.GetKnowledgeBase(), model), where.constData());
            // While the check waits, the tally names no entry at all; while it runs, the entries there are.
            const int counted = findings.tally().GetEntryCount();
            QVERIFY2(counted == 0 || counted == doc.GetKnowledgeBase().GetCount(), where.constData());
            // None, one, two or many passes of the window's events: the next edit comes before the check begins,
            // between its slices or after its end.
            const int passes = std::array { 0, 0, 1, 2, 3, 1000 }[static_cast<std::size_t>(generator.pick(0, 5))];
            for (int pass = 0; pass < passes && findings.isChecking(); ++pass)
                QCoreApplication::processEvents();
            if (findings.isChecking())
                continue;
            ++checked;
            LintTally fresh;
            fresh.Reset(doc.GetKnowledgeBase());
            QVERIFY2(findings.tally().AllFindings() == fresh.AllFindings(), where.constData());
        }
        QVERIFY(checked > 0);
        while (findings.isChecking())
            QCoreApplication::processEvents();
        LintTally fresh;
        fresh.Reset(doc.GetKnowledgeBase());
        QVERIFY(findings.tally().AllFindings() == fresh.AllFindings());
    }
}

// A small project is checked at once, also when its few entries hold so many key items that the check's tables
// take more than one step to prepare: the findings are all there, and no check is left waiting.
void FindingsRandomTest::aFewEntriesOfManyKeyItemsAreCheckedWhole()
{
    COrvelProjectEditorDoc doc;
    CKnowledgeBase kb;
    kb.GetHeader() = doc.GetKnowledgeBase().GetHeader();
    for (int e = 0; e < 3; ++e) {
        KbEntry entry;
        for (int i = 0; i < 5000; ++i)
            entry.m_strKeys += "|k" + std::to_string(e) + "_" + std::to_string(i);
        // The first and the last entry share a key with equal contexts; the middle one repeats an item.
        entry.m_strKeys += e == 1 ? "|twice|twice" : "|shared";
        entry.m_strReplies = "|reply " + std::to_string(e);
        kb.AddEntry(entry);
    }
    LintTally fresh;
    fresh.Reset(kb);
    QVERIFY(!fresh.AllFindings().empty());
    doc.ReplaceContent(std::move(kb));
    ProjectFindings& findings = doc.GetFindings();
    QVERIFY(!findings.isChecking());
    QVERIFY(findings.tally().AllFindings() == fresh.AllFindings());
    QVERIFY(findings.entryHasFinding(0) && findings.entryHasFinding(1) && findings.entryHasFinding(2));
}

void FindingsRandomTest::aBlockChangeBeforeOrDuringALargeCheckIsFoundWithIt_data()
{
    // Where the block goes, as a fraction of the project (1 is its end); what follows the paste; whether the
    // project is opened from a file rather than given to the document; whether the window's events run before the
    // paste until the check has begun, rather than none, so that it still waits.
    QTest::addColumn<double>("where");
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("running");
    QTest::newRow("paste at the front") << 0.0 << QString() << false << false;
    QTest::newRow("paste in the middle") << 0.5 << QString() << false << false;
    QTest::newRow("paste at the end") << 1.0 << QString() << false << false;
    QTest::newRow("paste in the middle of an opened project") << 0.5 << QString() << true << false;
    QTest::newRow("paste undone") << 0.5 << QStringLiteral("undo") << false << false;
    QTest::newRow("paste at the end undone") << 1.0 << QStringLiteral("undo") << true << false;
    QTest::newRow("paste undone and redone") << 0.3 << QStringLiteral("undo redo") << false << false;
    QTest::newRow("many deleted and undone") << 0.5 << QStringLiteral("delete undo") << false << false;
    QTest::newRow("paste undone while the check runs") << 0.7 << QStringLiteral("undo") << false << true;
    QTest::newRow("paste at the front while the check runs") << 0.0 << QString() << true << true;
}

// A block of entries pasted, taken back or put back again before a large check begins, or while it runs, is
// checked with the rest: the findings are a fresh check's, and none names an entry the project does not hold.
void FindingsRandomTest::aBlockChangeBeforeOrDuringALargeCheckIsFoundWithIt()
{
    QFETCH(double, where);
    QFETCH(QString, then);
    QFETCH(bool, opened);
    QFETCH(bool, running);
    ScriptedPrompts prompts;
    Generator generator(7);
    COrvelProjectEditorDoc doc;
    CKnowledgeBase kb;
    kb.GetHeader() = doc.GetKnowledgeBase().GetHeader();
    std::vector<KbEntry> pool;
    for (int i = 0; i < 200; ++i)
        pool.push_back(generator.entry());
    for (int i = 0; i < ProjectFindings::kAtOnce + 1000; ++i)
        kb.AddEntry(pool[static_cast<std::size_t>(generator.pick(0, 199))]);
    QTemporaryDir dir;
    if (opened) {
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("big.op"));
        QVERIFY(kb.Save(path.toStdString()));
        QVERIFY(doc.OnOpenDocument(path));
    } else {
        doc.ReplaceContent(std::move(kb));
    }
    ProjectFindings& findings = doc.GetFindings();
    QVERIFY(findings.isChecking());
    // Until the check has read a first piece of the entries; on a fast machine it may then be done.
    while (running && findings.isChecking() && findings.tally().ComputedCount() == 0)
        QCoreApplication::processEvents();

    // The block repeats entries of the project and holds one of its own, so that its findings name entries on
    // both sides of it.
    std::vector<KbEntry> block;
    for (int i = 0; i < 150; ++i)
        block.push_back(pool[static_cast<std::size_t>(generator.pick(0, 199))]);
    block.push_back({ "|only here| ", "", "", "x", "|r|r" });
    const int count = doc.GetKnowledgeBase().GetCount();
    doc.InsertEntries(static_cast<int>(where * count), block, "paste");
    for (const QString& step : then.split(u' ', Qt::SkipEmptyParts)) {
        if (step == u"undo") {
            QVERIFY(doc.GetUndoStack().canUndo());
            doc.GetUndoStack().undo();
        } else if (step == u"redo") {
            QVERIFY(doc.GetUndoStack().canRedo());
            doc.GetUndoStack().redo();
        } else {
            std::vector<int> indexes;
            for (int i = count / 3; i < count / 3 + 500; i += 2)
                indexes.push_back(i);
            doc.RemoveEntries(indexes);
        }
        // While the check waits, the tally names no entry at all; while it runs, the entries there are.
        const int counted = findings.tally().GetEntryCount();
        QVERIFY(counted == 0 || counted == doc.GetKnowledgeBase().GetCount());
    }
    while (findings.isChecking())
        QCoreApplication::processEvents();
    LintTally fresh;
    fresh.Reset(doc.GetKnowledgeBase());
    QVERIFY(!fresh.AllFindings().empty());
    QCOMPARE(findings.tally().GetEntryCount(), doc.GetKnowledgeBase().GetCount());
    QVERIFY(findings.tally().AllFindings() == fresh.AllFindings());
    for (int i = 0; i < doc.GetKnowledgeBase().GetCount(); ++i)
        QCOMPARE(findings.tally().EntryMask(i), fresh.EntryMask(i));
}

QTEST_MAIN(FindingsRandomTest)
#include "tst_findings_random.moc"
