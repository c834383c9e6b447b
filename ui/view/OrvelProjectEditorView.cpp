#include "OrvelProjectEditorView.h"

#include "Application.h"
#include "Cp1251Validator.h"
#include "DocManager.h"
#include "EditPanelStyle.h"
#include "ExchangeFileReader.h"
#include "FileErrorText.h"
#include "FrameworkIds.h"
#include "KbFormat.h"
#include "KbFormats.h"
#include "LineEditSpelling.h"
#include "LocalFileName.h"
#include "MdiChildWindow.h"
#include "MdiMainWindow.h"
#include "OrvelProjectEditorDoc.h"
#include "ProjectPropertiesDlg.h"
#include "Prompts.h"
#include "Resource.h"
#include "RoundTripCheck.h"
#include "SpellService.h"
#include "StatisticsDlg.h"
#include "TextCodec.h"
#include "TextSplice.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTimer>
#include <QUndoGroup>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The form's geometry in client pixels. A length is a fixed part, plus the client's width (x, width) or height
// (y, height) where it follows the right or bottom edge.
struct Length {
    int fixed;
    bool plusClient;
    int of(int client) const { return plusClient ? client + fixed : fixed; }
};
struct FormPlace {
    Length x, y, width, height;
};
constexpr FormPlace kSearchPlace { { 4, false }, { 4, false }, { -7, true }, { 15, false } };
constexpr FormPlace kListPlace { { 4, false }, { 23, false }, { -7, true }, { -118, true } };
// Row 0 of the radios and edits; row k lies kRowPitch * k pixels below it, so the last one ends 3 above the bottom.
constexpr FormPlace kRadioPlace { { 4, false }, { -90, true }, { 13, false }, { 15, false } };
constexpr FormPlace kEditPlace { { 20, false }, { -90, true }, { -23, true }, { 15, false } };
constexpr int kRowPitch = 18;
constexpr int kRows = 5;

// The form's font, "Tahoma" 8; where it is missing, the UI font at that size, so that text fits the 15-pixel
// rows of the form.
QFont formFont()
{
    const QString tahoma = QStringLiteral("Tahoma");
    QFont font = QFontDatabase::families().contains(tahoma, Qt::CaseInsensitive) ? QFont(tahoma) : QApplication::font();
    font.setPointSize(8);
    return font;
}

// A row's field name, for screen readers, as a tool tip and as the status-bar prompt: the rows carry no label.
void nameControl(QWidget& widget, const char* name)
{
    const QString text = QString::fromUtf8(name);
    widget.setAccessibleName(text);
    widget.setToolTip(text);
    widget.setStatusTip(text);
}

void setId(QWidget& widget, const char* name, int id)
{
    widget.setObjectName(QString::fromLatin1(name));
    widget.setProperty("controlId", id);
}

} // namespace

COrvelProjectEditorView::COrvelProjectEditorView(COrvelProjectEditorDoc* document, QWidget* parent)
    : View(document, parent)
    , m_model(document->GetKnowledgeBase())
    , m_radioGroup(this)
    , m_editSearch(this)
    , m_btnSearch(this)
    , m_radioField0(this)
    , m_radioField1(this)
    , m_radioField3(this)
    , m_radioField2(this)
    , m_radioField4(this)
    , m_editField0(this)
    , m_editField1(this)
    , m_listEntries(this)
    , m_editField2(this)
    , m_editField3(this)
    , m_editField4(this)
    , m_find(*this)
    , m_shaping(*this)
{
    setMinimumSize(300, 250);
    setFont(formFont());
    setControlsUp();
    setCommandsUp();

    connect(document, &COrvelProjectEditorDoc::entryChanged, this, &COrvelProjectEditorView::onEntryChanged);
    connect(document, &COrvelProjectEditorDoc::entryInserted, this, &COrvelProjectEditorView::onEntryInserted);
    connect(document, &COrvelProjectEditorDoc::entryRemoved, this, &COrvelProjectEditorView::onEntryRemoved);
    connect(document, &COrvelProjectEditorDoc::entriesReset, this, &COrvelProjectEditorView::onEntriesReset);
    connect(document, &COrvelProjectEditorDoc::entriesMerged, this, &COrvelProjectEditorView::onEntriesMerged);
    connect(document, &COrvelProjectEditorDoc::entriesChanged, this, &COrvelProjectEditorView::onEntriesChanged);
    connect(document, &COrvelProjectEditorDoc::entriesMoved, this, &COrvelProjectEditorView::onEntriesMoved);
    connect(document, &COrvelProjectEditorDoc::entriesInserted, this, &COrvelProjectEditorView::onEntriesInserted);
    connect(document, &COrvelProjectEditorDoc::entriesRemoved, this, &COrvelProjectEditorView::onEntriesRemoved);
    connect(document, &COrvelProjectEditorDoc::problemToShow, this, &COrvelProjectEditorView::onProblemToShow);
    m_model.setProblems(&document->GetProblems());
    m_model.setFindings(&document->GetFindings());
}

COrvelProjectEditorDoc* COrvelProjectEditorView::GetDocument() const
{
    return static_cast<COrvelProjectEditorDoc*>(View::GetDocument());
}

QWidget* COrvelProjectEditorView::control(int id)
{
    switch (id) {
    case IDC_SEARCH_TEXT:
        return &m_editSearch;
    case IDC_SEARCH:
        return &m_btnSearch;
    case IDC_ENTRY_LIST:
        return &m_listEntries;
    default:
        break;
    }
    if (id >= IDC_FIELD_EDIT0 && id <= IDC_FIELD_EDIT4)
        return &fieldEdit(id - IDC_FIELD_EDIT0);
    if (id >= IDC_FIELD_RADIO0 && id <= IDC_FIELD_RADIO4)
        return &fieldRadio(id - IDC_FIELD_RADIO0);
    return nullptr;
}

