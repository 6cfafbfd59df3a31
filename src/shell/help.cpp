#include "help.h"

#include "core/language.h"
#include "core/programfiles.h"

#include <QCoreApplication>
#include <QDesktopServices>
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
    return ProgramFile(programFolder, QStringLiteral("manual/") + file);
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
