#include "filehandover.h"

#include "programwindows.h"
#include "startup.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr char kMagic[] = "DurOpen1";
constexpr int kMagicSize = 8;
constexpr int kHeaderSize = kMagicSize + 4;
constexpr quint32 kLongestName = 64 * 1024;

using TClock = std::chrono::steady_clock;

// A descriptor closed at the end of its scope. close() is not repeated on
// EINTR: Linux has let go of the descriptor by then.
struct TDescriptor {
    explicit TDescriptor(int fd = -1)
        : Fd(fd)
    {
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    ~TDescriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Release() { return std::exchange(Fd, -1); }
    int Fd;
};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

TClock::time_point deadlineIn(int ms)
{
    return TClock::now() + std::chrono::milliseconds(std::max(ms, 0));
}

int msLeft(TClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return int(std::clamp<long long>(left, 0, 1000 * 1000));
}

// The address of the socket file at path; false when the name does not fit
// (a name cut short would be another file).
bool socketAddress(const QByteArray& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

QString nameTooLong(const QString& name)
{
    return QStringLiteral("the socket name %1 is longer than a local socket's address holds (%2 bytes)")
        .arg(name)
        .arg(sizeof(sockaddr_un::sun_path) - 1);
}

int newSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// Waits until fd has one of events (or an error or hang-up, which the next
// call reports) or the deadline passes; false with errno on timeout.
bool waitFor(int fd, short events, TClock::time_point deadline)
{
    for (;;) {
        pollfd watched{fd, events, 0};
        const int ready = ::poll(&watched, 1, msLeft(deadline));
        if (ready > 0)
            return true;
        if (ready == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR)
            return false;
    }
}

// A connected (non-blocking) socket, or -1 with errno: ETIMEDOUT when a
// program listens there but took no connection before the deadline.
int connectTo(const sockaddr_un& address, TClock::time_point deadline)
{
    TDescriptor socket(newSocket());
    if (socket.Fd < 0)
        return -1;
    for (;;) {
        if (::connect(socket.Fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EISCONN)
            return socket.Release();
        if (errno == EINTR)
            continue;
        if (errno == EINPROGRESS) {
            if (!waitFor(socket.Fd, POLLOUT, deadline))
                return -1;
            int error = 0;
            socklen_t size = sizeof error;
            if (::getsockopt(socket.Fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                return -1;
            if (error == 0)
                return socket.Release();
            errno = error;
            return -1;
        }
        if (errno != EAGAIN)
            return -1;
        // The listener's queue is full: its program takes connections when
        // its message loop comes round.
        const int wait = std::min(10, msLeft(deadline));
        if (wait <= 0) {
            errno = ETIMEDOUT;
            return -1;
        }
        ::poll(nullptr, 0, wait);
    }
}

// Whether the process at the other end of a connected local socket runs as
// this user.
bool peerIsThisUser(int descriptor)
{
    if (descriptor < 0)
        return false;
    ucred cred{};
    socklen_t size = sizeof cred;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::getuid();
}

// Sends all of data before the deadline; false with errno.
bool sendAll(int fd, const QByteArray& data, TClock::time_point deadline)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL: a peer that went away is an error here, not a
        // SIGPIPE that ends the program.
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT, deadline))
            continue;
        if (n == 0)
            errno = EPIPE;
        return false;
    }
    return true;
}

// A folder that only this user can enter.
bool privateFolder(const QString& folder)
{
    struct stat st {};
    return !folder.isEmpty() && ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// Whether a program of this user answers on the socket (one that listens
// but does not take the connection in time counts as one).
bool programListens(const sockaddr_un& address)
{
    TDescriptor probe(connectTo(address, deadlineIn(1000)));
    if (probe.Fd < 0)
        return errno == ETIMEDOUT;
    return peerIsThisUser(probe.Fd);
}

} // namespace

// One connection to the server: what has come of its message so far.
class TFileHandOverPeer : public QObject {
public:
    TFileHandOverPeer(int fd, QObject* parent)
        : QObject(parent)
        , Fd(fd)
        , Notifier(new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this))
    {
    }
    ~TFileHandOverPeer() override { close(); }

    // Ends the connection; the object goes when the message loop comes
    // back (it may be in one of its own notifier's calls).
    void Drop()
    {
        close();
        deleteLater();
    }