void COrvelProjectEditorView::setControlsUp()
{
    static const char* const editIds[5]
        = { "IDC_FIELD_EDIT0", "IDC_FIELD_EDIT1", "IDC_FIELD_EDIT2", "IDC_FIELD_EDIT3", "IDC_FIELD_EDIT4" };
    static const char* const radioIds[5]
        = { "IDC_FIELD_RADIO0", "IDC_FIELD_RADIO1", "IDC_FIELD_RADIO2", "IDC_FIELD_RADIO3", "IDC_FIELD_RADIO4" };

    auto setEditUp = [this](QLineEdit& edit) {
        // A reply list may run to megabytes; the edit shows and returns it whole.
        edit.setMaxLength(std::numeric_limits<int>::max());
        edit.setValidator(new Cp1251Validator(&edit));
        edit.installEventFilter(this);
    };

    setId(m_editSearch, "IDC_SEARCH_TEXT", IDC_SEARCH_TEXT);
    setEditUp(m_editSearch);
    nameControl(m_editSearch, IDS_SEARCH_NAME);

    // The form's default button: never shown, it turns Enter anywhere in the form into the search command.
    setId(m_btnSearch, "IDC_SEARCH", IDC_SEARCH);
    m_btnSearch.setText(QString::fromUtf8(IDS_SEARCH_BUTTON));
    m_btnSearch.setFocusPolicy(Qt::NoFocus);
    m_btnSearch.hide();
    connect(&m_btnSearch, &QPushButton::clicked, this, &COrvelProjectEditorView::issueSearchCommand);

    m_radioGroup.setExclusive(true);
    // A child of the view: it outlives the edits, which are the view's members.
    EditPanelStyle* panelStyle = EditPanelStyle::create(this);
    for (int k = 0; k < 5; ++k) {
        QRadioButton& radio = fieldRadio(k);
        setId(radio, radioIds[k], IDC_FIELD_RADIO0 + k);
        nameControl(radio, IDS_FIELD_NAMES[k]);
        radio.installEventFilter(this);
        m_radioGroup.addButton(&radio, k);

        FieldEdit& edit = fieldEdit(k);
        setId(edit, editIds[k], IDC_FIELD_EDIT0 + k);
        edit.setSource([this, k] { return currentField(k); },
            [this, k](qsizetype pos, qsizetype length, std::string bytes) {
                return writeSplice(k, pos, length, std::move(bytes));
            });
        setEditUp(edit);
        if (panelStyle)
            edit.setStyle(panelStyle);
        nameControl(edit, IDS_FIELD_NAMES[k]);
        // textChanged covers every change (typing, paste, cut, drops); code that sets texts holds m_bUpdating,
        // so only the user's changes go to the document.
        connect(&edit, &QLineEdit::textChanged, this, [this, k] { writeBack(k); });
        new LineEditSpelling(edit, k);
    }
    // A dictionary that is missing is told once, by the first window, once it stands.
    QTimer::singleShot(0, this, [this] {
        if (const QString notice = SpellService::instance().takeMissingNotice(); !notice.isEmpty())
            showStatusMessage(notice);
    });
    // A radio switched on in any way (a key, an accessibility client's Toggle, setChecked) shows its field; a
    // click, also on the radio that is on already, rebuilds the list when it ends, so a pressed radio waits for it.
    connect(&m_radioGroup, &QButtonGroup::idPressed, this, [this] { m_bRadioPressed = true; });
    connect(&m_radioGroup, &QButtonGroup::idReleased, this, [this] { m_bRadioPressed = false; });
    connect(&m_radioGroup, &QButtonGroup::idToggled, this, [this](int k, bool checked) {
        if (checked && !m_bUpdating && !m_bRadioPressed)
            FillList(k);
    });
    connect(&m_radioGroup, &QButtonGroup::idClicked, this, [this](int k) { FillList(k); });

    setId(m_listEntries, "IDC_ENTRY_LIST", IDC_ENTRY_LIST);
    // Shift and Ctrl with clicks and arrows select several lines; Ctrl+A selects every shown line.
    m_listEntries.setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listEntries.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listEntries.setTextElideMode(Qt::ElideNone);
    m_listEntries.setModel(&m_model);
    // The mark of a line with a problem is no taller than its text.
    const int markSize = m_listEntries.fontMetrics().height() - 2;
    m_listEntries.setIconSize(QSize(markSize, markSize));
    m_listEntries.installEventFilter(this);
    connect(m_listEntries.selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &COrvelProjectEditorView::onListSelectionChanged);
    connect(m_listEntries.selectionModel(), &QItemSelectionModel::currentChanged, this,
        &COrvelProjectEditorView::onListSelectionChanged);
    connect(&m_listEntries, &EntryListView::dragRequested, &m_shaping, &EntryShapingController::OnEntryDrag);
    connect(&m_listEntries, &EntryListView::dragOver, &m_shaping, &EntryShapingController::onDragOver);
    connect(&m_listEntries, &EntryListView::dropped, &m_shaping, &EntryShapingController::onDropped);

    // Tab order of the form.
    setTabOrder(&m_editField0, &m_editField1);
    setTabOrder(&m_editField1, &m_editField2);
    setTabOrder(&m_editField2, &m_editField3);
    setTabOrder(&m_editField3, &m_editField4);
    setTabOrder(&m_editField4, &m_listEntries);
    setTabOrder(&m_listEntries, &m_radioField0);
    setTabOrder(&m_radioField0, &m_editSearch);
}

