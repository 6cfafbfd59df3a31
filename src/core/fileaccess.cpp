#include "fileaccess.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString notRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file.");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe (FIFO), not a regular file.");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a regular file.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a regular file.");
    return QStringLiteral("it is not a regular file.");
}

// A descriptor of fileName opened for reading without waiting, or -1 with
// the reason.
int openRegular(const QString& fileName, QString& why)
{
    if (fileName.isEmpty()) {
        why = QStringLiteral("no file name was given.");
        return -1;
    }
    // O_NONBLOCK: opening a named pipe for reading would otherwise wait for
    // a writer, for ever.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = qt_error_string(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = qt_error_string(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        why = notRegular(st.st_mode);
        ::close(fd);
        return -1;
    }
    // Reads of a regular file never wait on a writer; blocking reads as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace

QString WriteWholeFile(const QString& fileName, const QByteArray& bytes)
{
    if (fileName.isEmpty())
        return QStringLiteral("no file name was given.");
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Held until the file is in place (QSaveFile keeps the descriptor open
    // through the rename): the start's clean-up of temporary files that a
    // kill left behind leaves a locked one alone.
    ::flock(file.handle(), LOCK_EX | LOCK_NB);
    // A short write (the disk filled up) reports no error of its own; the
    // next write of the rest does, with the system's text.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            const QString why = file.errorString();
            file.cancelWriting();
            return why;
        }
        done += n;
    }
    // commit() closes the file without looking at whether its last buffered
    // bytes were written, and ignores a failed sync: a full disk would leave
    // a short file renamed into place and be reported as success. Both are
    // checked here before the rename.
    if (!file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    // A file system that cannot sync (EINVAL) has nothing to report.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        const QString why = qt_error_string(errno);
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

QString OpenRegularFile(QFile& file, const QString& fileName)
{
    QString why;
    const int fd = openRegular(fileName, why);
    if (fd < 0)
        return why;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        why = file.errorString();
        ::close(fd);
        return why;
    }
    return QString();
}

QString RegularFileProblem(const QString& fileName)
{
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 && errno == ENOENT)
        return QString();
    QString why;
    const int fd = openRegular(fileName, why);
    if (fd >= 0)
        ::close(fd);
    return why;
}