    int Fd;
    QByteArray Received;
    QSocketNotifier* Notifier;

private:
    void close()
    {
        if (Fd < 0)
            return;
        // Off before the descriptor goes: its number may be reused at once.
        Notifier->setEnabled(false);
        ::close(Fd);
        Fd = -1;
    }
};

QString FileHandOverSocketName()
{
    const QString name = QStringLiteral("duradir-%1.socket").arg(::getuid());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (privateFolder(runtime))
        return QDir(runtime).filePath(name);
    return QDir(QDir::tempPath()).filePath(name);
}

THandOver HandChartFileOver(const QString& fileName, const QString& socketName, QString* why, int timeoutMs)
{
    auto failed = [why](const QString& text) {
        if (why)
            *why = text;
        return THandOver::Failed;
    };
    sockaddr_un address;
    if (!socketAddress(QFile::encodeName(socketName), address))
        return failed(nameTooLong(socketName));
    TDescriptor socket(connectTo(address, deadlineIn(timeoutMs)));
    if (socket.Fd < 0)
        return THandOver::NoProgram;
    if (!peerIsThisUser(socket.Fd))
        return failed(QStringLiteral("the program listening on %1 runs as another user").arg(socketName));
    const QByteArray name = QFileInfo(fileName).absoluteFilePath().toUtf8();
    if (quint32(name.size()) > kLongestName)
        return failed(QStringLiteral("the file name is too long"));
    QByteArray message(kMagic, kMagicSize);
    char size[4];
    qToLittleEndian(quint32(name.size()), size);
    message.append(size, 4);
    message.append(name);
    if (!sendAll(socket.Fd, message, deadlineIn(timeoutMs)))
        return failed(QStringLiteral("the running program does not take the file (%1)").arg(systemError(errno)));
    const auto answerDeadline = deadlineIn(timeoutMs);
    char answer = 0;
    for (;;) {
        const ssize_t n = ::recv(socket.Fd, &answer, 1, 0);
        if (n == 1)
            break;
        if (n == 0)
            return failed(QStringLiteral("the running program does not answer (it closed the connection)"));
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(socket.Fd, POLLIN, answerDeadline))
            continue;
        return failed(QStringLiteral("the running program does not answer (%1)").arg(systemError(errno)));
    }
    if (answer != 'K')
        return failed(QStringLiteral("the running program refused the file"));
    return THandOver::Delivered;
}

TFileHandOverServer::TFileHandOverServer(const QString& socketName, std::function<void(const QString&)> open,
                                         QObject* parent)
    : QObject(parent)
    , name_(socketName)
    , open_(std::move(open))
{
}

TFileHandOverServer::~TFileHandOverServer()
{
    stopListening();
}

bool TFileHandOverServer::IsListening() const
{
    return listener_ >= 0;
}

