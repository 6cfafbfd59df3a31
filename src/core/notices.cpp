/*
 * Sends every message box and file dialog to the installed handler, a test's ahead of the real
 * one, or prints the message to standard error when neither is set. A save request runs a loop.
 * The proposed name gets the start entry's extension. The handler's answer gets the chosen entry's
 * extension unless it already has one of the filter's. An existing file must then be confirmed
 * through MessageDlg, and a refusal reopens the dialog. The suffix helpers read only the first
 * pattern of an entry's last parenthesised list.
 */
#include "notices.h"

#include "uitext.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Neither pointer is deleted here; whoever installs a handler keeps it alive while it is set.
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
    // The answer is the one a closed box would give, so callers see Cancel wherever it was
    // offered.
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
    return ExecuteFileDialogChoice(request).fileName;
}

FileDialogChoice ExecuteFileDialogChoice(const FileDialogRequest& request)
{
    auto ask = [](const FileDialogRequest& r) {
        DialogHandler* h = answering();
        // With no handler at all the choice is empty, which callers read as cancelled.
        return h ? h->fileDialogChoice(r) : FileDialogChoice{};
    };
    // A caption taken from a menu item's text loses its mnemonic mark.
    FileDialogRequest r = request;
    r.caption = WithoutMnemonics(r.caption);
    if (r.kind != FileDialogRequest::Save)
        return ask(r);
    // Only a save dialog reaches this point. Its proposal uses the entry the dialog will start on,
    // so "run1.qvs" starting on "BMP (*.bmp)" is proposed as "run1.bmp".
    r.fileName = SaveNameProposal(r.fileName, FileDialogStartFilter(r));
    for (;;) {
        FileDialogChoice c = ask(r);
        if (c.fileName.isEmpty())
            return {};
        // The answer gets its final name before the overwrite check, so the check sees the file
        // that will really be written ("run1" with the PNG entry chosen becomes "run1.png").
        c.fileName = SaveNameForEntry(c.fileName, r.filter, c.selectedFilter);
        // With confirmation off, or no file of that name yet, the choice is returned without a
        // question.
        if (!r.confirmOverwrite || !QFileInfo::exists(c.fileName))
            return c;
        const QString question = QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                                     .arg(QDir::toNativeSeparators(c.fileName));
        if (MessageDlg(question, TMsgDlgType::Warning, mbOK | mbCancel) == mbOK)
            return c;
        // Not replaced: the dialog again, on the name and entry chosen.
        r.fileName = c.fileName;
        // The next pass starts on what the user just chose instead of the first proposal. The loop
        // ends only on a cancel, a name not yet taken, or a yes.
        r.selectedFilter = c.selectedFilter;
    }
}

FileDialogChoice DialogHandler::fileDialogChoice(const FileDialogRequest& request)
{
    const QString name = fileDialog(request);
    if (name.isEmpty())
        return {};
    // The default cannot learn which entry the user picked, so it reports the one the dialog
    // started on.
    return {name, FileDialogStartFilter(request)};
}

QString FileDialogStartFilter(const FileDialogRequest& request)
{
    const QStringList entries = FileDialogFilterEntries(request.filter);
    // The match is exact: a selectedFilter that differs from a trimmed entry, even by blanks,
    // falls back to the first entry.
    if (entries.contains(request.selectedFilter))
        return request.selectedFilter;
    return entries.isEmpty() ? QString() : entries.first();
}

TMsgDlgBtn ClosedMessageAnswer(TMsgDlgButtons buttons)
{
    // Cancel is preferred to Abort, and Abort to OK: mbOK|mbCancel gives mbCancel. With no flags
    // set the answer is still mbOK.
    if (buttons & mbCancel)
        return mbCancel;
    if (buttons & mbAbort)
        return mbAbort;
    return mbOK;
}

QStringList FileDialogFilterEntries(const QString& filter)
{
    // SkipEmptyParts drops empty pieces, and the removal below drops pieces left empty by
    // trimming, so "A (*.a);; ;;B (*.b)" gives two entries.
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
    // An entry without parentheses is read whole. simplified collapses blanks, so "PNG ( *.png
    // *.PNG )" has "*.png" as its first pattern.
    const QString first = (m.hasMatch() ? m.captured(1) : entry).simplified().section(QLatin1Char(' '), 0, 0);
    static const QRegularExpression plain(QStringLiteral("^\\*\\.([A-Za-z0-9_]+)$"));
    const QRegularExpressionMatch p = plain.match(first);
    // Only a bare "*.ext" counts; "*", "*.tar.gz" and "img*.png" all give an empty suffix.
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
    // Only the text after the last dot is replaced: "a.b/run1.qvs" with PNG gives "a.b/run1.png".
    return name.left(name.size() - own.size()) + suffix;
}

QString SaveNameForEntry(const QString& name, const QString& filter, const QString& entry)
{
    if (name.isEmpty())
        return name;
    const QString own = QFileInfo(name).suffix();
    if (!own.isEmpty()) {
        // Letter case is ignored, so "x.PNG" is kept in a dialog offering "*.png", whichever entry
        // was chosen.
        for (const QString& e : FileDialogFilterEntries(filter))
            if (QString::compare(FileDialogFilterSuffix(e), own, Qt::CaseInsensitive) == 0)
                return name;
    }
    // With no chosen entry the filter's first entry decides. value(0) yields an empty entry, and
    // so no suffix, for an empty filter.
    const QString suffix = FileDialogFilterSuffix(entry.isEmpty() ? FileDialogFilterEntries(filter).value(0) : entry);
    return suffix.isEmpty() ? name : name + QLatin1Char('.') + suffix;
}

void SetDialogHandler(DialogHandler* handler)
{
    // Only the test slot changes; the real handler stays set underneath and answers again once
    // null is passed here.
    g_handler = handler;
}
DialogHandler* CurrentDialogHandler()
{
    return g_handler;
}
void SetRealDialogHandler(DialogHandler* handler)
{
    g_realHandler = handler;
}
DialogHandler* RealDialogHandler()
{
    return g_realHandler;
}
