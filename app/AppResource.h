#pragma once

#include "FrameworkIds.h"
#include "Resource.h"

#include <span>

// Ids and texts of the application shell: its menus, bars, dialogs, pictures and string table.
// One enum per kind of resource, as in Resource.h: 128 is the menu, icon, tool bar and frame title of the main
// window (IDR_MAINFRAME) and, as a dialog template, the credit bar; the two never meet.
enum ResourceId : int {
    IDR_MAINFRAME = 128,
    IDR_PROJECTTYPE = 129,
};
enum ShellDialogId : int {
    IDD_ABOUTBOX = 100,
    IDD_CREDIT_BAR = 128,
};
enum ShellBitmapId : int { IDB_ABOUT_PICTURE = 141 };
enum ShellControlId : int { IDOK = 1 };

// The system commands of a window's system menu, named by what they do.
inline constexpr int SC_SIZE = 61184;
inline constexpr int SC_MOVE = 61185;
inline constexpr int SC_MINIMIZE = 61186;
inline constexpr int SC_MAXIMIZE = 61187;
inline constexpr int SC_NEXTWINDOW = 61188;
inline constexpr int SC_PREVWINDOW = 61189;
inline constexpr int SC_CLOSE = 61190;
inline constexpr int SC_RESTORE = 61202;
inline constexpr int SC_TASKLIST = 61203;
inline constexpr int AFX_IDS_MDICHILD = 61215;

// Import and export of the exchange formats (JSON, CSV), in the project window's File menu.
inline constexpr int ID_FILE_IMPORT = 32780;
inline constexpr int ID_FILE_EXPORT = 32781;
inline constexpr const char* IDS_IMPORT_TITLE = "Импорт";
inline constexpr const char* IDS_EXPORT_TITLE = "Экспорт";
inline constexpr const char* IDS_IMPORT_ALL_FORMATS = "JSON and CSV files (%1)";
inline constexpr const char* IDS_IMPORT_FAILED = "Не удалось импортировать %1:\n%2";
inline constexpr const char* IDS_IMPORT_UNKNOWN_FORMAT = "формат файла не распознан; ожидается JSON или CSV";
inline constexpr const char* IDS_EXPORT_FAILED = "Не удалось экспортировать проект в %1:\n%2";

// One command of the shell, declared once for its menus, its tool bar, its keys and the string table: the
// objectName of its actions, its menu text (the text after "\t" is the key shown), its string (the status-bar
// prompt, "\n", then the tool tip; nullptr for none) and its tool-bar image (-1 for none).
struct CommandResource {
    int id;
    const char* name;
    const char* text;
    const char* prompt;
    int image;
};

