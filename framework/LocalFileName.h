#pragma once

#include <QByteArray>
#include <QString>

// A file name's bytes in a QString and back, for every byte string. Valid UTF-8 becomes its text, as
// QFile::decodeName gives it; each byte that is no part of valid UTF-8 becomes the lone surrogate U+DC80 to U+DCFF,
// which no valid text holds, so that a name that is not text still opens the file it names.
class LocalFileName {
public:
    // The text that stands for the bytes of a path.
    static QString decode(const QByteArray& bytes);
    // The bytes that decode turned into path (and QFile::encodeName's for any path without a lone surrogate).
    static QByteArray encode(const QString& path);
    // The canonical path of an existing file (links resolved), or an empty text.
    static QString canonical(const QString& path);
};
