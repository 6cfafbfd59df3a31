#pragma once
// Files as the program reads and writes them: a write reaches the disk in
// full or not at all, and a read opens only a regular file, without ever
// waiting on a pipe or device that lies in its place.
//
// Every file the program writes (chart files, pictures, CSV exports, the
// settings file, the yt logger's files) goes through WriteWholeFile.

#include <QByteArray>
#include <QString>

class QFile;

// Writes bytes to fileName through a temporary file beside it that is
// renamed into place only once every byte has reached the disk. Returns the
// system's text for what failed ("No space left on device"), empty on
// success; a failure leaves an older file of that name as it was and no
// temporary file behind.
QString WriteWholeFile(const QString& fileName, const QByteArray& bytes);

// Opens fileName for reading when it is a regular file (following links).
// The open never waits: a named pipe in its place is opened without blocking
// and refused, as are folders, devices and sockets. Returns why the file
// cannot be read ("it is a named pipe (FIFO), not a regular file", or the
// system's text), empty when file is open.
QString OpenRegularFile(QFile& file, const QString& fileName);

// Why fileName cannot be read as a regular file, empty when it can or when
// nothing of that name exists; for a reader that opens the file itself
// (QSettings). Opens and closes the file without waiting, as above.
QString RegularFileProblem(const QString& fileName);
