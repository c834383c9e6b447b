// The recovery journal on a project of a million entries: a keystroke recorded (its mark alone, and with a flush
// of its own), the flush of a run of typing, a compaction, and the replay of 10,000 changes, each beside a Load
// of the project. Ends with the ratios.
#include "JournalReplay.h"
#include "KnowledgeBase.h"
#include "RecoveryFolder.h"
#include "RecoveryJournal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEntries = 1'000'000;
constexpr int kReplayedChanges = 10'000;

std::string g_folder;
std::string g_project;

KbEntry makeEntry(int i)
{
    KbEntry entry;
    entry.m_strKeys = "|key" + std::to_string(i) + "|привет|как дела";
    entry.m_strList2 = "|я|сказал";
    entry.m_strList3 = i % 3 ? "" : "|как|дела";
    entry.m_strAuthor = " Тормил Фаско";
    entry.m_strReplies = "|Привет тебе, _NAME_!|День добрый!|" + std::to_string(i);
    return entry;
}

std::map<std::string, double>& timings()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

const CKnowledgeBase& loaded()
{
    static const std::unique_ptr<CKnowledgeBase> kb = [] {
        auto kb = std::make_unique<CKnowledgeBase>();
        if (!kb->Load(g_project))
            std::abort();
        return kb;
    }();
    return *kb;
}

RecoveryFolder& folder()
{
    static RecoveryFolder recovery(g_folder + "/recovery");
    static const bool created = (recovery.Create(), true);
    benchmark::DoNotOptimize(created);
    return recovery;
}

std::unique_ptr<RecoveryJournal> newJournal()
{
    JournalHeader header;
    header.hasFile = true;
    header.base.path = g_project;
    return std::make_unique<RecoveryJournal>(folder().NewRecord(), header);
}

void record(benchmark::State& state, const char* name, double seconds)
{
    timings()[name] = seconds / static_cast<double>(state.iterations());
}

void BM_Load(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        auto kb = std::make_unique<CKnowledgeBase>();
        const auto start = Clock::now();
        if (!kb->Load(g_project))
            std::abort();
        total += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(kb->GetCount());
    }
    record(state, "Load", total);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(5);

// What the editor does on every keystroke: the text changes and the journal marks the field.
void BM_KeystrokeMarked(benchmark::State& state)
{
    CKnowledgeBase kb = loaded();
    auto journal = newJournal();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        kb.GetEntry(kEntries / 2).m_strReplies.push_back('x');
        journal->FieldChanged(kEntries / 2, 4);
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    journal->Flush(kb);
    journal->Remove();
    record(state, "KeystrokeMarked", total);
}
BENCHMARK(BM_KeystrokeMarked)->Iterations(10000);

// The worst case: every keystroke flushed to the file on its own, as if each came more than a second apart.
void BM_KeystrokeFlushed(benchmark::State& state)
{
    CKnowledgeBase kb = loaded();
    auto journal = newJournal();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        kb.GetEntry(kEntries / 2).m_strReplies.push_back('x');
        journal->FieldChanged(kEntries / 2, 4);
        journal->Flush(kb);
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    journal->Remove();
    record(state, "KeystrokeFlushed", total);
}
BENCHMARK(BM_KeystrokeFlushed)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The same with the sync that follows a flush at most once a second.
void BM_KeystrokeFlushedAndSynced(benchmark::State& state)
{
    CKnowledgeBase kb = loaded();
    auto journal = newJournal();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        kb.GetEntry(kEntries / 2).m_strReplies.push_back('x');
        journal->FieldChanged(kEntries / 2, 4);
        journal->Flush(kb);
        journal->Sync();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    journal->Remove();
    record(state, "KeystrokeFlushedAndSynced", total);
}
BENCHMARK(BM_KeystrokeFlushedAndSynced)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_Compact(benchmark::State& state)
{
    const CKnowledgeBase& kb = loaded();
    auto journal = newJournal();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        journal->Compact(kb);
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    journal->Remove();
    record(state, "Compact", total);
}
BENCHMARK(BM_Compact)->Unit(benchmark::kMillisecond)->Iterations(3);

// The compaction as the editor runs it: slices of a few milliseconds on the window's thread, the sync by another
// thread (not counted), then the new journal put in place at a flush. Counted: all the window's thread spends,
// and its longest slice.
void BM_CompactInSlices(benchmark::State& state)
{
    const CKnowledgeBase& kb = loaded();
    auto journal = newJournal();
    double total = 0;
    double longest = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        journal->BeginCompaction(kb);
        double slice = std::chrono::duration<double>(Clock::now() - start).count();
        for (bool done = false; !done;) {
            start = Clock::now();
            done = journal->ContinueCompaction(kb, std::chrono::milliseconds(4));
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            total += seconds;
            longest = std::max(longest, seconds);
        }
        total += slice;
        if (::fdatasync(journal->CompactionFile()) != 0)
            std::abort();
        start = Clock::now();
        const int old = journal->FinishCompaction();
        slice = std::chrono::duration<double>(Clock::now() - start).count();
        // The editor closes the old journal on another thread: freeing its blocks is not the window's.
        ::close(old);
        total += slice;
        longest = std::max(longest, slice);
        timings()["CompactFinish"] = std::max(timings()["CompactFinish"], slice);
    }
    journal->Remove();
    record(state, "CompactInSlices", total);
    timings()["CompactLongestSlice"] = longest;
}
BENCHMARK(BM_CompactInSlices)->Unit(benchmark::kMillisecond)->Iterations(3);

