#pragma once

#include "KbField.h"
#include "KbHeader.h"

// Ids of the project editing layer: its commands, the status pane it writes, and its forms and controls.
inline constexpr int ID_PROJECT_PROPERTIES = 32772;
inline constexpr int ID_ENTRY_DELETE = 32774;
inline constexpr int ID_ENTRY_ADD = 32777;
inline constexpr int ID_ADD_FROM_FILE = 32779;
inline constexpr int ID_VIEW_ITEMS = 32850;
// Moving the selected entries, on the edit menu.
inline constexpr int ID_ENTRY_MOVE_UP = 32860;
inline constexpr int ID_ENTRY_MOVE_DOWN = 32861;
inline constexpr int ID_ENTRY_MOVE_TOP = 32862;
inline constexpr int ID_ENTRY_MOVE_END = 32863;
// The clipboard of entries, duplicates and a new entry after the current one, on the edit menu.
inline constexpr int ID_ENTRY_CUT = 32864;
inline constexpr int ID_ENTRY_COPY = 32865;
inline constexpr int ID_ENTRY_PASTE = 32866;
inline constexpr int ID_ENTRY_DUPLICATE = 32867;
inline constexpr int ID_ENTRY_INSERT_AFTER = 32868;
// The clipboard's format of entries: the UTF-8 JSON that orvel-kb dump prints, entries alone.
inline constexpr const char* IDS_ENTRIES_MIME_TYPE = "application/x-orvel-entries";
inline constexpr const char* IDS_NO_ENTRIES_IN_CLIPBOARD = "В буфере обмена нет записей";
inline constexpr const char* IDS_ENTRIES_NOT_PASTED = "Записи не вставлены: %1";
// A drag of entries also carries which drag of which process it is, so that a drop knows its own project.
inline constexpr const char* IDS_DRAG_SOURCE_MIME_TYPE = "application/x-orvel-drag-source";
inline constexpr const char* IDS_NO_ENTRIES_DROPPED = "Перетащенные данные не содержат записей";
inline constexpr const char* IDS_ENTRIES_NOT_DROPPED = "Записи не скопированы: %1";
// The entry pane while several lines are selected: the current entry and the number selected.
inline constexpr const char* IDS_ENTRY_PANE_SELECTED = "%1 (выбрано %2)";
// Filter, replace and go to, on the edit menu.
inline constexpr int ID_EDIT_FILTER = 32800;
inline constexpr int ID_EDIT_GOTO = 32801;

inline constexpr int ID_INDICATOR_ENTRY = 101;

// Ids of one kind share an enum and never a number. A number may stand in two kinds (a control of the form and
// one of the properties dialog, as the controls of every dialog are counted apart), which their enums tell apart.
enum ProjectDialogId : int { IDD_PROJECT_PROPERTIES = 132 };
enum ProjectBitmapId : int { IDB_PROPERTIES_PICTURE = 133 };

// The controls of the entry editor form; IDC_SEARCH is also the search command.
enum FormControlId : int {
    IDC_FIELD_EDIT0 = 1001,
    IDC_FIELD_EDIT1 = 1002,
    IDC_FIELD_EDIT2 = 1003,
    IDC_FIELD_EDIT3 = 1004,
    IDC_FIELD_EDIT4 = 1005,
    IDC_ENTRY_LIST = 1006,
    IDC_FIELD_RADIO0 = 1007,
    IDC_FIELD_RADIO1 = 1008,
    IDC_FIELD_RADIO2 = 1009,
    IDC_FIELD_RADIO3 = 1010,
    IDC_FIELD_RADIO4 = 1011,
    IDC_SEARCH = 1012,
    IDC_SEARCH_TEXT = 1013,
};

// The controls of the project properties dialog.
enum PropertiesControlId : int {
    IDC_HEADER_LIST = 1006,
    IDC_HEADER_EDIT = 1012,
};

