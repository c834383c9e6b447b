// orvel-kb's diff and three-way merge, and the CSV and JSON formats, on generated projects, each beside Load of the
// same project from its file: what a git merge or an export costs against opening the project.
#include "CsvFormat.h"
#include "JsonFormat.h"
#include "KbDiff.h"
#include "KbEntryMatching.h"
#include "KbThreeWayMerge.h"
#include "KnowledgeBase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// One generated project with two edited copies for the merge, and its CSV and JSON texts for the
// readers. versions() fills it once and the benchmarks then share it, so a benchmark must leave it
// as it is.
struct Versions {
    std::string path;
    CKnowledgeBase base;
    CKnowledgeBase ours; // one entry in a hundred changed, a few added at the end
    CKnowledgeBase theirs; // other entries changed, one in a thousand removed, a few added in the middle
    std::string csv;
    std::string json;
};

std::string word(std::mt19937& random)
{
    static const char* const kWords[] = { "\xEF\xF0\xE8\xE2\xE5\xF2", "\xEA\xE0\xEA", "\xE4\xE5\xEB\xE0", "hello",
        "\xF7\xF2\xEE", "\xE4\xEE\xEC", "_NAME_", "\xEC\xEE\xF0\xE5", "\xE3\xE4\xE5" };
    // Both bounds are inclusive, so 8 is the index of the last of the nine words and must follow
    // the table.
    return kWords[std::uniform_int_distribution<int>(0, 8)(random)];
}

// The bar opens each item instead of parting two: two items of two words give "|a b|c d", and no
// items give an empty text.
std::string list(std::mt19937& random, int items, int words)
{
    std::string text;
    for (int i = 0; i < items; ++i) {
        text += '|';
        for (int w = 0; w < words; ++w) {
            if (w)
                text += ' ';
            text += word(random);
        }
    }
    return text;
}

// Builds the project of a size on first use and keeps it for the whole process. The map holds
// pointers, so the references handed out stay valid when another size is added.
Versions& versions(int entries)
{
    static std::map<int, std::unique_ptr<Versions>> cache;
    auto& slot = cache[entries];
    if (slot)
        return *slot;
    slot = std::make_unique<Versions>();
    Versions& v = *slot;
    // The size is the seed, so each run of the program draws the same project for it.
    std::mt19937 random(static_cast<std::uint32_t>(entries));
    v.base.InitDefaults();
    // The loops below take i as an index, so the generated entries have to start at 0.
    v.base.RemoveEntry(0);
    for (int i = 0; i < entries; ++i) {
        // The number as last key item makes each key list different, however the random words
        // fall.
        v.base.AddEntry({ list(random, 3, 2) + "|" + std::to_string(i), list(random, 1, 2), list(random, 2, 2),
            "author", list(random, 4, 6) });
    }
    v.ours = v.base;
    v.theirs = v.base;
    // Ours changes entries 0, 100, 200 and so on, theirs 50, 150, 250, so these two loops never
    // edit the same entry.
    for (int i = 0; i < entries; i += 100)
        v.ours.GetEntry(i).m_strReplies += "|ours";
    for (int i = 50; i < entries; i += 100)
        v.theirs.GetEntry(i).m_strAuthor = "theirs";
    // Runs from the end down, so a removal shifts no index still to come: with 100,000 entries it
    // takes out 99,999, then 98,999, and last 999.
    for (int i = entries - 1; i > 0; i -= 1000)
        v.theirs.RemoveEntry(i);
    for (int i = 0; i < 10; ++i) {
        v.ours.AddEntry({ "|ours" + std::to_string(i), "", "", "", "|r" });
        v.theirs.AddEntry({ "|theirs" + std::to_string(i), "", "", "", "|r" });
    }
    v.path = (std::filesystem::temp_directory_path()
        / ("orvel-exchange-bench-" + std::to_string(::getpid()) + "-" + std::to_string(entries) + ".op"))
                 .string();
    // BM_Load does not check its result, so a project that was not written has to stop the run
    // here.
    if (!v.base.Save(v.path))
        std::abort();
    std::ostringstream csv;
    CsvFormat().write(v.base, csv);
    v.csv = csv.str();
    std::ostringstream json;
    JsonFormat().write(v.base, json);
    v.json = json.str();
    return v;
}

// The project is also constructed and destroyed inside the timed loop, so the figure holds freeing
// it as well as loading.
void BM_Load(benchmark::State& state)
{
    Versions& v = versions(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CKnowledgeBase kb;
        benchmark::DoNotOptimize(kb.Load(v.path));
    }
}

