#include "notices.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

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

QString showFileDialog(const FileDialogRequest& r)
{
    QFileDialog dlg(r.parent, r.caption, r.directory, r.filter);
    dlg.setAcceptMode(r.kind == FileDialogRequest::Save ? QFileDialog::AcceptSave
                                                        : QFileDialog::AcceptOpen);
    dlg.setFileMode(r.kind == FileDialogRequest::Save ? QFileDialog::AnyFile
                                                      : QFileDialog::ExistingFile);
    if (!r.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(r.defaultSuffix);
    if (!r.fileName.isEmpty())
        dlg.selectFile(r.fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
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
    return showFileDialog(request);
}

void SetDialogHandler(DialogHandler* handler) { g_handler = handler; }
DialogHandler* CurrentDialogHandler() { return g_handler; }