// Texts of the project properties dialog (UTF-8); each list line is its label followed directly by the text.
inline constexpr const char* IDS_PROPERTIES_TITLE = "Описание проекта";
inline constexpr const char* IDS_PROPERTIES_OK = "Сохранить";
inline constexpr const char* IDS_PROPERTIES_CANCEL = "Отмена";
inline constexpr const char* IDS_HEADER_LABELS[KbHeader::kFieldCount]
    = { "Название: ", "Описание: ", "Имя собеседника: ", "Автор: ", "Мыло автора: " };

// Texts of the entry editor view (UTF-8). The field names tell a screen reader the rows of radios and edits.
inline constexpr const char* IDS_FIELD_NAMES[KbEntry::kFieldCount]
    = { "Ключевые слова", "Второй список", "Третий список", "Автор", "Ответы" };
inline constexpr const char* IDS_SEARCH_NAME = "Поиск";
inline constexpr const char* IDS_SEARCH_BUTTON = "&Поиск";
inline constexpr const char* IDS_SEARCH_PROMPT = "[поиск]";
// Painted, faint, on a list line whose text is empty; never part of the text, and not read out.
inline constexpr const char* IDS_EMPTY_LINE = "(пусто)";
// The file name the merge proposes.
inline constexpr const char* IDS_MERGE_FILE_NAME = "update.op";
inline constexpr const char* IDS_ADD_FROM_FILE_FAILED = "Не удалось добавить записи из %1:\n%2";

// Why a file in one of the formats was not read, for the merge and the import.
inline constexpr const char* IDS_READ_LINE = "строка %1";
inline constexpr const char* IDS_READ_LINE_COLUMN = "строка %1, столбец %2";
inline constexpr const char* IDS_READ_ENTRY_FIELD = "запись %1, %2";
inline constexpr const char* IDS_READ_HEADER_FIELD = "описание проекта, %1";
inline constexpr const char* IDS_READ_NOT_IN_CODE_PAGE = "символ «%1» (U+%2) не входит в кодовую страницу 1251";
inline constexpr const char* IDS_READ_FOLDER = "это папка, а не файл";
inline constexpr const char* IDS_READ_NOT_REGULAR = "это не обычный файл (канал или устройство не читаются)";

// The names of the changes in the history, after "Отменить" and "Повторить".
inline constexpr const char* IDS_UNDO_TYPING = "ввод";
inline constexpr const char* IDS_UNDO_ENTRY_ADD = "добавление записи";
inline constexpr const char* IDS_UNDO_ENTRY_DELETE = "удаление записи";
inline constexpr const char* IDS_UNDO_ADD_FROM_FILE = "добавление из файла";
inline constexpr const char* IDS_UNDO_PROPERTIES = "изменение свойств проекта";
inline constexpr const char* IDS_UNDO_RESTORE = "восстановление несохранённых изменений";
inline constexpr const char* IDS_UNDO_REPLACE = "замену";
inline constexpr const char* IDS_UNDO_RELOAD = "загрузку изменённого файла";
inline constexpr const char* IDS_UNDO_MOVE_ENTRIES = "перемещение записей";
inline constexpr const char* IDS_UNDO_REMOVE_ENTRIES = "удаление записей";
inline constexpr const char* IDS_UNDO_CUT_ENTRIES = "вырезание записей";
inline constexpr const char* IDS_UNDO_PASTE_ENTRIES = "вставку записей";
inline constexpr const char* IDS_UNDO_DUPLICATE_ENTRIES = "дублирование записей";
inline constexpr const char* IDS_UNDO_COPY_ENTRIES = "копирование записей";

