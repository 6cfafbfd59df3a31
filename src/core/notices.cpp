#include "notices.h"

#include "filedialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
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
    TFileDialog dlg(r.parent, r.caption, existingFolder(r.directory), r.filter);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Asked after the answer, on the name that will be written
    // (ExecuteFileDialogChoice).
    if (save)
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
    const QString start = startFilter(r);
    if (!start.isEmpty())
        dlg.selectNameFilter(start);
    if (!r.defaultSuffix.isEmpty()) {
        const QString own = FileDialogFilterSuffix(start);
        dlg.setDefaultSuffix(save && !own.isEmpty() ? own : r.defaultSuffix);
    }
    if (!r.fileName.isEmpty())
        dlg.selectFile(r.fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.ChosenFile().isEmpty())
        return {};
    return {dlg.ChosenFile(), dlg.selectedNameFilter()};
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
    return ExecuteFileDialogChoice(request).fileName;
}

FileDialogChoice ExecuteFileDialogChoice(const FileDialogRequest& request)
{
    auto ask = [](const FileDialogRequest& r) { return g_handler ? g_handler->fileDialogChoice(r) : showFileDialog(r); };
    if (request.kind != FileDialogRequest::Save)
        return ask(request);
    FileDialogRequest r = request;
    r.fileName = SaveNameProposal(r.fileName, startFilter(r));
    for (;;) {
        FileDialogChoice c = ask(r);
        if (c.fileName.isEmpty())
            return {};
        c.fileName = SaveNameForEntry(c.fileName, r.filter, c.selectedFilter);
        if (!r.confirmOverwrite || !QFileInfo::exists(c.fileName))
            return c;
        const QString question = QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                                     .arg(QDir::toNativeSeparators(c.fileName));
        if (MessageDlg(question, TMsgDlgType::Warning, mbOK | mbCancel) == mbOK)
            return c;
        // Not replaced: the dialog again, on the name and entry chosen.
        r.fileName = c.fileName;
        r.selectedFilter = c.selectedFilter;
    }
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

QString SaveNameProposal(const QString& name, const QString& entry)
{
    const QString suffix = FileDialogFilterSuffix(entry);
    if (name.isEmpty() || suffix.isEmpty())
        return name;
    const QFileInfo info(name);
    const QString own = info.suffix();
    // The extension is what follows the last dot of the name itself (a dot
    // in a folder's name is none); a name that is all extension has none.
    if (own.isEmpty() || info.completeBaseName().isEmpty())
        return name + QLatin1Char('.') + suffix;
    return name.left(name.size() - own.size()) + suffix;
}

QString SaveNameForEntry(const QString& name, const QString& filter, const QString& entry)
{
    if (name.isEmpty())
        return name;
    const QString own = QFileInfo(name).suffix();
    if (!own.isEmpty()) {
        for (const QString& e : FileDialogFilterEntries(filter))
            if (QString::compare(FileDialogFilterSuffix(e), own, Qt::CaseInsensitive) == 0)
                return name;
    }
    const QString suffix = FileDialogFilterSuffix(entry.isEmpty() ? FileDialogFilterEntries(filter).value(0) : entry);
    return suffix.isEmpty() ? name : name + QLatin1Char('.') + suffix;
}

void SetDialogHandler(DialogHandler* handler) { g_handler = handler; }
DialogHandler* CurrentDialogHandler() { return g_handler; }