inline constexpr CommandResource kCommands[] = {
    { ID_FILE_NEW, "ID_FILE_NEW", "&Новый\tCtrl+N", "Create a new document\nNew", 0 },
    { ID_FILE_OPEN, "ID_FILE_OPEN", "&Открыть...\tCtrl+O", "Open an existing document\nOpen", 1 },
    { ID_FILE_CLOSE, "ID_FILE_CLOSE", "&Закрыть\tCtrl+W", "Close the active document\nClose", -1 },
    { ID_FILE_SAVE, "ID_FILE_SAVE", "&Сохранить\tCtrl+S", "Save the active document\nSave", 2 },
    { ID_FILE_SAVE_AS, "ID_FILE_SAVE_AS", "Сохранить &как...", "Save the active document with a new name\nSave As",
        -1 },
    { ID_FILE_MRU_FILE1, "ID_FILE_MRU_FILE1", "Recent File", "Open this document", -1 },
    { ID_PROJECT_PROPERTIES, "ID_PROJECT_PROPERTIES", "&Свойства проекта", nullptr, -1 },
    { ID_ADD_FROM_FILE, "ID_ADD_FROM_FILE", "&Добавить из файла...", nullptr, 6 },
    { ID_FILE_IMPORT, "ID_FILE_IMPORT", "&Импорт...", nullptr, -1 },
    { ID_FILE_EXPORT, "ID_FILE_EXPORT", "&Экспорт...", nullptr, -1 },
    { ID_FILE_COMPARE, "ID_FILE_COMPARE", "Сравнить с &файлом...",
        "Показать различия проекта с другим файлом проекта, JSON или CSV\nСравнить с файлом", -1 },
    { ID_FILE_COMPARE_SAVED, "ID_FILE_COMPARE_SAVED", "Сравнить с со&хранённым",
        "Показать изменения проекта с последнего сохранения\nСравнить с сохранённым", -1 },
    { ID_DIFF_NEXT, "ID_DIFF_NEXT", "Следующее различие\tF8", "Перейти к следующему различию\nСледующее различие",
        -1 },
    { ID_DIFF_PREV, "ID_DIFF_PREV", "Предыдущее\tShift+F8", "Перейти к предыдущему различию\nПредыдущее различие",
        -1 },
    { ID_ENTRY_ADD, "ID_ENTRY_ADD", "Добавить &запись", nullptr, 3 },
    { ID_ENTRY_DELETE, "ID_ENTRY_DELETE", "&Удалить запись", nullptr, 4 },
    { IDC_SEARCH, "IDC_SEARCH", "&Найти", nullptr, 5 },
    { ID_ENTRY_MOVE_UP, "ID_ENTRY_MOVE_UP", "Переместить вв&ерх\tAlt+Up",
        "Переместить выбранные записи на строку выше\nПереместить вверх", -1 },
    { ID_ENTRY_MOVE_DOWN, "ID_ENTRY_MOVE_DOWN", "Переместить вн&из\tAlt+Down",
        "Переместить выбранные записи на строку ниже\nПереместить вниз", -1 },
    { ID_ENTRY_MOVE_TOP, "ID_ENTRY_MOVE_TOP", "Переместить в на&чало\tAlt+Home",
        "Переместить выбранные записи в начало проекта\nПереместить в начало", -1 },
    { ID_ENTRY_MOVE_END, "ID_ENTRY_MOVE_END", "Переместить в &конец\tAlt+End",
        "Переместить выбранные записи в конец проекта\nПереместить в конец", -1 },
    { ID_ENTRY_CUT, "ID_ENTRY_CUT", "Вы&резать записи\tCtrl+X",
        "Вырезать выбранные записи в буфер обмена\nВырезать записи", -1 },
    { ID_ENTRY_COPY, "ID_ENTRY_COPY", "Копиро&вать записи\tCtrl+C",
        "Копировать выбранные записи в буфер обмена\nКопировать записи", -1 },
    { ID_ENTRY_PASTE, "ID_ENTRY_PASTE", "Вст&авить записи\tCtrl+V",
        "Вставить записи из буфера обмена после текущей\nВставить записи", -1 },
    { ID_ENTRY_DUPLICATE, "ID_ENTRY_DUPLICATE", "Ду&блировать записи\tCtrl+D",
        "Вставить копии выбранных записей после последней из них\nДублировать записи", -1 },
    { ID_ENTRY_INSERT_AFTER, "ID_ENTRY_INSERT_AFTER", "Новая запись по&сле текущей\tCtrl+Enter",
        "Добавить новую запись сразу после текущей\nНовая запись после текущей", -1 },
    // The menu shows the name of the change after these, and the first key of each.
    { ID_EDIT_UNDO, "ID_EDIT_UNDO", "&Отменить", "Undo the last action\nUndo", -1 },
    { ID_EDIT_REDO, "ID_EDIT_REDO", "&Повторить", "Redo the previously undone action\nRedo", -1 },
    { ID_EDIT_FILTER, "ID_EDIT_FILTER", "&Фильтр...\tCtrl+F", "Показать в списке только подходящие записи\nФильтр",
        -1 },
    { ID_EDIT_REPLACE, "ID_EDIT_REPLACE", "За&менить...\tCtrl+H", "Replace specific text with different text\nReplace",
        -1 },
    { ID_EDIT_GOTO, "ID_EDIT_GOTO", "Пере&йти к записи...\tCtrl+G", "Перейти к записи по её номеру\nПерейти", -1 },
    { ID_APP_EXIT, "ID_APP_EXIT", "&Выход\tCtrl+Q", "Quit the application; prompts to save documents\nExit", -1 },
    { ID_APP_ABOUT, "ID_APP_ABOUT", "&О программе...",
        "Display program information, version number and copyright\nAbout", -1 },
    { ID_VIEW_TOOLBAR, "ID_VIEW_TOOLBAR", "&Панель инструментов", "Show or hide the toolbar\nToggle ToolBar", -1 },
    { ID_VIEW_STATUS_BAR, "ID_VIEW_STATUS_BAR", "&Строка состояния", "Show or hide the status bar\nToggle StatusBar",
        -1 },
    { ID_VIEW_ITEMS, "ID_VIEW_ITEMS", "&Элементы",
        "Показать или скрыть панель элементов: текущее поле по одному элементу в строке\nЭлементы", -1 },
    { ID_VIEW_PROBLEMS, "ID_VIEW_PROBLEMS", "Про&блемы",
        "Показать или скрыть тексты, которые файл проекта не сохранит как есть\nПроблемы", -1 },
    { ID_VIEW_SPELLING, "ID_VIEW_SPELLING", "Проверять &орфографию",
        "Подчёркивать слова с ошибками в ответах и заголовке и перечислять их в панели «Проблемы»\nОрфография",
        -1 },
    { ID_VIEW_SPELLING_KEYS, "ID_VIEW_SPELLING_KEYS", "Проверять орфографию в &ключах",
        "Проверять орфографию также в ключах, втором и третьем списках\nОрфография в ключах", -1 },
    { ID_VIEW_STATISTICS, "ID_VIEW_STATISTICS", "С&татистика...",
        "Показать число записей, элементов, ключей и авторов проекта\nСтатистика", -1 },
    { ID_WINDOW_NEW, "ID_WINDOW_NEW", "&Новое окно", "Open another window for the active document\nNew Window", -1 },
    { ID_WINDOW_CASCADE, "ID_WINDOW_CASCADE", "&Каскадом", "Arrange windows so they overlap\nCascade Windows", -1 },
    { ID_WINDOW_TILE_HORZ, "ID_WINDOW_TILE_HORZ", "&Рядом", "Arrange windows as non-overlapping tiles\nTile Windows",
        -1 },
};