bool TFileHandOverServer::Listen(QString* why)
{
    auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (listener_ >= 0)
        return true;
    const QByteArray path = QFile::encodeName(name_);
    sockaddr_un address;
    if (!socketAddress(path, address))
        return refuse(nameTooLong(name_));

    // The socket is made in a folder that only this user can enter, given
    // access for the user alone there, and then linked under its name: no
    // other user can reach it at any moment, and a link never replaces what
    // has the name (a live program's socket neither).
    QByteArray folder = QFile::encodeName(QFileInfo(name_).absolutePath()) + "/.duradir-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return refuse(QStringLiteral("cannot make a folder beside %1 (%2)").arg(name_, systemError(errno)));
    const QByteArray madePath = folder + "/s";
    struct TMadeFolder {
        QByteArray folder, socket;
        ~TMadeFolder()
        {
            ::unlink(socket.constData());
            ::rmdir(folder.constData());
        }
    } made{folder, madePath};
    sockaddr_un madeAddress;
    if (!socketAddress(madePath, madeAddress))
        return refuse(nameTooLong(QFile::decodeName(madePath)));
    TDescriptor listener(newSocket());
    struct stat madeStat {};
    if (listener.Fd < 0 || ::bind(listener.Fd, reinterpret_cast<const sockaddr*>(&madeAddress), sizeof madeAddress) != 0
        || ::chmod(madePath.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(listener.Fd, SOMAXCONN) != 0
        || ::lstat(madePath.constData(), &madeStat) != 0)
        return refuse(QStringLiteral("cannot listen on %1 (%2)").arg(name_, systemError(errno)));

    int linked = ::link(madePath.constData(), path.constData());
    if (linked != 0 && errno == EEXIST) {
        if (programListens(address))
            return refuse(QStringLiteral("another program of this user serves %1").arg(name_));
        // A socket left behind by a program that ended without removing it.
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            return refuse(
                QStringLiteral("cannot remove the socket left behind at %1 (%2)").arg(name_, systemError(errno)));
        linked = ::link(madePath.constData(), path.constData());
    }
    if (linked != 0)
        return refuse(QStringLiteral("cannot listen on %1 (%2)").arg(name_, systemError(errno)));

    fileDevice_ = quint64(madeStat.st_dev);
    fileInode_ = quint64(madeStat.st_ino);
    listener_ = listener.Release();
    notifier_ = new QSocketNotifier(qintptr(listener_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TFileHandOverServer::acceptPending);
    return true;
}

void TFileHandOverServer::stopListening()
{
    if (listener_ < 0)
        return;
    notifier_->setEnabled(false);
    delete notifier_;
    notifier_ = nullptr;
    ::close(std::exchange(listener_, -1));
    // The name is removed only while it still leads to this server's socket.
    const QByteArray path = QFile::encodeName(name_);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && quint64(st.st_dev) == fileDevice_ && quint64(st.st_ino) == fileInode_)
        ::unlink(path.constData());
}

void TFileHandOverServer::acceptPending()
{
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // none waits (or none can be taken now: the notifier calls again)
        }
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto* peer = new TFileHandOverPeer(fd, this);
        connect(peer->Notifier, &QSocketNotifier::activated, this, [this, peer] { readFrom(peer); });
        // A peer that does not deliver is dropped; nothing here waits for it.
        QTimer::singleShot(PeerTimeoutMs, peer, [peer] { peer->Drop(); });
        readFrom(peer);
    }
}

void TFileHandOverServer::readFrom(TFileHandOverPeer* peer)
{
    if (peer->Fd < 0)
        return;
    QByteArray& data = peer->Received;
    // Reads no further than the message: the header, then the name it
    // announces; what has come stays until the rest comes.
    for (;;) {
        qsizetype want = kHeaderSize;
        if (data.size() >= kHeaderSize) {
            const quint32 size = qFromLittleEndian<quint32>(data.constData() + kMagicSize);
            if (!data.startsWith(QByteArrayView(kMagic, kMagicSize)) || size == 0 || size > kLongestName) {
                peer->Drop();
                return;
            }
            want = kHeaderSize + qsizetype(size);
            if (data.size() == want)
                break;
        }
        const qsizetype have = data.size();
        data.resize(want);
        const ssize_t n = ::recv(peer->Fd, data.data() + have, size_t(want - have), 0);
        data.resize(have + std::max<qsizetype>(qsizetype(n), 0));
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // Gone (or failed) before a whole message.
        peer->Drop();
        return;
    }
    const QString fileName = QString::fromUtf8(data.constData() + kHeaderSize, data.size() - kHeaderSize);
    // The answer; a peer that has gone meanwhile costs no signal.
    while (::send(peer->Fd, "K", 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {}
    peer->Drop();
    // Opened from the message loop: a box it may show never holds this
    // connection.
    QTimer::singleShot(0, this, [this, fileName] { open_(fileName); });
}

bool HandOverToRunningProgram(const StartupOptions& options)
{
    const bool fileOnly = !options.chartFile.isEmpty() && options.screenshotFile.isEmpty() && !options.printMenus
                          && options.driver.isEmpty() && !options.start;
    if (!fileOnly)
        return false;
    QString why;
    switch (HandChartFileOver(options.chartFile, FileHandOverSocketName(), &why)) {
    case THandOver::Delivered: return true;
    case THandOver::NoProgram: return false;
    case THandOver::Failed: break;
    }
    std::fprintf(stderr, "Duradir: the file is opened here: %s\n", qPrintable(why));
    return false;
}

void ServeChartFiles(TProgramWindows& windows, const QString& chartFile)
{
    auto* server = new TFileHandOverServer(
        FileHandOverSocketName(),
        [&windows](const QString& fileName) { OpenChartFileFromCommandLine(windows, fileName); }, windows.Main.get());
    server->Listen();
    if (!chartFile.isEmpty())
        QTimer::singleShot(0, windows.Main.get(),
                           [&windows, chartFile] { OpenChartFileFromCommandLine(windows, chartFile); });
}
