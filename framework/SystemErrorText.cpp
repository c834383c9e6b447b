/*
 * Turns an errno value into Russian text by walking a constant table, and falls back to a text
 * that carries the number. The rows use the names from <cerrno>, so the platform supplies the
 * numeric values. Where two names share one value, as EAGAIN and EWOULDBLOCK do on Linux, one row
 * serves both.
 */
#include "SystemErrorText.h"

#include <cerrno>

namespace {

// The rows of kReasons fill these fields by position, so their order here matters.
struct Reason {
    int number;
    // Points to a string literal, which lives as long as the program; nothing has to be freed.
    const char* text; // UTF-8
};

// The errors that reading and writing files, folders and records can meet, local or on a network file system.
constexpr Reason kReasons[] = {
    { EPERM, "Операция не позволена" },
    { ENOENT, "Нет такого файла или папки" },
    { EINTR, "Прерван системный вызов" },
    { EIO, "Ошибка ввода-вывода" },
    { ENXIO, "Нет такого устройства или адреса" },
    { E2BIG, "Слишком длинный список аргументов" },
    { EBADF, "Неверный дескриптор файла" },
    { EAGAIN, "Ресурс временно недоступен" },
    { ENOMEM, "Недостаточно памяти" },
    { EACCES, "Отказано в доступе" },
    { EFAULT, "Неправильный адрес" },
    { EBUSY, "Устройство или ресурс занято" },
    { EEXIST, "Файл уже существует" },
    { EXDEV, "Ссылка между разными устройствами невозможна" },
    { ENODEV, "Нет такого устройства" },
    { ENOTDIR, "Это не папка" },
    { EISDIR, "Это папка" },
    { EINVAL, "Недопустимый аргумент" },
    { ENFILE, "Слишком много открытых файлов в системе" },
    { EMFILE, "Слишком много открытых файлов" },
    { ETXTBSY, "Файл занят" },
    { EFBIG, "Файл слишком велик" },
    { ENOSPC, "Нет места на устройстве" },
    { ESPIPE, "Недопустимое перемещение по файлу" },
    { EROFS, "Файловая система только для чтения" },
    { EMLINK, "Слишком много ссылок" },
    { EPIPE, "Канал закрыт" },
    { ENAMETOOLONG, "Слишком длинное имя файла" },
    { ENOLCK, "Нет свободных блокировок" },
    { ENOSYS, "Функция не реализована" },
    { ENOTEMPTY, "Папка не пуста" },
    { ELOOP, "Слишком много уровней символических ссылок" },
    { ENODATA, "Нет данных" },
    { EOVERFLOW, "Значение слишком велико для типа данных" },
    { EILSEQ, "Недопустимая последовательность байтов" },
    { ENOTSOCK, "Это не сокет" },
    { EOPNOTSUPP, "Операция не поддерживается" },
    { ENETDOWN, "Сеть не работает" },
    { ENETUNREACH, "Сеть недоступна" },
    { ECONNABORTED, "Соединение прервано" },
    { ECONNRESET, "Соединение сброшено другой стороной" },
    { ENOTCONN, "Нет соединения" },
    { ETIMEDOUT, "Время ожидания истекло" },
    { ECONNREFUSED, "В соединении отказано" },
    { EHOSTDOWN, "Узел не отвечает" },
    { EHOSTUNREACH, "Нет пути до узла" },
    { ESTALE, "Файл на сетевой файловой системе устарел" },
    { EREMOTEIO, "Ошибка ввода-вывода на удалённом узле" },
    { EDQUOT, "Превышена дисковая квота" },
    { ECANCELED, "Операция отменена" },
    { EKEYEXPIRED, "Срок действия ключа истёк" },
};

} // namespace

QString SystemErrorText::reason(int errorNumber)
{
    // The first row with the number wins, so a second row for the same value would never be
    // reached. As the numbers differ, the order of rows has no effect on the result.
    for (const Reason& each : kReasons) {
        // ENOENT, which is 2 on Linux, ends here with "Нет такого файла или папки".
        if (each.number == errorNumber)
            return QString::fromUtf8(each.text);
    }
    // Zero and negative numbers come here too, as no row has them: 0 gives "Системная ошибка 0".
    return QString::fromUtf8("Системная ошибка %1").arg(errorNumber);
}
