#pragma once

#include "FrameworkIds.h"
#include "Resource.h"

#include <span>

// Ids and texts of the application shell: its menus, bars, dialogs, pictures and string table.
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDR_PROJECTTYPE = 129;
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_CREDIT_BAR = 128;
inline constexpr int IDB_ABOUT_PICTURE = 141;
inline constexpr int IDOK = 1;
inline constexpr int IDC_STATIC = -1;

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

// One entry of the string table: the text of a command is its prompt, "\n", then its tool tip.
struct StringResource {
    int id;
    const char* text;
};

inline constexpr StringResource kStringTable[] = {
    { 57600, "Create a new document\nNew" },
    { 57601, "Open an existing document\nOpen" },
    { 57602, "Close the active document\nClose" },
    { 57603, "Save the active document\nSave" },
    { 57604, "Save the active document with a new name\nSave As" },
    { 57616, "Open this document" },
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
    { 57648, "Open another window for the active document\nNew Window" },
    { 57650, "Arrange windows so they overlap\nCascade Windows" },
    { 57651, "Arrange windows as non-overlapping tiles\nTile Windows" },
    { 57664, "Display program information, version number and copyright\nAbout" },
    { 57665, "Quit the application; prompts to save documents\nExit" },
    { 59392, "Show or hide the toolbar\nToggle ToolBar" },
    { 59393, "Show or hide the status bar\nToggle StatusBar" },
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

// The text of string id, or nullptr when the table has none.
constexpr const char* findString(int id)
{
    for (const StringResource& entry : kStringTable) {
        if (entry.id == id)
            return entry.text;
    }
    return nullptr;
}

// The name of each command id that the shell puts on a menu, the tool bar or a key: the objectName of its actions.
struct CommandName {
    int id;
    const char* name;
};

inline constexpr CommandName kCommandNames[] = {
    { ID_FILE_NEW, "ID_FILE_NEW" },
    { ID_FILE_OPEN, "ID_FILE_OPEN" },
    { ID_FILE_CLOSE, "ID_FILE_CLOSE" },
    { ID_FILE_SAVE, "ID_FILE_SAVE" },
    { ID_FILE_SAVE_AS, "ID_FILE_SAVE_AS" },
    { ID_FILE_MRU_FILE1, "ID_FILE_MRU_FILE1" },
    { ID_PROJECT_PROPERTIES, "ID_PROJECT_PROPERTIES" },
    { ID_ADD_FROM_FILE, "ID_ADD_FROM_FILE" },
    { ID_ENTRY_ADD, "ID_ENTRY_ADD" },
    { ID_ENTRY_DELETE, "ID_ENTRY_DELETE" },
    { IDC_SEARCH, "IDC_SEARCH" },
    { ID_APP_EXIT, "ID_APP_EXIT" },
    { ID_APP_ABOUT, "ID_APP_ABOUT" },
    { ID_VIEW_TOOLBAR, "ID_VIEW_TOOLBAR" },
    { ID_VIEW_STATUS_BAR, "ID_VIEW_STATUS_BAR" },
    { ID_WINDOW_NEW, "ID_WINDOW_NEW" },
    { ID_WINDOW_CASCADE, "ID_WINDOW_CASCADE" },
    { ID_WINDOW_TILE_HORZ, "ID_WINDOW_TILE_HORZ" },
    { ID_EDIT_UNDO, "ID_EDIT_UNDO" },
};

// The name of command id, or nullptr when the shell has none.
constexpr const char* findCommandName(int id)
{
    for (const CommandName& entry : kCommandNames) {
        if (entry.id == id)
            return entry.name;
    }
    return nullptr;
}

// One menu item; ID_SEPARATOR with no text is a separator. The text after "\t" is the shortcut shown.
struct MenuItemResource {
    int id;
    const char* text;
};

struct MenuResource {
    const char* title;
    std::span<const MenuItemResource> items;
};

inline constexpr MenuItemResource kSeparator = { ID_SEPARATOR, nullptr };

inline constexpr MenuItemResource kMainFileItems[] = {
    { ID_FILE_NEW, "&Новый\tCtrl+N" },
    { ID_FILE_OPEN, "&Открыть...\tCtrl+O" },
    kSeparator,
    { ID_FILE_MRU_FILE1, "Recent File" },
    kSeparator,
    { ID_APP_EXIT, "&Выход" },
};
inline constexpr MenuItemResource kMainViewItems[] = {
    { ID_VIEW_TOOLBAR, "&Панель инструментов" },
    { ID_VIEW_STATUS_BAR, "&Строка состояния" },
};
inline constexpr MenuItemResource kHelpItems[] = {
    { ID_APP_ABOUT, "&О программе..." },
};

inline constexpr MenuItemResource kProjectFileItems[] = {
    { ID_FILE_NEW, "&Новый\tCtrl+N" },
    { ID_FILE_OPEN, "&Открыть...\tCtrl+O" },
    { ID_FILE_CLOSE, "&Закрыть" },
    { ID_FILE_SAVE, "&Сохранить\tCtrl+S" },
    { ID_FILE_SAVE_AS, "Сохранить &как..." },
    kSeparator,
    { ID_PROJECT_PROPERTIES, "&Свойства проекта" },
    { ID_ADD_FROM_FILE, "&Добавить из файла..." },
    kSeparator,
    { ID_FILE_MRU_FILE1, "Recent File" },
    kSeparator,
    { ID_APP_EXIT, "&Выход" },
};
// The project menu's View item reads "состония": the program has always shown it so.
inline constexpr MenuItemResource kProjectViewItems[] = {
    { ID_VIEW_TOOLBAR, "&Панель инструментов" },
    { ID_VIEW_STATUS_BAR, "&Строка состония" },
};
inline constexpr MenuItemResource kProjectWindowItems[] = {
    { ID_WINDOW_NEW, "&Новое окно" },
    { ID_WINDOW_CASCADE, "&Каскадом" },
    { ID_WINDOW_TILE_HORZ, "&Рядом" },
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
    { "&Вид", kProjectViewItems },
    { "&Окно", kProjectWindowItems },
    { "&Справка", kHelpItems },
};
inline constexpr int kProjectWindowMenuIndex = 2;

// The tool bar's ten places and the image of each button; ID_SEPARATOR is a separator.
struct ToolBarButton {
    int id;
    int image;
};

inline constexpr ToolBarButton kToolBarButtons[] = {
    { ID_FILE_NEW, 0 },
    { ID_FILE_OPEN, 1 },
    { ID_FILE_SAVE, 2 },
    { ID_SEPARATOR, -1 },
    { ID_ENTRY_ADD, 3 },
    { ID_ENTRY_DELETE, 4 },
    { ID_SEPARATOR, -1 },
    { IDC_SEARCH, 5 },
    { ID_SEPARATOR, -1 },
    { ID_ADD_FROM_FILE, 6 },
};

// The accelerators that issue commands. The editing keys of the table (Ctrl+Z, Ctrl+X, Ctrl+C, Ctrl+V and
// their alternates) are left to the focused edit box, and F6 and Shift+F6 reach no handler, so none is bound.
struct Accelerator {
    const char* keys;
    int id;
};

inline constexpr Accelerator kAccelerators[] = {
    { "Ctrl+N", ID_FILE_NEW },
    { "Ctrl+O", ID_FILE_OPEN },
    { "Ctrl+S", ID_FILE_SAVE },
};
// Alt+Backspace undoes in the focused edit box, as on the program's home platform; Qt binds it only there.
inline constexpr const char* kUndoAlternateKeys = "Alt+Backspace";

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

// Width in pixels of the status pane that shows the entry index.
inline constexpr int kEntryPaneWidth = 28;
