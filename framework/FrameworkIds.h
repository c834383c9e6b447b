#pragma once

// Command, indicator and string ids of the window framework's own services.
inline constexpr int ID_SEPARATOR = 0;

inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_CLOSE = 57602;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_SAVE_AS = 57604;
inline constexpr int ID_FILE_MRU_FILE1 = 57616;
inline constexpr int ID_FILE_MRU_FILE2 = 57617;
inline constexpr int ID_FILE_MRU_FILE3 = 57618;
inline constexpr int ID_FILE_MRU_FILE4 = 57619;
inline constexpr int ID_FILE_MRU_LAST = 57631;

inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_REPLACE = 57641;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_EDIT_REDO = 57644;

inline constexpr int ID_WINDOW_NEW = 57648;
inline constexpr int ID_WINDOW_CASCADE = 57650;
inline constexpr int ID_WINDOW_TILE_HORZ = 57651;

inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;

inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
inline constexpr int ID_INDICATOR_CAPS = 59137;

// The bars' window ids, a kind of their own: the View commands that show the tool bar and the status bar carry
// the same numbers.
enum BarId : int {
    AFX_IDW_TOOLBAR = 59392,
    AFX_IDW_STATUS_BAR = 59393,
    AFX_IDW_REBAR = 59396,
    AFX_IDW_DIALOGBAR = 59397,
};

// The window list of the project window menu: one id per listed window, counted from here.
inline constexpr int AFX_IDM_FIRST_MDICHILD = 65280;

inline constexpr int AFX_IDS_APP_TITLE = 57344;
inline constexpr int AFX_IDS_IDLEMESSAGE = 57345;

// The framework's own texts (its standard English strings) and formats.
namespace FrameworkText {
inline constexpr char FailedToOpenDocument[] = "Failed to open document.";
inline constexpr char FailedToSaveDocument[] = "Failed to save document.";
// The reason given when a path names something that is no file to read (a pipe, a device); Russian (UTF-8), as
// every reason beside the framework's texts is.
inline constexpr char NotAFileReason[] = "Это не обычный файл";
inline constexpr char AskToSave[] = "Save changes to %1?";
inline constexpr char OpenTitle[] = "Open";
inline constexpr char SaveAsTitle[] = "Save As";
inline constexpr char AllFilesFilter[] = "All Files (*.*)";
inline constexpr char ActivateWindowPrompt[] = "Activate this window";
inline constexpr char WindowNumberFormat[] = ":%1";
inline constexpr char MenuItemFormat[] = "&%1 %2";
// The prompt of an item that stands for a file, and the file's full path.
inline constexpr char PathPromptFormat[] = "%1: %2";
inline constexpr char RecentFileGroup[] = "Recent File List";
inline constexpr char RecentFileKeyFormat[] = "File%1";
} // namespace FrameworkText
