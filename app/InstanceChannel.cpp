/*
 * Passes files from a second start of the editor to the one already running, over a local socket.
 * The sending side uses the static functions and blocks while it connects and writes one request
 * per connection; the listening side works from signals in the event loop. There acceptConnections
 * gathers the bytes of each connection, and its end completes the request, which handleRequest
 * parses, checks against the file system and announces through openRequested. Both sides find each
 * other because socketPath derives the same path from the same name, user and environment. No
 * reply is sent back.
 */
#include "InstanceChannel.h"

#include "LocalFileName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Head and tail take 7 and 3 bytes, so a request for "/a.txt" is 16 bytes long.
constexpr QByteArrayView kRequestHead = "[open(\"";
constexpr QByteArrayView kRequestTail = "\")]";
constexpr int kConnectMilliseconds = 2000;
constexpr int kTransferMilliseconds = 5000;
// How many connections may be open at a time, each for a limited time: idle clients must not pile up descriptors
// and slow down the ones that do send.
constexpr int kMaxConnections = 32;
// The names by which a connection's deadline and its bytes so far are found again.
constexpr char kDeadlineName[] = "requestDeadline";
constexpr char kReceivedProperty[] = "requestBytes";

// A folder only this user can enter: a real directory (not a link), owned by the user, mode exactly 0700.
bool isPrivateFolder(const QString& path)
{
    // lstat looks at the entry itself, so a link to a private folder does not pass for one.
    struct stat info { };
    if (path.isEmpty() || ::lstat(LocalFileName::encode(path).constData(), &info) != 0)
        return false;
    // The mask 07777 also covers the set-id and sticky bits: 0700 passes, while 0750 and 01700 do
    // not.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 07777) == 0700;
}

// The uid at the other end of a connected local socket, checked against ours.
bool peerIsThisUser(qintptr descriptor)
{
    // The kernel supplies these credentials, so they do not depend on anything the other process
    // sends.
    struct ucred credentials { };
    socklen_t length = sizeof credentials;
    if (descriptor < 0
        || ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials)
        return false;
    return credentials.uid == ::getuid();
}

QString withoutSurroundingQuotes(const QString& path)
{
    // One pair is taken off at most, and a lone quote, being both start and end, stays because of
    // the size test.
    if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"'))
        return path.mid(1, path.size() - 2);
    return path;
}

// Writes one request on a fresh connection and closes it: the end of the connection ends the request.
bool sendRequest(const QString& socketPath, const QByteArray& request, bool* answered)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    *answered = socket.waitForConnected(kConnectMilliseconds) && peerIsThisUser(socket.socketDescriptor());
    // With answered still false nothing has been written, which lets sendOpenRequests tell a
    // missing editor from a lost request.
    if (!*answered)
        return false;
    if (socket.write(request) != request.size())
        return false;
    // write() only fills the socket's buffer, and no event loop is relied on to empty it, so the
    // bytes are pushed out here. The time limit holds for each wait, not for the whole request.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kTransferMilliseconds))
            return false;
    }
    socket.disconnectFromServer();
    // The socket may have closed at once, and then there is nothing to wait for. True means that
    // the bytes were written, not that the file was opened.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kTransferMilliseconds);
    return true;
}

} // namespace

InstanceChannel::InstanceChannel(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
{
    // Has to be set before listen(), since it decides the access rights the socket is created
    // with.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnections);
}

InstanceChannel::~InstanceChannel()
{
    // The open connections go down with the server below; none of them may reach this half-destroyed channel.
    for (QLocalSocket* socket : m_server.findChildren<QLocalSocket*>())
        socket->disconnect(this);
}

QString InstanceChannel::executableName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString InstanceChannel::socketFolder(const QString& name)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);

    // For the name "editor", user id 1000 and the temporary folder /tmp this is /tmp/editor-1000;
    // the id keeps users apart in a shared folder.
    const QString fallback = QDir::tempPath() + u'/' + name + u'-' + QString::number(::getuid());
    const QByteArray encoded = LocalFileName::encode(fallback);
    // A folder made just now gets exactly 0700 whatever the umask; an existing one must already be so.
    if (::mkdir(encoded.constData(), 0700) == 0)
        ::chmod(encoded.constData(), 0700);
    // mkdir also fails when the folder exists, so its result is not the verdict: this test decides
    // for new and existing folders alike.
    return isPrivateFolder(fallback) ? fallback : QString();
}

