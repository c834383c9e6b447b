/*
 * Exercises InstanceChannel from both ends: the static functions that build, parse and send open
 * requests, and a listening object that answers them with openRequested or requestRefused. Server
 * and client mostly share one thread, so a test attaches its signal spies, sends, and then lets
 * the QTRY macros run the event loop until the signals arrive. Raw socket clients stand in where
 * sendOpenRequests would not produce the wanted bytes or behaviour. The listening tests share one
 * channel name, so each channel must be gone before the next one listens.
 */
#include "InstanceChannel.h"
#include "LocalFileName.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include <fcntl.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Names the socket file and, when the runtime folder is not used, part of the fallback folder's
// name. It differs from the name in noEditorMeansNothingSent, which must have no listener.
const QString kChannel = u"orvel-channel-test"_s;

// A client as a misbehaving program would be one: raw bytes on one connection, then it hangs up.
void sendRaw(const QString& socketPath, const QByteArray& bytes)
{
    // A failed QVERIFY in here leaves only this helper: the test is marked as failed, but its
    // caller runs on. The blocking waits do not run the event loop, so callers have to wait for
    // the channel's signals themselves.
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    QVERIFY(socket.waitForConnected(2000));
    socket.write(bytes);
    // One wait may write only part of a long request, so the loop goes on until the buffer is
    // empty or a wait fails.
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(2000)) { }
    socket.disconnectFromServer();
    // With nothing left to write, the disconnect can be complete already, and waitForDisconnected
    // is not allowed on an unconnected socket.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
}

// Returns the canonical path because that is the form the channel reports. If the temporary folder
// is itself reached through a link, the plain path would not compare equal. An empty result means
// that the file could not be created.
QString makeFile(const QTemporaryDir& dir, const QString& name)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("x");
    return QFileInfo(file.fileName()).canonicalFilePath();
}

// Sets an environment variable for one test and puts the old value back afterwards.
class EnvironmentOverride {
public:
    // The members save the old state before the body changes it. Overrides of the same variable
    // may be nested, since locals are destroyed in reverse order and each puts back what it found.
    EnvironmentOverride(const char* name, const QByteArray& value, bool unset = false)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (unset)
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentOverride()
    {
        // The flag is needed beside the value: qgetenv gives an empty array both for an unset
        // variable and for one set to nothing.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

// The open-request socket: its form, what it admits, where it lives and who may talk to it.
class TestStartupChannel : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in this order. A slot ending in _data fills the table for the
    // slot of the same name, which then runs once for each row.
    void parseRequest_data();
    void parseRequest();
    void requestRoundTrip_data();
    void requestRoundTrip();
    void admissiblePath();
    void handsOverPaths();
    void refusesWrongRequestsAndKeepsAnswering_data();
    void refusesWrongRequestsAndKeepsAnswering();
    void refusesOverlongRequest();
    void idleConnectionsAreClosed();
    void requestInPiecesIsServed();
    void handsOverPathsThatAreNotText();
    void socketIsUserOnly();
    void replacesStaleSocket();
    void secondChannelDoesNotTakeOver();
    void noEditorMeansNothingSent();
    void runtimeFolderMustBePrivate();
    void refusesAnotherUser();
};

void TestStartupChannel::parseRequest_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("path");
    QTest::newRow("the one form") << QByteArray(R"([open("/a/b.op")])") << u"/a/b.op"_s;
    // Quotes are not escaped in a request. The path is whatever lies between the fixed head and
    // the fixed tail at the very end, which also settles the next row.
    QTest::newRow("quotes inside the path") << QByteArray(R"([open("/a/"q".op")])") << u"/a/\"q\".op"_s;
    QTest::newRow("the tail inside the path") << QByteArray(R"([open("/a/")]x.op")])") << u"/a/\")]x.op"_s;
    QTest::newRow("Cyrillic path in UTF-8") << QByteArray("[open(\"/д/б.op\")]") << u"/д/б.op"_s;
    QTest::newRow("empty path") << QByteArray(R"([open("")])") << QString();
    QTest::newRow("garbage") << QByteArray("hello") << QString();
    QTest::newRow("empty request") << QByteArray() << QString();
    QTest::newRow("print request") << QByteArray(R"([print("/a/b.op")])") << QString();
    QTest::newRow("trailing newline") << QByteArray("[open(\"/a/b.op\")]\n") << QString();
    QTest::newRow("leading blank") << QByteArray(" [open(\"/a/b.op\")]") << QString();
    QTest::newRow("other letter case") << QByteArray(R"([OPEN("/a/b.op")])") << QString();
    // Only the outer head and tail are taken off, so the inner ones become part of one odd path
    // instead of starting a second request.
    QTest::newRow("two requests glued") << QByteArray(R"([open("/a")][open("/b")])") << u"/a\")][open(\"/b"_s;
    QTest::newRow("missing tail") << QByteArray(R"([open("/a/b.op"))") << QString();
    // The length is given because the array would otherwise end at the NUL. The 14 bytes are 7 of
    // head, 4 of path with the NUL among them, and 3 of tail.
    QTest::newRow("NUL in the path") << QByteArray("[open(\"/a\0b\")]", 14) << QString();
    // The head with its slash adds 8 bytes and the tail 3, so the request is 11 bytes over the
    // limit although its form is right.
    QTest::newRow("longer than 64 KiB") << (QByteArray("[open(\"/") + QByteArray(InstanceChannel::kMaxRequestSize, 'a')
        + "\")]") << QString();
}

