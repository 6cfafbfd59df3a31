#include "notices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

DialogHandler* g_handler = nullptr;

TMsgDlgBtn closedAnswer(TMsgDlgButtons buttons)
{
    if (buttons & mbCancel)
        return mbCancel;
    if (buttons & mbAbort)
        return mbAbort;
    return mbOK;
}

TMsgDlgBtn showMessageBox(const Notice& n)
{
    QMessageBox box(QApplication::activeWindow());
    switch (n.type) {
    case TMsgDlgType::Information: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::Warning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::Error: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(n.text);
    QMessageBox::StandardButtons sb;
    if (n.buttons & mbOK)
        sb |= QMessageBox::Ok;
    if (n.buttons & mbCancel)
        sb |= QMessageBox::Cancel;
    if (n.buttons & mbAbort)
        sb |= QMessageBox::Abort;
    if (!sb)
        sb = QMessageBox::Ok;
    box.setStandardButtons(sb);
    switch (box.exec()) {
    case QMessageBox::Ok: return mbOK;
    case QMessageBox::Cancel: return mbCancel;
    case QMessageBox::Abort: return mbAbort;
    default: return closedAnswer(n.buttons);
    }
}

QString startFilter(const FileDialogRequest& r)
{
    const QStringList entries = FileDialogFilterEntries(r.filter);
    if (entries.contains(r.selectedFilter))
        return r.selectedFilter;
    return entries.isEmpty() ? QString() : entries.first();
}

// The folder a dialog starts in: the one asked for or, where that does not
// exist, the nearest folder above it that does (the dialog would take the
// last part of a missing folder for a file name to propose).
QString existingFolder(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo(path).isDir()) {
        const QString up = QFileInfo(path).path();
        if (up == path)
            return {};
        path = up;
    }
    return path;
}

FileDialogChoice showFileDialog(const FileDialogRequest& r)
{
    const bool save = r.kind == FileDialogRequest::Save;
    QFileDialog dlg(r.parent, r.caption, existingFolder(r.directory), r.filter);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save && !r.confirmOverwrite)
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
    const QString start = startFilter(r);
    if (!start.isEmpty())
        dlg.selectNameFilter(start);
    if (!r.defaultSuffix.isEmpty()) {
        const QString own = FileDialogFilterSuffix(start);
        dlg.setDefaultSuffix(save && !own.isEmpty() ? own : r.defaultSuffix);
        if (save) {
            // A name typed without extension gets the one of the entry chosen.
            QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg](const QString& entry) {
                const QString suffix = FileDialogFilterSuffix(entry);
                if (!suffix.isEmpty())
                    dlg.setDefaultSuffix(suffix);
            });
        }
    }
    if (!r.fileName.isEmpty())
        dlg.selectFile(r.fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return {dlg.selectedFiles().first(), dlg.selectedNameFilter()};
}

} // namespace

TMsgDlgBtn MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    const Notice n{text, type, buttons};
    if (g_handler)
        return g_handler->message(n);
    return showMessageBox(n);
}

void ShowDefaultError(const QString& text)
{
    MessageDlg(text, TMsgDlgType::Error, mbOK);
}

QString ExecuteFileDialog(const FileDialogRequest& request)
{
    if (g_handler)
        return g_handler->fileDialog(request);
    return showFileDialog(request).fileName;
}

FileDialogChoice ExecuteFileDialogChoice(const FileDialogRequest& request)
{
    if (g_handler)
        return g_handler->fileDialogChoice(request);
    return showFileDialog(request);
}

FileDialogChoice DialogHandler::fileDialogChoice(const FileDialogRequest& request)
{
    const QString name = fileDialog(request);
    if (name.isEmpty())
        return {};
    return {name, startFilter(request)};
}

QStringList FileDialogFilterEntries(const QString& filter)
{
    QStringList entries = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    for (QString& e : entries)
        e = e.trimmed();
    entries.removeAll(QString());
    return entries;
}

QString FileDialogFilterSuffix(const QString& entry)
{
    // The patterns are in the last pair of parentheses.
    static const QRegularExpression patterns(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch m = patterns.match(entry);
    const QString first = (m.hasMatch() ? m.captured(1) : entry).simplified().section(QLatin1Char(' '), 0, 0);
    static const QRegularExpression plain(QStringLiteral("^\\*\\.([A-Za-z0-9_]+)$"));
    const QRegularExpressionMatch p = plain.match(first);
    return p.hasMatch() ? p.captured(1) : QString();
}

void SetDialogHandler(DialogHandler* handler) { g_handler = handler; }
DialogHandler* CurrentDialogHandler() { return g_handler; }
