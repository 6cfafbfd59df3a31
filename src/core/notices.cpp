#include "notices.h"

#include <QRegularExpression>

#include <cstdio>

namespace {

DialogHandler* g_handler = nullptr;
DialogHandler* g_realHandler = nullptr;

// The handler that answers now: a test's, else the real dialogs.
DialogHandler* answering()
{
    return g_handler ? g_handler : g_realHandler;
}

// With no dialogs at all the message is not lost: it goes to the standard
// error output.
TMsgDlgBtn printMessage(const Notice& n)
{
    std::fprintf(stderr, "%s\n", n.text.toLocal8Bit().constData());
    std::fflush(stderr);
    return ClosedMessageAnswer(n.buttons);
}

} // namespace

TMsgDlgBtn MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    const Notice n{text, type, buttons};
    if (DialogHandler* h = answering())
        return h->message(n);
    return printMessage(n);
}

void ShowDefaultError(const QString& text)
{
    MessageDlg(text, TMsgDlgType::Error, mbOK);
}

QString ExecuteFileDialog(const FileDialogRequest& request)
{
    if (DialogHandler* h = answering())
        return h->fileDialog(request);
    return {};
}

FileDialogChoice ExecuteFileDialogChoice(const FileDialogRequest& request)
{
    if (DialogHandler* h = answering())
        return h->fileDialogChoice(request);
    return {};
}

FileDialogChoice DialogHandler::fileDialogChoice(const FileDialogRequest& request)
{
    const QString name = fileDialog(request);
    if (name.isEmpty())
        return {};
    return {name, FileDialogStartFilter(request)};
}

QString FileDialogStartFilter(const FileDialogRequest& request)
{
    const QStringList entries = FileDialogFilterEntries(request.filter);
    if (entries.contains(request.selectedFilter))
        return request.selectedFilter;
    return entries.isEmpty() ? QString() : entries.first();
}

TMsgDlgBtn ClosedMessageAnswer(TMsgDlgButtons buttons)
{
    if (buttons & mbCancel)
        return mbCancel;
    if (buttons & mbAbort)
        return mbAbort;
    return mbOK;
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
void SetRealDialogHandler(DialogHandler* handler) { g_realHandler = handler; }
DialogHandler* RealDialogHandler() { return g_realHandler; }
