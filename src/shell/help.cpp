/*
 * Finds the manual's file for the user's language and opens it through the installed opener, or
 * through the desktop's handler when none is installed. A missing file, or an open that fails,
 * ends in an error box that names the path. The opener lives in one function-local static that
 * SetDocumentOpener and OpenManual share.
 */
#include "help.h"

#include "core/language.h"
#include "core/notices.h"
#include "core/programfiles.h"
#include "core/uitext.h"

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
    return ProgramFile(programFolder, QStringLiteral("manual/") + file);
}

void SetDocumentOpener(TDocumentOpener newOpener)
{
    opener() = std::move(newOpener);
}

void OpenManual(const QString& programFolder, const QProcessEnvironment& environment)
{
    const QString path = ManualFileName(programFolder, IsGermanUser(environment));
    bool opened = false;
    if (QFileInfo(path).isFile()) {
        const QUrl address = QUrl::fromLocalFile(path);
        // An empty opener counts as none, so the desktop's handler is asked instead.
        opened = opener() ? opener()(address) : QDesktopServices::openUrl(address);
    }
    if (!opened)
        MessageDlg(GetUIText(QStringLiteral("The manual cannot be opened:"), 165) + QLatin1Char('\n')
                       + QDir::toNativeSeparators(path),
                   TMsgDlgType::Error);
}

void OpenManual()
{
    OpenManual(QCoreApplication::applicationDirPath(), QProcessEnvironment::systemEnvironment());
}