void COrvelProjectEditorView::setCommandsUp()
{
    addCommand(IDC_SEARCH, [this] { OnSearch(); });
    addCommand(ID_ENTRY_ADD, [this] { OnEntryAdd(); });
    addCommand(ID_ENTRY_DELETE, [this] { OnEntryDelete(); });
    addCommand(
        ID_ENTRY_MOVE_UP, [this] { OnEntryMove(MoveKind::Up); }, [this] { return m_shaping.canMove(MoveKind::Up); });
    addCommand(
        ID_ENTRY_MOVE_DOWN, [this] { OnEntryMove(MoveKind::Down); },
        [this] { return m_shaping.canMove(MoveKind::Down); });
    addCommand(
        ID_ENTRY_MOVE_TOP, [this] { OnEntryMove(MoveKind::Top); }, [this] { return m_shaping.canMove(MoveKind::Top); });
    addCommand(
        ID_ENTRY_MOVE_END, [this] { OnEntryMove(MoveKind::End); }, [this] { return m_shaping.canMove(MoveKind::End); });
    const auto hasSelection = [this] { return m_listEntries.selectionModel()->hasSelection(); };
    addCommand(
        ID_ENTRY_COPY, [this] { OnEntryCopy(); }, hasSelection);
    addCommand(
        ID_ENTRY_CUT, [this] { OnEntryCut(); }, hasSelection);
    addCommand(
        ID_ENTRY_PASTE, [this] { OnEntryPaste(); }, &EntryShapingController::canPaste);
    addCommand(
        ID_ENTRY_DUPLICATE, [this] { OnEntryDuplicate(); }, hasSelection);
    addCommand(
        ID_ENTRY_INSERT_AFTER, [this] { OnEntryInsertAfter(); }, [this] { return m_nCurrent >= 0; });
    addCommand(ID_PROJECT_PROPERTIES, [this] { OnProjectProperties(); });
    addCommand(ID_ADD_FROM_FILE, [this] { OnAddFromFile(); });
    addCommand(ID_EDIT_FILTER, [this] { OnEditFilter(); });
    addCommand(ID_EDIT_REPLACE, [this] { OnEditReplace(); });
    addCommand(ID_EDIT_GOTO, [this] { OnEditGoTo(); });
    addCommand(ID_VIEW_STATISTICS, [this] { OnViewStatistics(); });
}

const CKnowledgeBase& COrvelProjectEditorView::knowledgeBase() const
{
    return GetDocument()->GetKnowledgeBase();
}

FieldEdit& COrvelProjectEditorView::fieldEdit(int k)
{
    FieldEdit* const edits[5] = { &m_editField0, &m_editField1, &m_editField2, &m_editField3, &m_editField4 };
    return *edits[k];
}

QRadioButton& COrvelProjectEditorView::fieldRadio(int k)
{
    QRadioButton* const radios[5] = { &m_radioField0, &m_radioField1, &m_radioField2, &m_radioField3, &m_radioField4 };
    return *radios[k];
}

std::string& COrvelProjectEditorView::editBuffer(int k)
{
    std::string* const buffers[5] = { &m_strEdit0, &m_strEdit1, &m_strEdit2, &m_strEdit3, &m_strEdit4 };
    return *buffers[k];
}

void COrvelProjectEditorView::OnInitialUpdate()
{
    View::OnInitialUpdate();

    m_nLayoutState = LayoutState::InitialLayout;
    OnSize(0, width(), height());
    m_nLayoutState = LayoutState::Ready;

    m_radioField0.setChecked(true);
    FillList(0);

    const bool wasUpdating = std::exchange(m_bUpdating, true);
    m_editSearch.setText(QString::fromUtf8(IDS_SEARCH_PROMPT));
    m_bUpdating = wasUpdating;
    // The first control of the form takes the keyboard when the window comes up.
    m_editField0.setFocus();

    // The entry pane of the main window shows the current entry of the active window.
    if (auto* mainFrame = qobject_cast<MdiMainWindow*>(window())) {
        connect(mainFrame, &MdiMainWindow::activeFrameChanged, this, [this](MdiChildWindow* frame) {
            if (!frame || frame != GetParentFrame())
                return;
            SetStatusPaneText(ID_INDICATOR_ENTRY, entryPaneText());
        });
    }
}

void COrvelProjectEditorView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    OnSize(0, width(), height());
}

void COrvelProjectEditorView::OnSize(int, int cx, int cy)
{
    if (m_nLayoutState != LayoutState::BeforeInitialUpdate) {
        // top and shorter take part of the place from its top (the filter bar's); a length below zero is zero.
        const auto place = [cx, cy](QWidget& widget, const FormPlace& where, int top = 0, int shorter = 0) {
            widget.setGeometry(where.x.of(cx), where.y.of(cy) + top, std::max(0, where.width.of(cx)),
                std::max(0, where.height.of(cy) - shorter));
        };
        const auto placeRows = [&](bool radios, bool bottomFirst) {
            for (int i = 0; i < kRows; ++i) {
                const int k = bottomFirst ? kRows - 1 - i : i;
                if (radios)
                    place(fieldRadio(k), kRadioPlace, kRowPitch * k);
                else
                    place(fieldEdit(k), kEditPlace, kRowPitch * k);
            }
        };
        // The filter bar, while shown, takes the top of the list's place.
        FilterBar& filterBar = m_find.filterBar();
        const int barHeight = filterBar.isVisibleTo(this) ? filterBar.sizeHint().height() : 0;
        const int barSpace = barHeight > 0 ? barHeight + 4 : 0;
        const auto placeList = [&] {
            if (barHeight > 0)
                place(filterBar, { kListPlace.x, kListPlace.y, kListPlace.width, { barHeight, false } });
            place(m_listEntries, kListPlace, barSpace, barSpace);
        };

        // Growing moves the bottom rows first, shrinking the top ones, so that controls never pass over
        // each other on the way.
        if (cy > m_nLastCy) {
            placeRows(true, true);
            placeRows(false, true);
            placeList();
            place(m_editSearch, kSearchPlace);
        } else {
            placeRows(true, false);
            place(m_editSearch, kSearchPlace);
            placeList();
            placeRows(false, false);
        }
    }
    m_nLastCy = cy;
}

void COrvelProjectEditorView::FillList(int nField)
{
    m_nField = nField;
    {
        const QScopedValueRollback quiet(m_bUpdating, true);
        m_model.showField(nField);
        fieldRadio(nField).setChecked(true);
    }
    // Under a filter the first line is the first entry it shows.
    if (m_model.rowCount() > 0) {
        selectLine(m_model.entryAt(0));
        LoadSelectedEntry();
    } else {
        showNoEntry();
    }
    if (!m_model.isFiltered())
        m_nCurrent = 0;
    emit currentShown();
    // A filter on the shown field now looks at the new one.
    m_find.shownFieldChanged();
}

void COrvelProjectEditorView::LoadSelectedEntry()
{
    const int i = selectedLine();
    if (i < 0)
        return;
    // Typing after another entry was selected (by a click, the search, a refill) is a change of its own.
    GetDocument()->EndTyping();
    loadEntry(i, true);
}

