// The entry editor view on a project of a million entries: opening, typing, adding, deleting, switching the
// shown field, searching, merging and taking a merge back, filtering and replacing, each against the plain
// knowledge-base work it wraps, and the memory that the history of a long run of typing holds.
#include "CodePage1251.h"
#include "FieldEdit.h"
#include "FilterBar.h"
#include "HeapTuning.h"
#include "ItemEditorPanel.h"
#include "KnowledgeBase.h"
#include "MatchControls.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "ProjectFileGuard.h"
#include "ProjectFileWatcher.h"
#include "Prompts.h"
#include "RecoveryRecorder.h"
#include "ReplaceDlg.h"
#include "Resource.h"
#include "SpellService.h"
#include "TextCodec.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QAbstractListModel>
#include <QListView>
#include <QPlainTextEdit>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QUndoStack>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr int kEntries = 1'000'000;

struct Paths {
    std::string project; // kEntries entries, keys "|key<i>"; every tenth second list holds "ty"
    std::string search; // kEntries entries, only the last one's keys hold the needles
    std::string source; // kEntries entries, half of them with keys of the project
};
Paths g_paths;

KbEntry makeEntry(const std::string& keys, int i)
{
    KbEntry entry;
    entry.m_strKeys = keys;
    entry.m_strList2 = i % 10 ? "|я|сказал" : "|ty|skazal";
    entry.m_strList3 = i % 3 ? "" : "|как|дела";
    entry.m_strAuthor = " Тормил Фаско";
    entry.m_strReplies = "|Привет тебе, _NAME_!|День добрый!|" + std::to_string(i);
    return entry;
}