void TestStartupChannel::parseRequest()
{
    QFETCH(QByteArray, request);
    // An empty QString is the answer for a refused request and for an empty path alike, so callers
    // cannot tell the two apart.
    QTEST(InstanceChannel::parseOpenRequest(request), "path");
}

void TestStartupChannel::requestRoundTrip_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << u"/home/u/kb.op"_s;
    QTest::newRow("blanks and quotes") << u"/home/u/my \"best\" kb.op"_s;
    QTest::newRow("brackets") << u"/home/u/[open(\"x\")].op"_s;
    QTest::newRow("Cyrillic") << u"/home/u/база.op"_s;
}

void TestStartupChannel::requestRoundTrip()
{
    QFETCH(QString, path);
    // Making and parsing must be exact inverses, even for a path that contains the request's own
    // head and tail.
    QCOMPARE(InstanceChannel::parseOpenRequest(InstanceChannel::makeOpenRequest(path)), path);
}

void TestStartupChannel::admissiblePath()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = makeFile(dir, u"kb.op"_s);
    QVERIFY(!file.isEmpty());
    QVERIFY(QFile::link(file, dir.filePath(u"link.op"_s)));
    QVERIFY(QDir(dir.path()).mkdir(u"folder.op"_s));
    // A fifo has a name and permissions like a file, but opening one for reading can block until a
    // writer comes. A check for mere existence would let it through.
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(u"fifo.op"_s)).constData(), 0600) == 0);

    QCOMPARE(InstanceChannel::admissiblePath(file), file);
    // The answer is the link's target, not the link, so one file reached by two names gives one
    // path.
    QCOMPARE(InstanceChannel::admissiblePath(dir.filePath(u"link.op"_s)), file);
    // The detour through the folder must collapse: folder.op/../kb.op comes back as kb.op in the
    // temporary folder.
    QCOMPARE(InstanceChannel::admissiblePath(dir.path() + u"/folder.op/../kb.op"_s), file);
    QCOMPARE(InstanceChannel::admissiblePath(u"kb.op"_s), QString()); // relative: whose folder?
    QCOMPARE(InstanceChannel::admissiblePath(dir.filePath(u"missing.op"_s)), QString());
    QCOMPARE(InstanceChannel::admissiblePath(dir.filePath(u"folder.op"_s)), QString());
    QCOMPARE(InstanceChannel::admissiblePath(dir.filePath(u"fifo.op"_s)), QString());
    QCOMPARE(InstanceChannel::admissiblePath(u"/dev/null"_s), QString());
}

