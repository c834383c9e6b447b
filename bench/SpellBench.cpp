// The spelling check of a project of a million entries with Russian replies, beside its Load: the first check of
// every reply (a fresh checker, so every distinct word goes to Hunspell once) and a keystroke in a reply with the
// check current (the entry's words read again, the lines it changes told).
#include "CodePage1251.h"
#include "HunspellEngine.h"
#include "KnowledgeBase.h"
#include "PersonalDictionary.h"
#include "SpellChecker.h"
#include "SpellTally.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr int kEntries = 1'000'000;
std::string g_path;

// Words of everyday replies, a few of them misspelt as authors do.
const char* const kWords[] = { "привет", "тебе", "день", "добрый", "как", "дела", "хорошо", "спасибо", "что",
    "ты", "делаешь", "сегодня", "завтра", "погода", "отличная", "расскажи", "мне", "о", "себе", "люблю", "музыку",
    "книги", "фильмы", "давай", "поговорим", "интересно", "почему", "потому", "знаю", "понимаю", "конечно",
    "может", "быть", "нет", "да", "вопрос", "ответ", "скажи", "пожалуйста", "здравствуй", "пока", "увидимся",
    "рад", "тебя", "видеть", "снова", "время", "работа", "дом", "семья", "друзья", "игры", "новости", "кино",
    "превет", "здраствуйте", "пожалуста", "сдесь", "извени", "чтото", "ещё", "ёлка", "утро", "вечер", "ночь" };

void writeProject(const std::string& path)
{
    std::mt19937 random(7);
    CKnowledgeBase kb;
    kb.InitDefaults();
    kb.RemoveEntry(0);
    for (int i = 0; i < kEntries; ++i) {
        KbEntry entry;
        entry.m_strKeys.append("|key").append(std::to_string(i));
        for (int item = 0; item < 2; ++item) {
            std::string reply = "|";
            for (int w = 0; w < 6; ++w)
                reply.append(w ? " " : "").append(CodePage1251::fromUtf8(std::u8string_view(
                    reinterpret_cast<const char8_t*>(kWords[random() % std::size(kWords)]))));
            entry.m_strReplies.append(reply).append(", _NAME_!");
        }
        kb.AddEntry(entry);
    }
    if (!kb.Save(path))
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

std::unique_ptr<SpellChecker> newChecker()
{
    return std::make_unique<SpellChecker>(std::make_unique<HunspellEngine>(), PersonalDictionary(""));
}

void BM_Load(benchmark::State& state)
{
    for (auto _ : state) {
        CKnowledgeBase kb;
        benchmark::DoNotOptimize(kb.Load(g_path));
    }
}

void BM_FirstCheck(benchmark::State& state)
{
    CKnowledgeBase kb;
    kb.Load(g_path);
    for (auto _ : state) {
        std::unique_ptr<SpellChecker> checker = newChecker();
        SpellTally tally(*checker);
        tally.Reset(kb);
        state.counters["lines"] = static_cast<double>(tally.LineCount());
        state.counters["words"] = static_cast<double>(checker->CachedWords());
    }
}

void BM_Keystroke(benchmark::State& state)
{
    CKnowledgeBase kb;
    kb.Load(g_path);
    std::unique_ptr<SpellChecker> checker = newChecker();
    SpellTally tally(*checker);
    tally.Reset(kb);
    int i = 0;
    for (auto _ : state) {
        // A letter typed into a reply, in entries all over the project.
        const int entry = (i++ * 7919) % kEntries;
        kb.GetEntry(entry).m_strReplies.push_back(i % 2 ? '\xF4' : ' ');
        tally.EntryChanged(kb, entry);
    }
}

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The ratios of one run, each beside its target: timings of one machine only compare within a run.
void printRatios()
{
    CKnowledgeBase kb;
    const double load = seconds([&] { kb.Load(g_path); });
    std::unique_ptr<SpellChecker> checker = newChecker();
    SpellTally tally(*checker);
    const double first = seconds([&] { tally.Reset(kb); });
    constexpr int kKeys = 2000;
    const double keys = seconds([&] {
        for (int i = 0; i < kKeys; ++i) {
            const int entry = (i * 7919) % kEntries;
            kb.GetEntry(entry).m_strReplies.push_back(i % 2 ? '\xF4' : ' ');
            tally.EntryChanged(kb, entry);
        }
    }) / kKeys;
    std::printf("first check/Load: %.2f (target 3)\n", first / load);
    std::printf("keystroke/Load: %.5f (target 0.01)\n", keys / load);
    std::printf("distinct words: %zu, misspelt: %lld\n", checker->CachedWords(), static_cast<long long>(tally.LineCount()));
}

} // namespace

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstCheck)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    char folder[] = "/tmp/orvel-spell-bench-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    g_path = std::string(folder) + "/big.op";
    writeProject(g_path);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    std::remove(g_path.c_str());
    ::rmdir(folder);
    return 0;
}