// Texts of the recovery of unsaved changes and of the watch on the project file (UTF-8).
inline constexpr const char* IDS_RECOVERY_QUESTION = "Проект %1 не был сохранён: восстановить изменения?";
inline constexpr const char* IDS_RECOVERY_RESTORE = "Восстановить";
inline constexpr const char* IDS_RECOVERY_DELETE = "Удалить изменения";
// When the changes were last recorded and how many there are: "Изменения от 18.12.2026 14:05, 12 правок."
inline constexpr const char* IDS_RECOVERY_WHEN = "Изменения от %1, %2.";
inline constexpr const char* IDS_RECOVERY_EDITS_ONE = "%1 правка";
inline constexpr const char* IDS_RECOVERY_EDITS_FEW = "%1 правки";
inline constexpr const char* IDS_RECOVERY_EDITS_MANY = "%1 правок";
inline constexpr const char* IDS_RECOVERY_DELETE_CONFIRM
    = "Удалить несохранённые изменения проекта %1? Это нельзя отменить.";
inline constexpr const char* IDS_RECOVERY_DELETE_YES = "Удалить";
inline constexpr const char* IDS_RECOVERY_DELETE_NO = "Отмена";
inline constexpr const char* IDS_RECOVERY_LATER = "Позже";
inline constexpr const char* IDS_RECOVERY_FILE_CHANGED
    = "Файл %1 изменён после того, как начались эти изменения: они будут восстановлены в новый проект без имени, "
      "а файл останется как есть.";
inline constexpr const char* IDS_RECOVERY_FILE_GONE
    = "Файла %1 больше нет: изменения будут восстановлены в новый проект без имени.";
inline constexpr const char* IDS_RECOVERY_UNREADABLE
    = "Запись несохранённых изменений %1 не читается: восстановить из неё нечего. Удалить её?";
inline constexpr const char* IDS_RECOVERY_DAMAGED = "Запись несохранённых изменений проекта %1 повреждена: "
                                                    "восстановлено всё, что записано до повреждения; потеряно "
                                                    "изменений: %2.";
inline constexpr const char* IDS_RECOVERY_BASE_MISSING
    = "Изменения проекта %1 записаны относительно файла %2, а он с тех пор изменён или удалён, и копии его в записи "
      "нет: восстановить их точно нельзя. Запись сохранена; удалить её?";
inline constexpr const char* IDS_RECOVERY_NO_MEMORY
    = "Недостаточно памяти, чтобы восстановить изменения проекта %1. Запись сохранена для следующего запуска.";
inline constexpr const char* IDS_RECOVERY_NOT_RECORDING
    = "Несохранённые изменения не записываются для восстановления после сбоя: %1";
inline constexpr const char* IDS_FILE_CHANGED_RELOAD = "Файл %1 изменён другой программой. Загрузить его заново?";
inline constexpr const char* IDS_FILE_EMPTIED_RELOAD = "Файл %1 стал пустым. Загрузить его?";
// %2 entries before, %3 after, %4 the noun after "до %3".
inline constexpr const char* IDS_FILE_SHRUNK_RELOAD = "Файл %1 уменьшился с %2 до %3 %4. Загрузить его?";
inline constexpr const char* IDS_FILE_ENTRIES_ONE = "записи";
inline constexpr const char* IDS_FILE_ENTRIES_MANY = "записей";
inline constexpr const char* IDS_FILE_RELOAD_KEEPS_CHANGES
    = "Несохранённые изменения останутся в истории: «Отменить загрузку изменённого файла» вернёт их.";
inline constexpr const char* IDS_FILE_RELOAD = "Загрузить";
inline constexpr const char* IDS_FILE_KEEP_MINE = "Оставить мои";
inline constexpr const char* IDS_FILE_RELOADED
    = "Файл %1 изменён другой программой и загружен заново; «Правка» > «Отменить» вернёт прежнее содержимое.";
