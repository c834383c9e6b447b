#include "OrvelProjectEditorView.h"

#include "Application.h"
#include "ChildFrame.h"
#include "Cp1251Validator.h"
#include "DocManager.h"
#include "FrameworkIds.h"
#include "LocalFileName.h"
#include "MainFrame.h"
#include "OrvelProjectEditorDoc.h"
#include "ProjectPropertiesDlg.h"
#include "Prompts.h"
#include "Resource.h"
#include "TextCodec.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontDatabase>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QUndoGroup>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Row k of the radios and edits sits this far above the bottom edge, 18 pixels apart.
constexpr int kFirstRowFromBottom = 90;
constexpr int kRowPitch = 18;
constexpr int kListBottomGap = 118;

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
{
    setMinimumSize(300, 250);
    setFont(formFont());
    setControlsUp();
    setCommandsUp();

    connect(document, &COrvelProjectEditorDoc::entryChanged, this, &COrvelProjectEditorView::onEntryChanged);
    connect(document, &COrvelProjectEditorDoc::entryInserted, this, &COrvelProjectEditorView::onEntryInserted);
    connect(document, &COrvelProjectEditorDoc::entryRemoved, this, &COrvelProjectEditorView::onEntryRemoved);
    connect(document, &COrvelProjectEditorDoc::entriesReset, this, &COrvelProjectEditorView::onEntriesReset);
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
    for (int k = 0; k < 5; ++k) {
        QRadioButton& radio = fieldRadio(k);
        setId(radio, radioIds[k], IDC_FIELD_RADIO0 + k);
        nameControl(radio, IDS_FIELD_NAMES[k]);
        radio.installEventFilter(this);
        m_radioGroup.addButton(&radio, k);

        QLineEdit& edit = fieldEdit(k);
        setId(edit, editIds[k], IDC_FIELD_EDIT0 + k);
        setEditUp(edit);
        nameControl(edit, IDS_FIELD_NAMES[k]);
        // textChanged covers every change (typing, paste, cut, drops); code that sets texts holds m_bUpdating,
        // so only the user's changes go to the document.
        connect(&edit, &QLineEdit::textChanged, this, [this, k] { writeBack(k); });
    }
    connect(&m_radioGroup, &QButtonGroup::idClicked, this, [this](int k) { FillList(k); });

    setId(m_listEntries, "IDC_ENTRY_LIST", IDC_ENTRY_LIST);
    m_listEntries.setSelectionMode(QAbstractItemView::SingleSelection);
    m_listEntries.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listEntries.setTextElideMode(Qt::ElideNone);
    m_listEntries.setModel(&m_model);
    m_listEntries.installEventFilter(this);
    connect(m_listEntries.selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &COrvelProjectEditorView::onListSelectionChanged);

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
    addCommand(ID_PROJECT_PROPERTIES, [this] { OnProjectProperties(); });
    addCommand(ID_ADD_FROM_FILE, [this] { OnAddFromFile(); });
}

const CKnowledgeBase& COrvelProjectEditorView::knowledgeBase() const
{
    return GetDocument()->GetKnowledgeBase();
}

