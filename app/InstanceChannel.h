#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

// The desktop's way into a running editor: a local socket per user, named after the executable, that takes
// requests of the form [open("PATH")] from a second start of the editor. Only the same user can connect, any
// other request is refused without effect, and only an existing regular file is ever handed on. A connection has
// two seconds to deliver its request, and at most 32 are open at a time.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxRequestSize = 64 * 1024;
    // How long a connection may take to deliver its request.
    static constexpr std::chrono::milliseconds kRequestTimeLimit { 2000 };

    enum class HandOver { NoEditor, Delivered, Failed };

    explicit InstanceChannel(QString name, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The name this channel was made with.
    const QString& name() const { return m_name; }
    // The base name of the running executable, which every start of the same editor shares.
    static QString executableName();
    // The folder of this user's sockets: $XDG_RUNTIME_DIR when it is the user's own with mode 0700, else a folder
    // like it made under the temporary folder; empty when neither can be had.
    static QString socketFolder(const QString& name);
    // The socket path of the channel called name, or empty without a folder for it.
    static QString socketPath(const QString& name);

    // Starts taking requests; a socket left by a crashed editor is replaced. False when another editor answers
    // on the channel already or no socket could be made.
    bool listen();
    bool isListening() const;
    // The socket this channel listens on; empty while it does not.
    QString serverPath() const;
    // From now on every open connection, and every new one, has limit to deliver its request (kRequestTimeLimit
    // unless set): the clock of the idle-connection rule, which tests move on instead of waiting it out.
    void setRequestTimeLimit(std::chrono::milliseconds limit);
    // Bytes received on open connections whose request is not complete yet.
    qsizetype pendingRequestBytes() const;

    // True when an editor listens on channel name.
    static bool editorAnswers(const QString& name);
    // Sends one open request per path to the editor on channel name, each path made absolute first.
    // NoEditor: nothing answered and nothing was sent. Failed: an editor answered but a request was lost.
    static HandOver sendOpenRequests(const QString& name, const QStringList& paths);

    // The request that asks for path to be opened.
    static QByteArray makeOpenRequest(const QString& path);
    // The path of a request of exactly the form [open("PATH")] (the path is everything between the two
    // brackets' quotes), or an empty text for anything else.
    static QString parseOpenRequest(const QByteArray& request);
    // The canonical path when requested is an absolute path to an existing regular file, else an empty text.
    static QString admissiblePath(const QString& requested);

signals:
    // A well-formed request for a file that can be opened; path is canonical. Queued after the connection ended.
    void openRequested(const QString& path);
    // A connection or request was refused; reason in plain words.
    void requestRefused(const QString& reason);

private:
    void acceptConnections();
    void handleRequest(const QByteArray& request);

    QString m_name;
    QLocalServer m_server;
    // Connections accepted and not yet closed.
    int m_nConnections = 0;
    std::chrono::milliseconds m_requestTimeLimit = kRequestTimeLimit;
};
