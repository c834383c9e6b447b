// Load, Save and MergeEntries on generated projects, each beside the plain work it cannot beat: reading the file
// and building as many strings (Load), joining the texts and writing the file (Save); removing the first entry,
// and loading again after a project was closed, beside a Load. Ends with the ratios.
#include "BytePatternMatcher.h"
#include "CodePage1251.h"
#include "EntryReplacer.h"
#include "EntryScan.h"
#include "FileIdentity.h"
#include "HeapTuning.h"
#include "KbJson.h"
#include "KbStatistics.h"
#include "KbTool.h"
#include "KnowledgeBase.h"
#include "LintTally.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <malloc.h>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Kept in UTF-8 here and converted once by TextMaker, so drawing a word later only copies its code
// page 1251 bytes.
constexpr std::u8string_view kWords[] = { u8"привет", u8"как", u8"дела", u8"что", u8"делаешь", u8"сегодня", u8"погода",
    u8"хорошая", u8"плохая", u8"меня", u8"зовут", u8"тебя", u8"где", u8"живёшь", u8"работа", u8"дом", u8"друг",
    u8"подруга", u8"книга", u8"фильм", u8"музыка", u8"любишь", u8"нравится", u8"скучно", u8"весело", u8"почему",
    u8"когда", u8"завтра", u8"вчера", u8"утром", u8"вечером", u8"ночью", u8"город", u8"страна", u8"море", u8"лес",
    u8"кошка", u8"собака", u8"машина", u8"поезд", u8"самолёт", u8"деньги", u8"время", u8"жизнь", u8"смысл", u8"вопрос",
    u8"ответ", u8"знаю", u8"думаю", u8"понимаю", u8"хочу", u8"могу", u8"буду", u8"было", u8"спасибо", u8"пожалуйста",
    u8"извини", u8"конечно", u8"наверное", u8"может", u8"быть", u8"очень", u8"совсем", u8"немного", u8"здравствуй",
    u8"пока", u8"до", u8"свидания", u8"ладно", u8"хорошо", u8"да", u8"нет", u8"ещё", u8"уже", u8"только", u8"всегда",
    u8"никогда", u8"иногда", u8"компьютер", u8"программа", u8"робот", u8"человек", u8"мама", u8"папа", u8"брат",
    u8"сестра", u8"школа", u8"учёба", u8"отдых", u8"лето", u8"зима", u8"весна", u8"осень", u8"солнце", u8"дождь",
    u8"снег", u8"чай", u8"кофе", u8"еда", u8"вкусно", u8"_NAME_", u8"ты", u8"я", u8"мы", u8"они", u8"сказал",
    u8"говоришь", u8"слышишь", u8"видишь" };
constexpr std::u8string_view kAuthors[]
    = { u8"Тормил Фаско", u8" Иван Петров", u8"Мария", u8"  Ольга Смирнова", u8"гость" };

std::string cp1251(std::u8string_view utf8)
{
    return CodePage1251::fromUtf8(utf8);
}

// Draws random entries from one generator started with the seed. The same seed and the same order
// of calls give the same entries, so an added or moved call changes the text drawn after it.
class TextMaker {
public:
    explicit TextMaker(std::uint32_t seed)
        : m_random(seed)
    {
        for (std::u8string_view word : kWords)
            m_words.push_back(cp1251(word));
        for (std::u8string_view author : kAuthors)
            m_authors.push_back(cp1251(author));
    }

    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    // A word list of a few items, each a few words.
    std::string list(int minItems, int maxItems, int maxWords)
    {
        // Each item starts with its own bar: two items may give "|a b|c". With minItems 0 the text
        // can stay empty, but an item has at least one word.
        std::string text;
        const int items = number(minItems, maxItems);
        for (int i = 0; i < items; ++i) {
            text.push_back('|');
            const int words = number(1, maxWords);
            for (int w = 0; w < words; ++w) {
                if (w > 0)
                    text.push_back(' ');
                text += m_words[static_cast<std::size_t>(number(0, static_cast<int>(m_words.size()) - 1))];
            }
        }
        return text;
    }

    KbEntry entry()
    {
        // Only the second and third lists may come out empty; the keys have one to four items and
        // the replies two to six.
        KbEntry e;
        e.m_strKeys = list(1, 4, 3);
        e.m_strList2 = list(0, 2, 2);
        e.m_strList3 = list(0, 3, 2);
        e.m_strAuthor = m_authors[static_cast<std::size_t>(number(0, static_cast<int>(m_authors.size()) - 1))];
        e.m_strReplies = list(2, 6, 7);
        return e;
    }

private:
    std::mt19937 m_random;
    std::vector<std::string> m_words;
    std::vector<std::string> m_authors;
};

// The run's temporary folder. main sets it before a benchmark runs, and removeFolder deletes it
// with all it holds at exit.
std::string g_folder;

// A generated project, its files on disk and the figures the benchmarks need of it. project()
// makes one per size and the benchmarks share it, so work that changes the entries takes a copy.
struct Project {
    std::string path;
    std::string savePath;
    std::string sourcePath; // mergeSource saved
    std::int64_t fileBytes = 0;
    CKnowledgeBase kb;
    CKnowledgeBase mergeSource; // as many entries; every second one repeats a key list of the project
    std::vector<std::size_t> textLengths; // of the header and every entry text, in file order
};