// The replay of a merge of a million entries followed by 100,000 texts typed into them: the merge's entries are
// one run, which no later change walks.
void BM_ReplayMergeAndFields(benchmark::State& state)
{
    std::string bytes;
    {
        CKnowledgeBase kb;
        kb.InitDefaults();
        auto journal = newJournal();
        const int first = kb.GetCount();
        for (int i = 0; i < kEntries; ++i)
            kb.AddEntry(makeEntry(i));
        journal->EntriesAppended(kb, first);
        journal->Flush(kb);
        std::mt19937 random(5);
        for (int change = 0; change < kEntries / 10; ++change) {
            const int i = std::uniform_int_distribution<int>(0, kb.GetCount() - 1)(random);
            kb.GetEntry(i).m_strReplies += "|typed";
            journal->FieldChanged(i, 4);
            if (change % 1000 == 999)
                journal->Flush(kb);
        }
        journal->Flush(kb);
        std::ifstream in(journal->JournalPath(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        journal->Remove();
    }
    double total = 0;
    for (auto _ : state) {
        auto kb = std::make_unique<CKnowledgeBase>();
        kb->InitDefaults();
        const auto start = Clock::now();
        const JournalReplay::Result result = JournalReplay::Replay(bytes, *kb);
        total += std::chrono::duration<double>(Clock::now() - start).count();
        if (result.lost != 0 || kb->GetCount() != kEntries + 1)
            std::abort();
    }
    record(state, "ReplayMergeAndFields", total);
}
BENCHMARK(BM_ReplayMergeAndFields)->Unit(benchmark::kMillisecond)->Iterations(2);

// 10,000 changes as an author makes them: texts typed into entries all over the project, with one entry in a
// hundred added or removed. Replayed on a copy of the loaded project, which is what a restore does after its Load.
std::string tenThousandChanges()
{
    CKnowledgeBase kb = loaded();
    auto journal = newJournal();
    std::mt19937 random(11);
    for (int change = 0; change < kReplayedChanges; ++change) {
        const int count = kb.GetCount();
        const int i = std::uniform_int_distribution<int>(0, count - 1)(random);
        if (change % 100 == 50) {
            kb.InsertEntry(i, makeEntry(-change));
            journal->EntryInserted(i, kb.GetEntry(i));
        } else if (change % 100 == 99) {
            kb.RemoveEntry(i);
            journal->EntryRemoved(i);
        } else {
            const int k = change % 5;
            kb.GetEntry(i).GetField(k) += "|typed " + std::to_string(change);
            journal->FieldChanged(i, k);
        }
        journal->Flush(kb);
    }
    std::ifstream in(journal->JournalPath(), std::ios::binary);
    const std::string bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    journal->Remove();
    return bytes;
}

void BM_Replay10000(benchmark::State& state)
{
    const std::string bytes = tenThousandChanges();
    double total = 0;
    for (auto _ : state) {
        auto kb = std::make_unique<CKnowledgeBase>(loaded());
        const auto start = Clock::now();
        const JournalReplay::Result result = JournalReplay::Replay(bytes, *kb);
        total += std::chrono::duration<double>(Clock::now() - start).count();
        if (result.applied != kReplayedChanges || result.lost != 0)
            std::abort();
    }
    state.counters["journal_MB"] = static_cast<double>(bytes.size()) / (1024 * 1024);
    record(state, "Replay10000", total);
}
BENCHMARK(BM_Replay10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void printRatios()
{
    const auto& t = timings();
    if (!t.count("Load"))
        return;
    const double load = t.at("Load");
    std::printf("\nRatios at %d entries (one run):\n", kEntries);
    for (const char* name : { "KeystrokeMarked", "KeystrokeFlushed", "KeystrokeFlushedAndSynced", "Compact",
             "CompactInSlices", "CompactLongestSlice", "CompactFinish", "Replay10000", "ReplayMergeAndFields" }) {
        if (t.count(name))
            std::printf("  %-28s %12.6f%% of Load\n", name, 100 * t.at(name) / load);
    }
    // What the window waits for at once: the whole compaction before, its longest slice now.
    if (t.count("Compact") && t.count("CompactLongestSlice"))
        std::printf("  window's thread held by a compaction: %.3f x Load at once before (Compact), %.4f x Load now "
                    "(longest slice; %.3f x Load in all, between events)\n",
            t.at("Compact") / load, t.at("CompactLongestSlice") / load, t.at("CompactInSlices") / load);
    if (t.count("ReplayMergeAndFields"))
        std::printf("  replay of a merge of %d entries and %d texts: %.3f x Load (target 1)\n", kEntries, kEntries / 10,
            t.at("ReplayMergeAndFields") / load);
}

void removeFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

} // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvel-recovery-bench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return 1;
    g_folder = pattern;
    std::atexit(removeFolder);
    g_project = g_folder + "/project.op";
    {
        CKnowledgeBase kb;
        kb.InitDefaults();
        kb.RemoveEntry(0);
        for (int i = 0; i < kEntries; ++i)
            kb.AddEntry(makeEntry(i));
        if (!kb.Save(g_project))
            return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
