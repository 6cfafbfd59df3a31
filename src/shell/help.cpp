#include "help.h"

#include "core/language.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace {

TDocumentOpener& opener()
{
    static TDocumentOpener current;
    return current;
}

} // namespace

QString ManualFileName(const QString& programFolder, bool german)
{
    const QString file = QString::fromLatin1(german ? ManualFileGerman : ManualFileEnglish);
    const QDir program(programFolder);
    const QString beside = program.filePath(QStringLiteral("manual/") + file);
    const QString installed = program.filePath(QStringLiteral("../share/duradir/manual/") + file);
    if (!QFileInfo(beside).isFile() && QFileInfo(installed).isFile())
        return QDir::cleanPath(installed);
    return QDir::cleanPath(beside);
}

void SetDocumentOpener(TDocumentOpener newOpener)
{
    opener() = std::move(newOpener);
}

void OpenManual(const QString& programFolder, const QProcessEnvironment& environment)
{
    const QUrl address = QUrl::fromLocalFile(ManualFileName(programFolder, IsGermanUser(environment)));
    if (opener())
        opener()(address);
    else
        QDesktopServices::openUrl(address);
}

void OpenManual()
{
    OpenManual(QCoreApplication::applicationDirPath(), QProcessEnvironment::systemEnvironment());
}