// The command id, or nullptr when the shell has none.
constexpr const CommandResource* findCommand(int id)
{
    for (const CommandResource& command : kCommands) {
        if (command.id == id)
            return &command;
    }
    return nullptr;
}

// One entry of the string table beside the commands' strings.
struct StringResource {
    int id;
    const char* text;
};

inline constexpr StringResource kStringTable[] = {
    { 57617, "Open this document" },
    { 57618, "Open this document" },
    { 57619, "Open this document" },
    { 57620, "Open this document" },
    { 57621, "Open this document" },
    { 57622, "Open this document" },
    { 57623, "Open this document" },
    { 57624, "Open this document" },
    { 57625, "Open this document" },
    { 57626, "Open this document" },
    { 57627, "Open this document" },
    { 57628, "Open this document" },
    { 57629, "Open this document" },
    { 57630, "Open this document" },
    { 57631, "Open this document" },
    { SC_SIZE, "Change the window size" },
    { SC_MOVE, "Change the window position" },
    { SC_MINIMIZE, "Reduce the window to an icon" },
    { SC_MAXIMIZE, "Enlarge the window to full size" },
    { SC_NEXTWINDOW, "Switch to the next document window" },
    { SC_PREVWINDOW, "Switch to the previous document window" },
    { SC_CLOSE, "Close the active window and prompts to save the documents" },
    { SC_RESTORE, "Restore the window to normal size" },
    { SC_TASKLIST, "Activate Task List" },
    { AFX_IDS_MDICHILD, "Activate this window" },
    { IDR_MAINFRAME, "Редактор проектов orvel" },
    { ID_INDICATOR_ENTRY, " " },
    { AFX_IDS_APP_TITLE, "OrvelProjectEditor" },
    { AFX_IDS_IDLEMESSAGE, "Готов" },
    { ID_INDICATOR_CAPS, "CAP" },
};

// The string id: a command's, or one of the table above; nullptr when there is none.
constexpr const char* findString(int id)
{
    if (const CommandResource* command = findCommand(id))
        return command->prompt;
    for (const StringResource& entry : kStringTable) {
        if (entry.id == id)
            return entry.text;
    }
    return nullptr;
}

// One menu item: a command, shown with the command's text unless text says otherwise; ID_SEPARATOR is a
// separator.
struct MenuItemResource {
    int id;
    const char* text = nullptr;
};

struct MenuResource {
    const char* title;
    std::span<const MenuItemResource> items;
};

inline constexpr MenuItemResource kSeparator = { ID_SEPARATOR };