void COrvelProjectEditorView::loadEntry(int i, bool showIndex)
{
    m_nCurrent = i;
    for (int k = 0; k < 5; ++k)
        fieldEdit(k).setEnabled(true);
    const KbEntry& entry = knowledgeBase().GetEntry(i);
    for (int k = 4; k >= 0; --k)
        showFieldText(k, entry.GetField(k), 0);
    if (showIndex)
        SetStatusPaneText(ID_INDICATOR_ENTRY, entryPaneText());
    emit currentShown();
}

void COrvelProjectEditorView::showFieldText(int k, const std::string& text, int cursor)
{
    FieldEdit& edit = fieldEdit(k);
    const QScopedValueRollback quiet(m_bUpdating, true);
    try {
        // A long text is not copied: the edit reads it where the entry keeps it.
        if (static_cast<qsizetype>(text.size()) > FieldEdit::kLongText)
            editBuffer(k).clear();
        else if (editBuffer(k) != text)
            editBuffer(k) = text;
        edit.showText(text, cursor);
    } catch (const std::bad_alloc&) {
        // The edit shows nothing rather than a part: typing into it would write the part back.
        editBuffer(k).clear();
        edit.showText(std::string_view(), 0);
        edit.setEnabled(false);
        showOutOfMemory();
    }
}

void COrvelProjectEditorView::writeBack(int k)
{
    if (m_bUpdating || fieldEdit(k).isLong())
        return;
    if (m_nCurrent < 0 || m_nCurrent >= knowledgeBase().GetCount())
        return;
    // Only the edit that changed is converted; the validator lets only code-page characters in.
    try {
        std::optional<std::string> text = TextCodec::fromQString(fieldEdit(k).QLineEdit::text());
        if (!text)
            return;
        editBuffer(k) = std::move(*text);
        GetDocument()->SetEntryField(m_nCurrent, k, editBuffer(k));
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        showFieldText(k, knowledgeBase().GetEntry(m_nCurrent).GetField(k), 0);
        return;
    }
    // A paste that made the text long hands it to the long edit, which does not copy it on every keystroke.
    if (editBuffer(k).size() > static_cast<std::size_t>(FieldEdit::kLongText))
        showFieldText(k, knowledgeBase().GetEntry(m_nCurrent).GetField(k), static_cast<int>(fieldEdit(k).cursor()));
}

std::string_view COrvelProjectEditorView::currentField(int k) const
{
    if (m_nCurrent < 0 || m_nCurrent >= knowledgeBase().GetCount())
        return {};
    return knowledgeBase().GetEntry(m_nCurrent).GetField(k);
}

bool COrvelProjectEditorView::writeSplice(int k, qsizetype pos, qsizetype length, std::string bytes)
{
    if (m_bUpdating || m_nCurrent < 0 || m_nCurrent >= knowledgeBase().GetCount())
        return false;
    try {
        GetDocument()->ReplaceInEntryField(
            m_nCurrent, k, static_cast<std::size_t>(pos), static_cast<std::size_t>(length), std::move(bytes));
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return false;
    }
    return true;
}

void COrvelProjectEditorView::showOutOfMemory()
{
    Prompts::instance().showMessage(this, QString::fromUtf8(IDS_OUT_OF_MEMORY));
}

bool COrvelProjectEditorView::isActiveView() const
{
    const auto* mainFrame = qobject_cast<const MdiMainWindow*>(window());
    return !mainFrame || mainFrame->GetActiveView() == this;
}

bool COrvelProjectEditorView::isHistoryKey(const QKeyEvent& key) const
{
    const auto* mainFrame = qobject_cast<const MdiMainWindow*>(window());
    return mainFrame && mainFrame->IsHistoryKey(key);
}

int COrvelProjectEditorView::selectedLine() const
{
    // The entry index of the list's current line, which is selected: under a filter lines and entries differ.
    const QModelIndex current = m_listEntries.selectionModel()->currentIndex();
    if (!current.isValid() || !m_listEntries.selectionModel()->isSelected(current))
        return -1;
    return m_model.entryAt(current.row());
}

std::vector<std::pair<int, int>> COrvelProjectEditorView::selectedRowRuns() const
{
    // The selection's ranges may overlap (Ctrl clicks): joined here, never one row at a time.
    std::vector<std::pair<int, int>> runs;
    const QItemSelection selection = m_listEntries.selectionModel()->selection();
    runs.reserve(static_cast<std::size_t>(selection.size()));
    const int rows = m_model.rowCount();
    for (const QItemSelectionRange& range : selection) {
        const int top = std::max(range.top(), 0);
        const int bottom = std::min(range.bottom(), rows - 1);
        if (top <= bottom)
            runs.emplace_back(top, bottom);
    }
    std::sort(runs.begin(), runs.end());
    std::vector<std::pair<int, int>> joined;
    for (const auto& run : runs) {
        if (!joined.empty() && run.first <= joined.back().second + 1)
            joined.back().second = std::max(joined.back().second, run.second);
        else
            joined.push_back(run);
    }
    return joined;
}

std::vector<EntryBlockMove::Run> COrvelProjectEditorView::selectedEntryRuns() const
{
    std::vector<EntryBlockMove::Run> runs;
    for (const auto& [top, bottom] : selectedRowRuns()) {
        if (!m_model.isFiltered()) {
            runs.push_back({ top, bottom - top + 1 });
            continue;
        }
        // Under a filter neighbouring lines may show entries apart.
        for (int row = top; row <= bottom; ++row) {
            const int entry = m_model.entryAt(row);
            if (!runs.empty() && runs.back().first + runs.back().length == entry)
                ++runs.back().length;
            else
                runs.push_back({ entry, 1 });
        }
    }
    return runs;
}