inline constexpr const char* IDS_FILE_RELOAD_FAILED = "Файл %1 изменён другой программой, но не загружается: %2";
inline constexpr const char* IDS_FILE_OVERWRITE = "Файл %1 изменён другой программой после открытия. Перезаписать его?";
inline constexpr const char* IDS_FILE_OVERWRITE_YES = "Перезаписать";
inline constexpr const char* IDS_FILE_SAVE_AS = "Сохранить как...";
inline constexpr const char* IDS_FILE_CANCEL = "Отмена";
inline constexpr const char* IDS_FILE_GONE_TITLE = "%1 (файл удалён)";
inline constexpr const char* IDS_FILE_GONE
    = "Файл %1 удалён или перемещён другой программой; при сохранении он будет записан снова.";
inline constexpr const char* IDS_FILE_REPLACED_TITLE = "%1 (файл заменён)";
inline constexpr const char* IDS_FILE_REPLACED
    = "Файл %1 заменён другой программой тем, что не является файлом проекта (канал, сокет или устройство); "
      "проект остался как был.";
inline constexpr const char* IDS_FILE_REPLACED_SAVE
    = "На месте файла %1 теперь не файл проекта, а канал, сокет или устройство. Сохранить проект под другим именем?";
// Texts of the filter bar, the replace dialog and the go-to dialog (UTF-8).
inline constexpr const char* IDS_FIND_OUTSIDE_CODE_PAGE = "В тексте есть знак вне кодовой страницы 1251";
inline constexpr const char* IDS_FIND_BAD_PATTERN = "Неверное регулярное выражение: %1 (позиция %2)";
inline constexpr const char* IDS_FIELD_CHOICE_SHOWN = "Показанное поле";
inline constexpr const char* IDS_FIELD_CHOICE_ALL = "Все поля";
inline constexpr const char* IDS_MATCH_CASE = "Аа";
inline constexpr const char* IDS_MATCH_CASE_TIP = "С учётом регистра";
inline constexpr const char* IDS_WHOLE_WORD = "Слово";
inline constexpr const char* IDS_WHOLE_WORD_TIP = "Только слова целиком";
inline constexpr const char* IDS_REGEX = ".*";
inline constexpr const char* IDS_REGEX_TIP = "Регулярное выражение";
inline constexpr const char* IDS_FILTER_PLACEHOLDER = "Фильтр";
inline constexpr const char* IDS_FILTER_NAME = "Фильтр списка";
inline constexpr const char* IDS_FILTER_COUNT = "%1 из %2";
inline constexpr const char* IDS_REPLACE_TITLE = "Заменить";
inline constexpr const char* IDS_REPLACE_FIND = "&Найти:";
inline constexpr const char* IDS_REPLACE_WITH = "За&менить на:";
inline constexpr const char* IDS_REPLACE_ONE = "&Заменить";
inline constexpr const char* IDS_REPLACE_ALL = "Заменить &все";
inline constexpr const char* IDS_REPLACE_CLOSE = "Закрыть";
inline constexpr const char* IDS_REPLACE_DONE = "Заменено: %1";
inline constexpr const char* IDS_REPLACE_NO_MORE = "Больше совпадений нет";
inline constexpr const char* IDS_REPLACE_SKIP = "&Пропустить";
// What a command that changes nothing tells in the status bar for a moment.
inline constexpr const char* IDS_SEARCH_NOT_FOUND = "Не найдено: «%1»";
inline constexpr const char* IDS_LAST_ENTRY_KEPT = "Последнюю запись удалить нельзя";
inline constexpr const char* IDS_ENTRIES_ADDED = "Добавлено записей: %1 из %2";
inline constexpr const char* IDS_GOTO_TITLE = "Перейти к записи";
inline constexpr const char* IDS_GOTO_LABEL = "&Номер записи (0–%1):";
inline constexpr const char* IDS_GOTO_OK = "Перейти";
inline constexpr const char* IDS_GOTO_CANCEL = "Отмена";
inline constexpr const char* IDS_GOTO_OUT_OF_RANGE = "Нет записи с таким номером: от 0 до %1";
// Why a project cannot be saved when it has no entries (a reason of the framework's English save message).
inline constexpr const char* IDS_NO_ENTRIES_REASON = "The project has no entries.";