inline constexpr MenuItemResource kMainFileItems[] = {
    { ID_FILE_NEW },
    { ID_FILE_OPEN },
    kSeparator,
    { ID_FILE_MRU_FILE1 },
    kSeparator,
    { ID_APP_EXIT },
};
inline constexpr MenuItemResource kMainViewItems[] = {
    { ID_VIEW_TOOLBAR },
    { ID_VIEW_STATUS_BAR },
    { ID_VIEW_PROBLEMS },
    kSeparator,
    { ID_VIEW_SPELLING },
    { ID_VIEW_SPELLING_KEYS },
};
inline constexpr MenuItemResource kHelpItems[] = {
    { ID_APP_ABOUT },
};

inline constexpr MenuItemResource kProjectFileItems[] = {
    { ID_FILE_NEW },
    { ID_FILE_OPEN },
    { ID_FILE_CLOSE },
    { ID_FILE_SAVE },
    { ID_FILE_SAVE_AS },
    kSeparator,
    { ID_PROJECT_PROPERTIES },
    { ID_ADD_FROM_FILE },
    { ID_FILE_IMPORT },
    { ID_FILE_EXPORT },
    kSeparator,
    { ID_FILE_COMPARE },
    { ID_FILE_COMPARE_SAVED },
    { ID_DIFF_NEXT },
    { ID_DIFF_PREV },
    kSeparator,
    { ID_FILE_MRU_FILE1 },
    kSeparator,
    { ID_APP_EXIT },
};
// The history of the active project, and the entry commands of the tool bar.
inline constexpr MenuItemResource kProjectEditItems[] = {
    { ID_EDIT_UNDO },
    { ID_EDIT_REDO },
    kSeparator,
    { ID_ENTRY_ADD },
    { ID_ENTRY_DELETE },
    kSeparator,
    { ID_ENTRY_MOVE_UP },
    { ID_ENTRY_MOVE_DOWN },
    { ID_ENTRY_MOVE_TOP },
    { ID_ENTRY_MOVE_END },
    kSeparator,
    { ID_ENTRY_CUT },
    { ID_ENTRY_COPY },
    { ID_ENTRY_PASTE },
    { ID_ENTRY_DUPLICATE },
    { ID_ENTRY_INSERT_AFTER },
    kSeparator,
    { IDC_SEARCH },
    kSeparator,
    { ID_ADD_FROM_FILE },
    kSeparator,
    { ID_EDIT_FILTER },
    { ID_EDIT_REPLACE },
    { ID_EDIT_GOTO },
};
// The project menu's View item reads "состония": the program has always shown it so.
inline constexpr MenuItemResource kProjectViewItems[] = {
    { ID_VIEW_TOOLBAR },
    { ID_VIEW_STATUS_BAR, "&Строка состония" },
    { ID_VIEW_ITEMS },
    { ID_VIEW_PROBLEMS },
    kSeparator,
    { ID_VIEW_SPELLING },
    { ID_VIEW_SPELLING_KEYS },
    kSeparator,
    { ID_VIEW_STATISTICS },
};
inline constexpr MenuItemResource kProjectWindowItems[] = {
    { ID_WINDOW_NEW },
    { ID_WINDOW_CASCADE },
    { ID_WINDOW_TILE_HORZ },
};

// Menu 128, the menu bar while no project window is active.
inline constexpr MenuResource kMainMenu[] = {
    { "&Файл", kMainFileItems },
    { "&Вид", kMainViewItems },
    { "&Справка", kHelpItems },
};
// Menu 129, the menu bar while a project window is active; the window list follows the items of "&Окно".
inline constexpr MenuResource kProjectMenu[] = {
    { "&Файл", kProjectFileItems },
    { "&Правка", kProjectEditItems },
    { "&Вид", kProjectViewItems },
    { "&Окно", kProjectWindowItems },
    { "&Справка", kHelpItems },
};
inline constexpr int kProjectWindowMenuIndex = 3;

// The tool bar's ten places, each a command with an image; ID_SEPARATOR is a separator.
inline constexpr int kToolBarButtons[] = {
    ID_FILE_NEW,
    ID_FILE_OPEN,
    ID_FILE_SAVE,
    ID_SEPARATOR,
    ID_ENTRY_ADD,
    ID_ENTRY_DELETE,
    ID_SEPARATOR,
    IDC_SEARCH,
    ID_SEPARATOR,
    ID_ADD_FROM_FILE,
};

