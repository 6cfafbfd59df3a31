#pragma once
// A chart file named at a second start goes to the program already running
// for the same user, which opens it in its viewer; the second start then
// ends. Only where no program runs does the start go on as a program of its
// own (a desktop's double click on a chart file never starts a second
// scope beside the first).
//
// The running program listens on a local socket that only its user can
// reach: in the user's runtime folder ($XDG_RUNTIME_DIR) when there is one,
// else in the temporary folder with the user's id in its name and access
// for the user alone; both ends check that the peer runs as the same user.
// A message is "DurOpen1", the byte length of the file's absolute name
// (32 bits, little-endian) and the name in UTF-8; the answer is one byte,
// 'K', once the file is queued for opening. The running program never waits
// on a peer: a connection that does not deliver a whole message within a
// few seconds is dropped.
//
// Plain local (AF_UNIX) stream sockets: the running program watches its
// sockets with the message loop's notifiers and never blocks on one.

#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;
class TFileHandOverPeer;
class TProgramWindows;
struct StartupOptions;

// The socket's name (a full path) for the user running this program.
QString FileHandOverSocketName();

enum class THandOver {
    Delivered, // the running program has the file
    NoProgram, // no program of this user listens
    Failed,    // one listens but did not take the file (why says)
};

// Gives fileName (made absolute) to the program listening on socketName;
// waits at most timeoutMs for each step. why: what went wrong, for Failed.
THandOver HandChartFileOver(const QString& fileName, const QString& socketName, QString* why = nullptr,
                            int timeoutMs = 3000);

// The listening end: each whole message from a peer of the same user is
// passed to open (on the user-interface thread, from the message loop).
class TFileHandOverServer : public QObject {
    Q_OBJECT
public:
    TFileHandOverServer(const QString& socketName, std::function<void(const QString&)> open, QObject* parent = nullptr);
    ~TFileHandOverServer() override;

    // Listens, unless another program of this user already does; a socket
    // left behind by a program that ended without removing it is taken
    // over. False (why says) when it does not listen: a name longer than a
    // local socket's address holds is refused, never cut short.
    bool Listen(QString* why = nullptr);
    bool IsListening() const;

    // How long a peer may take to deliver its message.
    int PeerTimeoutMs = 5000;

private:
    void acceptPending();
    void readFrom(TFileHandOverPeer* peer);
    void stopListening();

    QString name_;
    std::function<void(const QString&)> open_;
    int listener_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    // The socket file this server made (removed at the end only while the
    // name still leads to it).
    quint64 fileDevice_ = 0;
    quint64 fileInode_ = 0;
};

// Start-up steps (startup.cpp). A start whose only request is a chart file
// hands it to a running program; true when it did, and the start then ends.
bool HandOverToRunningProgram(const StartupOptions& options);
// Listens for files handed over by later starts and opens the start's own
// chart file (when one was named) once the message loop runs.
void ServeChartFiles(TProgramWindows& windows, const QString& chartFile);
