// File names as bytes in a QString: every byte string comes back whole, valid UTF-8 reads as its text.
#include "LocalFileName.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// Sends byte strings through LocalFileName::decode and back through encode, expecting the same
// bytes whether or not they are valid UTF-8. A data table feeds the plain round trip, while the
// other tests take names that are not text through a symbolic link on disk and through a QSettings
// INI file. The tests share no state, so their order does not matter.
class TestLocalFileName : public QObject {
    Q_OBJECT
private slots:
    void bytesComeBackWhole_data();
    void bytesComeBackWhole();
    void canonicalFollowsLinksOfNamesThatAreNotText();
    void settingsKeepNamesThatAreNotText();
};

void TestLocalFileName::bytesComeBackWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("validText");
    QTest::newRow("plain ASCII") << QByteArray("/tmp/a b.op") << true;
    QTest::newRow("Cyrillic") << QByteArray("/tmp/\xD0\xBA\xD0\xB1.op") << true;
    QTest::newRow("a four-byte character") << QByteArray("/tmp/\xF0\x9F\x98\x80.op") << true;
    QTest::newRow("the byte 0xFF") << QByteArray("/tmp/bad\xFF.op") << false;
    QTest::newRow("a code page 1251 name") << QByteArray("/tmp/\xEA\xE1.op") << false;
    QTest::newRow("a lone continuation byte") << QByteArray("/tmp/\x80x") << false;
    QTest::newRow("a sequence cut at the end") << QByteArray("/tmp/x\xD0") << false;
    // The two bytes carry the bits of 0x2F, a slash, which UTF-8 writes as one byte. Decoding them
    // to '/' would make encode return one byte where two went in.
    QTest::newRow("an overlong slash") << QByteArray("/tmp/\xC0\xAF.op") << false;
    QTest::newRow("an encoded surrogate") << QByteArray("/tmp/\xED\xA0\x80.op") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("/tmp/\xF4\x90\x80\x80.op") << false;
    QTest::newRow("a valid character after a broken one")
        << QByteArray("\xE2\x82\xD0\xB9\xF0\x9F\x98\x80\xFF") << false;
}

void TestLocalFileName::bytesComeBackWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, validText);
    const QString text = LocalFileName::decode(bytes);
    QCOMPARE(LocalFileName::encode(text), bytes);
    // Different bad bytes would all become this one character, and the original bytes could not be
    // rebuilt from it.
    QVERIFY(!text.contains(QChar::ReplacementCharacter));
    if (validText) {
        QCOMPARE(text, QFile::decodeName(bytes));
        QCOMPARE(LocalFileName::encode(text), QFile::encodeName(text));
    } else {
        QVERIFY(text != QFile::decodeName(bytes));
    }
}

void TestLocalFileName::canonicalFollowsLinksOfNamesThatAreNotText()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The temporary path may itself contain links, so it is resolved first; otherwise the
    // comparison with the canonical result could fail on the folder part.
    const QByteArray folder = QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath());
    const QByteArray real = folder + "/real\xFF.op";
    const int fd = ::open(real.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    // The target is relative, so it resolves against the folder that holds the link.
    QVERIFY(::symlink("real\xFF.op", (folder + "/link\xFE").constData()) == 0);
    QCOMPARE(LocalFileName::encode(LocalFileName::canonical(LocalFileName::decode(folder + "/link\xFE"))), real);
    QCOMPARE(LocalFileName::canonical(LocalFileName::decode(folder + "/missing\xFF")), QString());
}

void TestLocalFileName::settingsKeepNamesThatAreNotText()
{
    // The recent-file list stores paths in the settings file: such a name must come back from it whole.
    QTemporaryDir dir;
    const QString path = LocalFileName::decode("/tmp/bad\xFF\xC0.op");
    {
        // The destructor writes pending changes, hence the inner block that ends before the same
        // file is opened again.
        QSettings settings(dir.filePath("s.conf"), QSettings::IniFormat);
        settings.setValue("File1", path);
    }
    QSettings settings(dir.filePath("s.conf"), QSettings::IniFormat);
    QCOMPARE(LocalFileName::encode(settings.value("File1").toString()), QByteArray("/tmp/bad\xFF\xC0.op"));
}

QTEST_MAIN(TestLocalFileName)
#include "tst_LocalFileName.moc"
