#pragma once

// Ids of the project editing layer: its commands, the status pane it writes, and its forms and controls.
inline constexpr int ID_PROJECT_PROPERTIES = 32772;
inline constexpr int ID_ENTRY_DELETE = 32774;
inline constexpr int ID_ENTRY_ADD = 32777;
inline constexpr int ID_ADD_FROM_FILE = 32779;
inline constexpr int ID_VIEW_ITEMS = 32850;

inline constexpr int ID_INDICATOR_ENTRY = 101;

inline constexpr int IDD_PROJECT_FORM = 101;
inline constexpr int IDD_PROJECT_PROPERTIES = 132;
inline constexpr int IDB_PROPERTIES_PICTURE = 133;

// The entry editor form.
inline constexpr int IDC_FIELD_EDIT0 = 1001;
inline constexpr int IDC_FIELD_EDIT1 = 1002;
inline constexpr int IDC_FIELD_EDIT2 = 1003;
inline constexpr int IDC_FIELD_EDIT3 = 1004;
inline constexpr int IDC_FIELD_EDIT4 = 1005;
inline constexpr int IDC_ENTRY_LIST = 1006;
inline constexpr int IDC_FIELD_RADIO0 = 1007;
inline constexpr int IDC_FIELD_RADIO1 = 1008;
inline constexpr int IDC_FIELD_RADIO2 = 1009;
inline constexpr int IDC_FIELD_RADIO3 = 1010;
inline constexpr int IDC_FIELD_RADIO4 = 1011;
inline constexpr int IDC_SEARCH = 1012;
inline constexpr int IDC_SEARCH_TEXT = 1013;

// The project properties dialog.
inline constexpr int IDC_HEADER_LIST = 1006;
inline constexpr int IDC_HEADER_EDIT = 1012;

// Texts of the project properties dialog (UTF-8); each list line is its label followed directly by the text.
inline constexpr const char* IDS_PROPERTIES_TITLE = "Описание проекта";
inline constexpr const char* IDS_PROPERTIES_OK = "Сохранить";
inline constexpr const char* IDS_PROPERTIES_CANCEL = "Отмена";
inline constexpr const char* IDS_HEADER_LABELS[5]
    = { "Название: ", "Описание: ", "Имя собеседника: ", "Автор: ", "Мыло автора: " };

// Texts of the entry editor view (UTF-8). The field names tell a screen reader the rows of radios and edits.
inline constexpr const char* IDS_FIELD_NAMES[5]
    = { "Ключевые слова", "Второй список", "Третий список", "Автор", "Ответы" };
inline constexpr const char* IDS_SEARCH_NAME = "Поиск";
inline constexpr const char* IDS_SEARCH_BUTTON = "&Поиск";
inline constexpr const char* IDS_SEARCH_PROMPT = "[поиск]";
// The file name the merge proposes.
inline constexpr const char* IDS_MERGE_FILE_NAME = "update.op";

// The names of the changes in the history, after "Отменить" and "Повторить".
inline constexpr const char* IDS_UNDO_TYPING = "ввод";
inline constexpr const char* IDS_UNDO_ENTRY_ADD = "добавление записи";
inline constexpr const char* IDS_UNDO_ENTRY_DELETE = "удаление записи";
inline constexpr const char* IDS_UNDO_ADD_FROM_FILE = "добавление из файла";
inline constexpr const char* IDS_UNDO_PROPERTIES = "изменение свойств проекта";