void COrvelProjectEditorView::selectEntryRuns(const std::vector<EntryBlockMove::Run>& runs)
{
    QItemSelection selection;
    for (const EntryBlockMove::Run& run : runs) {
        const int top = m_model.firstLineFrom(run.first);
        const int bottom = m_model.firstLineFrom(run.first + run.length) - 1;
        if (top <= bottom)
            selection.select(m_model.index(top), m_model.index(bottom));
    }
    const bool wasUpdating = std::exchange(m_bUpdating, true);
    QItemSelectionModel& model = *m_listEntries.selectionModel();
    model.select(selection, QItemSelectionModel::ClearAndSelect);
    const QModelIndex current = m_model.index(m_model.lineOf(m_nCurrent));
    if (current.isValid()) {
        model.setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        m_listEntries.scrollTo(current);
    }
    m_bUpdating = wasUpdating;
    showEntryPane();
}

QString COrvelProjectEditorView::entryPaneText() const
{
    if (m_nCurrent < 0)
        return QString();
    const QString current = QString::number(static_cast<unsigned>(m_nCurrent));
    long long selected = 0;
    for (const auto& [top, bottom] : selectedRowRuns())
        selected += bottom - top + 1;
    return selected > 1 ? QString::fromUtf8(IDS_ENTRY_PANE_SELECTED).arg(current).arg(selected) : current;
}

void COrvelProjectEditorView::showEntryPane()
{
    if (isActiveView())
        SetStatusPaneText(ID_INDICATOR_ENTRY, entryPaneText());
}

void COrvelProjectEditorView::selectLine(int row)
{
    const bool wasUpdating = std::exchange(m_bUpdating, true);
    // row is an entry index. An entry that code selects is always shown, also when a filter would hide it.
    int lineRow = m_model.lineOf(row);
    if (lineRow < 0 && row >= 0 && row < knowledgeBase().GetCount())
        lineRow = m_model.showEntry(row);
    const QModelIndex line = m_model.index(lineRow);
    if (line.isValid()) {
        m_listEntries.selectionModel()->setCurrentIndex(line, QItemSelectionModel::ClearAndSelect);
        m_listEntries.scrollTo(line);
    } else {
        m_listEntries.selectionModel()->clear();
    }
    m_bUpdating = wasUpdating;
    if (m_model.isFiltered())
        m_find.updateFilterCount();
}

void COrvelProjectEditorView::onListSelectionChanged()
{
    if (m_bUpdating)
        return;
    // The current line cannot be unselected by the user: with no line selected the current entry is again.
    if (!m_listEntries.selectionModel()->hasSelection()) {
        if (m_model.lineOf(m_nCurrent) >= 0)
            selectLine(m_nCurrent);
        showEntryPane();
        return;
    }
    const int current = m_model.entryAt(m_listEntries.selectionModel()->currentIndex().row());
    if (current >= 0 && current != m_nCurrent) {
        GetDocument()->EndTyping();
        loadEntry(current, true);
    }
    showEntryPane();
}

bool COrvelProjectEditorView::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && isHistoryKey(*static_cast<QKeyEvent*>(event))) {
        // There is one history: the window's undo and redo take the key, and while they have nothing to do
        // the key does nothing, rather than the edit's own undo.
        event->ignore();
        return true;
    }
    const bool dragEvent
        = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop;
    if (edit && dragEvent) {
        // Dragged entries are no text to put into a field: their JSON would land in it.
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData() && drop->mimeData()->hasFormat(QString::fromLatin1(IDS_ENTRIES_MIME_TYPE))) {
            drop->ignore();
            return true;
        }
    }
    if (edit && event->type() == QEvent::FocusOut && edit != &m_editSearch)
        GetDocument()->EndTyping();
    if (edit && event->type() == QEvent::ContextMenu) {
        showContextMenu(*edit, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            m_btnSearch.click();
            return true;
        }
        // Alt with an arrow, Home or End is a move command; while it has nothing to move, the list does not take
        // the key for going to another line.
        const bool moveKey = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Home
            || key->key() == Qt::Key_End;
        if (moveKey && mods == Qt::AltModifier && watched == &m_listEntries)
            return true;
        // Cut, copy and paste in the list act on entries; in an edit box they keep their editing meaning.
        if (watched == &m_listEntries) {
            const int id = key->matches(QKeySequence::Copy) ? ID_ENTRY_COPY
                : key->matches(QKeySequence::Cut)           ? ID_ENTRY_CUT
                : key->matches(QKeySequence::Paste)         ? ID_ENTRY_PASTE
                                                            : 0;
            if (id != 0) {
                issueCommand(id);
                return true;
            }
        }
        // Delete in the list deletes the selected entries; elsewhere it keeps its editing meaning.
        if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier && watched == &m_listEntries) {
            issueCommand(ID_ENTRY_DELETE);
            return true;
        }
    }
    return View::eventFilter(watched, event);
}

void COrvelProjectEditorView::showContextMenu(QLineEdit& edit, const QPoint& globalPos)
{
    // The edit's own menu, but its undo and redo are the document's. Qt puts them first in an editable edit's
    // menu (and names them from 6.5 on).
    auto* field = qobject_cast<FieldEdit*>(&edit);
    std::unique_ptr<QMenu> menu(field ? field->createContextMenu() : edit.createStandardContextMenu());
    if (auto* spelling = edit.findChild<LineEditSpelling*>(QString(), Qt::FindDirectChildrenOnly))
        spelling->addToMenu(*menu, edit.mapFromGlobal(globalPos));
    auto* mainFrame = qobject_cast<MdiMainWindow*>(window());
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        const bool named = !action->objectName().isEmpty();
        const bool undo = named ? action->objectName() == QLatin1String("edit-undo") : i == 0 && !edit.isReadOnly();
        const bool redo = named ? action->objectName() == QLatin1String("edit-redo") : i == 1 && !edit.isReadOnly();
        if (!undo && !redo)
            continue;
        disconnect(action, nullptr, &edit, nullptr);
        if (!mainFrame) {
            action->setEnabled(false);
            continue;
        }
        QUndoGroup& history = mainFrame->GetUndoGroup();
        action->setEnabled(undo ? history.canUndo() : history.canRedo());
        connect(action, &QAction::triggered, &history, undo ? &QUndoGroup::undo : &QUndoGroup::redo);
    }
    menu->exec(globalPos);
}

