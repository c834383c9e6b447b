// libFuzzer harness of the recovery record as it is written: the input is a sequence of changes to a project
// (texts, insertions, removals, merges, the header, whole projects, compactions) with flushes among them, applied to
// a model project and told to a real journal, as the document does. Every flush must replay, from the journal's
// bytes alone onto the project it began from, to the model as it was then.
#include "FuzzSupport.h"
#include "JournalReplay.h"
#include "KnowledgeBase.h"
#include "RecoveryFolder.h"
#include "RecoveryJournal.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

CKnowledgeBase base()
{
    CKnowledgeBase kb;
    for (const char* keys : { "|a", "|b", "|c" })
        kb.AddEntry(KbEntry { keys, "|2", "|3", " au", "|r" });
    return kb;
}

const RecoveryFolder& folder()
{
    static const RecoveryFolder recovery = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvel-fuzz-recovery-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        RecoveryFolder made(pattern + "/recovery");
        made.Create();
        return made;
    }();
    return recovery;
}

// Takes the input byte by byte; past its end every byte is 0.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool more() const { return m_pos < m_size; }
    int byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int below(int n) { return n <= 0 ? 0 : byte() % n; }
    std::string text()
    {
        std::string out(1, '|');
        for (int n = below(6); n > 0; --n)
            out.push_back(static_cast<char>(byte()));
        return out;
    }
    KbEntry entry() { return KbEntry { text(), text(), "", " x", text() }; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

std::string journalBytes(const RecoveryJournal& journal)
{
    std::ifstream in(journal.JournalPath(), std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void expectReplayGivesModel(const RecoveryJournal& journal, const CKnowledgeBase& model)
{
    CKnowledgeBase replayed = base();
    const JournalReplay::Result result = JournalReplay::Replay(journalBytes(journal), replayed);
    if (result.lost != 0 || !sameContent(replayed, model))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    CKnowledgeBase model = base();
    auto journal = std::make_unique<RecoveryJournal>(folder().NewRecord(), JournalHeader {});
    int steps = 0;
    while (in.more() && ++steps < 400) {
        const int count = model.GetCount();
        switch (in.below(10)) {
        case 0: {
            const int i = in.below(count);
            const int k = in.below(5);
            model.GetEntry(i).GetField(k) = in.text();
            journal->FieldChanged(i, k);
            break;
        }
        case 1: {
            const int i = in.below(count + 1);
            model.InsertEntry(i, in.entry());
            journal->EntryInserted(i, model.GetEntry(i));
            break;
        }
        case 2:
            if (count > 1) {
                const int i = in.below(count);
                model.RemoveEntry(i);
                journal->EntryRemoved(i);
            }
            break;
        case 3: {
            for (int n = in.below(4) + 1; n > 0; --n)
                model.AddEntry(in.entry());
            journal->EntriesAppended(model, count);
            break;
        }
        case 4:
            if (count > 1) {
                const int n = in.below(count - 1) + 1;
                model.RemoveLastEntries(n);
                journal->LastEntriesRemoved(n);
            }
            break;
        case 5:
            model.GetHeader().GetField(in.below(5)) = in.text();
            journal->HeaderChanged();
            break;
        case 6:
            journal->Snapshot(model);
            break;
        case 7:
            journal->Flush(model);
            // A compaction in slices that is complete takes the journal's place at a flush.
            if (journal->Compacting() && journal->ContinueCompaction(model, std::chrono::nanoseconds(0)))
                ::close(journal->FinishCompaction());
            expectReplayGivesModel(*journal, model);
            break;
        case 9:
            if (!journal->Compacting())
                journal->BeginCompaction(model);
            else
                journal->ContinueCompaction(model, std::chrono::nanoseconds(0));
            break;
        case 8:
            journal->Flush(model);
            journal->Compact(model);
            expectReplayGivesModel(*journal, model);
            break;
        }
    }
    journal->Flush(model);
    expectReplayGivesModel(*journal, model);
    journal->Remove();
    return 0;
}