void TestStartupChannel::handsOverPaths()
{
    QTemporaryDir dir;
    const QString plain = makeFile(dir, u"kb.op"_s);
    // The name holds quotes and the closing bytes of a request, so a parser that stopped at the
    // first tail would cut the path short.
    const QString quoted = makeFile(dir, u"say \"hi\" [open(\"x\")].op"_s);
    InstanceChannel channel(kChannel);
    QVERIFY(channel.listen());
    // A spy records only what is emitted after it is made, so both have to exist before anything
    // is sent.
    QSignalSpy opened(&channel, &InstanceChannel::openRequested);
    QSignalSpy refused(&channel, &InstanceChannel::requestRefused);

    // A relative path is made absolute by the sender, against the sender's folder.
    const QString oldDir = QDir::currentPath();
    // The current folder belongs to the whole process. It is put back before the result is
    // compared, because a failed comparison leaves the function at once and later tests would
    // start in a deleted folder.
    QVERIFY(QDir::setCurrent(dir.path()));
    const auto result = InstanceChannel::sendOpenRequests(kChannel, { u"kb.op"_s, quoted });
    QDir::setCurrent(oldDir);
    QCOMPARE(result, InstanceChannel::HandOver::Delivered);

    // Both requests come from one call, and the opens must keep the order of its list.
    QTRY_COMPARE(opened.size(), 2);
    QCOMPARE(opened[0][0].toString(), plain);
    QCOMPARE(opened[1][0].toString(), quoted);
    QCOMPARE(refused.size(), 0);
}

void TestStartupChannel::refusesWrongRequestsAndKeepsAnswering_data()
{
    QTemporaryDir dir;
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("garbage") << QByteArray("hello");
    // A client that connects and hangs up without a byte still counts as one refused request; it
    // is not passed over in silence.
    QTest::newRow("nothing at all") << QByteArray();
    QTest::newRow("print request") << QByteArray(R"([print("/etc/hostname")])");
    // Only the sender knows its current folder, so a relative path that reaches the channel is
    // refused and not resolved there.
    QTest::newRow("relative path") << QByteArray(R"([open("kb.op")])");
    QTest::newRow("missing file") << QByteArray(R"([open("/nonexistent/kb.op")])");
    QTest::newRow("a folder") << QByteArray(R"([open("/tmp")])");
    QTest::newRow("a device") << QByteArray(R"([open("/dev/zero")])");
    QTest::newRow("trailing newline") << QByteArray("[open(\"/etc/hostname\")]\n");
}

void TestStartupChannel::refusesWrongRequestsAndKeepsAnswering()
{
    QFETCH(QByteArray, request);
    QTemporaryDir dir;
    const QString file = makeFile(dir, u"kb.op"_s);
    InstanceChannel channel(kChannel);
    QVERIFY(channel.listen());
    QSignalSpy opened(&channel, &InstanceChannel::openRequested);
    QSignalSpy refused(&channel, &InstanceChannel::requestRefused);

    sendRaw(channel.serverPath(), request);
    // Waiting for the refusal first keeps the two requests apart: the channel has finished with
    // the wrong one before the proper one is sent.
    QTRY_COMPARE(refused.size(), 1);

    // Opens are told in the order of their requests: had the refused one opened anything, the proper request
    // after it would not be the first open.
    QCOMPARE(InstanceChannel::sendOpenRequests(kChannel, { file }), InstanceChannel::HandOver::Delivered);
    QTRY_VERIFY(!opened.isEmpty());
    QCOMPARE(opened[0][0].toString(), file);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(refused.size(), 1);
}