QString InstanceChannel::socketPath(const QString& name)
{
    const QString folder = socketFolder(name);
    return folder.isEmpty() ? QString() : folder + u'/' + name;
}

bool InstanceChannel::listen()
{
    if (m_server.isListening())
        return true;
    const QString path = socketPath(m_name);
    if (path.isEmpty())
        return false;
    // Listening would replace the socket file whoever owns it, so ask first: another editor may answer on it.
    // A socket that does not answer was left by a crashed editor and goes.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(kConnectMilliseconds)) {
        probe.abort();
        return false;
    }
    QLocalServer::removeServer(path);
    return m_server.listen(path);
}

bool InstanceChannel::isListening() const
{
    return m_server.isListening();
}

QString InstanceChannel::serverPath() const
{
    return m_server.isListening() ? m_server.fullServerName() : QString();
}

bool InstanceChannel::editorAnswers(const QString& name)
{
    const QString path = socketPath(name);
    if (path.isEmpty())
        return false;
    QLocalSocket probe;
    probe.connectToServer(path);
    // A socket that another user's process listens on does not count as an editor.
    const bool answered = probe.waitForConnected(kConnectMilliseconds) && peerIsThisUser(probe.socketDescriptor());
    probe.abort();
    return answered;
}

InstanceChannel::HandOver InstanceChannel::sendOpenRequests(const QString& name, const QStringList& paths)
{
    const QString path = socketPath(name);
    if (path.isEmpty())
        return HandOver::NoEditor;
    bool first = true;
    for (const QString& file : paths) {
        // The running editor may have another working directory, so a relative path is resolved
        // here, against the sender's.
        const QString absolute = QFileInfo(withoutSurroundingQuotes(file)).absoluteFilePath();
        bool answered = false;
        const bool sent = sendRequest(path, makeOpenRequest(absolute), &answered);
        // Sending stops at the first failure. If the second of three paths fails, the first has
        // already been delivered and the third is not tried, so the result is Failed and not
        // NoEditor.
        if (!sent)
            return first && !answered ? HandOver::NoEditor : HandOver::Failed;
        first = false;
    }
    // With an empty list first is still true, and NoEditor is returned without a connection being
    // tried.
    return first ? HandOver::NoEditor : HandOver::Delivered;
}

QByteArray InstanceChannel::makeOpenRequest(const QString& path)
{
    // The path is not escaped: parseOpenRequest cuts by length at both ends, so quotes and
    // brackets inside a path survive.
    return kRequestHead.toByteArray() + LocalFileName::encode(path) + kRequestTail.toByteArray();
}

QString InstanceChannel::parseOpenRequest(const QByteArray& request)
{
    // Exactly 10 bytes would be an empty path and is refused. The size test also keeps head and
    // tail from overlapping in a shorter request.
    if (request.size() > kMaxRequestSize || request.size() <= kRequestHead.size() + kRequestTail.size()
        || !request.startsWith(kRequestHead) || !request.endsWith(kRequestTail))
        return {};
    const QByteArray path
        = request.mid(kRequestHead.size(), request.size() - kRequestHead.size() - kRequestTail.size());
    // The system calls end a path at a zero byte and would look at a different file from the one
    // named.
    if (path.contains('\0'))
        return {};
    return LocalFileName::decode(path);
}

QString InstanceChannel::admissiblePath(const QString& requested)
{
    if (!QDir::isAbsolutePath(requested))
        return {};
    // Links are resolved first, so it is the target that must be a regular file, and the target's
    // path that is handed on. Folders, pipes and devices are turned down.
    const QString canonical = LocalFileName::canonical(requested);
    struct stat info { };
    if (canonical.isEmpty() || ::stat(LocalFileName::encode(canonical).constData(), &info) != 0
        || !S_ISREG(info.st_mode))
        return {};
    return canonical;
}