void COrvelProjectEditorView::issueSearchCommand()
{
    issueCommand(IDC_SEARCH);
}

void COrvelProjectEditorView::issueCommand(int id)
{
    // Through the main frame's route, as the tool bar's button does; a view outside a main frame is its own route.
    if (auto* mainFrame = qobject_cast<MdiMainWindow*>(window()); mainFrame && mainFrame->RouteCommand(id))
        return;
    OnCmdMsg(id);
}

int COrvelProjectEditorView::FindNext(int nAfter, const std::string& text) const
{
    const CKnowledgeBase& kb = knowledgeBase();
    const int count = kb.GetCount();
    if (nAfter >= count)
        return -1;
    // Under a filter only the entries of its lines are looked at, in their order.
    const int first = std::max(nAfter + 1, 0);
    const int lines = m_model.rowCount();
    for (int line = m_model.firstLineFrom(first); line < lines; ++line) {
        const int j = m_model.entryAt(line);
        if (j < first || j >= count)
            continue;
        const std::string& f = kb.GetEntry(j).GetField(m_nField);
        if (f.empty())
            continue;
        if (text.empty() || memmem(f.data(), f.size(), text.data(), text.size()) != nullptr)
            return j;
    }
    return -1;
}

void COrvelProjectEditorView::OnSearch()
{
    const std::optional<std::string> text = TextCodec::fromQString(m_editSearch.text());
    if (!text)
        return;
    const int sel = selectedLine();
    const int nAfter = *text != m_strLastSearch ? -1 : sel;
    const int i = FindNext(nAfter, *text);
    if (i < 0) {
        // Nothing changes, but the author learns that nothing was found.
        ShowTransientMessage(QString::fromUtf8(IDS_SEARCH_NOT_FOUND).arg(m_editSearch.text()));
        return;
    }
    selectLine(i);
    LoadSelectedEntry();
    m_strLastSearch = *text;
}

void COrvelProjectEditorView::OnEntryAdd()
{
    const int last = GetDocument()->AddEntry();
    selectLine(last);
    LoadSelectedEntry();
}

void COrvelProjectEditorView::OnEntryDelete()
{
    if (knowledgeBase().GetCount() < 2) {
        ShowTransientMessage(QString::fromUtf8(IDS_LAST_ENTRY_KEPT));
        return;
    }
    // The selected lines go, also when the current line is not among them (taken out by Ctrl+click).
    const std::vector<EntryBlockMove::Run> runs = selectedEntryRuns();
    if (runs.empty())
        return;
    std::int64_t count = 0;
    for (const EntryBlockMove::Run& run : runs)
        count += run.length;
    // Every entry cannot go, as the last one cannot.
    if (count >= knowledgeBase().GetCount()) {
        ShowTransientMessage(QString::fromUtf8(IDS_LAST_ENTRY_KEPT));
        return;
    }
    const int line = m_model.lineOf(runs.front().first);
    if (count == 1)
        GetDocument()->RemoveEntry(runs.front().first);
    else
        GetDocument()->RemoveEntryRuns(runs);
    showLineAfterRemoval(line);
}

void COrvelProjectEditorView::showLineAfterRemoval(int line)
{
    // The line that took its place, or the new last line; under a filter there may be none left.
    const int row = std::min(line, m_model.rowCount() - 1);
    if (row < 0) {
        showNoEntry();
        return;
    }
    selectLine(m_model.entryAt(row));
    LoadSelectedEntry();
}

void COrvelProjectEditorView::showInserted(int at, int count)
{
    GetDocument()->EndTyping();
    selectLine(at);
    loadEntry(at, true);
    selectEntryRuns({ { at, count } });
}

void COrvelProjectEditorView::showStatusMessage(const QString& message)
{
    if (auto* frame = qobject_cast<MdiMainWindow*>(window()))
        frame->statusBar()->showMessage(message, 5000);
}

void COrvelProjectEditorView::OnEntryInsertAfter()
{
    if (m_nCurrent < 0)
        return;
    const int at = GetDocument()->InsertNewEntry(m_nCurrent + 1);
    selectLine(at);
    LoadSelectedEntry();
}

void COrvelProjectEditorView::onEntriesMoved(const EntryBlockMove& move, bool forward)
{
    {
        const QScopedValueRollback quiet(m_bUpdating, true);
        m_model.linesMoved(move, forward);
    }
    m_find.entriesShifted();
    if (m_nLayoutState != LayoutState::Ready)
        return;
    if (m_nCurrent >= 0)
        m_nCurrent = move.Map(m_nCurrent, forward);
    if (!isActiveView()) {
        // Another window keeps its current entry, in its new place.
        if (m_nCurrent >= 0)
            selectLine(m_nCurrent);
        emit currentShown();
        return;
    }
    // The window that moved them (or undid the move) shows the moved entries selected where they are now.
    if (forward) {
        selectEntryRuns({ { move.Target(), move.Count() } });
    } else {
        selectEntryRuns(move.Runs());
    }
    emit currentShown();
}

void COrvelProjectEditorView::onEntriesInserted(int first, int count)
{
    {
        const QScopedValueRollback quiet(m_bUpdating, true);
        m_model.linesInserted(first, count);
    }
    m_find.entriesShifted();
    m_find.updateFilterCount();
    if (m_nLayoutState != LayoutState::Ready)
        return;
    if (GetDocument()->IsReplayingHistory() && isActiveView()) {
        // Entries that came back: the first is current and all of them are selected.
        showInserted(first, count);
        return;
    }
    if (first <= m_nCurrent) {
        m_nCurrent += count;
        emit currentShown();
    }
    selectLine(m_nCurrent);
}