void TestStartupChannel::refusesOverlongRequest()
{
    QTemporaryDir dir;
    const QString file = makeFile(dir, u"kb.op"_s);
    InstanceChannel channel(kChannel);
    QVERIFY(channel.listen());
    QSignalSpy opened(&channel, &InstanceChannel::openRequested);
    QSignalSpy refused(&channel, &InstanceChannel::requestRefused);

    // A valid request for an existing file, padded past the limit with slashes: the size alone refuses it.
    const QString padded = QString(InstanceChannel::kMaxRequestSize, u'/') + file;
    QLocalSocket socket;
    socket.connectToServer(channel.serverPath());
    QVERIFY(socket.waitForConnected(2000));
    socket.write(InstanceChannel::makeOpenRequest(padded));
    // The client has not hung up at this point, so the refusal must come from the count of bytes
    // received and not from the end of the connection.
    QTRY_COMPARE(refused.size(), 1);
    // The server hangs up on it at once instead of reading on.
    QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(opened.size(), 0);

    // Exactly at the limit is still a request.
    const QByteArray head = InstanceChannel::makeOpenRequest(QString());
    // The head variable is a request with an empty path, 10 bytes of pure framing. For a limit of
    // 65536 and a file path of 30 bytes, 65496 slashes fill the rest. The path is measured in
    // UTF-8 because the limit counts bytes, not characters.
    const QString atLimit = QString(InstanceChannel::kMaxRequestSize - head.size() - file.toUtf8().size(), u'/') + file;
    QCOMPARE(InstanceChannel::makeOpenRequest(atLimit).size(), InstanceChannel::kMaxRequestSize);
    sendRaw(channel.serverPath(), InstanceChannel::makeOpenRequest(atLimit));
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened[0][0].toString(), file);
}

void TestStartupChannel::idleConnectionsAreClosed()
{
    QTemporaryDir dir;
    const QString file = makeFile(dir, u"kb.op"_s);
    InstanceChannel channel(kChannel);
    QVERIFY(channel.listen());
    QSignalSpy opened(&channel, &InstanceChannel::openRequested);
    QSignalSpy refused(&channel, &InstanceChannel::requestRefused);

    // Forty clients connect and say nothing.
    const QByteArray path = QFile::encodeName(channel.serverPath());
    std::vector<int> clients;
    for (int i = 0; i < 40; ++i) {
        // The sockets do not block, so a full listen queue would show as a failed connect and not
        // as a hang. No event loop runs between these connects.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        QVERIFY(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
        clients.push_back(fd);
    }
    // A client whose connection the editor closed reads the end of it.
    const auto closedByTheEditor = [&] {
        int closed = 0;
        for (int fd : clients) {
            char byte = 0;
            // A return of 0 is the end of the stream; an open but silent connection gives -1
            // instead. MSG_PEEK takes nothing out, so QTRY can repeat the count over the same
            // sockets.
            if (::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0)
                ++closed;
        }
        return closed;
    };
    // Beyond 32 at a time they are closed at once: while the others' time runs, which here it never runs out.
    channel.setRequestTimeLimit(std::chrono::hours(1));
    // Of the 40 clients 32 may wait, so 8 are turned away. With the limit at an hour, none of
    // these can be a timeout.
    QTRY_COMPARE(closedByTheEditor(), 8);
    QCOMPARE(refused.count(QVariantList { u"too many connections at a time"_s }), 8);
    // The total equals the count for this one reason, so nothing was refused on other grounds.
    QCOMPARE(refused.size(), 8);
    // The rest when their time is up: the clock moved on to it.
    channel.setRequestTimeLimit(std::chrono::milliseconds(0));
    // The new limit must also reach connections that were already waiting under the old one: the 8
    // closed before and these 32 make 40.
    QTRY_COMPARE(closedByTheEditor(), 40);
    // The text is fixed and names two seconds whatever limit was set.
    QCOMPARE(refused.count(QVariantList { u"no request within two seconds"_s }), 32);
    QCOMPARE(refused.size(), 40);
    // With the limit still at zero, the proper request below could run out of time before it is
    // read.
    channel.setRequestTimeLimit(InstanceChannel::kRequestTimeLimit);
    for (int fd : clients)
        ::close(fd);

    // Requests are served again as before.
    QCOMPARE(InstanceChannel::sendOpenRequests(kChannel, { file }), InstanceChannel::HandOver::Delivered);
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened[0][0].toString(), file);
}