// Texts of the round-trip check: the problem panel, its lines, the status pane and the question before saving
// (UTF-8). A line is "Запись 12, ответы: " and what saving would do to the text.
inline constexpr int ID_VIEW_PROBLEMS = 32790;
inline constexpr int ID_INDICATOR_PROBLEMS = 32791;
inline constexpr const char* IDS_PROBLEMS_TITLE = "Проблемы";
inline constexpr const char* IDS_PROBLEMS_FIX_ALL = "&Исправить все";
inline constexpr const char* IDS_PROBLEMS_SUMMARY = "Проблем: %1, замечаний: %2";
inline constexpr const char* IDS_PROBLEMS_NONE = "Проблем нет";
inline constexpr const char* IDS_PROBLEMS_PANE = "Проблем: %1";
inline constexpr const char* IDS_PROBLEM_ENTRY_LINE = "Запись %1, %2: %3";
inline constexpr const char* IDS_PROBLEM_HEADER_LINE = "Описание проекта, %1: %2";
// An entry's texts are named in these lines by their table's names (kKbFields).
inline constexpr const char* IDS_PROBLEM_HEADER_FIELDS[KbHeader::kFieldCount]
    = { "название", "описание", "имя собеседника", "автор", "мыло автора" };
inline constexpr const char* IDS_PROBLEM_NO_LEADING_BAR
    = "список не начинается с «|»: текст до первого «|» уйдёт в другое поле";
inline constexpr const char* IDS_PROBLEM_EMPTY_KEYS_JOIN = "пустой список ключей приклеит эту запись к предыдущей";
inline constexpr const char* IDS_PROBLEM_KEYS_WITHOUT_BAR
    = "в списке ключей нет «|»: эта запись приклеится к предыдущей";
inline constexpr const char* IDS_PROBLEM_EMPTY_REPLIES_JOIN = "пустой список ответов склеит эту запись со следующей";
inline constexpr const char* IDS_PROBLEM_REPLIES_WITHOUT_BAR
    = "в списке ответов нет «|»: эта запись склеится со следующей";
inline constexpr const char* IDS_PROBLEM_BAR_IN_AUTHOR = "«|» в авторе пропадёт";
inline constexpr const char* IDS_PROBLEM_BAR_IN_HEADER = "«|» сдвинет тексты описания проекта";
inline constexpr const char* IDS_PROBLEM_CONTROL_BYTE = "управляющий байт 0x%1 изменит строение файла";
inline constexpr const char* IDS_PROBLEM_ZERO_BYTE = "нулевой байт, которого файл проекта не должен содержать";
inline constexpr const char* IDS_NOTICE_REPEATED_KEYS
    = "замечание: тот же список ключей, что у записи %1; бот и слияние находят только ту";
inline constexpr const char* IDS_NOTICE_EMPTY_KEYS = "замечание: пустой список ключей";
inline constexpr const char* IDS_SAVE_PROBLEMS_QUESTION
    = "При сохранении изменятся тексты (%1), и после открытия проект будет не таким, как в окне:\n\n%2";
inline constexpr const char* IDS_SAVE_PROBLEMS_MORE = "… и ещё %1";
inline constexpr const char* IDS_SAVE_FIX_AND_SAVE = "Исправить и сохранить";
inline constexpr const char* IDS_SAVE_AS_IT_IS = "Сохранить как есть";
inline constexpr const char* IDS_SAVE_CANCEL = "Отмена";
inline constexpr const char* IDS_UNDO_FIX_ALL = "исправление текстов";

