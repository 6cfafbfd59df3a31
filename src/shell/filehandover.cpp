#include "filehandover.h"

#include "programwindows.h"
#include "startup.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMagic[] = "DurOpen1";
constexpr int kMagicSize = 8;
constexpr int kHeaderSize = kMagicSize + 4;
constexpr quint32 kLongestName = 64 * 1024;

// Whether the process at the other end of a connected local socket runs as
// this user.
bool peerIsThisUser(qintptr descriptor)
{
    if (descriptor < 0)
        return false;
    ucred cred{};
    socklen_t size = sizeof cred;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::getuid();
}

// A folder that only this user can enter.
bool privateFolder(const QString& folder)
{
    struct stat st {};
    return !folder.isEmpty() && ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// Whether a program of this user answers on the socket.
bool programListens(const QString& socketName)
{
    QLocalSocket probe;
    probe.connectToServer(socketName);
    return probe.waitForConnected(1000) && peerIsThisUser(probe.socketDescriptor());
}

} // namespace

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
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(timeoutMs))
        return THandOver::NoProgram;
    if (!peerIsThisUser(socket.socketDescriptor()))
        return failed(QStringLiteral("the program listening on %1 runs as another user").arg(socketName));
    const QByteArray name = QFileInfo(fileName).absoluteFilePath().toUtf8();
    if (quint32(name.size()) > kLongestName)
        return failed(QStringLiteral("the file name is too long"));
    QByteArray message(kMagic, kMagicSize);
    char size[4];
    qToLittleEndian(quint32(name.size()), size);
    message.append(size, 4);
    message.append(name);
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs))
            return failed(QStringLiteral("the running program does not take the file (%1)").arg(socket.errorString()));
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(timeoutMs))
            return failed(QStringLiteral("the running program does not answer (%1)").arg(socket.errorString()));
    if (socket.read(1) != "K")
        return failed(QStringLiteral("the running program refused the file"));
    return THandOver::Delivered;
}

TFileHandOverServer::TFileHandOverServer(const QString& socketName, std::function<void(const QString&)> open,
                                         QObject* parent)
    : QObject(parent)
    , name_(socketName)
    , open_(std::move(open))
    , server_(new QLocalServer(this))
{
    // Only this user may connect to the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TFileHandOverServer::acceptPending);
}

TFileHandOverServer::~TFileHandOverServer()
{
    server_->close();
}

bool TFileHandOverServer::IsListening() const
{
    return server_->isListening();
}

bool TFileHandOverServer::Listen(QString* why)
{
    // Asked first: Qt puts a socket with access options in place by renaming
    // it over whatever has the name, a live program's socket too.
    if (programListens(name_)) {
        if (why)
            *why = QStringLiteral("another program of this user serves %1").arg(name_);
        return false;
    }
    // A socket left behind by a program that ended without removing it.
    QLocalServer::removeServer(name_);
    if (server_->listen(name_))
        return true;
    if (why)
        *why = server_->errorString();
    return false;
}

void TFileHandOverServer::acceptPending()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // A peer that does not deliver is dropped; nothing here waits for it.
        QTimer::singleShot(PeerTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        readFrom(socket);
    }
}

void TFileHandOverServer::readFrom(QLocalSocket* socket)
{
    const qint64 have = socket->bytesAvailable();
    if (have < kHeaderSize)
        return;
    const QByteArray header = socket->peek(kHeaderSize);
    const quint32 size = qFromLittleEndian<quint32>(header.constData() + kMagicSize);
    if (!header.startsWith(QByteArray(kMagic, kMagicSize)) || size == 0 || size > kLongestName) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (have < kHeaderSize + qint64(size))
        return;
    socket->read(kHeaderSize);
    const QString fileName = QString::fromUtf8(socket->read(size));
    socket->write("K");
    socket->flush();
    socket->disconnectFromServer();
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