void writeProject(const std::string& path, int count, const std::function<std::string(int)>& keysOf)
{
    CKnowledgeBase kb;
    kb.InitDefaults();
    kb.RemoveEntry(0);
    for (int i = 0; i < count; ++i)
        kb.AddEntry(makeEntry(keysOf(i), i));
    if (!kb.Save(path))
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

// The one document class with its file hooks open to the benchmark.
class BenchDoc : public COrvelProjectEditorDoc {
public:
    using COrvelProjectEditorDoc::loadFromPath;
};

// Answers the merge command's file prompt with the source file.
class AnswerPrompts : public Prompts {
public:
    QString path;
    QString openFileName(QWidget*, const FileRequest&) override { return path; }
    QString saveFileName(QWidget*, const FileRequest&) override { return {}; }
    Answer askSaveChanges(QWidget*, const QString&) override { return Answer::No; }
    void showMessage(QWidget*, const QString&) override { }
    int runDialog(QDialog&) override { return 0; }
    // A question counted and answered with its last button (the one that changes nothing).
    int askChoice(QWidget*, const QString&, const QStringList& buttons) override
    {
        ++questions;
        return static_cast<int>(buttons.size()) - 1;
    }
    int questions = 0;
};

// An open project window: a document loaded from path and its view, shown and laid out.
struct Window {
    std::unique_ptr<BenchDoc> doc;
    std::unique_ptr<COrvelProjectEditorView> view;

    // The findings and the misspelt words of a large project are found in slices between the window's events;
    // unless told not to, the window waits for both, so that no later measurement takes their slices along.
    explicit Window(const std::string& path, bool waitForFindings = true)
    {
        doc = std::make_unique<BenchDoc>();
        doc->loadFromPath(QString::fromStdString(path));
        view = std::make_unique<COrvelProjectEditorView>(doc.get());
        view->resize(800, 600);
        view->OnInitialUpdate();
        view->show();
        QCoreApplication::processEvents();
        while (waitForFindings && (doc->GetFindings().isChecking() || doc->GetSpelling().isChecking()))
            QCoreApplication::processEvents();
    }
    ~Window()
    {
        view.reset();
        doc.reset();
    }
};

void BM_Load(benchmark::State& state)
{
    for (auto _ : state) {
        auto kb = std::make_unique<CKnowledgeBase>();
        kb->Load(g_paths.project);
        benchmark::DoNotOptimize(kb->GetCount());
        state.PauseTiming();
        kb.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_OpenAndFill(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = std::make_unique<Window>(g_paths.project, false);
        benchmark::DoNotOptimize(window->view->currentEntry());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAndFill)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

// The findings of the opened project, found in slices on the window's thread: the time until the last slice,
// and the longest the window went without its events meanwhile.
double g_longestFindingSliceMs = 0;

void BM_FindingsInSlices(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>(g_paths.project, false);
        state.ResumeTiming();
        auto before = std::chrono::steady_clock::now();
        while (window->doc->GetFindings().isChecking()) {
            QCoreApplication::processEvents();
            const auto now = std::chrono::steady_clock::now();
            g_longestFindingSliceMs
                = std::max(g_longestFindingSliceMs, std::chrono::duration<double, std::milli>(now - before).count());
            before = now;
        }
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FindingsInSlices)->Unit(benchmark::kMillisecond)->Iterations(3);

// One window kept open for the small operations; closed before the application ends.
std::unique_ptr<Window> g_projectWindow;

Window& projectWindow()
{
    if (!g_projectWindow)
        g_projectWindow = std::make_unique<Window>(g_paths.project);
    // A row before may have left a check going (an undone merge checks afresh): the next row does not time it.
    while (g_projectWindow->doc->GetFindings().isChecking() || g_projectWindow->doc->GetSpelling().isChecking())
        QCoreApplication::processEvents();
    return *g_projectWindow;
}

void typeKey(QWidget* target, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void BM_Keystroke(benchmark::State& state)
{
    Window& window = projectWindow();
    window.view->FillList(0);
    QWidget* edit = window.view->control(IDC_FIELD_EDIT0);
    edit->setFocus();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        typeKey(edit, Qt::Key_X, QStringLiteral("x"));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The worst case of the recovery record: every keystroke written and synced on its own, as if each came more
// than a second after the one before (the editor flushes at most once a second).
void BM_KeystrokeFlushed(benchmark::State& state)
{
    Window& window = projectWindow();
    window.view->FillList(0);
    QWidget* edit = window.view->control(IDC_FIELD_EDIT0);
    edit->setFocus();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        typeKey(edit, Qt::Key_X, QStringLiteral("x"));
        QCoreApplication::processEvents();
        if (!window.doc->FlushRecovery())
            state.SkipWithError("the recovery record was not written");
    }
}
BENCHMARK(BM_KeystrokeFlushed)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A project opened as File > Open opens it: its file watched, its content hash kept from the read.
struct OpenedWindow {
    std::unique_ptr<BenchDoc> doc;
    std::unique_ptr<COrvelProjectEditorView> view;

    explicit OpenedWindow(const std::string& path)
    {
        doc = std::make_unique<BenchDoc>();
        if (!doc->OnOpenDocument(QString::fromStdString(path)))
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
        view = std::make_unique<COrvelProjectEditorView>(doc.get());
        view->resize(800, 600);
        view->OnInitialUpdate();
        view->show();
        QCoreApplication::processEvents();
        // As Window does: otherwise every keystroke timed here takes a slice of the findings along.
        while (doc->GetFindings().isChecking() || doc->GetSpelling().isChecking())
            QCoreApplication::processEvents();
    }
};

// Another program touches the open file (a new time, not a byte changed): the watch looks at it on the window's
// thread, compares its bytes with those the open read, and asks nothing.
void BM_OutsideTouch(benchmark::State& state)
{
    AnswerPrompts prompts;
    Prompts::install(&prompts);
    OpenedWindow window(g_paths.project);
    std::int64_t second = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const timespec times[2] = { { 1'700'000'000 + ++second, 0 }, { 1'700'000'000 + second, 0 } };
        if (::utimensat(AT_FDCWD, g_paths.project.c_str(), times, 0) != 0)
            state.SkipWithError("cannot touch the project file");
        state.ResumeTiming();
        window.doc->GetFileGuard().watcher().checkNow();
        QCoreApplication::processEvents();
    }
    if (prompts.questions != 0 || window.doc->IsModified() || window.doc->GetUndoStack().count() != 0)
        state.SkipWithError("a touch that changed no byte asked or changed something");
    Prompts::install(nullptr);
}
BENCHMARK(BM_OutsideTouch)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first keystroke after the open, or after undoing back to the saved point, begins the recovery record:
// with the hash kept from the open it need not read the file again.
void BM_FirstKeystrokeAfterOpen(benchmark::State& state)
{
    OpenedWindow window(g_paths.project);
    window.view->FillList(0);
    QWidget* edit = window.view->control(IDC_FIELD_EDIT0);
    edit->setFocus();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        typeKey(edit, Qt::Key_X, QStringLiteral("x"));
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (!window.doc->GetRecoveryRecorder().isRecording())
            state.SkipWithError("the first change began no recovery record");
        window.doc->GetUndoStack().undo();
        window.doc->EndTyping();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstKeystrokeAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(20);

// A reply list of a megabyte in entry 1 of the open project, shown in the edits; the list shows the keys.
constexpr std::size_t kBigField = 1u << 20;

void showBigEntry(Window& window)
{
    if (window.doc->GetKnowledgeBase().GetEntry(1).m_strReplies.size() < kBigField)
        window.doc->SetEntryField(1, 4, std::string(kBigField, 'w'));
    window.doc->EndTyping();
    window.view->FillList(0);
    auto* list = static_cast<QListView*>(window.view->control(IDC_ENTRY_LIST));
    list->selectionModel()->setCurrentIndex(list->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    QCoreApplication::processEvents();
}

// Types a key per round at the end of the replies edit, which shows entry i's reply list of length bytes.
void typeAtEndOfReplies(benchmark::State& state, Window& window, int i, std::size_t length)
{
    auto* edit = static_cast<QLineEdit*>(window.view->control(IDC_FIELD_EDIT4));
    edit->setFocus();
    static_cast<FieldEdit*>(edit)->moveCursorTo(static_cast<FieldEdit*>(edit)->length());
    QCoreApplication::processEvents();
    for (auto _ : state) {
        typeKey(edit, Qt::Key_X, QStringLiteral("x"));
        QCoreApplication::processEvents();
    }
    if (window.doc->GetKnowledgeBase().GetEntry(i).m_strReplies.size() != length + state.iterations())
        state.SkipWithError("the keystrokes did not reach the entry");
}

void BM_KeystrokeInMegabyteField(benchmark::State& state)
{
    Window& window = projectWindow();
    showBigEntry(window);
    typeAtEndOfReplies(state, window, 1, kBigField);
}
BENCHMARK(BM_KeystrokeInMegabyteField)->Unit(benchmark::kMicrosecond)->Iterations(50);

// The same in entry 3's reply list of a megabyte of words, some of them misspelt, as a long text holds them.
void BM_KeystrokeInMegabyteOfWords(benchmark::State& state)
{
    Window& window = projectWindow();
    // The rows after this one see entry 3 as it was.
    const std::string original = window.doc->GetKnowledgeBase().GetEntry(3).m_strReplies;
    {
        const char* words[] = { "привет", "как", "дела", "превет", "мир", "карова", "hello", "wrld" };
        std::string utf8 = "|";
        for (std::size_t n = 0; utf8.size() < kBigField * 2; ++n)
            utf8 += std::string(words[n * 7 % std::size(words)]) + (n % 9 == 8 ? ". " : " ");
        std::string text;
        CodePage1251::fromUtf8(utf8, text);
        text.resize(kBigField);
        window.doc->SetEntryField(3, 4, text);
    }
    window.doc->EndTyping();
    window.view->FillList(0);
    auto* list = static_cast<QListView*>(window.view->control(IDC_ENTRY_LIST));
    list->selectionModel()->setCurrentIndex(list->model()->index(3, 0), QItemSelectionModel::ClearAndSelect);
    QCoreApplication::processEvents();
    typeAtEndOfReplies(state, window, 3, kBigField);
    window.doc->EndTyping();
    window.doc->SetEntryField(3, 4, original);
    window.doc->EndTyping();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_KeystrokeInMegabyteOfWords)->Unit(benchmark::kMicrosecond)->Iterations(50);

// The same in a reply list of 64 KiB, the size of a large one in practice.
void BM_KeystrokeIn64KField(benchmark::State& state)
{
    constexpr std::size_t kField = 64u << 10;
    Window& window = projectWindow();
    if (window.doc->GetKnowledgeBase().GetEntry(2).m_strReplies.size() < kField)
        window.doc->SetEntryField(2, 4, std::string(kField, 'w'));
    window.doc->EndTyping();
    window.view->FillList(0);
    auto* list = static_cast<QListView*>(window.view->control(IDC_ENTRY_LIST));
    list->selectionModel()->setCurrentIndex(list->model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
    typeAtEndOfReplies(state, window, 2, kField);
}
BENCHMARK(BM_KeystrokeIn64KField)->Unit(benchmark::kMicrosecond)->Iterations(50);

// Selecting, by turns, the entry with the megabyte field and the one before it.
void BM_SelectMegabyteEntry(benchmark::State& state)
{
    Window& window = projectWindow();
    showBigEntry(window);
    auto* list = static_cast<QListView*>(window.view->control(IDC_ENTRY_LIST));
    int row = 1;
    for (auto _ : state) {
        row = 1 - row;
        list->selectionModel()->setCurrentIndex(list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
    }
    if (window.view->currentEntry() != row)
        state.SkipWithError("the selection did not follow");
}
BENCHMARK(BM_SelectMegabyteEntry)->Unit(benchmark::kMicrosecond)->Iterations(50);

// The heap that 10,000 keystrokes in one field take, the field's own growth included: the history keeps a
// run of typing as one change of the bytes typed.
void BM_HistoryOfTypingRun(benchmark::State& state)
{
    for (auto _ : state) {
        COrvelProjectEditorDoc doc;
        std::string text = doc.GetKnowledgeBase().GetEntry(0).m_strReplies;
        const std::size_t before = mallinfo2().uordblks;
        for (int i = 0; i < 10'000; ++i) {
            text += static_cast<char>('a' + i % 26);
            doc.SetEntryField(0, 4, text);
        }
        const std::size_t after = mallinfo2().uordblks;
        state.counters["history_bytes"] = static_cast<double>(after - before);
        state.counters["changes"] = doc.GetUndoStack().count();
        if (doc.GetKnowledgeBase().GetEntry(0).m_strReplies != text)
            state.SkipWithError("the keystrokes did not reach the entry");
    }
}
BENCHMARK(BM_HistoryOfTypingRun)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EntryAdd(benchmark::State& state)
{
    Window& window = projectWindow();
    for (auto _ : state) {
        window.view->OnEntryAdd();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_EntryAdd)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_DeleteFirstEntry(benchmark::State& state)
{
    // A window of its own: the shared one holds the megabyte fields of the rows above, which deleting the entries
    // before them would show, and this row would time showing them.
    Window window(g_paths.project);
    // Deleting line 0 leaves line 0 selected, so every round deletes the first entry again.
    window.view->FillList(window.view->shownField());
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window.view->OnEntryDelete();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_DeleteFirstEntry)->Unit(benchmark::kMicrosecond)->Iterations(50);

void BM_FieldSwitch(benchmark::State& state)
{
    Window& window = projectWindow();
    int field = 0;
    for (auto _ : state) {
        field = (field + 1) % 5;
        window.view->FillList(field);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_FieldSwitch)->Unit(benchmark::kMicrosecond)->Iterations(50);

// The field switch on a bare Qt list view of the same size over the same texts, converted as a line converts
// them: what of the switch is Qt's own (a reset, the lines on screen laid out and painted).
class BareFieldModel : public QAbstractListModel {
public:
    explicit BareFieldModel(const CKnowledgeBase& kb)
        : m_kb(kb)
    {
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_kb.GetCount(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return TextCodec::toQString(m_kb.GetEntry(index.row()).GetField(m_nField));
    }
    void show(int field)
    {
        beginResetModel();
        m_nField = field;
        endResetModel();
    }

private:
    const CKnowledgeBase& m_kb;
    int m_nField = 0;
};

void BM_BareListFieldSwitch(benchmark::State& state)
{
    Window& window = projectWindow();
    const QWidget* ours = window.view->control(IDC_ENTRY_LIST);
    BareFieldModel model(window.doc->GetKnowledgeBase());
    QListView list;
    list.setUniformItemSizes(true);
    list.resize(ours->size());
    list.setModel(&model);
    list.show();
    QCoreApplication::processEvents();
    int field = 0;
    for (auto _ : state) {
        field = (field + 1) % 5;
        model.show(field);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_BareListFieldSwitch)->Unit(benchmark::kMicrosecond)->Iterations(50);

// The needles of the search benchmark; only the last entry's keys hold them.
const char* const kNeedles[2] = { "иголкаА", "иголкаБ" };

std::string toBytes(const char* utf8)
{
    auto bytes = TextCodec::fromQString(QString::fromUtf8(utf8));
    return bytes.value_or(std::string());
}

void BM_MemmemScan(benchmark::State& state)
{
    CKnowledgeBase kb;
    kb.Load(g_paths.search);
    const std::string needle = toBytes(kNeedles[0]);
    for (auto _ : state) {
        int found = -1;
        for (int j = 0; j < kb.GetCount(); ++j) {
            const std::string& f = kb.GetEntry(j).m_strKeys;
            if (!f.empty() && memmem(f.data(), f.size(), needle.data(), needle.size())) {
                found = j;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_MemmemScan)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Search(benchmark::State& state)
{
    Window window(g_paths.search);
    auto* edit = static_cast<QLineEdit*>(window.view->control(IDC_SEARCH_TEXT));
    int round = 0;
    for (auto _ : state) {
        // A text other than the last found one starts again from the first entry.
        state.PauseTiming();
        edit->setText(QString::fromUtf8(kNeedles[round++ % 2]));
        state.ResumeTiming();
        window.view->OnSearch();
        QCoreApplication::processEvents();
    }
    if (window.view->currentEntry() != kEntries - 1)
        state.SkipWithError("the search did not find the last entry");
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LoadSourceAndMerge(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<CKnowledgeBase>();
        target->Load(g_paths.project);
        state.ResumeTiming();
        CKnowledgeBase source;
        source.Load(g_paths.source);
        target->MergeEntries(source);
        benchmark::DoNotOptimize(target->GetCount());
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadSourceAndMerge)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MergeCommand(benchmark::State& state)
{
    AnswerPrompts prompts;
    prompts.path = QString::fromStdString(g_paths.source);
    Prompts::install(&prompts);
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>(g_paths.project);
        state.ResumeTiming();
        window->view->OnAddFromFile();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (window->doc->GetKnowledgeBase().GetCount() != kEntries + kEntries / 2)
            state.SkipWithError("the merge did not append the new half");
        window.reset();
        state.ResumeTiming();
    }
    Prompts::install(nullptr);
}
BENCHMARK(BM_MergeCommand)->Unit(benchmark::kMillisecond)->Iterations(3);

// A window on the project after the merge command has appended the new half of the source: 500,000 entries.
std::unique_ptr<Window> g_mergedWindow;

Window& mergedWindow()
{
    if (!g_mergedWindow) {
        AnswerPrompts prompts;
        prompts.path = QString::fromStdString(g_paths.source);
        Prompts::install(&prompts);
        g_mergedWindow = std::make_unique<Window>(g_paths.project);
        g_mergedWindow->view->OnAddFromFile();
        QCoreApplication::processEvents();
        Prompts::install(nullptr);
    }
    return *g_mergedWindow;
}

void BM_MergeUndo(benchmark::State& state)
{
    Window& window = mergedWindow();
    QUndoStack& history = window.doc->GetUndoStack();
    for (auto _ : state) {
        history.undo();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (window.doc->GetKnowledgeBase().GetCount() != kEntries)
            state.SkipWithError("the undo did not take the appended entries back");
        history.redo();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeUndo)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MergeRedo(benchmark::State& state)
{
    Window& window = mergedWindow();
    QUndoStack& history = window.doc->GetUndoStack();
    for (auto _ : state) {
        state.PauseTiming();
        history.undo();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        history.redo();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (window.doc->GetKnowledgeBase().GetCount() != kEntries + kEntries / 2)
            state.SkipWithError("the redo did not append the new half again");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeRedo)->Unit(benchmark::kMillisecond)->Iterations(3);

// A reply list of 20,000 items, about 1 MB, in entry 0 of the project window; the item editor shows it.
struct ItemPanelSetUp {
    ItemEditorPanel panel;
    ItemPanelSetUp()
    {
        Window& window = projectWindow();
        std::string replies;
        for (int i = 0; replies.size() < (1 << 20); ++i)
            replies += "|ответ номер " + std::to_string(i) + " из длинного списка ответов";
        window.doc->SetEntryField(1, 4, replies);
        window.view->FillList(4);
        panel.resize(400, 600);
        panel.show();
        QCoreApplication::processEvents();
    }
};
std::unique_ptr<ItemPanelSetUp> g_itemPanel;

ItemPanelSetUp& itemPanel()
{
    if (!g_itemPanel)
        g_itemPanel = std::make_unique<ItemPanelSetUp>();
    return *g_itemPanel;
}

void BM_ItemPanelShowEntry(benchmark::State& state)
{
    ItemPanelSetUp& setUp = itemPanel();
    COrvelProjectEditorDoc* doc = projectWindow().doc.get();
    for (auto _ : state) {
        setUp.panel.ShowField(doc, 1, 4);
        QCoreApplication::processEvents();
        state.PauseTiming();
        setUp.panel.ShowField(doc, 0, 4);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ItemPanelShowEntry)->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_ItemPanelKeystroke(benchmark::State& state)
{
    ItemPanelSetUp& setUp = itemPanel();
    setUp.panel.ShowField(projectWindow().doc.get(), 1, 4);
    ItemTextEdit& editor = setUp.panel.editor();
    editor.setFocus();
    // In the middle of the list, as an author edits a reply there.
    setUp.panel.setCursorPosition(setUp.panel.items().rows() / 2, 0);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        typeKey(&editor, Qt::Key_X, QStringLiteral("x"));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ItemPanelKeystroke)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The same two figures on bare Qt widgets, for what of the item panel's time is Qt's own: a list view of one
// size rows showing, by turns, three items and the panel's 20,000 (a reset, a layout, the rows on screen
// painted), and a one-line plain text editor taking a key.
void BM_BareListShow(benchmark::State& state)
{
    QStringList items;
    for (int i = 0; items.size() < 20000; ++i)
        items.append(QStringLiteral("ответ номер %1 из длинного списка ответов").arg(i));
    QStringListModel many(items);
    QStringListModel few(QStringList { QStringLiteral("Привет тебе, _NAME_!"), QStringLiteral("День добрый!") });
    QListView list;
    list.setUniformItemSizes(true);
    list.resize(400, 600);
    list.setModel(&few);
    list.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        list.setModel(&many);
        list.setCurrentIndex(many.index(0));
        QCoreApplication::processEvents();
        state.PauseTiming();
        list.setModel(&few);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareListShow)->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_BareEditorKeystroke(benchmark::State& state)
{
    QPlainTextEdit editor;
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    editor.resize(400, 24);
    editor.setPlainText(QStringLiteral("ответ номер 10000 из длинного списка ответов"));
    editor.show();
    editor.setFocus();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        typeKey(&editor, Qt::Key_X, QStringLiteral("x"));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_BareEditorKeystroke)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A plain model of a million rows that makes each row's text when asked, and the removal of its first row:
// what of the window's delete of entry 0 is Qt's own list view taking a row out and painting the rows on screen.
class CountingRows : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_nRows; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return QStringLiteral("|ключ номер %1").arg(m_nFirst + index.row());
    }
    void removeFirst()
    {
        beginRemoveRows(QModelIndex(), 0, 0);
        ++m_nFirst;
        --m_nRows;
        endRemoveRows();
    }

private:
    int m_nFirst = 0;
    int m_nRows = 1'000'000;
};

void BM_BareListDeleteFirst(benchmark::State& state)
{
    CountingRows rows;
    QListView list;
    list.setUniformItemSizes(true);
    list.resize(300, 560);
    list.setModel(&rows);
    list.setCurrentIndex(rows.index(0));
    list.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        rows.removeFirst();
        list.setCurrentIndex(rows.index(0));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_BareListDeleteFirst)->Unit(benchmark::kMicrosecond)->Iterations(50);

// The filter: a million entries narrowed to those holding a text, each update beside memmem on the same texts.
// Two texts alternate, so every update is a new one; each matches 111,111 keys ("key1" in "|key1", "|key10" ...).
const char* const kFilterTexts[2] = { "key1", "key2" };

void memmemScan(benchmark::State& state, bool allFields)
{
    CKnowledgeBase kb;
    kb.Load(g_paths.project);
    int round = 0;
    for (auto _ : state) {
        const std::string needle = kFilterTexts[round++ % 2];
        std::vector<int> found;
        for (int j = 0; j < kb.GetCount(); ++j) {
            const KbEntry& entry = kb.GetEntry(j);
            for (int k = 0; k < (allFields ? 5 : 1); ++k) {
                const std::string& f = entry.GetField(k);
                if (memmem(f.data(), f.size(), needle.data(), needle.size())) {
                    found.push_back(j);
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(found.data());
    }
}

void BM_FilterMemmemScan(benchmark::State& state)
{
    memmemScan(state, false);
}
BENCHMARK(BM_FilterMemmemScan)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FilterMemmemScanAllFields(benchmark::State& state)
{
    memmemScan(state, true);
}
BENCHMARK(BM_FilterMemmemScanAllFields)->Unit(benchmark::kMillisecond)->Iterations(10);

// A filter update as typing makes it: the new text in the bar, then the window's events until the scan's slices
// are done and the list shows the result.
void filterUpdates(benchmark::State& state, const char* const texts[2], int fieldChoice, bool matchCase, bool regex)
{
    Window window(g_paths.project);
    window.view->OnEditFilter();
    FilterBar& bar = window.view->filterBar();
    bar.controls().fieldBox().setCurrentIndex(bar.controls().fieldBox().findData(fieldChoice));
    bar.controls().caseButton().setChecked(matchCase);
    bar.controls().regexButton().setChecked(regex);
    QCoreApplication::processEvents();
    int round = 0;
    for (auto _ : state) {
        bar.edit().setText(QString::fromUtf8(texts[round++ % 2]));
        while (window.view->isFiltering())
            QCoreApplication::processEvents();
    }
    auto* list = static_cast<QListView*>(window.view->control(IDC_ENTRY_LIST));
    if (list->model()->rowCount() != 111111)
        state.SkipWithError("the filter did not show the 111,111 matching entries");
}

void BM_FilterPlain(benchmark::State& state)
{
    filterUpdates(state, kFilterTexts, MatchControls::kShownField, true, false);
}
BENCHMARK(BM_FilterPlain)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FilterPlainAllFields(benchmark::State& state)
{
    filterUpdates(state, kFilterTexts, -1, true, false);
}
BENCHMARK(BM_FilterPlainAllFields)->Unit(benchmark::kMillisecond)->Iterations(10);

const char* const kFilterTextsUpper[2] = { "KEY1", "KEY2" };

void BM_FilterCaseInsensitive(benchmark::State& state)
{
    filterUpdates(state, kFilterTextsUpper, MatchControls::kShownField, false, false);
}
BENCHMARK(BM_FilterCaseInsensitive)->Unit(benchmark::kMillisecond)->Iterations(10);

const char* const kFilterPatterns[2] = { "^\\|key1\\d*$", "^\\|key2\\d*$" };

void BM_FilterRegex(benchmark::State& state)
{
    filterUpdates(state, kFilterPatterns, MatchControls::kShownField, true, true);
}
BENCHMARK(BM_FilterRegex)->Unit(benchmark::kMillisecond)->Iterations(5);

// Replace-all through the dialog: the 100,000 "ty" of the second lists become "vy", as one change; then its undo.
constexpr int kReplaced = kEntries / 10;

struct ReplaceWindow {
    Window window { g_paths.project };
    ReplaceDlg* dlg = nullptr;

    ReplaceWindow()
    {
        window.view->OnEditReplace();
        dlg = ReplaceDlg::of(window.view.get());
        dlg->m_controls.fieldBox().setCurrentIndex(dlg->m_controls.fieldBox().findData(1));
        dlg->m_controls.caseButton().setChecked(true);
        dlg->m_editFind.setText(QStringLiteral("ty"));
        dlg->m_editReplace.setText(QStringLiteral("vy"));
        QCoreApplication::processEvents();
    }
    bool replaced() const { return dlg->m_labelResult.text().endsWith(QString::number(kReplaced)); }
};

void BM_ReplaceAll(benchmark::State& state)
{
    ReplaceWindow r;
    QUndoStack& history = r.window.doc->GetUndoStack();
    for (auto _ : state) {
        r.dlg->m_btnReplaceAll.click();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (!r.replaced() || history.count() != 1)
            state.SkipWithError("the replace did not make 100,000 replacements as one change");
        history.undo();
        history.clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReplaceUndo(benchmark::State& state)
{
    ReplaceWindow r;
    QUndoStack& history = r.window.doc->GetUndoStack();
    for (auto _ : state) {
        state.PauseTiming();
        r.dlg->m_btnReplaceAll.click();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        history.undo();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (r.window.doc->GetKnowledgeBase().GetEntry(0).m_strList2 != "|ty|skazal")
            state.SkipWithError("the undo did not take the replacements back");
        history.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReplaceUndo)->Unit(benchmark::kMillisecond)->Iterations(5);

// Several entries at once: the selection as the list holds it after clicks (one range of rows), then a command.
void selectRows(Window& window, int first, int last)
{
    auto* list = static_cast<QListView*>(window.view->control(IDC_ENTRY_LIST));
    QAbstractItemModel* model = list->model();
    list->selectionModel()->setCurrentIndex(model->index(first, 0), QItemSelectionModel::ClearAndSelect);
    list->selectionModel()->select(
        QItemSelection(model->index(first, 0), model->index(last, 0)), QItemSelectionModel::ClearAndSelect);
    QCoreApplication::processEvents();
}

// One entry one place down and back up, each a move of its own (Alt+Down, Alt+Up).
void BM_MoveOneEntry(benchmark::State& state)
{
    Window& window = projectWindow();
    selectRows(window, kEntries / 2, kEntries / 2);
    bool down = true;
    for (auto _ : state) {
        window.view->OnEntryMove(
            down ? COrvelProjectEditorView::MoveKind::Down : COrvelProjectEditorView::MoveKind::Up);
        QCoreApplication::processEvents();
        down = !down;
    }
}
BENCHMARK(BM_MoveOneEntry)->Unit(benchmark::kMicrosecond)->Iterations(100);

// A window of its own for the large block commands, whose undo the next row times.
std::unique_ptr<Window> g_blockWindow;

Window& blockWindow()
{
    if (!g_blockWindow)
        g_blockWindow = std::make_unique<Window>(g_paths.project);
    return *g_blockWindow;
}

void undoOnce(Window& window)
{
    window.doc->GetUndoStack().undo();
    QCoreApplication::processEvents();
}

// 100,000 selected entries from the tenth on to the end (Alt+End), then the undo of it.
void BM_MoveBlockToEnd(benchmark::State& state)
{
    Window& window = blockWindow();
    for (auto _ : state) {
        state.PauseTiming();
        selectRows(window, kEntries / 10, kEntries / 10 + 99999);
        state.ResumeTiming();
        window.view->OnEntryMove(COrvelProjectEditorView::MoveKind::End);
        QCoreApplication::processEvents();
        state.PauseTiming();
        undoOnce(window);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MoveBlockToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MoveBlockToEndUndo(benchmark::State& state)
{
    Window& window = blockWindow();
    for (auto _ : state) {
        state.PauseTiming();
        selectRows(window, kEntries / 10, kEntries / 10 + 99999);
        window.view->OnEntryMove(COrvelProjectEditorView::MoveKind::End);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        undoOnce(window);
    }
}
BENCHMARK(BM_MoveBlockToEndUndo)->Unit(benchmark::kMillisecond)->Iterations(3);

// The clipboard holding 100,000 copied entries, pasted after the middle entry (reading their JSON included),
// then the undo of the paste.
void copyBlock(Window& window)
{
    selectRows(window, 0, 99999);
    window.view->OnEntryCopy();
    selectRows(window, kEntries / 2, kEntries / 2);
}

void BM_Paste100k(benchmark::State& state)
{
    Window& window = blockWindow();
    copyBlock(window);
    for (auto _ : state) {
        window.view->OnEntryPaste();
        QCoreApplication::processEvents();
        state.PauseTiming();
        undoOnce(window);
        selectRows(window, kEntries / 2, kEntries / 2);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Paste100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Paste100kUndo(benchmark::State& state)
{
    Window& window = blockWindow();
    copyBlock(window);
    for (auto _ : state) {
        state.PauseTiming();
        window.view->OnEntryPaste();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        undoOnce(window);
        state.PauseTiming();
        selectRows(window, kEntries / 2, kEntries / 2);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Paste100kUndo)->Unit(benchmark::kMillisecond)->Iterations(3);

// Ctrl+A in the list of a million lines, and Delete of all of them but the current one (taken out by Ctrl+click).
void BM_SelectAll(benchmark::State& state)
{
    Window& window = blockWindow();
    auto* list = static_cast<QListView*>(window.view->control(IDC_ENTRY_LIST));
    for (auto _ : state) {
        state.PauseTiming();
        selectRows(window, 3, 3);
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
        QApplication::sendEvent(list, &press);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteAllButOne(benchmark::State& state)
{
    Window& window = blockWindow();
    auto* list = static_cast<QListView*>(window.view->control(IDC_ENTRY_LIST));
    for (auto _ : state) {
        state.PauseTiming();
        selectRows(window, 3, 3);
        list->selectAll();
        list->selectionModel()->select(list->model()->index(3, 0), QItemSelectionModel::Deselect);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        window.view->OnEntryDelete();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (window.doc->GetKnowledgeBase().GetCount() != 1) {
            state.SkipWithError("the delete left more than one entry");
            break;
        }
        undoOnce(window);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteAllButOne)->Unit(benchmark::kMillisecond)->Iterations(3);

// Collects the real time per iteration of every benchmark by its function's name, for the ratios printed at the
// end; of a benchmark run several times, the median of the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    std::map<std::string, double> counters;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            if (median || !medians.count(name))
                seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
            if (median)
                medians.insert(name);
            for (const auto& [counter, value] : run.counters)
                counters[name + "." + counter] = value.value;
        }
    }

private:
    std::set<std::string> medians;
};

// A row of the table: a benchmark's time beside another's, and its target (0: the figure alone).
struct Row {
    const char* what;
    const char* measured;
    const char* against;
    double target;
    bool below; // the figure must stay under the target rather than at most reach it
};

constexpr Row kRows[] = {
    { "open (load and fill) / Load", "BM_OpenAndFill", "BM_Load", 1.2, false },
    { "keystroke (history recording) / Load", "BM_Keystroke", "BM_Load", 0.01, true },
    { "all findings, in slices on the window's thread / Load", "BM_FindingsInSlices", "BM_Load", 1.0, false },
    { "keystroke, recovery record written and synced / Load", "BM_KeystrokeFlushed", "BM_Load", 0.01, true },
    { "keystroke in a 1 MB field / Load", "BM_KeystrokeInMegabyteField", "BM_Load", 0.05, true },
    { "keystroke in a 1 MB field of words / Load", "BM_KeystrokeInMegabyteOfWords", "BM_Load", 0.01, true },
    { "keystroke in a 64 KB field / Load", "BM_KeystrokeIn64KField", "BM_Load", 0.01, true },
    { "select the entry of a 1 MB field / Load", "BM_SelectMegabyteEntry", "BM_Load", 0.05, true },
    { "add / Load", "BM_EntryAdd", "BM_Load", 0.01, true },
    { "delete entry 0 / Load", "BM_DeleteFirstEntry", "BM_Load", 0.005, true },
    { "field switch / Load", "BM_FieldSwitch", "BM_Load", 0.01, true },
    { "field switch / the same on a bare list view", "BM_FieldSwitch", "BM_BareListFieldSwitch", 0, false },
    { "search (last entry) / memmem scan", "BM_Search", "BM_MemmemScan", 2.0, false },
    { "merge command / (Load source + MergeEntries)", "BM_MergeCommand", "BM_LoadSourceAndMerge", 1.2, false },
    { "undo of a merge of 500,000 entries / Load", "BM_MergeUndo", "BM_Load", 1.0, false },
    { "redo of a merge of 500,000 entries / Load", "BM_MergeRedo", "BM_Load", 1.0, false },
    { "filter update / memmem scan (shown field)", "BM_FilterPlain", "BM_FilterMemmemScan", 2.0, false },
    { "filter update / memmem scan (all fields)", "BM_FilterPlainAllFields", "BM_FilterMemmemScanAllFields", 2.0,
        false },
    { "case-insensitive filter update / memmem scan", "BM_FilterCaseInsensitive", "BM_FilterMemmemScan", 4.0, false },
    { "regular-expression filter update / memmem scan", "BM_FilterRegex", "BM_FilterMemmemScan", 20.0, false },
    { "replace-all of 100,000 matches / Load", "BM_ReplaceAll", "BM_Load", 1.0, false },
    { "undo of that replace-all / Load", "BM_ReplaceUndo", "BM_Load", 1.0, false },
    { "outside touch, no byte changed (window's time) / Load", "BM_OutsideTouch", "BM_Load", 0.3, false },
    { "first keystroke after the open / Load", "BM_FirstKeystrokeAfterOpen", "BM_Load", 0.01, true },
    { "item panel: show a 1 MB list / Load", "BM_ItemPanelShowEntry", "BM_Load", 0.05, true },
    { "item panel: keystroke in a 1 MB list / Load", "BM_ItemPanelKeystroke", "BM_Load", 0.01, true },
    { "item panel: show a 1 MB list / bare list view of its items", "BM_ItemPanelShowEntry", "BM_BareListShow", 0,
        false },
    { "bare list view: show 20,000 items / Load", "BM_BareListShow", "BM_Load", 0, false },
    { "bare one-line editor: keystroke / Load", "BM_BareEditorKeystroke", "BM_Load", 0, false },
    { "bare list view of a million rows: delete row 0 / Load", "BM_BareListDeleteFirst", "BM_Load", 0, false },
    { "delete entry 0 / bare list view's delete of row 0", "BM_DeleteFirstEntry", "BM_BareListDeleteFirst", 0, false },
    { "move one entry one place / Load", "BM_MoveOneEntry", "BM_Load", 0.005, true },
    { "move 100,000 entries to the end / Load", "BM_MoveBlockToEnd", "BM_Load", 0.3, true },
    { "undo of that move / Load", "BM_MoveBlockToEndUndo", "BM_Load", 0.3, true },
    { "paste 100,000 entries (JSON read included) / Load", "BM_Paste100k", "BM_Load", 1.0, true },
    { "undo of that paste / Load", "BM_Paste100kUndo", "BM_Load", 1.0, true },
    { "Ctrl+A on a million lines / Load", "BM_SelectAll", "BM_Load", 1.0, true },
    { "delete all but one of a million / Load", "BM_DeleteAllButOne", "BM_Load", 1.0, true },
};

void printRow(const char* what, double figure, double target, bool below, const char* unit = "")
{
    if (target == 0) {
        std::printf("%-64s %9.5f%s  (no target)\n", what, figure, unit);
        return;
    }
    std::printf("%-64s %9.5f%s  (target %s %g) %s\n", what, figure, unit, below ? "<" : "<=", target,
        (below ? figure < target : figure <= target) ? "met" : "MISSED");
}

void printRows(RatioReporter& r)
{
    std::printf("\nTargets of this run:\n");
    for (const Row& row : kRows) {
        if (r.seconds.count(row.measured) && r.seconds.count(row.against))
            printRow(row.what, r.seconds[row.measured] / r.seconds[row.against], row.target, row.below);
        if (std::string_view(row.measured) == "BM_FindingsInSlices" && g_longestFindingSliceMs > 0)
            std::printf("%-64s %9.1f ms (a slice is %lld ms)\n", "longest pause of the window while finding",
                g_longestFindingSliceMs, static_cast<long long>(ProjectFindings::kSlice.count()));
    }
    const std::string history = "BM_HistoryOfTypingRun.history_bytes";
    if (r.counters.count(history))
        printRow("heap after 10,000 keystrokes in one field, MB", r.counters[history] / (1 << 20), 1.0, true);
}

} // namespace

int main(int argc, char** argv)
{
    // The editor's own heap set-up, so that what is measured here is what it does.
    HeapTuning::CoalesceFreedBlocks();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    // The recovery records of the benchmark's projects stay out of the user's own.
    qputenv("XDG_STATE_HOME", QDir(dir.path()).filePath("state").toUtf8());
    g_paths.project = QDir(dir.path()).filePath("project.op").toStdString();
    g_paths.search = QDir(dir.path()).filePath("search.op").toStdString();
    g_paths.source = QDir(dir.path()).filePath("source.op").toStdString();
    writeProject(g_paths.project, kEntries, [](int i) { return "|key" + std::to_string(i); });
    std::string needles(1, '|');
    needles += toBytes(kNeedles[0]);
    needles += '|';
    needles += toBytes(kNeedles[1]);
    writeProject(
        g_paths.search, kEntries, [&](int i) { return i == kEntries - 1 ? needles : "|key" + std::to_string(i); });
    // Even entries repeat keys of the project, odd ones are new.
    writeProject(g_paths.source, kEntries,
        [](int i) { return i % 2 ? "|new" + std::to_string(i) : "|key" + std::to_string(i); });

    // The editor's main frame reads the spelling dictionaries as it starts, before any project opens: so here.
    SpellService::instance();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_itemPanel.reset();
    g_blockWindow.reset();
    g_projectWindow.reset();
    g_mergedWindow.reset();

    printRows(reporter);
    std::fflush(stdout);
    return 0;
}