// Texts of the findings in the problem panel (UTF-8): the choice above the list, its counts, the quick fixes.
inline constexpr const char* IDS_FINDINGS_ALL = "Все (%1)";
inline constexpr const char* IDS_FINDINGS_PROBLEMS = "Проблемы (%1)";
inline constexpr const char* IDS_FINDINGS_KIND = "%1 (%2)";
inline constexpr const char* IDS_FINDINGS_KIND_HIDDEN = "%1 (%2, скрыты)";
inline constexpr const char* IDS_FINDINGS_HIDE = "Не показывать такие замечания";
inline constexpr const char* IDS_FINDINGS_CHECKING = "Замечания ищутся: %1%";
inline constexpr const char* IDS_FIX_REPEATED_ITEMS = "Убрать повторы элементов";
inline constexpr const char* IDS_FIX_EMPTY_ITEMS = "Убрать пустые элементы";
inline constexpr const char* IDS_FIX_EDGE_SPACES = "Убрать пробелы по краям элементов";
inline constexpr const char* IDS_FIX_REPEATED_ENTRIES = "Удалить повторяющиеся записи";
inline constexpr const char* IDS_UNDO_REMOVE_REPEATED_ITEMS = "удаление повторов элементов";
inline constexpr const char* IDS_UNDO_REMOVE_EMPTY_ITEMS = "удаление пустых элементов";
inline constexpr const char* IDS_UNDO_TRIM_ITEMS = "удаление пробелов по краям элементов";
inline constexpr const char* IDS_UNDO_REMOVE_REPEATED_ENTRIES = "удаление повторяющихся записей";

// "Вид" > "Статистика...": the figures of the active project.
inline constexpr int ID_VIEW_STATISTICS = 32792;
inline constexpr const char* IDS_STATISTICS_TITLE = "Статистика: %1";
inline constexpr const char* IDS_STATISTICS_COPY = "&Копировать";
inline constexpr const char* IDS_STATISTICS_CLOSE = "&Закрыть";

// Comparison with another version of the project: "Файл" > "Сравнить с файлом..." and "Сравнить с сохранённым",
// the panel "Различия", and the next and previous difference (F8, Shift+F8).
inline constexpr int ID_FILE_COMPARE = 32840;
inline constexpr int ID_FILE_COMPARE_SAVED = 32841;
inline constexpr int ID_DIFF_NEXT = 32842;
inline constexpr int ID_DIFF_PREV = 32843;
inline constexpr const char* IDS_DIFF_PANEL_TITLE = "Различия";
inline constexpr const char* IDS_DIFF_COMPARED_WITH = "Сравнение с %1";
inline constexpr const char* IDS_DIFF_SAVED_NAME = "сохранённым файлом";
inline constexpr const char* IDS_DIFF_TAKE = "Взять оттуда";
inline constexpr const char* IDS_DIFF_TAKE_ENTRY = "Взять всю запись оттуда";
inline constexpr const char* IDS_DIFF_ADD_ENTRY = "Добавить запись оттуда";
inline constexpr const char* IDS_DIFF_DELETE_ENTRY = "Удалить запись";
inline constexpr const char* IDS_DIFF_OTHER_TEXT = "Там:";
inline constexpr const char* IDS_DIFF_NONE = "Различий нет";
inline constexpr const char* IDS_DIFF_SUMMARY
    = "Различий: %1 (заголовок: %2, только там: %3, только здесь: %4, изменено: %5, перемещено: %6)";
