/*
 * Builds the two search folders as cleaned absolute paths, the program's own first and
 * ../share/duradir seen from it second, and returns the first that holds the named file.
 */
#include "programfiles.h"

#include <QDir>
#include <QFileInfo>

QStringList ProgramFileFolders(const QString& programFolder)
{
    const QDir program(programFolder);
    return {QDir::cleanPath(program.absolutePath()),
            QDir::cleanPath(program.absoluteFilePath(QStringLiteral("../share/duradir")))};
}

QString ProgramFile(const QString& programFolder, const QString& relativeName)
{
    const QStringList folders = ProgramFileFolders(programFolder);
    for (const QString& folder : folders) {
        const QString candidate = QDir::cleanPath(QDir(folder).filePath(relativeName));
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    // When no folder holds it, the program-folder path is returned anyway, so a message names the
    // first place looked at.
    return QDir::cleanPath(QDir(folders.first()).filePath(relativeName));
}
