/*
 * Shows MessageDlg's notices and the file dialogs as modal Qt widgets. showMessageBox turns a
 * Notice's type and button flags into a QMessageBox and maps its answer back; showFileDialog sets
 * up a TFileDialog from the request and returns the chosen file with its filter entry.
 * InstallWidgetDialogs registers one static instance as the real handler.
 */
#include "dialogs.h"

#include "filedialog.h"
#include <QApplication>
#include <QDir>

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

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
    // A notice with none of the three known flags still gets an OK button, so the box can always
    // be answered.
    if (!sb)
        sb = QMessageBox::Ok;
    box.setStandardButtons(sb);
    switch (box.exec()) {
    case QMessageBox::Ok: return mbOK;
    case QMessageBox::Cancel: return mbCancel;
    case QMessageBox::Abort: return mbAbort;
    // Any other result, such as the box closed without one of these buttons, is answered by
    // ClosedMessageAnswer from the buttons offered.
    default: return ClosedMessageAnswer(n.buttons);
    }
}

// The folder a dialog starts in: the one asked for or, where that does not
// exist, the nearest folder above it that does (the dialog would take the
// last part of a missing folder for a file name to propose).
QString existingFolder(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Climbs one folder per pass: for /data/a/b with only /data existing, /data/a/b gives /data/a,
    // then /data. At a root, path() returns the path itself, and that ends the search empty.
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
    // An empty start folder leaves the choice of folder to the dialog.
    TFileDialog dlg(r.parent, r.caption, existingFolder(r.directory), r.filter);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Asked after the answer, on the name that will be written
    // (ExecuteFileDialogChoice).
    if (save)
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
    const QString start = FileDialogStartFilter(r);
    if (!start.isEmpty())
        dlg.selectNameFilter(start);
    // A save dialog prefers the suffix of its starting filter entry; an open dialog, or an entry
    // without a suffix, takes the request's default.
    if (!r.defaultSuffix.isEmpty()) {
        const QString own = FileDialogFilterSuffix(start);
        dlg.setDefaultSuffix(save && !own.isEmpty() ? own : r.defaultSuffix);
    }
    if (!r.fileName.isEmpty())
        dlg.selectFile(r.fileName);
    // Cancelling and an empty choice both give an empty result.
    if (dlg.exec() != QDialog::Accepted || dlg.ChosenFile().isEmpty())
        return {};
    return {dlg.ChosenFile(), dlg.selectedNameFilter()};
}

} // namespace

TMsgDlgBtn TWidgetDialogs::message(const Notice& notice)
{
    return showMessageBox(notice);
}

QString TWidgetDialogs::fileDialog(const FileDialogRequest& request)
{
    return showFileDialog(request).fileName;
}

FileDialogChoice TWidgetDialogs::fileDialogChoice(const FileDialogRequest& request)
{
    return showFileDialog(request);
}

void InstallWidgetDialogs()
{
    // A function-level static, so the registered handler stays valid for the rest of the program.
    static TWidgetDialogs dialogs;
    SetRealDialogHandler(&dialogs);
}