// The accelerators that issue commands; a command with several keys shows the first in its menu. The history
// keys undo and redo the active project's changes, also in an edit box; the edit box keeps the other editing
// keys of the table (Ctrl+X, Ctrl+C, Ctrl+V and their alternates). F6 and Shift+F6 reach no handler, so none is
// bound. Insert adds an entry and F3 searches again from anywhere in the window; Ctrl+I adds entries from a file;
// Ctrl+W closes the project and Ctrl+Q ends the program, as in other desktop programs.
struct Accelerator {
    const char* keys;
    int id;
};

inline constexpr Accelerator kAccelerators[] = {
    { "Ctrl+N", ID_FILE_NEW },
    { "Ctrl+O", ID_FILE_OPEN },
    { "Ctrl+S", ID_FILE_SAVE },
    { "Ctrl+W", ID_FILE_CLOSE },
    { "Ctrl+Q", ID_APP_EXIT },
    { "Ctrl+Z", ID_EDIT_UNDO },
    { "Alt+Backspace", ID_EDIT_UNDO },
    { "Ctrl+Y", ID_EDIT_REDO },
    { "Ctrl+Shift+Z", ID_EDIT_REDO },
    { "Ctrl+F", ID_EDIT_FILTER },
    { "Ctrl+H", ID_EDIT_REPLACE },
    { "Ctrl+G", ID_EDIT_GOTO },
    { "Ins", ID_ENTRY_ADD },
    { "F3", IDC_SEARCH },
    { "Ctrl+I", ID_ADD_FROM_FILE },
    { "Alt+Up", ID_ENTRY_MOVE_UP },
    { "Alt+Down", ID_ENTRY_MOVE_DOWN },
    { "Alt+Home", ID_ENTRY_MOVE_TOP },
    { "Alt+End", ID_ENTRY_MOVE_END },
    { "Ctrl+D", ID_ENTRY_DUPLICATE },
    { "Ctrl+Return", ID_ENTRY_INSERT_AFTER },
    { "Ctrl+Enter", ID_ENTRY_INSERT_AFTER },
    { "F8", ID_DIFF_NEXT },
    { "Shift+F8", ID_DIFF_PREV },
};
// Keys shown beside their commands that only the entry list acts on, so that they keep their meaning in the
// edit boxes (Delete deletes a character there).
inline constexpr Accelerator kListAccelerators[] = {
    { "Del", ID_ENTRY_DELETE },
    { "Ctrl+X", ID_ENTRY_CUT },
    { "Ctrl+C", ID_ENTRY_COPY },
    { "Ctrl+V", ID_ENTRY_PASTE },
};

// What --help prints.
inline constexpr const char* kCommandLineUsage = R"(Usage: orvel-project-editor [FILE...]
       orvel-project-editor --merge BASE LOCAL REMOTE MERGED
       orvel-project-editor /Unregister

Opens each project FILE (.op) in a window of its own, or a new project when none is given. A second start while
the editor runs hands its files to the running editor and ends.

Options:
  /dde           open no project: the desktop's open request brings it
  --merge BASE LOCAL REMOTE MERGED
                 git's merge tool: merges LOCAL and REMOTE against BASE, opens the result as MERGED with its
                 conflicts listed, and ends with 0 once MERGED was saved with every conflict resolved, else 1
  /Unregister    remove the desktop registration of this user and the stored settings, then end
  --             what follows is a FILE, also when it begins with "-" or "/"
  -h, --help     show this help and end
  -V, --version  show the version and end
)";

// The About box's own texts.
inline constexpr const char* kAboutTitle = "О программе...";
inline constexpr const char* kAboutVersion = "version 3.0.12.01.02";
inline constexpr const char* kAboutClose = "Закрыть";
inline constexpr const char* kAboutText = "Редактор проектов orvel\n"
                                          "для баз знаний собеседника\n"
                                          "\n"
                                          "© Fasko lab, 2003–2026\n"
                                          "Все права защищены.\n"
                                          "\n"
                                          "orvel@fasko-lab.example";

// The one line of the credit bar beside the tool bar.
inline constexpr const char* kCreditText = "orvel · редактор баз знаний собеседника · Fasko lab";

// The dialog font of the shell's dialogs; the default UI font stands in where it is missing.
inline constexpr const char* kDialogFontFamily = "Tahoma";
inline constexpr int kDialogFontPoints = 8;

// Least width in pixels of the status pane that shows the entry index; a longer index widens it.
inline constexpr int kEntryPaneWidth = 28;
