// The round-trip check in the editor on a project of a million entries: opening a window with the check beside
// the Load and the check alone, so that opening without the check follows by difference; keystrokes in the key
// list and the reply list with the problem panel shown (its 100,000 repeated key lists listed); a keystroke that
// makes a problem and the one that mends it; counting the repeated key lists when the panel first shows.
#include "KnowledgeBase.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "ProblemsPanel.h"
#include "ProjectProblems.h"
#include "Resource.h"
#include "RoundTripTally.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kEntries = 1'000'000;
std::string g_path;

// Every tenth entry repeats the key list of the entry before it.
void writeProject(const std::string& path)
{
    CKnowledgeBase kb;
    kb.InitDefaults();
    kb.RemoveEntry(0);
    for (int i = 0; i < kEntries; ++i) {
        KbEntry entry;
        // Appended piece by piece: gcc 12 misreads a C-string plus a string as overlapping copies.
        entry.m_strKeys.append("|key").append(std::to_string(i % 10 == 9 ? i - 1 : i));
        entry.m_strList2.append("|я|сказал");
        if (i % 3 == 0)
            entry.m_strList3.append("|как|дела");
        entry.m_strAuthor.append(" Тормил Фаско");
        entry.m_strReplies.append("|Привет тебе, _NAME_!|День добрый!|").append(std::to_string(i));
        kb.AddEntry(entry);
    }
    if (!kb.Save(path))
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

class BenchDoc : public COrvelProjectEditorDoc {
public:
    using COrvelProjectEditorDoc::loadFromPath;
};

// An open project window, as File > Open makes it, with the problem panel beside it when asked for.
struct Window {
    std::unique_ptr<BenchDoc> doc;
    std::unique_ptr<COrvelProjectEditorView> view;
    std::unique_ptr<ProblemsPanel> panel;

    explicit Window(bool withPanel)
    {
        doc = std::make_unique<BenchDoc>();
        doc->loadFromPath(QString::fromStdString(g_path));
        view = std::make_unique<COrvelProjectEditorView>(doc.get());
        view->resize(800, 600);
        view->OnInitialUpdate();
        view->show();
        if (withPanel) {
            panel = std::make_unique<ProblemsPanel>();
            panel->setProblems(&doc->GetProblems());
            panel->show();
        }
        QCoreApplication::processEvents();
    }
    ~Window()
    {
        panel.reset();
        view.reset();
        doc.reset();
    }
};

void BM_Load(benchmark::State& state)
{
    for (auto _ : state) {
        auto kb = std::make_unique<CKnowledgeBase>();
        kb->Load(g_path);
        benchmark::DoNotOptimize(kb->GetCount());
        state.PauseTiming();
        kb.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(10);

// The Load with the check that the document runs: each entry checked as it is read, then the rest of the tally.
void BM_LoadAndCheck(benchmark::State& state)
{
    for (auto _ : state) {
        auto kb = std::make_unique<CKnowledgeBase>();
        auto tally = std::make_unique<RoundTripTally>();
        tally->BeginReading();
        kb->Load(g_path, [&](const KbReadProgress& read) { tally->EntriesRead(*kb, read); });
        tally->FinishReading(*kb);
        benchmark::DoNotOptimize(tally->ProblemCount());
        state.PauseTiming();
        tally.reset();
        kb.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadAndCheck)->Unit(benchmark::kMillisecond)->Iterations(10);

// The check alone, timed where it runs inside that Load: each call that checks the entries read so far, then the
// rest of the tally. Timed directly, it is never the small difference of two large timings.
void BM_Check(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto kb = std::make_unique<CKnowledgeBase>();
        auto tally = std::make_unique<RoundTripTally>();
        Clock::duration spent {};
        tally->BeginReading();
        kb->Load(g_path, [&](const KbReadProgress& read) {
            const auto start = Clock::now();
            tally->EntriesRead(*kb, read);
            spent += Clock::now() - start;
        });
        const auto start = Clock::now();
        tally->FinishReading(*kb);
        spent += Clock::now() - start;
        benchmark::DoNotOptimize(tally->ProblemCount());
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

void BM_OpenWindow(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = std::make_unique<Window>(false);
        benchmark::DoNotOptimize(window->view->currentEntry());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

std::unique_ptr<Window> g_window;

Window& openWindow()
{
    if (!g_window)
        g_window = std::make_unique<Window>(true);
    return *g_window;
}

void typeKey(QWidget* target, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

QLineEdit* editOf(Window& window, int entry, int k)
{
    auto* list = static_cast<QListView*>(window.view->control(IDC_ENTRY_LIST));
    list->selectionModel()->setCurrentIndex(list->model()->index(entry, 0), QItemSelectionModel::ClearAndSelect);
    auto* edit = static_cast<QLineEdit*>(window.view->control(IDC_FIELD_EDIT0 + k));
    edit->setFocus();
    edit->end(false);
    QCoreApplication::processEvents();
    return edit;
}

// Counting the repeated key lists, once, when the panel first shows.
void BM_CountNotices(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>(false);
        state.ResumeTiming();
        window->doc->GetProblems().countNotices();
        state.PauseTiming();
        const bool counted = window->doc->GetProblems().tally().NoticeCount() == kEntries / 10;
        window.reset();
        state.ResumeTiming();
        if (!counted) {
            state.SkipWithError("the repeated key lists were not counted");
            break;
        }
    }
}
BENCHMARK(BM_CountNotices)->Unit(benchmark::kMillisecond)->Iterations(3);

void keystrokes(benchmark::State& state, int k)
{
    Window& window = openWindow();
    QLineEdit* edit = editOf(window, kEntries / 2, k);
    for (auto _ : state) {
        typeKey(edit, Qt::Key_X, QStringLiteral("x"));
        QCoreApplication::processEvents();
    }
}

void BM_KeystrokeInKeys(benchmark::State& state)
{
    keystrokes(state, 0);
}
BENCHMARK(BM_KeystrokeInKeys)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_KeystrokeInReplies(benchmark::State& state)
{
    keystrokes(state, 4);
}
BENCHMARK(BM_KeystrokeInReplies)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A letter typed before the leading "|" of a reply list (a problem and its panel line come), then taken back.
void BM_KeystrokeMakingAndMendingAProblem(benchmark::State& state)
{
    Window& window = openWindow();
    QLineEdit* edit = editOf(window, kEntries / 3, 4);
    for (auto _ : state) {
        edit->setCursorPosition(0);
        typeKey(edit, Qt::Key_X, QStringLiteral("x"));
        QCoreApplication::processEvents();
        state.PauseTiming();
        const bool made = window.doc->GetProblems().hasProblems();
        state.ResumeTiming();
        typeKey(edit, Qt::Key_Backspace, QString());
        QCoreApplication::processEvents();
        if (!made || window.doc->GetProblems().hasProblems()) {
            state.SkipWithError("the keystrokes did not make and mend a problem");
            break;
        }
    }
}
BENCHMARK(BM_KeystrokeMakingAndMendingAProblem)->Unit(benchmark::kMicrosecond)->Iterations(200);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    double of(const std::string& name, int iterations) const
    {
        const std::string key = name + "/iterations:" + std::to_string(iterations);
        auto found = seconds.find(key);
        if (found == seconds.end())
            found = seconds.find(key + "/manual_time");
        return found == seconds.end() ? -1 : found->second;
    }
};

void printRatio(const char* what, double ratio, double target, bool below)
{
    std::printf("%-58s %10.5f  (target %s %g) %s\n", what, ratio, below ? "<" : "<=", target,
        (below ? ratio < target : ratio <= target) ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    g_path = QDir(dir.path()).filePath("project.op").toStdString();
    writeProject(g_path);

    RatioReporter r;
    benchmark::RunSpecifiedBenchmarks(&r);
    benchmark::Shutdown();
    g_window.reset();

    const double load = r.of("BM_Load", 10);
    const double check = r.of("BM_Check", 10);
    const double open = r.of("BM_OpenWindow", 5);
    std::printf("\nRatios of this run:\n");
    if (load > 0 && open > 0) {
        printRatio("open with the check / open without it (open - check)", open / (open - check), 1.1, false);
        std::printf("%-58s %10.5f  (no target)\n", "the check / Load", check / load);
    }
    if (load > 0) {
        printRatio("keystroke in the keys, panel shown / Load", r.of("BM_KeystrokeInKeys", 200) / load, 0.01, true);
        printRatio(
            "keystroke in the replies, panel shown / Load", r.of("BM_KeystrokeInReplies", 200) / load, 0.01, true);
        // Each iteration is two keystrokes.
        printRatio("keystroke making or mending a problem, panel shown / Load",
            r.of("BM_KeystrokeMakingAndMendingAProblem", 200) / 2 / load, 0.01, true);
        std::printf(
            "%-58s %10.5f  (no target)\n", "counting repeated key lists / Load", r.of("BM_CountNotices", 3) / load);
    }
    std::fflush(stdout);
    return 0;
}
