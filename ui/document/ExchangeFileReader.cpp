/*
 * Reads a whole file into memory and has a format turn the bytes into a knowledge base, with each
 * refusal put into words for the user. Reading and parsing are separate steps, so a caller can
 * look at the bytes before it picks the format. Both return nothing on failure and leave the
 * message in error. A parser's exception goes through describe, which puts the place it names in
 * front of the reason.
 */
#include "ExchangeFileReader.h"

#include "KbFormat.h"
#include "KbFormatError.h"
#include "KbJson.h"
#include "LocalFileName.h"
#include "Resource.h"
#include "SystemErrorText.h"

#include <QFile>

#include <cerrno>
#include <charconv>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The entry (RoundTripCheck's kHeader, -1, for the header) and field of a place the formats name as
// "entries[3].author" or "header.name"; false for any other place.
bool parsePlace(std::string_view place, int& entry, int& field)
{
    // The position of a key in its array is the field's number, so the arrays must keep the order
    // of the fields.
    const auto fieldOf = [&](std::string_view key, const auto& keys) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (keys[k] == key) {
                field = static_cast<int>(k);
                return true;
            }
        }
        return false;
    };
    const std::string header = std::string(KbJson::kHeaderKey) + ".";
    if (place.starts_with(header)) {
        entry = -1;
        return fieldOf(place.substr(header.size()), KbJson::kHeaderKeys);
    }
    const std::string entries = std::string(KbJson::kEntriesKey) + "[";
    if (!place.starts_with(entries))
        return false;
    place.remove_prefix(entries.size());
    // For "entries[3].author" what is left here is "3].author": entry becomes 3, end stands at the
    // bracket, and two characters on begins "author". Entry may be set even when the result is
    // false, so callers must test the result first.
    const auto [end, error] = std::from_chars(place.data(), place.data() + place.size(), entry);
    if (error != std::errc() || !std::string_view(end, place.data() + place.size()).starts_with("]."))
        return false;
    return fieldOf(std::string_view(end + 2, place.data() + place.size()), KbJson::kEntryKeys);
}

} // namespace

std::optional<QByteArray> ExchangeFileReader::readFile(const QString& path, QString& error)
{
    // Not blocking, and looked at through the descriptor it read from: a pipe that takes the name in between
    // would otherwise hang the window.
    const int fd = ::open(LocalFileName::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A socket opens with "no such device": it is simply no file.
        error = errno == ENXIO ? QString::fromUtf8(IDS_READ_NOT_REGULAR) : SystemErrorText::reason(errno);
        return std::nullopt;
    }
    QFile file;
    // Once opened, the QFile owns the descriptor and closes it on every return below; when opening
    // fails it is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = SystemErrorText::reason(EIO);
        return std::nullopt;
    }
    struct stat status { };
    // The status starts zeroed, so a failed fstat is told as not being a regular file.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = QString::fromUtf8(S_ISDIR(status.st_mode) ? IDS_READ_FOLDER : IDS_READ_NOT_REGULAR);
        return std::nullopt;
    }
    // Cleared so that an older error is not reported for this read. readAll returns what it got
    // even after a failure, so error() has to be asked.
    errno = 0;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = SystemErrorText::reason(errno != 0 ? errno : EIO);
        return std::nullopt;
    }
    return bytes;
}

std::optional<CKnowledgeBase> ExchangeFileReader::fromBytes(
    const QByteArray& bytes, const KbFormat& format, QString& error)
{
    // Only a format's refusal becomes a message; other exceptions, such as exhausted memory, pass
    // to the caller.
    try {
        std::istringstream in(bytes.toStdString());
        return format.read(in);
    } catch (const KbFormatError& e) {
        error = describe(e);
    }
    return std::nullopt;
}

QString ExchangeFileReader::describe(const KbFormatError& error)
{
    QStringList place;
    if (error.line() > 0 && error.column() > 0)
        place.append(QString::fromUtf8(IDS_READ_LINE_COLUMN).arg(error.line()).arg(error.column()));
    else if (error.line() > 0)
        place.append(QString::fromUtf8(IDS_READ_LINE).arg(error.line()));
    int entry = 0;
    int field = 0;
    // A place that is not understood is shown as the format wrote it.
    const bool text = parsePlace(error.field(), entry, field);
    if (text && entry < 0)
        place.append(QString::fromUtf8(IDS_READ_HEADER_FIELD).arg(QString::fromUtf8(IDS_PROBLEM_HEADER_FIELDS[field])));
    else if (text)
        place.append(
            QString::fromUtf8(IDS_READ_ENTRY_FIELD).arg(entry).arg(QString::fromUtf8(kKbFields[static_cast<std::size_t>(field)].name)));
    else if (!error.field().empty())
        place.append(QString::fromStdString(error.field()));

    QString reason = QString::fromStdString(error.reason());
    // A character missing from the code page replaces the parser's reason. Its number is padded to
    // four digits: 0xE9 is shown as 00E9.
    if (const char32_t c = error.missingCharacter()) {
        reason = QString::fromUtf8(IDS_READ_NOT_IN_CODE_PAGE)
                     .arg(QString::fromUcs4(&c, 1),
                         QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, u'0'));
    }
    QString message = place.isEmpty() ? reason : place.join(u", "_s) + u": "_s + reason;
    // The parts are joined first because any of them may come first and need the capital. An empty
    // message has no first character to change.
    if (!message.isEmpty())
        message[0] = message[0].toUpper();
    return message;
}