void TestStartupChannel::requestInPiecesIsServed()
{
    QTemporaryDir dir;
    const QString file = makeFile(dir, u"kb.op"_s);
    InstanceChannel channel(kChannel);
    QVERIFY(channel.listen());
    QSignalSpy opened(&channel, &InstanceChannel::openRequested);
    QSignalSpy refused(&channel, &InstanceChannel::requestRefused);

    // The request comes in two halves, the second once the editor has taken the first: the editor's loop runs
    // between them. The time limit is not what this is about, so it cannot run out here.
    channel.setRequestTimeLimit(std::chrono::hours(1));
    const QByteArray request = InstanceChannel::makeOpenRequest(file);
    QLocalSocket socket;
    socket.connectToServer(channel.serverPath());
    QVERIFY(socket.waitForConnected(2000));
    // The first piece is the five bytes "[open", which is no request by itself. The channel must
    // hold it without refusing or opening anything.
    socket.write(request.left(5));
    QVERIFY(socket.waitForBytesWritten(2000));
    // This wait runs the loop until the first piece has been read. Without it both pieces could
    // arrive in a single read and the test would prove nothing.
    QTRY_COMPARE(channel.pendingRequestBytes(), 5);
    QCOMPARE(opened.size(), 0);
    socket.write(request.mid(5));
    QVERIFY(socket.waitForBytesWritten(2000));
    // A path may itself contain the closing bytes, so they alone do not show that a request is
    // complete; the client hangs up after the last piece.
    socket.disconnectFromServer();
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened[0][0].toString(), file);
    QCOMPARE(refused.size(), 0);
}

void TestStartupChannel::handsOverPathsThatAreNotText()
{
    QTemporaryDir dir;
    // Neither byte forms valid UTF-8 here: 0xFF never occurs in it, and 0xE9 would need
    // continuation bytes where a dot follows. The file is made with the system call so that its
    // name has exactly these bytes.
    const QByteArray bytes = QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath()) + "/bad\xFF\xE9.op";
    const int fd = ::open(bytes.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    InstanceChannel channel(kChannel);
    QVERIFY(channel.listen());
    QSignalSpy opened(&channel, &InstanceChannel::openRequested);
    QSignalSpy refused(&channel, &InstanceChannel::requestRefused);

    // The raw bytes, as the second start of an editor sends them.
    sendRaw(channel.serverPath(), "[open(\"" + bytes + "\")]");
    QTRY_COMPARE(opened.size(), 1);
    // The reported QString must carry the undecodable bytes in a form that encode can turn back. A
    // replacement character would lose them, and the path would no longer name the file.
    QCOMPARE(LocalFileName::encode(opened[0][0].toString()), bytes);
    QVERIFY(InstanceChannel::makeOpenRequest(opened[0][0].toString()).contains(bytes));
    QCOMPARE(refused.size(), 0);
}