void COrvelProjectEditorView::onEntriesRemoved(int first, int count)
{
    {
        const QScopedValueRollback quiet(m_bUpdating, true);
        m_model.linesRemoved(first, count);
    }
    m_find.entriesShifted();
    m_find.updateFilterCount();
    if (m_nLayoutState != LayoutState::Ready)
        return;
    const bool replayedHere = GetDocument()->IsReplayingHistory() && isActiveView();
    if (m_nCurrent >= first + count && !replayedHere) {
        m_nCurrent -= count;
        emit currentShown();
        selectLine(m_nCurrent);
        return;
    }
    if (m_nCurrent < first && !replayedHere) {
        selectLine(m_nCurrent);
        return;
    }
    // As a delete here would: the line that took their place, or the new last line.
    const int row = std::min(m_model.firstLineFrom(first), m_model.rowCount() - 1);
    if (row < 0) {
        showNoEntry();
        return;
    }
    const int entry = m_model.entryAt(row);
    GetDocument()->EndTyping();
    selectLine(entry);
    loadEntry(entry, replayedHere || isActiveView());
}

void COrvelProjectEditorView::OnProjectProperties()
{
    KbHeader header = knowledgeBase().GetHeader();
    CProjectPropertiesDlg dlg;
    dlg.m_strName = header.m_strName;
    dlg.m_strDescription = header.m_strDescription;
    dlg.m_strPartnerName = header.m_strPartnerName;
    dlg.m_strAuthor = header.m_strAuthor;
    dlg.m_strAuthorMail = header.m_strAuthorMail;
    if (Prompts::instance().runDialog(dlg) != QDialog::Accepted)
        return;
    header.m_strName = dlg.m_strName;
    header.m_strDescription = dlg.m_strDescription;
    header.m_strPartnerName = dlg.m_strPartnerName;
    header.m_strAuthor = dlg.m_strAuthor;
    header.m_strAuthorMail = dlg.m_strAuthorMail;
    // A change also when no text changed: "Сохранить" always marks the project modified.
    GetDocument()->SetHeader(header);
}

void COrvelProjectEditorView::OnAddFromFile()
{
    const QString path = promptMergeSource();
    if (path.isEmpty())
        return;

    CKnowledgeBase source;
    // A read error after the open: nothing was merged; reported as a failed open, like File > Open does.
    const auto failed = [this, &path](const QString& reason) {
        Prompts::instance().showMessage(this,
            Document::FileFailureMessage(
                QString::fromLatin1(FrameworkText::FailedToOpenDocument), QFileInfo(path).absoluteFilePath(), reason));
    };
    // A JSON or CSV file (an export of a project) is read in its format, and what it cannot give is told; any
    // other file is read as a project file.
    const KbFormat* format = KbFormats::byFileName(LocalFileName::encode(path).toStdString());
    try {
        if (format && format != &KbFormats::projectFile()) {
            QString error;
            std::optional<CKnowledgeBase> read;
            if (const std::optional<QByteArray> bytes = ExchangeFileReader::readFile(path, error))
                read = ExchangeFileReader::fromBytes(*bytes, *format, error);
            if (!read) {
                Prompts::instance().showMessage(this,
                    QString::fromUtf8(IDS_ADD_FROM_FILE_FAILED)
                        .arg(u'«' + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) + u'»', error));
                return;
            }
            source = std::move(*read);
        } else {
            // Its result is not looked at: a file that cannot be opened leaves the source without entries.
            source.Load(LocalFileName::encode(path).toStdString());
        }
    } catch (const std::exception& error) {
        failed(FileErrorText::reason(error));
        return;
    }
    if (source.GetCount() == 0)
        return;
    const int offered = source.GetCount();
    const int before = knowledgeBase().GetCount();
    GetDocument()->MergeEntries(std::move(source));
    FillList(m_nField);
    // Entries whose key list the project has already stay out: the author learns how many came in.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    ShowTransientMessage(QString::fromUtf8(IDS_ENTRIES_ADDED)
                             .arg(russian.toString(knowledgeBase().GetCount() - before), russian.toString(offered)));
}

void COrvelProjectEditorView::ShowProblem(int entry, int field)
{
    if (entry == RoundTripCheck::kHeader) {
        OnProjectProperties();
        return;
    }
    if (entry < 0 || entry >= knowledgeBase().GetCount() || field < 0 || field > 4)
        return;
    // Shown even when the filter hides it.
    selectLine(entry);
    LoadSelectedEntry();
    fieldEdit(field).setFocus();
}

void COrvelProjectEditorView::onProblemToShow(int entry, int field)
{
    // One window shows it: the active one if it shows this project, else this project's first, which comes to
    // the front.
    const auto* mainFrame = qobject_cast<const MdiMainWindow*>(window());
    const View* active = mainFrame ? mainFrame->GetActiveView() : nullptr;
    const bool projectActive = active && active->GetDocument() == GetDocument();
    if (projectActive ? !isActiveView() : GetDocument()->GetViews().value(0) != this)
        return;
    if (!projectActive) {
        if (MdiChildWindow* frame = GetParentFrame())
            frame->mdiArea()->setActiveSubWindow(frame);
    }
    // The properties dialog is not opened unasked: a header text is shown in the problem panel only.
    if (entry != RoundTripCheck::kHeader)
        ShowProblem(entry, field);
}

QString COrvelProjectEditorView::promptMergeSource()
{
    // File > Open's prompt with the name filled in, offering every format a project is read from; a view without
    // an application object asks the same way.
    const QString title = QString::fromLatin1(FrameworkText::OpenTitle);
    const QString fileName = QString::fromUtf8(IDS_MERGE_FILE_NAME);
    QStringList filters;
    for (const KbFormat* format : KbFormats::all())
        filters.append(QString::fromUtf8(format->filter().data(), static_cast<qsizetype>(format->filter().size())));
    filters.append(QString::fromLatin1(FrameworkText::AllFilesFilter));
    if (Application* app = Application::instance())
        return app->GetDocManager().DoPromptFileName(title, fileName, filters);
    return DocManager().DoPromptFileName(title, fileName, filters);
}