void InstanceChannel::setRequestTimeLimit(std::chrono::milliseconds limit)
{
    m_requestTimeLimit = limit;
    // The timers are children of the sockets, which are children of the server, so the recursive
    // search finds them. A running one starts over with the full new limit.
    for (QTimer* deadline : m_server.findChildren<QTimer*>(QLatin1String(kDeadlineName))) {
        if (deadline->isActive())
            deadline->start(limit);
    }
}

qsizetype InstanceChannel::pendingRequestBytes() const
{
    qsizetype bytes = 0;
    for (const QLocalSocket* socket : m_server.findChildren<QLocalSocket*>())
        bytes += socket->property(kReceivedProperty).toLongLong();
    return bytes;
}

void InstanceChannel::acceptConnections()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // Checked before the count, so strangers' connections take up none of the places.
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            emit requestRefused(QStringLiteral("connection from another user"));
            continue;
        }
        if (m_nConnections >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            emit requestRefused(QStringLiteral("too many connections at a time"));
            continue;
        }
        ++m_nConnections;
        // The place is freed when the socket object is destroyed, which deleteLater puts off until
        // control is back in the event loop.
        connect(socket, &QObject::destroyed, this, [this] { --m_nConnections; });
        // The extra byte makes an overlong request noticeable: 65536 bytes are still accepted,
        // 65537 are not.
        socket->setReadBufferSize(kMaxRequestSize + 1);
        auto request = std::make_shared<QByteArray>();
        // Shared by the three handlers below and set once the connection is settled, whether
        // refused or handled, so that no later signal deals with it again.
        auto refused = std::make_shared<bool>(false);
        auto* deadline = new QTimer(socket);
        deadline->setObjectName(QLatin1String(kDeadlineName));
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, socket, refused] {
            if (*refused)
                return;
            *refused = true;
            emit requestRefused(QStringLiteral("no request within two seconds"));
            // abort() can emit disconnected at once; with refused already set, that handler does
            // not take the unfinished bytes for a request.
            socket->abort();
            socket->deleteLater();
        });
        // Counted from acceptance and not renewed by arriving data, so a slow trickle of bytes
        // cannot hold the connection open.
        deadline->start(m_requestTimeLimit);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, request, refused] {
            if (*refused)
                return;
            *request += socket->readAll();
            socket->setProperty(kReceivedProperty, request->size());
            if (request->size() > kMaxRequestSize) {
                *refused = true;
                // The bytes are dropped at once instead of being kept until the socket is deleted.
                request->clear();
                socket->setProperty(kReceivedProperty, 0);
                emit requestRefused(QStringLiteral("request longer than 64 KiB"));
                socket->abort();
            }
        });
        // The sender marks the end of its request by closing, so this is the normal way to
        // completion; bytes not yet read are collected first.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, request, refused] {
            socket->setProperty(kReceivedProperty, 0);
            if (!*refused) {
                *request += socket->readAll();
                if (request->size() > kMaxRequestSize)
                    emit requestRefused(QStringLiteral("request longer than 64 KiB"));
                else
                    handleRequest(*request);
                *refused = true;
            }
            socket->deleteLater();
        });
    }
}

void InstanceChannel::handleRequest(const QByteArray& request)
{
    const QString requested = parseOpenRequest(request);
    if (requested.isEmpty()) {
        emit requestRefused(QStringLiteral("not of the form [open(\"PATH\")]"));
        return;
    }
    const QString path = admissiblePath(requested);
    if (path.isEmpty()) {
        emit requestRefused(QStringLiteral("not an existing regular file: ") + requested);
        return;
    }
    // Opened once the connection is done with, so that a message box of the open never runs inside it.
    QMetaObject::invokeMethod(
        this, [this, path] { emit openRequested(path); }, Qt::QueuedConnection);
}