void BM_Diff(benchmark::State& state)
{
    Versions& v = versions(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(KbDiff::compare(v.base, v.theirs));
}

// The base with 10,000 differences spread over it: replies changed, entries removed and added.
const CKnowledgeBase& compared(int entries)
{
    static std::map<int, std::unique_ptr<CKnowledgeBase>> cache;
    auto& slot = cache[entries];
    if (slot)
        return *slot;
    slot = std::make_unique<CKnowledgeBase>(versions(entries).base);
    CKnowledgeBase& kb = *slot;
    // For 1,000,000 entries the step is 100 and the differences fall at 50, 150, 250 and so on.
    // Fewer than 10,000 entries would give step 0 and put them all at index 0.
    const int step = entries / 10'000;
    for (int n = 0; n < 10'000; ++n) {
        const int i = n * step + step / 2;
        // Of four in a row one is added, one removed and two changed: 2,500, 2,500 and 5,000 in
        // all. Each removal follows an insertion, so the indexes are never off by more than one
        // place and the count ends as it began.
        if (n % 4 == 0)
            kb.InsertEntry(i, { "|added" + std::to_string(n), "", "", "", "|r" });
        else if (n % 4 == 1)
            kb.RemoveEntry(i);
        else
            kb.GetEntry(i).m_strReplies += "|changed";
    }
    return kb;
}

// What "Сравнить с файлом..." computes for its panel: the pairs and the differences.
void BM_Compare(benchmark::State& state)
{
    Versions& v = versions(static_cast<int>(state.range(0)));
    const CKnowledgeBase& other = compared(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const KbEntryMatching matching = KbEntryMatching::match(other, v.base);
        benchmark::DoNotOptimize(KbDiff::compare(other, v.base, matching).size());
    }
}

void BM_Merge3(benchmark::State& state)
{
    Versions& v = versions(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KbThreeWayMerge::Result result = KbThreeWayMerge::merge(v.base, v.ours, v.theirs);
        benchmark::DoNotOptimize(result.merged.GetCount());
    }
}

void BM_WriteCsv(benchmark::State& state)
{
    Versions& v = versions(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Writes to memory, so the figure leaves the disk out.
        std::ostringstream out;
        CsvFormat().write(v.base, out);
        benchmark::DoNotOptimize(out.tellp());
    }
}

void BM_ReadCsv(benchmark::State& state)
{
    Versions& v = versions(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::istringstream in(v.csv);
        benchmark::DoNotOptimize(CsvFormat().read(in).GetCount());
    }
}

void BM_WriteJson(benchmark::State& state)
{
    Versions& v = versions(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::ostringstream out;
        JsonFormat().write(v.base, out);
        benchmark::DoNotOptimize(out.tellp());
    }
}

void BM_ReadJson(benchmark::State& state)
{
    Versions& v = versions(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::istringstream in(v.json);
        benchmark::DoNotOptimize(JsonFormat().read(in).GetCount());
    }
}

} // namespace

BENCHMARK(BM_Load)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Diff)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compare)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge3)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCsv)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCsv)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteJson)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJson)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio of this run: the comparison beside one Load of the same project, best of three each.
    using Clock = std::chrono::steady_clock;
    // Keeps the shortest of three runs, since other load on the machine tends to lengthen one. The
    // start value of 1e9 seconds is there to be beaten by the first round.
    auto best = [](auto&& work) {
        double seconds = 1e9;
        for (int round = 0; round < 3; ++round) {
            const auto start = Clock::now();
            work();
            seconds = std::min(seconds, std::chrono::duration<double>(Clock::now() - start).count());
        }
        return seconds;
    };
    Versions& v = versions(1000000);
    const CKnowledgeBase& other = compared(1000000);
    const double load = best([&] {
        CKnowledgeBase kb;
        benchmark::DoNotOptimize(kb.Load(v.path));
    });
    const double compare = best([&] {
        const KbEntryMatching matching = KbEntryMatching::match(other, v.base);
        benchmark::DoNotOptimize(KbDiff::compare(other, v.base, matching).size());
    });
    std::cout << "compare two projects of 1,000,000 entries, 10,000 differences / Load: " << compare / load
              << " (target 2)\n";
    for (const int entries : { 100000, 1000000 })
        std::filesystem::remove(versions(entries).path);
    return 0;
}