inline constexpr const char* IDS_DIFF_LINE_HEADER = "Заголовок, %1: изменено";
inline constexpr const char* IDS_DIFF_LINE_ONLY_THERE = "Только там: запись %1 %2";
inline constexpr const char* IDS_DIFF_LINE_ONLY_HERE = "Только здесь: запись %1 %2";
inline constexpr const char* IDS_DIFF_LINE_ENTRY = "Запись %1 %2";
inline constexpr const char* IDS_DIFF_LINE_CHANGED = ", %1: изменено";
inline constexpr const char* IDS_DIFF_LINE_ALSO_MOVED = ", перемещена (там %1)";
inline constexpr const char* IDS_DIFF_LINE_MOVED = ": перемещена (там %1)";
inline constexpr const char* IDS_DIFF_FAILED = "Не удалось сравнить с %1:\n%2";
inline constexpr const char* IDS_UNDO_TAKE_OVER = "перенос текста из другой версии";
inline constexpr const char* IDS_UNDO_ADD_FROM_OTHER = "добавление записи из другой версии";
// The spelling check of the replies and the header, and of the key lists when asked, in the View menu.
inline constexpr int ID_VIEW_SPELLING = 32870;
inline constexpr int ID_VIEW_SPELLING_KEYS = 32871;
inline constexpr const char* IDS_SPELLING_ADD = "Добавить в словарь";
inline constexpr const char* IDS_SPELLING_IGNORE = "Пропустить везде";
inline constexpr const char* IDS_SPELLING_NO_SUGGESTIONS = "(нет вариантов)";
inline constexpr const char* IDS_SPELLING_KIND = "Орфография";
inline constexpr const char* IDS_SPELLING_CHECKING = "Орфография проверяется: %1%";
// A text that could not be held in memory: nothing of it changed.
inline constexpr const char* IDS_OUT_OF_MEMORY
    = "Недостаточно памяти для этого текста. Изменение не сделано, проект открыт как был.";
inline constexpr const char* IDS_SPELLING_NO_DICTIONARY
    = "Проверка орфографии выключена: нет словаря Hunspell %1 (пакеты hunspell-ru и hunspell-en-us)";
inline constexpr const char* IDS_SPELLING_NOT_ADDED = "Слово не добавлено в словарь: %1";

// The result of a three-way merge (git's merge tool): the panel "Конфликты" and its choices.
inline constexpr const char* IDS_CONFLICT_PANEL_TITLE = "Конфликты";
inline constexpr const char* IDS_CONFLICT_MERGED_INTO = "Слияние в %1";
inline constexpr const char* IDS_CONFLICT_SUMMARY = "Конфликтов: %1, не разрешено: %2";
inline constexpr const char* IDS_CONFLICT_ALL_RESOLVED = "Все конфликты разрешены (%1). Сохраните файл, чтобы завершить слияние.";
inline constexpr const char* IDS_CONFLICT_NONE = "Слияние прошло без конфликтов. Сохраните файл, чтобы завершить его.";
inline constexpr const char* IDS_CONFLICT_OURS = "Наше";
inline constexpr const char* IDS_CONFLICT_THEIRS = "Их";
inline constexpr const char* IDS_CONFLICT_BOTH = "Оба";
inline constexpr const char* IDS_CONFLICT_BASE_TEXT = "Было:";
inline constexpr const char* IDS_CONFLICT_OURS_TEXT = "Наше:";
inline constexpr const char* IDS_CONFLICT_THEIRS_TEXT = "Их:";
inline constexpr const char* IDS_CONFLICT_LINE_HEADER = "Заголовок, %1";
inline constexpr const char* IDS_CONFLICT_LINE_ENTRY = "Запись %1 %2, %3";
inline constexpr const char* IDS_CONFLICT_LINE_GONE = "Запись %1, %2 (удалена)";
inline constexpr const char* IDS_CONFLICT_REMOVED_BY_US = " — у нас удалена";
inline constexpr const char* IDS_CONFLICT_REMOVED_BY_THEM = " — у них удалена";
inline constexpr const char* IDS_CONFLICT_RESOLVED = " — разрешён";
inline constexpr const char* IDS_CONFLICT_ENTRY_REMOVED = "(запись удалена)";
inline constexpr const char* IDS_UNDO_RESOLVE_CONFLICT = "разрешение конфликта";
inline constexpr const char* IDS_CONFLICT_CLOSE_QUESTION
    = "Не все конфликты слияния разрешены (осталось: %1).\nЗакрыть %2? Git сочтёт слияние незавершённым.";
inline constexpr const char* IDS_CONFLICT_CLOSE = "Закрыть";
inline constexpr const char* IDS_CONFLICT_CANCEL = "Отмена";
