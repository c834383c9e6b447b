#pragma once

// Whole files read and written as another program or a crash would, for the tests of the recovery record and of
// the watch on project files.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace fixture {

// The bytes of the file at path; none when it cannot be read.
inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file at path holds bytes and nothing else; a failure fails the test.
inline void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace fixture