QLineEdit& COrvelProjectEditorView::fieldEdit(int k)
{
    QLineEdit* const edits[5] = { &m_editField0, &m_editField1, &m_editField2, &m_editField3, &m_editField4 };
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
    if (auto* mainFrame = qobject_cast<MainFrame*>(window())) {
        connect(mainFrame, &MainFrame::activeFrameChanged, this, [this](ChildFrame* frame) {
            if (frame && frame == GetParentFrame())
                SetStatusPaneText(ID_INDICATOR_ENTRY, QString::number(static_cast<unsigned>(m_nCurrent)));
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
        auto place = [](QWidget& widget, int x, int y, int w, int h) {
            widget.setGeometry(x, y, std::max(0, w), std::max(0, h));
        };
        auto placeRow = [&](int k, bool radio) {
            const int y = cy - kFirstRowFromBottom + kRowPitch * k;
            if (radio)
                place(fieldRadio(k), 4, y, 13, 15);
            else
                place(fieldEdit(k), 20, y, cx - 23, 15);
        };
        auto placeSearch = [&] { place(m_editSearch, 4, 4, cx - 7, 15); };
        auto placeList = [&] { place(m_listEntries, 4, 23, cx - 7, cy - kListBottomGap); };

        // Growing moves the bottom rows first, shrinking the top ones, so that controls never pass over
        // each other on the way.
        if (cy > m_nLastCy) {
            for (int k = 4; k >= 0; --k)
                placeRow(k, true);
            for (int k = 4; k >= 0; --k)
                placeRow(k, false);
            placeList();
            placeSearch();
        } else {
            for (int k = 0; k < 5; ++k)
                placeRow(k, true);
            placeSearch();
            placeList();
            for (int k = 0; k < 5; ++k)
                placeRow(k, false);
        }
    }
    m_nLastCx = cx;
    m_nLastCy = cy;
}

void COrvelProjectEditorView::FillList(int nField)
{
    m_nField = nField;
    {
        const bool wasUpdating = std::exchange(m_bUpdating, true);
        m_model.showField(nField);
        fieldRadio(nField).setChecked(true);
        m_bUpdating = wasUpdating;
    }
    if (m_model.rowCount() > 0) {
        selectLine(0);
        LoadSelectedEntry();
    }
    m_nCurrent = 0;
    emit currentShown();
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
    const KbEntry& entry = knowledgeBase().GetEntry(i);
    for (int k = 4; k >= 0; --k)
        showFieldText(k, entry.GetField(k), 0);
    if (showIndex)
        SetStatusPaneText(ID_INDICATOR_ENTRY, QString::number(static_cast<unsigned>(i)));
    emit currentShown();
}

void COrvelProjectEditorView::showFieldText(int k, const std::string& text, int cursor)
{
    QLineEdit& edit = fieldEdit(k);
    const bool wasUpdating = std::exchange(m_bUpdating, true);
    // The buffer is what the edit shows: an edit whose text stays is not set again, which for a text of
    // megabytes is most of the cost of showing an entry.
    if (editBuffer(k) != text) {
        editBuffer(k) = text;
        edit.setText(TextCodec::toQString(text));
    }
    const int wanted = std::min(cursor, static_cast<int>(edit.text().size()));
    if (edit.cursorPosition() != wanted)
        edit.setCursorPosition(wanted);
    m_bUpdating = wasUpdating;
}

void COrvelProjectEditorView::writeBack(int k)
{
    if (m_bUpdating)
        return;
    if (m_nCurrent < 0 || m_nCurrent >= knowledgeBase().GetCount())
        return;
    // Only the edit that changed is converted; the validator lets only code-page characters in.
    std::optional<std::string> text = TextCodec::fromQString(fieldEdit(k).text());
    if (!text)
        return;
    editBuffer(k) = std::move(*text);
    GetDocument()->SetEntryField(m_nCurrent, k, editBuffer(k));
}

bool COrvelProjectEditorView::isActiveView() const
{
    const auto* mainFrame = qobject_cast<const MainFrame*>(window());
    return !mainFrame || mainFrame->GetActiveView() == this;
}

bool COrvelProjectEditorView::isHistoryKey(const QKeyEvent& key) const
{
    const auto* mainFrame = qobject_cast<const MainFrame*>(window());
    return mainFrame && mainFrame->IsHistoryKey(key);
}

int COrvelProjectEditorView::selectedLine() const
{
    const QModelIndexList rows = m_listEntries.selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void COrvelProjectEditorView::selectLine(int row)
{
    const bool wasUpdating = std::exchange(m_bUpdating, true);
    const QModelIndex line = m_model.index(row);
    m_listEntries.selectionModel()->setCurrentIndex(line, QItemSelectionModel::ClearAndSelect);
    m_listEntries.scrollTo(line);
    m_bUpdating = wasUpdating;
}

void COrvelProjectEditorView::onListSelectionChanged()
{
    if (m_bUpdating)
        return;
    // A list box line cannot be unselected by the user: the current entry stays selected.
    if (selectedLine() < 0) {
        if (m_nCurrent >= 0 && m_nCurrent < m_model.rowCount())
            selectLine(m_nCurrent);
        return;
    }
    LoadSelectedEntry();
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
    }
    return View::eventFilter(watched, event);
}

void COrvelProjectEditorView::showContextMenu(QLineEdit& edit, const QPoint& globalPos)
{
    // The edit's own menu, but its undo and redo are the document's. Qt puts them first in an editable edit's
    // menu (and names them from 6.5 on).
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    auto* mainFrame = qobject_cast<MainFrame*>(window());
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
    // Through the main frame's route, as the tool bar's button does; a view outside a main frame is its own route.
    if (auto* mainFrame = qobject_cast<MainFrame*>(window()); mainFrame && mainFrame->RouteCommand(IDC_SEARCH))
        return;
    OnCmdMsg(IDC_SEARCH);
}

int COrvelProjectEditorView::FindNext(int nAfter, const std::string& text) const
{
    const CKnowledgeBase& kb = knowledgeBase();
    const int count = kb.GetCount();
    if (nAfter >= count)
        return -1;
    for (int j = std::max(nAfter + 1, 0); j < count; ++j) {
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
    if (i < 0)
        return;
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
    if (knowledgeBase().GetCount() < 2)
        return;
    const int i = selectedLine();
    if (i < 0)
        return;
    GetDocument()->RemoveEntry(i);
    selectLine(i < m_model.rowCount() ? i : i - 1);
    LoadSelectedEntry();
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
    try {
        // Its result is not looked at: a file that cannot be opened leaves the source without entries.
        source.Load(LocalFileName::encode(path).toStdString());
    } catch (const std::exception&) {
        // A read error after the open: nothing was merged; reported as a failed open, like File > Open does.
        Prompts::instance().showMessage(this, QString::fromLatin1(FrameworkText::FailedToOpenDocument));
        return;
    }
    if (source.GetCount() == 0)
        return;
    GetDocument()->MergeEntries(std::move(source));
    FillList(m_nField);
}

QString COrvelProjectEditorView::promptMergeSource()
{
    // File > Open's prompt with the name filled in; a view without an application object asks the same way.
    const QString title = QString::fromLatin1(FrameworkText::OpenTitle);
    const QString fileName = QString::fromUtf8(IDS_MERGE_FILE_NAME);
    if (Application* app = Application::instance())
        return app->GetDocManager().DoPromptFileName(title, fileName, true);
    return DocManager().DoPromptFileName(title, fileName, true, GetDocument()->GetDocTemplate());
}

void COrvelProjectEditorView::onEntryChanged(int index, int field, int changeEnd)
{
    if (field == m_nField)
        m_model.lineChanged(index);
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
    showFieldText(field, knowledgeBase().GetEntry(index).GetField(field), fieldEdit(field).cursorPosition());
}

void COrvelProjectEditorView::onEntryInserted(int index)
{
    {
        const bool wasUpdating = std::exchange(m_bUpdating, true);
        m_model.lineInserted(index);
        m_bUpdating = wasUpdating;
    }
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
    {
        const bool wasUpdating = std::exchange(m_bUpdating, true);
        m_model.lineRemoved(index);
        m_bUpdating = wasUpdating;
    }
    if (m_nLayoutState != LayoutState::Ready)
        return;
    const bool replayedHere = GetDocument()->IsReplayingHistory() && isActiveView();
    if (index < m_nCurrent && !replayedHere) {
        --m_nCurrent;
        emit currentShown();
        selectLine(m_nCurrent);
    } else if (index == m_nCurrent || replayedHere) {
        // As a delete here would: the line that took its place, or the new last line.
        const int row = std::min(index, m_model.rowCount() - 1);
        selectLine(row);
        loadEntry(row, replayedHere);
    } else {
        selectLine(m_nCurrent);
    }
}

void COrvelProjectEditorView::onEntriesReset()
{
    {
        const bool wasUpdating = std::exchange(m_bUpdating, true);
        m_model.showField(m_nField);
        m_bUpdating = wasUpdating;
    }
    m_nCurrent = std::clamp(m_nCurrent, 0, std::max(0, m_model.rowCount() - 1));
    if (m_nLayoutState != LayoutState::Ready || m_model.rowCount() == 0)
        return;
    if (GetDocument()->IsReplayingHistory() && isActiveView()) {
        // A merge undone or redone shows the list as the merge did: from its first line.
        FillList(m_nField);
        return;
    }
    selectLine(m_nCurrent);
    loadEntry(m_nCurrent, false);
}
