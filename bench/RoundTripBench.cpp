// The round-trip check of a project of a million entries: a Load alone, a Load that checks every text as it
// reads, the counting of repeated key lists, and the check's share of a keystroke in a key list and in a reply
// list. Ends with the ratios.
#include "KnowledgeBase.h"
#include "RoundTripTally.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEntries = 1'000'000;

std::string g_folder;
std::string g_path;
std::map<std::string, double> g_seconds; // per operation, for the ratios

KbEntry makeEntry(int i)
{
    KbEntry entry;
    // Keys start over after 900,000 entries, so the last 100,000 repeat the key lists of the
    // first: entry 900,005 gets key5, as entry 5 did. This gives CountRepeatedKeys real repeats to
    // find.
    entry.m_strKeys = "|привет|key" + std::to_string(i % 900'000);
    entry.m_strList2 = "|я|сказал";
    entry.m_strList3 = i % 3 ? "" : "|как|дела";
    entry.m_strAuthor = " Тормил Фаско";
    entry.m_strReplies = "|Привет тебе, _NAME_!|День добрый!|" + std::to_string(i);
    return entry;
}

// Writes the project on the first call and returns the same path afterwards. g_folder must be set
// by then, which main does before any benchmark runs.
const std::string& projectPath()
{
    if (g_path.empty()) {
        CKnowledgeBase kb;
        kb.InitDefaults();
        // InitDefaults leaves an entry of its own; without it the project holds exactly kEntries.
        kb.RemoveEntry(0);
        for (int i = 0; i < kEntries; ++i)
            kb.AddEntry(makeEntry(i));
        g_path = g_folder + "/project.op";
        if (!kb.Save(g_path))
            std::abort();
    }
    return g_path;
}

// Runs work once per iteration, hands its wall time to the library, and keeps the mean under name
// for printRatios. The benchmark must be registered with UseManualTime for the reported time to be
// this one.
template <typename Work> void timeEach(benchmark::State& state, const char* name, Work work)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        work(state);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    g_seconds[name] = total / static_cast<double>(state.iterations());
}

void load(benchmark::State& state, bool check)
{
    // Fetched before the timed loop, so that writing the project on first use is not counted as
    // loading.
    const std::string& path = projectPath();
    timeEach(state, check ? "LoadAndCheck" : "Load", [&](benchmark::State& s) {
        auto kb = std::make_unique<CKnowledgeBase>();
        auto tally = std::make_unique<RoundTripTally>();
        // The tally is made and started in the plain Load too, so the two variants differ only by
        // the check itself.
        tally->BeginReading();
        // The callback reads from the same knowledge base that Load is still filling, so texts are
        // checked as they arrive and not in a second pass.
        const bool loaded = check ? kb->Load(path, [&](const KbReadProgress& read) { tally->EntriesRead(*kb, read); })
                                  : kb->Load(path);
        if (!loaded)
            std::abort();
        if (check)
            tally->FinishReading(*kb);
        benchmark::DoNotOptimize(tally->LineCount());
        s.PauseTiming();
        kb.reset();
        tally.reset();
        s.ResumeTiming();
    });
}

void BM_Load(benchmark::State& state)
{
    load(state, false);
}

void BM_LoadAndCheck(benchmark::State& state)
{
    load(state, true);
}

// Counting repeated key lists, which starts when the notices are first listed.
void BM_CountRepeatedKeys(benchmark::State& state)
{
    CKnowledgeBase kb;
    kb.Load(projectPath());
    timeEach(state, "CountRepeatedKeys", [&](benchmark::State& s) {
        s.PauseTiming();
        // A new tally for each iteration, so no count is carried over from the one before.
        auto tally = std::make_unique<RoundTripTally>();
        tally->Reset(kb);
        s.ResumeTiming();
        tally->CountRepeatedKeys(kb);
        benchmark::DoNotOptimize(tally->NoticeCount());
        s.PauseTiming();
        tally.reset();
        s.ResumeTiming();
    });
}

// One typed byte in field k of an entry in the middle, followed by the check of that entry.
void keystroke(benchmark::State& state, int k, const char* name)
{
    // Shared by both keystroke benchmarks, so the project is loaded and tallied once, outside the
    // timed loop. Bytes typed by the first benchmark are still there in the second.
    static CKnowledgeBase kb;
    static RoundTripTally tally;
    if (kb.GetCount() == 0) {
        kb.Load(projectPath());
        tally.Reset(kb);
        // As while the notices are listed: repeated key lists are counted too.
        tally.CountRepeatedKeys(kb);
    }
    int typed = 0;
    timeEach(state, name, [&](benchmark::State&) {
        // Walks entries 500,000 to 500,999 and starts again, so 2000 iterations type two bytes
        // into each: entry 500,000 gets 'a' at first and 'm' when typed is 1000.
        const int i = kEntries / 2 + typed % 1000;
        kb.GetEntry(i).GetField(k).push_back(static_cast<char>('a' + typed++ % 26));
        // The last argument tells the tally whether the key list is what changed, true for field 0
        // alone.
        tally.EntryChanged(kb, i, k == 0);
        benchmark::DoNotOptimize(tally.ProblemCount());
    });
}

void BM_KeystrokeInKeys(benchmark::State& state)
{
    keystroke(state, 0, "KeystrokeInKeys");
}

void BM_KeystrokeInReplies(benchmark::State& state)
{
    keystroke(state, 4, "KeystrokeInReplies");
}

void printRatios()
{
    // A benchmark left out by a filter has no time and yields -1, so its ratio to a measured Load
    // prints as negative.
    auto seconds = [](const char* name) {
        const auto found = g_seconds.find(name);
        return found == g_seconds.end() ? -1.0 : found->second;
    };
    std::printf("\nRatios (one run; targets: load with the check within 1.1 x Load, a keystroke's check under 1%% of "
                "Load)\n  LoadAndCheck/Load %.3f  CountRepeatedKeys/Load %.3f  keystroke in keys %.4f%% of Load  in "
                "replies %.4f%% of Load\n",
        seconds("LoadAndCheck") / seconds("Load"), seconds("CountRepeatedKeys") / seconds("Load"),
        100 * seconds("KeystrokeInKeys") / seconds("Load"), 100 * seconds("KeystrokeInReplies") / seconds("Load"));
}

void removeFolder()
{
    // With an error code remove_all reports failure without throwing, which an exit handler must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

} // namespace

BENCHMARK(BM_Load)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadAndCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CountRepeatedKeys)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KeystrokeInKeys)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_KeystrokeInReplies)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvel-roundtrip-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the name of the real folder.
    if (!::mkdtemp(pattern.data()))
        return 1;
    g_folder = pattern;
    // Registered before the arguments are parsed, so the early return below also removes the
    // folder.
    std::atexit(removeFolder);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