// Builds the project of a size on first call and returns the same object after that. It lives
// behind a pointer in a static map, so references to it stay valid while other sizes are added.
Project& project(int entries)
{
    static std::map<int, std::unique_ptr<Project>> projects;
    auto& slot = projects[entries];
    if (slot)
        return *slot;
    slot = std::make_unique<Project>();
    Project& p = *slot;
    TextMaker maker(static_cast<std::uint32_t>(entries));
    p.kb.InitDefaults();
    p.kb.RemoveEntry(0);
    for (int i = 0; i < entries; ++i)
        p.kb.AddEntry(maker.entry());
    for (int i = 0; i < entries; ++i) {
        if (i % 2 == 0) {
            KbEntry repeated = maker.entry();
            // Only the key list is borrowed, from a random entry of the project; the other texts
            // stay freshly drawn. Two entries of the source can borrow the same list.
            repeated.m_strKeys = p.kb.GetEntry(maker.number(0, entries - 1)).m_strKeys;
            p.mergeSource.AddEntry(repeated);
        } else {
            p.mergeSource.AddEntry(maker.entry());
        }
    }
    p.path = g_folder + "/project-" + std::to_string(entries) + ".op";
    p.savePath = g_folder + "/saved-" + std::to_string(entries) + ".op";
    p.sourcePath = g_folder + "/source-" + std::to_string(entries) + ".op";
    if (!p.kb.Save(p.path) || !p.mergeSource.Save(p.sourcePath))
        std::abort();
    p.fileBytes = p.kb.GetLastSize();
    // The lengths go down in the order in which saveReference joins the texts, header first. With
    // 2,000 entries that makes 5 + 10,000 = 10,005 lengths.
    for (int k = 0; k < 5; ++k)
        p.textLengths.push_back(p.kb.GetHeader().GetField(k).size());
    for (int i = 0; i < entries; ++i) {
        for (int k = 0; k < 5; ++k)
            p.textLengths.push_back(p.kb.GetEntry(i).GetField(k).size());
    }
    return p;
}

// Seconds per operation of the last run of each benchmark, for the ratios printed at the end.
std::map<std::string, double>& timings()
{
    // The key is the name given to measure, a slash and the size, as in "Load/100000". The
    // printing functions look the figures up by it, so a renamed benchmark has to be renamed there
    // too.
    static std::map<std::string, double> seconds;
    return seconds;
}

// The median of the runs: one slow run (another program, a page-cache miss) moves it little.
double median(std::vector<double> runs)
{
    if (runs.empty())
        return 0;
    std::sort(runs.begin(), runs.end());
    // Of five sorted runs this is index 2, the middle one; of four the result is the mean of
    // indexes 1 and 2.
    const std::size_t middle = runs.size() / 2;
    return runs.size() % 2 ? runs[middle] : (runs[middle - 1] + runs[middle]) / 2;
}