void COrvelProjectEditorView::onEntryChanged(int index, int field, int changeEnd)
{
    if (field == m_nField) {
        // A line shows the start of its text only: typing further on in a long text leaves it as it was.
        const TextSplice* splice = GetDocument()->TellingSplice();
        if (!splice || splice->position() < EntryListModel::kShownBytes)
            m_model.lineChanged(index);
    }
    if (m_nLayoutState != LayoutState::Ready)
        return;
    if (GetDocument()->IsReplayingHistory() && isActiveView()) {
        // Undo or redo: the changed entry comes into view with the changed field.
        if (index != m_nCurrent || selectedLine() != index)
            selectLine(index);
        loadEntry(index, true);
        // The cursor where the change ends, so that the edit scrolls to it even in a long text.
        showFieldText(field, knowledgeBase().GetEntry(index).GetField(field), changeEnd);
        fieldEdit(field).setFocus();
        return;
    }
    if (index != m_nCurrent)
        return;
    // Another window typed into the entry shown here (the window that typed already shows it): show it, so this
    // view never writes back a stale text.
    showFieldText(field, knowledgeBase().GetEntry(index).GetField(field), static_cast<int>(fieldEdit(field).cursor()));
}

void COrvelProjectEditorView::onEntryInserted(int index)
{
    {
        const QScopedValueRollback quiet(m_bUpdating, true);
        m_model.lineInserted(index);
    }
    m_find.entryInserted(index);
    if (m_nLayoutState != LayoutState::Ready)
        return;
    if (GetDocument()->IsReplayingHistory() && isActiveView()) {
        // An entry that came back: it becomes current.
        selectLine(index);
        loadEntry(index, true);
        return;
    }
    if (index <= m_nCurrent) {
        ++m_nCurrent;
        emit currentShown();
    }
    selectLine(m_nCurrent);
}

void COrvelProjectEditorView::onEntryRemoved(int index)
{
    const int oldLine = m_model.lineOf(index);
    {
        const QScopedValueRollback quiet(m_bUpdating, true);
        m_model.lineRemoved(index);
    }
    m_find.entryRemoved(index);
    if (m_nLayoutState != LayoutState::Ready)
        return;
    const bool replayedHere = GetDocument()->IsReplayingHistory() && isActiveView();
    if (index < m_nCurrent && !replayedHere) {
        --m_nCurrent;
        emit currentShown();
        selectLine(m_nCurrent);
    } else if (index == m_nCurrent || replayedHere) {
        // As a delete here would: the line that took its place, or the new last line.
        const int line = oldLine >= 0 ? oldLine : m_model.firstLineFrom(index);
        const int row = std::min(line, m_model.rowCount() - 1);
        if (row < 0) {
            showNoEntry();
            return;
        }
        const int entry = m_model.entryAt(row);
        selectLine(entry);
        loadEntry(entry, replayedHere);
    } else {
        selectLine(m_nCurrent);
    }
}

void COrvelProjectEditorView::onEntriesReset()
{
    {
        const QScopedValueRollback quiet(m_bUpdating, true);
        m_model.showField(m_nField);
    }
    m_nCurrent = std::clamp(m_nCurrent, 0, std::max(0, knowledgeBase().GetCount() - 1));
    if (m_nLayoutState == LayoutState::Ready && m_model.rowCount() > 0) {
        if (GetDocument()->IsReplayingHistory() && isActiveView()) {
            // A merge undone or redone shows the list as the merge did: from its first line.
            FillList(m_nField);
        } else {
            selectLine(m_nCurrent);
            loadEntry(m_nCurrent, false);
        }
    }
    m_find.entriesReset();
}

void COrvelProjectEditorView::onEntriesMerged(
    int first, int count, bool appended, const std::vector<int>& authorsChanged)
{
    {
        const QScopedValueRollback quiet(m_bUpdating, true);
        // Under a filter the appended entries wait for the filter to look at them, as after a fresh filter.
        if (appended && !m_model.isFiltered())
            m_model.linesInserted(first, count);
        else if (!appended)
            m_model.linesRemoved(first, count);
        m_model.linesChanged(authorsChanged);
    }
    m_nCurrent = std::clamp(m_nCurrent, 0, std::max(0, knowledgeBase().GetCount() - 1));
    if (m_nLayoutState == LayoutState::Ready && m_model.rowCount() > 0) {
        if (GetDocument()->IsReplayingHistory() && isActiveView()) {
            // A merge undone or redone shows the list as the merge did: from its first line (under a filter, the
            // first entry it shows once the filter has looked at the merged entries below).
            selectLine(m_model.entryAt(0));
            LoadSelectedEntry();
            if (!m_model.isFiltered())
                m_nCurrent = 0;
            emit currentShown();
        } else {
            selectLine(m_nCurrent);
            loadEntry(m_nCurrent, false);
        }
    }
    // A filter looks at the entries that came and at the authors that changed as a fresh filter would.
    m_find.entriesReset();
    m_find.updateFilterCount();
}

void COrvelProjectEditorView::onEntriesChanged(const std::vector<int>& indexes)
{
    m_model.linesChanged(indexes);
    if (m_nLayoutState != LayoutState::Ready || indexes.empty())
        return;
    const bool currentChanged = std::binary_search(indexes.begin(), indexes.end(), m_nCurrent);
    if (GetDocument()->IsReplayingHistory() && isActiveView()) {
        // A replace undone or redone: the current entry shows it, or else the first entry it changed.
        const int shown = currentChanged ? m_nCurrent : indexes.front();
        selectLine(shown);
        loadEntry(shown, true);
        return;
    }
    if (!currentChanged)
        return;
    const KbEntry& entry = knowledgeBase().GetEntry(m_nCurrent);
    for (int k = 0; k < 5; ++k)
        showFieldText(k, entry.GetField(k), static_cast<int>(fieldEdit(k).cursor()));
}

void COrvelProjectEditorView::OnViewStatistics()
{
    GetDocument()->EndTyping();
    StatisticsDlg dlg(knowledgeBase(), GetDocument()->GetTitle(), this);
    Prompts::instance().runDialog(dlg);
}

void COrvelProjectEditorView::showNoEntry()
{
    GetDocument()->EndTyping();
    m_nCurrent = -1;
    for (int k = 4; k >= 0; --k) {
        showFieldText(k, std::string(), 0);
        fieldEdit(k).setEnabled(false);
    }
    {
        const QScopedValueRollback quiet(m_bUpdating, true);
        m_listEntries.selectionModel()->clear();
    }
    if (isActiveView())
        SetStatusPaneText(ID_INDICATOR_ENTRY, QString());
}