void TestStartupChannel::socketIsUserOnly()
{
    InstanceChannel channel(kChannel);
    QVERIFY(channel.listen());
    struct stat info { };
    // lstat does not follow links, so this looks at the socket file itself.
    QCOMPARE(::lstat(QFile::encodeName(channel.serverPath()).constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_uid, ::getuid());
    // The mask keeps the group and other bits: 0600 gives 0, while 0755 would give 055.
    QCOMPARE(info.st_mode & 077, 0u);
    // This needs a private, absolute XDG_RUNTIME_DIR in the environment of the test run. cleanPath
    // takes off a trailing slash that the variable may have.
    QCOMPARE(QFileInfo(channel.serverPath()).absolutePath(), QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR")));
}

void TestStartupChannel::replacesStaleSocket()
{
    // What a crashed editor leaves: a socket file that nobody listens on.
    const QString path = InstanceChannel::socketPath(kChannel);
    QVERIFY(!path.isEmpty());
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        std::memcpy(address.sun_path, encoded.constData(), encoded.size());
        // Binding creates the socket file, and closing the descriptor does not remove it.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    QVERIFY(QFileInfo::exists(path));
    // The file exists but the connection is refused, and the sender must report that as no editor,
    // not as a delivery.
    QCOMPARE(InstanceChannel::sendOpenRequests(kChannel, { u"/etc/hostname"_s }), InstanceChannel::HandOver::NoEditor);

    InstanceChannel channel(kChannel);
    // Binding to a path that exists fails, so listen has to clear the dead file away first.
    QVERIFY(channel.listen());
    QSignalSpy opened(&channel, &InstanceChannel::openRequested);
    QTemporaryDir dir;
    const QString file = makeFile(dir, u"kb.op"_s);
    QCOMPARE(InstanceChannel::sendOpenRequests(kChannel, { file }), InstanceChannel::HandOver::Delivered);
    QTRY_COMPARE(opened.size(), 1);
}

void TestStartupChannel::secondChannelDoesNotTakeOver()
{
    InstanceChannel first(kChannel);
    QVERIFY(first.listen());
    QSignalSpy opened(&first, &InstanceChannel::openRequested);
    InstanceChannel second(kChannel);
    // The socket file exists here as in the stale case, but this one has a live listener.
    // Replacing it would cut the first channel off from later requests.
    QVERIFY(!second.listen());
    QVERIFY(!second.isListening());

    QTemporaryDir dir;
    const QString file = makeFile(dir, u"kb.op"_s);
    QCOMPARE(InstanceChannel::sendOpenRequests(kChannel, { file }), InstanceChannel::HandOver::Delivered);
    QTRY_COMPARE(opened.size(), 1);
}

void TestStartupChannel::noEditorMeansNothingSent()
{
    QCOMPARE(InstanceChannel::sendOpenRequests(u"orvel-nobody-listens"_s, { u"/etc/hostname"_s }),
        InstanceChannel::HandOver::NoEditor);
    // An empty list is answered with NoEditor, not with Delivered.
    QCOMPARE(InstanceChannel::sendOpenRequests(kChannel, {}), InstanceChannel::HandOver::NoEditor);
}

void TestStartupChannel::runtimeFolderMustBePrivate()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Temporary folders made from here on lie inside tmp. The override is declared after tmp, so
    // the variable is restored before the folder is deleted.
    EnvironmentOverride tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
    const QString fallback = tmp.path() + u'/' + kChannel + u'-' + QString::number(::getuid());

    {
        // A runtime folder that others can enter is not used: the socket goes to a private folder instead.
        QTemporaryDir open;
        // These permissions are 0705: others may list and enter the folder.
        QVERIFY(QFile::setPermissions(open.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                | QFileDevice::ExeOther));
        EnvironmentOverride runtime("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
        QCOMPARE(InstanceChannel::socketFolder(kChannel), fallback);
        struct stat info { };
        QCOMPARE(::lstat(QFile::encodeName(fallback).constData(), &info), 0);
        // The wide mask also covers the set-id and sticky bits, so the mode must be exactly 0700.
        QCOMPARE(info.st_mode & 07777, 0700u);
        InstanceChannel channel(kChannel);
        QVERIFY(channel.listen());
        QCOMPARE(channel.serverPath(), fallback + u'/' + kChannel);
    }
    {
        EnvironmentOverride runtime("XDG_RUNTIME_DIR", {}, true);
        QCOMPARE(InstanceChannel::socketFolder(kChannel), fallback);
        // This override lies inside the one that unset the variable. A relative value counts as no
        // runtime folder, just like an unset one.
        EnvironmentOverride relative("XDG_RUNTIME_DIR", "run");
        QCOMPARE(InstanceChannel::socketFolder(kChannel), fallback);
    }
    {
        // A folder of that name that others can enter (planted, or left by a wrong umask) is refused outright.
        EnvironmentOverride runtime("XDG_RUNTIME_DIR", {}, true);
        // The folder is left from the blocks above and now gets 0701. It must be refused and not
        // repaired, so the result is an empty path and neither listening nor sending works.
        QVERIFY(QFile::setPermissions(fallback,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ExeOther));
        QCOMPARE(InstanceChannel::socketFolder(kChannel), QString());
        InstanceChannel channel(kChannel);
        QVERIFY(!channel.listen());
        QCOMPARE(
            InstanceChannel::sendOpenRequests(kChannel, { u"/etc/hostname"_s }), InstanceChannel::HandOver::NoEditor);
        // So is a link in its place, even to a private folder.
        QVERIFY(QDir(fallback).removeRecursively());
        // QTemporaryDir makes a folder for its owner only, so permissions cannot be the reason for
        // the refusal: the link itself is.
        QTemporaryDir target;
        QVERIFY(QFile::link(target.path(), fallback));
        QCOMPARE(InstanceChannel::socketFolder(kChannel), QString());
    }
}

void TestStartupChannel::refusesAnotherUser()
{
    if (::getuid() != 0)
        QSKIP("needs root to connect as another user");
    InstanceChannel channel(kChannel);
    QVERIFY(channel.listen());
    QSignalSpy opened(&channel, &InstanceChannel::openRequested);
    QSignalSpy refused(&channel, &InstanceChannel::requestRefused);
    const QString socketPath = channel.serverPath();
    const QString folder = QFileInfo(socketPath).absolutePath();
    // Open the way for the other user, so that only the peer-credential check stands in it.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    // Connecting to a socket file needs write permission on it, which the other user gets here.
    QVERIFY(::chmod(QFile::encodeName(socketPath).constData(), 0777) == 0);

    const QByteArray request = InstanceChannel::makeOpenRequest(u"/etc/hostname"_s);
    // The bytes are prepared before the fork, so the child only has to make system calls with
    // them.
    const QByteArray encoded = QFile::encodeName(socketPath);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, since a process that has given up root can no longer change it.
        // The exit codes 2, 3 and 4 tell which step failed, and _exit keeps the child from running
        // the parent's cleanup.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, encoded.constData(), encoded.size());
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        const bool written = ::write(fd, request.constData(), request.size()) == request.size();
        ::close(fd);
        ::_exit(written ? 0 : 4);
    }
    QVERIFY(child > 0);
    int status = 0;
    pid_t waited = 0;
    // QTRY_VERIFY evaluates its expression again after it has come true. A second waitpid on a
    // reaped child would fail, so the first success is kept in waited. WNOHANG lets the event loop
    // run between the tries.
    QTRY_VERIFY((waited = waited == child ? child : ::waitpid(child, &status, WNOHANG)) == child);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QVERIFY(WIFEXITED(status));
    // Zero means that the child connected and wrote the whole request, so the refusal below comes
    // from the channel and not from file permissions.
    QCOMPARE(WEXITSTATUS(status), 0);
    QTRY_COMPARE(refused.size(), 1);
    QCOMPARE(refused[0][0].toString(), u"connection from another user"_s);
    // Opens are told in the order of their requests: this user's after the other's is the first.
    QTemporaryDir dir;
    const QString own = makeFile(dir, u"own.op"_s);
    QCOMPARE(InstanceChannel::sendOpenRequests(kChannel, { own }), InstanceChannel::HandOver::Delivered);
    QTRY_VERIFY(!opened.isEmpty());
    QCOMPARE(opened[0][0].toString(), own);
    QCOMPARE(opened.size(), 1);
}

// The sockets need an event loop but no display, so a core application is enough. The moc file is
// included below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestStartupChannel)
#include "tst_startup_channel.moc"