// Times work alone: setup makes a new subject for each iteration before the clock starts, and
// teardown gets it after the clock has stopped. Setup and work also get the shared project, which
// they are to leave as it is for the next run.
template <typename Setup, typename Work, typename Teardown>
void measure(benchmark::State& state, const char* name, Setup setup, Work work, Teardown teardown)
{
    // Fetched before the loop, since the first call for a size generates and saves the whole
    // project.
    const Project& p = project(static_cast<int>(state.range(0)));
    std::vector<double> runs;
    for (auto _ : state) {
        auto subject = setup(p);
        const auto start = Clock::now();
        work(p, subject);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        runs.push_back(seconds);
        teardown(subject);
        // Every run starts from a heap that gave its free memory back, so none inherits another's leftovers.
        ::malloc_trim(0);
    }
    state.SetBytesProcessed(state.iterations() * p.fileBytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The library may call the function several times while it settles the number of iterations;
    // each call overwrites the figure, so the last one stays.
    timings()[std::string(name) + "/" + std::to_string(state.range(0))] = median(runs);
}

struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

FileBytes readWhole(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status { };
    if (fd < 0 || ::fstat(fd, &status) != 0)
        std::abort();
    // The array is left uninitialised: zeroing it first would add work to the reference that Load
    // is measured against.
    FileBytes bytes { std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(status.st_size)),
        static_cast<std::size_t>(status.st_size) };
    // A read may return less than asked for, so the next goes on from where the last one ended. 0
    // means that the file is shorter than fstat said, and ends the run instead of looping for
    // ever.
    for (std::size_t done = 0; done < bytes.size;) {
        const ssize_t n = ::read(fd, bytes.data.get() + done, bytes.size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return bytes;
}

// Makes the file in one write and takes a partial write as a failure. With sync it also waits
// until the data is on disk, all inside the caller's timing.
void writeWhole(const std::string& path, const std::string& bytes, bool sync)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    if (sync && ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
}

void BM_Load(benchmark::State& state)
{
    // The empty project is made in the setup and the loaded one freed in the teardown, so the
    // figure holds neither; BM_Close measures the freeing.
    measure(
        state, "Load", [](const Project&) { return std::make_unique<CKnowledgeBase>(); },
        [](const Project& p, auto& kb) {
            if (!kb->Load(p.path))
                std::abort();
            benchmark::DoNotOptimize(kb->GetCount());
        },
        [](auto& kb) { kb.reset(); });
}

// The least that a load has to do: read the file and build one string for each text. The lengths
// are known beforehand, so no time goes on finding where a text ends.
void BM_LoadReference(benchmark::State& state)
{
    measure(
        state, "LoadReference", [](const Project&) { return std::make_unique<std::vector<std::string>>(); },
        [](const Project& p, auto& strings) {
            const FileBytes bytes = readWhole(p.path);
            strings->reserve(p.textLengths.size());
            std::size_t position = 0;
            // The texts are cut one after another: lengths 3 and 5 give bytes 0 to 2 and 3 to 7.
            for (std::size_t length : p.textLengths) {
                strings->emplace_back(bytes.data.get() + position, length);
                position += length;
            }
            benchmark::DoNotOptimize(strings->data());
        },
        [](auto& strings) { strings.reset(); });
}

void BM_Save(benchmark::State& state)
{
    // measure needs a subject for each run; where the work has no use for one, the setup gives 0.
    measure(
        state, "Save", [](const Project&) { return 0; },
        [](const Project& p, int&) {
            // Save is not const. The cast is allowed, since project() created the object as
            // non-const.
            if (!const_cast<Project&>(p).kb.Save(p.savePath))
                std::abort();
        },
        [](int&) {});
}

// A save as the editor makes it: first the file's bytes are compared with those the last save wrote, so that
// another program's change is never overwritten unasked.
void BM_SaveChecked(benchmark::State& state)
{
    measure(
        state, "SaveChecked",
        [](const Project& p) {
            // The file as the last save of this project left it, whatever ran before.
            if (!const_cast<Project&>(p).kb.Save(p.savePath))
                std::abort();
            return 0;
        },
        [](const Project& p, int&) {
            // The identity is read before the save, which would overwrite what is to be compared,
            // and inside the timing, as the cost of this check is what the benchmark is about.
            const std::optional<FileIdentity> now = FileIdentity::Read(p.savePath);
            if (!now || !p.kb.GetLastFile() || !now->SameContent(*p.kb.GetLastFile()))
                std::abort();
            if (!const_cast<Project&>(p).kb.Save(p.savePath))
                std::abort();
        },
        [](int&) {});
}

// Joins the texts in file order, header first, and writes them in one go: the least that a save
// has to do. The sync flag decides whether the wait for the disk counts.
void saveReference(benchmark::State& state, const char* name, bool sync)
{
    measure(
        state, name, [](const Project&) { return 0; },
        [sync](const Project& p, int&) {
            std::string joined;
            joined.reserve(static_cast<std::size_t>(p.fileBytes));
            for (int k = 0; k < 5; ++k)
                joined += p.kb.GetHeader().GetField(k);
            for (int i = 0; i < p.kb.GetCount(); ++i) {
                const KbEntry& entry = p.kb.GetEntry(i);
                for (int k = 0; k < 5; ++k)
                    joined += entry.GetField(k);
            }
            writeWhole(p.savePath, joined, sync);
        },
        [](int&) {});
}

void BM_SaveReference(benchmark::State& state)
{
    saveReference(state, "SaveReference", false);
}

// The same with the data synced to disk, which a save that never loses the old file has to do.
void BM_SaveReferenceSynced(benchmark::State& state)
{
    saveReference(state, "SaveReferenceSynced", true);
}

void BM_MergeEntries(benchmark::State& state)
{
    // The target is copied for each run, because a merge changes it. The source is reached through
    // a const project and shared by the runs, so the merge cannot take its texts and has to copy
    // those it adds.
    measure(
        state, "MergeEntries", [](const Project& p) { return std::make_unique<CKnowledgeBase>(p.kb); },
        [](const Project& p, auto& target) {
            KbMergeStats stats;
            target->MergeEntries(p.mergeSource, &stats);
            benchmark::DoNotOptimize(stats.appended);
        },
        [](auto& target) { target.reset(); });
}

// What the editor's merge command and orvel-kb merge do: the source is loaded for the merge and thrown away.
void BM_MergeEntriesMoved(benchmark::State& state)
{
    measure(
        state, "MergeEntriesMoved",
        [](const Project& p) {
            // Both are copied before the clock starts: the merge changes the target and may empty
            // the source, and the shared project has to stay whole for the next run.
            return std::make_pair(
                std::make_unique<CKnowledgeBase>(p.kb), std::make_unique<CKnowledgeBase>(p.mergeSource));
        },
        [](const Project&, auto& subjects) {
            KbMergeStats stats;
            subjects.first->MergeEntries(std::move(*subjects.second), &stats);
            benchmark::DoNotOptimize(stats.appended);
        },
        [](auto& subjects) {
            subjects.first.reset();
            subjects.second.reset();
        });
}

// The editor deletes the first entry: every later one moves down a place.
void BM_RemoveFirstEntry(benchmark::State& state)
{
    const Project& p = project(static_cast<int>(state.range(0)));
    // One copy serves all iterations and loses an entry in each. registerAll fixes 100 iterations,
    // so of 1,000,000 entries 999,900 are left and the work hardly changes.
    CKnowledgeBase kb(p.kb);
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        kb.RemoveEntry(0);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    // The mean over all iterations, not the median that measure stores.
    timings()["RemoveFirstEntry/" + std::to_string(state.range(0))] = total / static_cast<double>(state.iterations());
}

// Closing a project: its millions of texts go back to the heap.
void BM_Close(benchmark::State& state)
{
    measure(
        state, "Close",
        [](const Project& p) {
            auto kb = std::make_unique<CKnowledgeBase>();
            if (!kb->Load(p.path))
                std::abort();
            return kb;
        },
        [](const Project&, auto& kb) { kb.reset(); }, [](auto&) {});
}

// orvel-kb dump of the project into a file, as the tool runs it.
void BM_Dump(benchmark::State& state)
{
    measure(
        state, "Dump", [](const Project&) { return 0; },
        [](const Project& p, int&) {
            // The stream is closed when the work returns, before the clock is read, so the last
            // flush to the file is counted.
            std::ofstream out(g_folder + "/dump.json", std::ios::binary | std::ios::trunc);
            std::ostringstream err;
            if (KbTool::run({ "dump", p.path }, out, err, std::cin) != 0)
                std::abort();
        },
        [](int&) {});
}

// The project as orvel-kb dump writes it, in a file of its own, for the commands that read JSON.
const std::string& jsonFileOf(const Project& p)
{
    // Filled on first use; the address can serve as the key because project() keeps each project
    // until the process ends.
    static std::map<const Project*, std::string> paths;
    std::string& path = paths[&p];
    if (path.empty()) {
        path = p.path + ".json";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        KbJson::write(p.kb, out);
        if (!out.flush())
            std::abort();
    }
    return path;
}

// One orvel-kb command as the tool runs it; its output goes to g_folder.
void tool(benchmark::State& state, const char* name, const std::function<std::vector<std::string>(const Project&)>& args)
{
    // The arguments are made in the setup. That matters for commands reading JSON: jsonFileOf
    // writes the file there on first use, outside the timing.
    measure(
        state, name, [&](const Project& p) { return args(p); },
        [](const Project&, const std::vector<std::string>& line) {
            std::ostringstream out, err;
            std::istringstream in;
            if (KbTool::run(line, out, err, in) != 0) {
                // abort would drop the message held in the stream, so it is printed first.
                std::fputs(err.str().c_str(), stderr);
                std::abort();
            }
        },
        [](const std::vector<std::string>&) {});
}

void BM_ToolMerge(benchmark::State& state)
{
    tool(state, "ToolMerge",
        [](const Project& p) -> std::vector<std::string> { return { "merge", p.path, p.sourcePath, "-o", p.savePath }; });
}

// What orvel-kb merge cannot save: loading both projects, merging with the source moved, saving the result.
void BM_ToolMergeReference(benchmark::State& state)
{
    // Works on the same files as BM_ToolMerge, so the ratio of the two shows what the command adds
    // around loading, merging and saving.
    measure(
        state, "ToolMergeReference", [](const Project&) { return 0; },
        [](const Project& p, int&) {
            CKnowledgeBase target;
            CKnowledgeBase source;
            if (!target.Load(p.path) || !source.Load(p.sourcePath))
                std::abort();
            target.MergeEntries(std::move(source));
            if (!target.Save(p.savePath))
                std::abort();
        },
        [](int&) {});
}

void BM_ToolExport(benchmark::State& state)
{
    tool(state, "ToolExport", [](const Project& p) -> std::vector<std::string> {
        return { "export", p.path, "-o", g_folder + "/export.json" };
    });
}

void BM_ToolCreate(benchmark::State& state)
{
    tool(state, "ToolCreate",
        [](const Project& p) -> std::vector<std::string> { return { "create", jsonFileOf(p), "-o", p.savePath }; });
}

void BM_ToolImport(benchmark::State& state)
{
    tool(state, "ToolImport",
        [](const Project& p) -> std::vector<std::string> { return { "import", jsonFileOf(p), "-o", p.savePath }; });
}

// Writing as many bytes as the dump writes, the same way: what the dump cannot save.
void BM_DumpWriteReference(benchmark::State& state)
{
    static std::map<int, std::string> jsonOf;
    // Kept for each size, as the text is costly to make; it is built before measure starts, so
    // only writing it is timed.
    std::string& json = jsonOf[static_cast<int>(state.range(0))];
    if (json.empty())
        json = KbJson::write(project(static_cast<int>(state.range(0))).kb);
    measure(
        state, "DumpWriteReference", [](const Project&) { return 0; },
        [&json](const Project&, int&) {
            std::ofstream out(g_folder + "/dump.json", std::ios::binary | std::ios::trunc);
            // Written in pieces of 65,536 bytes, the last one usually shorter: 150,000 bytes go
            // out as 65,536, 65,536 and 18,928.
            for (std::size_t at = 0; at < json.size(); at += 64 << 10)
                out.write(
                    json.data() + at, static_cast<std::streamsize>(std::min<std::size_t>(64 << 10, json.size() - at)));
            if (!out.flush())
                std::abort();
        },
        [](int&) {});
}

// Reopening in the same process: a Load right after a project of the same size was closed, on the heap that
// its freed texts left behind. BM_Load starts from a heap that gave everything back.
void BM_LoadAfterClose(benchmark::State& state)
{
    measure(
        state, "LoadAfterClose",
        [](const Project& p) {
            // The first project is loaded and freed in the setup. measure trims the heap only
            // after the teardown, so the blocks that the heap kept are still there when the timed
            // load starts.
            auto closed = std::make_unique<CKnowledgeBase>();
            if (!closed->Load(p.path))
                std::abort();
            closed.reset();
            return std::make_unique<CKnowledgeBase>();
        },
        [](const Project& p, auto& kb) {
            if (!kb->Load(p.path))
                std::abort();
            benchmark::DoNotOptimize(kb->GetCount());
        },
        [](auto& kb) { kb.reset(); });
}

// Every tenth entry's keys end with a marker word: 100,000 matches in a million entries.
std::string markerWord()
{
    // Not one of kWords, so only the entries that markedCopy marks can match, and the number of
    // matches is known.
    return cp1251(u8"маркер");
}

std::unique_ptr<CKnowledgeBase> markedCopy(const Project& p)
{
    auto kb = std::make_unique<CKnowledgeBase>(p.kb);
    // Marks entries 0, 10, 20 and so on. The bar in front makes the word a key item of its own.
    for (int i = 0; i < kb->GetCount(); i += 10) {
        kb->GetEntry(i).m_strKeys += '|';
        kb->GetEntry(i).m_strKeys += markerWord();
    }
    return kb;
}

// The entry scan of the filter beside memmem on the same texts.
void BM_ScanMemmem(benchmark::State& state)
{
    const std::string needle = markerWord();
    measure(
        state, "ScanMemmem", [](const Project& p) { return markedCopy(p); },
        [&](const Project&, auto& kb) {
            int found = 0;
            for (int i = 0; i < kb->GetCount(); ++i) {
                const std::string& f = kb->GetEntry(i).m_strKeys;
                found += memmem(f.data(), f.size(), needle.data(), needle.size()) != nullptr;
            }
            benchmark::DoNotOptimize(found);
        },
        [](auto& kb) { kb.reset(); });
}

void scan(benchmark::State& state, const char* name, std::string needle, bool matchCase)
{
    auto matcher = std::make_shared<BytePatternMatcher>(std::move(needle), matchCase, false);
    measure(
        state, name, [](const Project& p) { return markedCopy(p); },
        [&](const Project&, auto& kb) {
            EntryScan entries(matcher, 0);
            entries.run(*kb);
            benchmark::DoNotOptimize(entries.matches().size());
        },
        [](auto& kb) { kb.reset(); });
}

void BM_ScanPlain(benchmark::State& state)
{
    scan(state, "ScanPlain", markerWord(), true);
}

void BM_ScanFolded(benchmark::State& state)
{
    // The capitals differ from the marker in the entries, so matches are found only when case is
    // ignored.
    scan(state, "ScanFolded", cp1251(u8"МАРКЕР"), false);
}

// Every finding of the project, checked afresh, as the editor does it in slices and 'orvel-kb lint' at once.
void BM_Lint(benchmark::State& state)
{
    measure(
        state, "Lint", [](const Project&) { return std::make_unique<LintTally>(); },
        [](const Project& p, std::unique_ptr<LintTally>& tally) {
            // BeginCompute starts the count and ComputeSome continues it in portions until it
            // returns true; the loop has no other exit.
            tally->BeginCompute(p.kb);
            while (!tally->ComputeSome(p.kb, 4096)) { }
            benchmark::DoNotOptimize(tally->FindingCount());
        },
        [](std::unique_ptr<LintTally>& tally) { tally.reset(); });
}

// A keystroke in a key list with the findings kept current: the entry's texts rehashed, its groups left and
// joined. Alternates between two texts so that every keystroke changes something.
void BM_LintKeystroke(benchmark::State& state)
{
    const Project& p = project(static_cast<int>(state.range(0)));
    // These outlive the call, because the library may call the function again, and the flag lets
    // Reset run just once. The copy is made from the first size asked for, so registerAll has to
    // give a single size.
    static CKnowledgeBase kb = p.kb;
    static LintTally tally;
    static bool ready = false;
    if (!ready) {
        tally.Reset(kb);
        ready = true;
    }
    const int count = kb.GetCount();
    std::mt19937 random(5);
    double total = 0;
    for (auto _ : state) {
        const int i = std::uniform_int_distribution<int>(0, count - 1)(random);
        std::string& keys = kb.GetEntry(i).m_strKeys;
        const auto start = Clock::now();
        keys.push_back('x');
        tally.EntryChanged(kb, i);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        // Takes the letter away again outside the timing. The tally has to be told of this as
        // well, or it would no longer match the texts at the next keystroke.
        keys.pop_back();
        tally.EntryChanged(kb, i);
    }
    timings()["LintKeystroke/" + std::to_string(state.range(0))] = total / static_cast<double>(state.iterations());
}

void BM_Stats(benchmark::State& state)
{
    measure(
        state, "Stats", [](const Project&) { return 0; },
        [](const Project& p, int&) { benchmark::DoNotOptimize(KbStatistics::Of(p.kb).distinctKeyItems); }, [](int&) {});
}

// Replacing the 100,000 markers: the plan of old and new texts and writing it, then taking it back.
struct Replaced {
    std::unique_ptr<CKnowledgeBase> kb;
    // The changes found by planAll; apply needs them to write the new texts and again to take them
    // back.
    EntryReplacer::Plan plan;
};

void BM_ReplaceAll(benchmark::State& state)
{
    const BytePatternMatcher matcher(markerWord(), true, false);
    measure(
        state, "ReplaceAll",
        [](const Project& p) {
            return Replaced { markedCopy(p), {} };
        },
        [&](const Project&, Replaced& r) {
            r.plan = EntryReplacer(matcher, 0, cp1251(u8"метка")).planAll(*r.kb);
            // With true the planned texts are written; BM_ReplaceUndo passes false to bring the
            // old ones back.
            EntryReplacer::apply(*r.kb, r.plan.changes, true);
            // One marker for each ten entries, rounded up: 1,000,000 entries give 100,000, and 11
            // would give 2, at 0 and 10.
            if (r.plan.replacements != static_cast<std::size_t>((r.kb->GetCount() + 9) / 10))
                std::abort();
        },
        [](Replaced& r) { r.kb.reset(); });
}

void BM_ReplaceUndo(benchmark::State& state)
{
    const BytePatternMatcher matcher(markerWord(), true, false);
    measure(
        state, "ReplaceUndo",
        [&](const Project& p) {
            // The replacement itself belongs to the setup here, so that only taking it back is
            // timed.
            Replaced r { markedCopy(p), {} };
            r.plan = EntryReplacer(matcher, 0, cp1251(u8"метка")).planAll(*r.kb);
            EntryReplacer::apply(*r.kb, r.plan.changes, true);
            return r;
        },
        [](const Project&, Replaced& r) { EntryReplacer::apply(*r.kb, r.plan.changes, false); },
        [](Replaced& r) { r.kb.reset(); });
}

std::map<int, std::pair<double, double>>& peaks()
{
    static std::map<int, std::pair<double, double>> megabytes; // entries -> (peak, file)
    return megabytes;
}

// This program's own path, set by main, for the benchmarks that start it again in a child process.
std::string g_self;

// Loads in a fresh process, so that its peak resident memory is the load's alone.
void BM_LoadPeakMemory(benchmark::State& state)
{
    const Project& p = project(static_cast<int>(state.range(0)));
    double peakKb = 0;
    for (auto _ : state) {
        int out[2];
        if (::pipe(out) != 0)
            std::abort();
        const pid_t child = ::fork();
        // The child becomes a new run of this program in its --load-peak mode. If exec fails it
        // leaves with _exit, so the parent's exit handler does not delete the folder still in use.
        if (child == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::execl(g_self.c_str(), g_self.c_str(), "--load-peak", p.path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // This process has closed its copy of the write end, so a child that prints nothing gives
        // a read of 0 instead of a wait without end. The zeros and the byte left free keep the
        // text terminated.
        char text[64] = {};
        const ssize_t n = ::read(out[0], text, sizeof text - 1);
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::abort();
        peakKb = std::strtod(text, nullptr);
    }
    const double peakMb = peakKb / 1024;
    const double fileMb = static_cast<double>(p.fileBytes) / (1024 * 1024);
    state.counters["peak_MB"] = peakMb;
    state.counters["file_MB"] = fileMb;
    // The same limit is printed with the ratios: a file of 100 MB allows 350 MB.
    state.counters["limit_MB"] = 3 * fileMb + 50;
    peaks()[static_cast<int>(state.range(0))] = { peakMb, fileMb };
}

// A line of /proc/self/status in kilobytes: "VmHWM:" (peak resident memory) or "VmRSS:" (resident now).
long statusKb(const char* key)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    // Stays -1 when the file cannot be opened or has no such line.
    long kb = -1;
    while (status && std::fgets(line, sizeof line, status)) {
        // The key counts only at the start of a line. strtol skips the blanks after it and stops
        // at the unit.
        if (std::strncmp(line, key, std::strlen(key)) == 0)
            kb = std::strtol(line + std::strlen(key), nullptr, 10);
    }
    if (status)
        std::fclose(status);
    return kb;
}

long residentPeakKb()
{
    return statusKb("VmHWM:");
}

// The child's side of BM_LoadPeakMemory: prints one number of kilobytes, or returns 1 without
// printing it, which makes the parent abort.
int loadPeakMode(const char* path)
{
    CKnowledgeBase kb;
    if (!kb.Load(path))
        return 1;
    benchmark::DoNotOptimize(kb.GetCount());
    std::printf("%ld\n", residentPeakKb());
    return 0;
}

// Runs this program in a fresh process with the arguments; gives the numbers that it prints.
std::vector<double> childFigures(const std::vector<std::string>& arguments)
{
    int out[2];
    if (::pipe(out) != 0)
        std::abort();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        // The pointers refer to g_self and the arguments, which live until execv replaces the
        // process; execv needs the closing null.
        std::vector<char*> argv { g_self.data() };
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(g_self.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char piece[256];
    // Reads to the end of the output before waiting for the child; the other way round, a child
    // with a full pipe would wait for its parent for ever.
    for (ssize_t n; (n = ::read(out[0], piece, sizeof piece)) > 0;)
        text.append(piece, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    std::vector<double> figures;
    char* at = text.data();
    // strtod skips blanks and leaves next at the start when no number follows: "812 1630" and a
    // line end give 812 and 1630, and the third call ends the loop.
    for (char* next = nullptr;; at = next) {
        const double figure = std::strtod(at, &next);
        if (next == at)
            break;
        figures.push_back(figure);
    }
    return figures;
}

std::map<int, std::pair<double, double>>& mergePeaks()
{
    static std::map<int, std::pair<double, double>> megabytes; // entries -> (peak, the two projects loaded)
    return megabytes;
}

// Loads the project and the merge source in a fresh process and merges as orvel-kb merge does: the peak beside
// the memory that the two projects hold before the merge.
void BM_MergePeakMemory(benchmark::State& state)
{
    const Project& p = project(static_cast<int>(state.range(0)));
    std::vector<double> figures;
    for (auto _ : state)
        figures = childFigures({ "--merge-peak", p.path, p.sourcePath });
    // Both figures are needed: mergePeakMode prints the memory held before the merge first, then
    // the peak.
    if (figures.size() != 2)
        std::abort();
    state.counters["own_MB"] = figures[0] / 1024;
    state.counters["peak_MB"] = figures[1] / 1024;
    mergePeaks()[static_cast<int>(state.range(0))] = { figures[1] / 1024, figures[0] / 1024 };
}

int mergePeakMode(const char* targetPath, const char* sourcePath)
{
    CKnowledgeBase target;
    CKnowledgeBase source;
    if (!target.Load(targetPath) || !source.Load(sourcePath))
        return 1;
    // Taken after both loads and before the merge, so it is the memory of the two projects that
    // the peak is compared with.
    const long own = statusKb("VmRSS:");
    target.MergeEntries(std::move(source));
    benchmark::DoNotOptimize(target.GetCount());
    std::printf("%ld %ld\n", own, residentPeakKb());
    return 0;
}

void printRatios()
{
    const auto& t = timings();
    auto ratio = [&](const std::string& a, const std::string& b) {
        const auto x = t.find(a), y = t.find(b);
        // -1 stands for a missing figure, as when a filter left out one of the two benchmarks;
        // real ratios are never negative.
        return x == t.end() || y == t.end() ? -1.0 : x->second / y->second;
    };
    std::printf("\nRatios (one run; targets: Load and Save within 1.5 of their references, MergeEntries of N into N"
                " within one Load with a moved source (the callers' way), its peak memory within 2 x the two projects',"
                " peak memory of a load within 3 x file + 50 MB)\n");
    for (int n : { 2000, 100000, 1000000, 5000000 }) {
        auto key = [n](const char* name) {
            std::string k = name;
            k += '/';
            k += std::to_string(n);
            return k;
        };
        // Load is the base of many ratios here, so a size without it gets no line.
        if (t.find(key("Load")) == t.end())
            continue;
        std::printf("  %7d entries: Load/reference %.2f", n, ratio(key("Load"), key("LoadReference")));
        if (t.count(key("Save")))
            std::printf("  Save/reference %.2f  Save/synced reference %.2f", ratio(key("Save"), key("SaveReference")),
                ratio(key("Save"), key("SaveReferenceSynced")));
        if (t.count(key("SaveChecked")))
            std::printf(
                "  Save with the content check/Save %.2f (target <= 1.15)", ratio(key("SaveChecked"), key("Save")));
        if (t.count(key("MergeEntries")))
            std::printf("  MergeEntries(copied source)/Load %.2f", ratio(key("MergeEntries"), key("Load")));
        if (t.count(key("MergeEntriesMoved")))
            std::printf("  MergeEntries(moved source)/Load %.2f", ratio(key("MergeEntriesMoved"), key("Load")));
        // at() throws for a missing key, so both timings are checked first. A dump of 2 s beside a
        // Load of 0.8 s and 0.4 s of writing gives 2 / (1.6 + 0.4) = 1.00.
        if (t.count(key("Dump")) && t.count(key("DumpWriteReference")))
            std::printf("  dump/(2 x Load + writing its output) %.2f (target <= 1; dump/Load %.2f)",
                t.at(key("Dump")) / (2 * t.at(key("Load")) + t.at(key("DumpWriteReference"))),
                ratio(key("Dump"), key("Load")));
        // n / 10 is the number of markers that markedCopy set. The other timings of this line are
        // looked up by ratio, which shows -1 for one that did not run.
        if (t.count(key("ScanMemmem")))
            std::printf("  scan/memmem %.2f  folded scan/memmem %.2f  replace-all of %d/Load %.2f  its undo/Load %.3f",
                ratio(key("ScanPlain"), key("ScanMemmem")), ratio(key("ScanFolded"), key("ScanMemmem")), n / 10,
                ratio(key("ReplaceAll"), key("Load")), ratio(key("ReplaceUndo"), key("Load")));
        if (const auto peak = mergePeaks().find(n); peak != mergePeaks().end())
            std::printf("  merge peak %.0f MB = %.2f x the two projects' %.0f MB", peak->second.first,
                peak->second.first / peak->second.second, peak->second.second);
        if (const auto peak = peaks().find(n); peak != peaks().end()) {
            const auto [peakMb, fileMb] = peak->second;
            std::printf("  load peak %.0f MB of %.0f MB allowed (file %.0f MB)", peakMb, 3 * fileMb + 50, fileMb);
        }
        std::printf("\n");
    }
    for (int n : { 1000000 }) {
        std::string at = std::to_string(n);
        at.insert(at.begin(), '/');
        if (t.count("RemoveFirstEntry" + at))
            std::printf("  %7d entries: RemoveEntry(0)/Load %.5f (target < 0.005)\n", n,
                ratio("RemoveFirstEntry" + at, "Load" + at));
        if (t.count("Lint" + at))
            std::printf("  %7d entries: all findings/Load %.2f (target <= 1)  keystroke with findings kept/Load "
                        "%.5f (target < 0.01)  statistics/Load %.2f (target <= 0.5)\n",
                n, ratio("Lint" + at, "Load" + at), ratio("LintKeystroke" + at, "Load" + at),
                ratio("Stats" + at, "Load" + at));
        if (t.count("LoadAfterClose" + at))
            std::printf("  %7d entries: Load after closing a project/Load on a fresh heap %.2f (target <= 1.10);"
                        " the close itself/Load %.2f\n",
                n, ratio("LoadAfterClose" + at, "Load" + at), ratio("Close" + at, "Load" + at));
    }
}

// A row of the target table: "met" or "MISSED" against a target that the program is held to; aims beyond reach
// so far are "reached" or "not yet". below: the figure must stay under the target rather than at most reach it.
void targetRow(const std::string& what, double ratio, double target, bool below = false, bool aim = false)
{
    // A negative ratio means that a timing is missing, so the row is left out instead of being
    // shown as met.
    if (ratio < 0)
        return;
    // A ratio equal to the target passes unless below is set: 1.1 against 1.1 is met, 0.005
    // against a strict 0.005 is missed.
    const bool ok = below ? ratio < target : ratio <= target;
    std::printf("%-64s %9.4f  (%s %s %g) %s\n", what.c_str(), ratio, aim ? "aim" : "target", below ? "<" : "<=",
        target, ok ? (aim ? "reached" : "met") : (aim ? "not yet" : "MISSED"));
}

void printTargets()
{
    const auto& t = timings();
    auto ratio = [&](const std::string& a, const std::string& b) {
        const auto x = t.find(a), y = t.find(b);
        return x == t.end() || y == t.end() ? -1.0 : x->second / y->second;
    };
    std::printf("\nTargets of this run:\n");
    for (const char* n : { "/100000", "/1000000" }) {
        const std::string size = n == std::string("/100000") ? ", 100,000 entries" : ", 1,000,000 entries";
        targetRow("orvel-kb merge / (2 Loads + moved merge + Save)" + size, ratio(std::string("ToolMerge") + n,
            std::string("ToolMergeReference") + n), 1.1);
        targetRow("orvel-kb export -o x.json / orvel-kb dump" + size, ratio(std::string("ToolExport") + n,
            std::string("Dump") + n), 1.1);
        targetRow("orvel-kb create of its JSON / orvel-kb dump" + size, ratio(std::string("ToolCreate") + n,
            std::string("Dump") + n), 1.5);
        targetRow("orvel-kb import of its JSON / orvel-kb dump" + size, ratio(std::string("ToolImport") + n,
            std::string("Dump") + n), 1.5);
    }
    targetRow("RemoveEntry(0) / Load, 1,000,000 entries", ratio("RemoveFirstEntry/1000000", "Load/1000000"), 0.005,
        true);
    // n + 1 skips the slash, so "/2000" is shown as "2000". These rows are aims: falling short of
    // one reads "not yet".
    for (const char* n : { "/2000", "/100000", "/1000000", "/5000000" })
        targetRow(std::string("Load / reading the file's bytes into strings, ") + (n + 1) + " entries",
            ratio(std::string("Load") + n, std::string("LoadReference") + n), 1.5, false, true);
    targetRow("MergeEntries(moved source) / Load, 5,000,000 entries",
        ratio("MergeEntriesMoved/5000000", "Load/5000000"), 1.0, false, true);
    targetRow("Save / writing and syncing the bytes, 1,000,000 entries",
        ratio("Save/1000000", "SaveReferenceSynced/1000000"), 1.2, false, true);
}

void removeFolder()
{
    // With an error code remove_all reports a failing file operation instead of throwing; an
    // exception leaving an exit handler would end the program through terminate.
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

} // namespace

namespace {

// Registers a benchmark for each size. The large sizes take seconds a run, so the automatic choice runs them
// once or twice; a fixed number of runs and their median keep one run's figure within a few percent of the next.
void sized(const char* name, void (*function)(benchmark::State&), std::initializer_list<int> sizes)
{
    for (int n : sizes) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, function);
        // Manual time goes with the SetIterationTime calls in the benchmarks; without it the
        // library would time the setup and teardown as well.
        b->Arg(n)->UseManualTime()->Unit(benchmark::kMillisecond);
        // Tested from the largest down, so each size takes the first limit it reaches; 2,000
        // entries match none and keep the automatic count.
        if (n >= 5000000)
            b->Iterations(5);
        else if (n >= 1000000)
            b->Iterations(7);
        else if (n >= 100000)
            b->Iterations(15);
    }
}

void registerAll()
{
    // The names here are for the library's report and its filter; the ratios use the names passed
    // to measure, so the two can differ.
    sized("BM_Load", BM_Load, { 2000, 100000, 1000000, 5000000 });
    sized("BM_LoadReference", BM_LoadReference, { 2000, 100000, 1000000, 5000000 });
    sized("BM_Save", BM_Save, { 2000, 100000, 1000000 });
    sized("BM_SaveChecked", BM_SaveChecked, { 2000, 100000, 1000000 });
    sized("BM_SaveReference", BM_SaveReference, { 2000, 100000, 1000000 });
    sized("BM_SaveReferenceSynced", BM_SaveReferenceSynced, { 2000, 100000, 1000000 });
    sized("BM_MergeEntries", BM_MergeEntries, { 2000, 100000, 1000000 });
    sized("BM_ScanMemmem", BM_ScanMemmem, { 1000000 });
    sized("BM_ScanPlain", BM_ScanPlain, { 1000000 });
    sized("BM_ScanFolded", BM_ScanFolded, { 1000000 });
    sized("BM_Lint", BM_Lint, { 1000000 });
    benchmark::RegisterBenchmark("BM_LintKeystroke", BM_LintKeystroke)
        ->Arg(1000000)
        ->Iterations(2000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    sized("BM_Stats", BM_Stats, { 1000000 });
    sized("BM_ReplaceAll", BM_ReplaceAll, { 1000000 });
    sized("BM_ReplaceUndo", BM_ReplaceUndo, { 1000000 });
    sized("BM_MergeEntriesMoved", BM_MergeEntriesMoved, { 2000, 100000, 1000000, 5000000 });
    // Run once, without manual time, since the memory and not the duration is the result.
    benchmark::RegisterBenchmark("BM_MergePeakMemory", BM_MergePeakMemory)
        ->Arg(100000)
        ->Arg(1000000)
        ->Arg(5000000)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    // The count is fixed because each iteration removes an entry from the same copy.
    benchmark::RegisterBenchmark("BM_RemoveFirstEntry", BM_RemoveFirstEntry)
        ->Arg(1000000)
        ->Iterations(100)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    sized("BM_Dump", BM_Dump, { 100000, 1000000 });
    sized("BM_DumpWriteReference", BM_DumpWriteReference, { 100000, 1000000 });
    sized("BM_ToolExport", BM_ToolExport, { 100000, 1000000 });
    sized("BM_ToolCreate", BM_ToolCreate, { 100000, 1000000 });
    sized("BM_ToolImport", BM_ToolImport, { 100000, 1000000 });
    sized("BM_ToolMerge", BM_ToolMerge, { 100000, 1000000 });
    sized("BM_ToolMergeReference", BM_ToolMergeReference, { 100000, 1000000 });
    sized("BM_Close", BM_Close, { 1000000 });
    sized("BM_LoadAfterClose", BM_LoadAfterClose, { 1000000 });
    benchmark::RegisterBenchmark("BM_LoadPeakMemory", BM_LoadPeakMemory)
        ->Arg(2000)
        ->Arg(100000)
        ->Arg(1000000)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    // The programs' own heap set-up, so that what is measured here is what they do.
    HeapTuning::CoalesceFreedBlocks();
    // The child modes come first: they return before the folder is made and the exit handler is
    // set, so a child makes no folder and does not delete its parent's.
    if (argc == 3 && std::strcmp(argv[1], "--load-peak") == 0)
        return loadPeakMode(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--merge-peak") == 0)
        return mergePeakMode(argv[2], argv[3]);
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp needs the six X at the end and replaces them in this very string, which then holds
    // the folder's name. An empty TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvel-kb-bench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return 1;
    g_folder = pattern;
    // Set once the folder exists, so it is also removed on the early return below.
    std::atexit(removeFolder);

    registerAll();
    benchmark::Initialize(&argc, argv);
    // Initialize has taken the library's options out of argc and argv, so what is left over is a
    // mistake in the call.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    printTargets();
    return 0;
}
