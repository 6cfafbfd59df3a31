#pragma once
// Every message box and file dialog of the program goes through these
// functions. They show the real modal dialogs that the user interface
// installs (ui/dialogs.h; the application object does so); tests install a
// handler that answers at once and keeps what was shown. While neither is
// installed, a message goes to the standard error output and is answered as
// if its box had been closed, and a file dialog counts as cancelled.

#include <QString>
#include <QStringList>

class QWidget;

enum class TMsgDlgType { Information, Warning, Error, None };

// Buttons of a message box; combine with |.
enum TMsgDlgBtn : unsigned { mbOK = 1u, mbCancel = 2u, mbAbort = 4u };
using TMsgDlgButtons = unsigned;

struct Notice {
    QString text;
    TMsgDlgType type = TMsgDlgType::None;
    TMsgDlgButtons buttons = mbOK;
};

// Shows a modal message box and returns the button pressed (one of the
// buttons asked for; closing the box counts as Cancel, Abort or OK, in that
// order of preference, whichever was offered).
TMsgDlgBtn MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons = mbOK);

// The user interface's default error box: what an uncaught error of a
// handler shows.
void ShowDefaultError(const QString& text);

struct FileDialogRequest {
    enum Kind { Open, Save } kind = Open;
    QWidget* parent = nullptr;
    QString caption;
    QString directory; // starting folder (may be empty)
    QString fileName;  // proposed file name (may be empty)
    QString filter;    // "Scope (*.qvs);;All files (*)"
    // The entry of filter the dialog starts on ("Scope (*.qvs)"); empty:
    // the first. While the user switches entries, a save dialog's default
    // suffix follows the entry's first pattern ("*.png" gives "png").
    QString selectedFilter;
    QString defaultSuffix;
    // A save dialog asks before it replaces a file (and shows itself again
    // when the answer is no) unless this is cleared.
    bool confirmOverwrite = true;
};

// What the user chose in a file dialog.
struct FileDialogChoice {
    QString fileName;       // empty when the user cancelled
    QString selectedFilter; // the filter entry chosen, as given in the request
};

// Returns the chosen path, or an empty string when the user cancelled.
// A save dialog proposes the name with the extension of the entry it starts
// on, and its answer ends in the extension of what will be written
// (SaveNameForEntry).
QString ExecuteFileDialog(const FileDialogRequest& request);
// The same with the filter entry the user chose.
FileDialogChoice ExecuteFileDialogChoice(const FileDialogRequest& request);

// The entry of the request's filter a file dialog starts on: its
// selectedFilter when that is one of the entries, else the first entry.
QString FileDialogStartFilter(const FileDialogRequest& request);

// The answer of a message box closed without a button: Cancel, Abort or OK,
// in that order of preference, whichever was offered.
TMsgDlgBtn ClosedMessageAnswer(TMsgDlgButtons buttons);

// The entries of a Qt file-dialog filter ("A (*.a);;B (*.b)" gives two).
QStringList FileDialogFilterEntries(const QString& filter);
// The extension of an entry's first pattern ("PNG (*.png)" gives "png");
// empty when its first pattern is not of the form "*.ext".
QString FileDialogFilterSuffix(const QString& entry);
// The name a save dialog proposes for an entry: name with its extension
// replaced by the entry's ("run1.qvs" with "BMP (*.bmp)" gives "run1.bmp"),
// or added where it has none. Unchanged when name is empty or the entry has
// no plain extension.
QString SaveNameProposal(const QString& name, const QString& entry);
// The file a save dialog's answer names: unchanged when its extension is
// one of the filter's ("x.png" in a BMP/PNG dialog, whichever entry was
// chosen: the extension says what is written); otherwise with the chosen
// entry's extension added ("run1" and "run1.qvs" with BMP give "run1.bmp"
// and "run1.qvs.bmp"), so that a file never ends in the extension of
// another kind.
QString SaveNameForEntry(const QString& name, const QString& filter, const QString& entry);

// The seam tests use, and the real dialogs too. Install a test's handler with
// SetDialogHandler(&handler); pass nullptr to return to the real dialogs.
class DialogHandler {
public:
    virtual ~DialogHandler() = default;
    virtual TMsgDlgBtn message(const Notice& notice) = 0;
    virtual QString fileDialog(const FileDialogRequest& request) = 0;
    // By default: fileDialog's answer, with the entry the dialog started on.
    virtual FileDialogChoice fileDialogChoice(const FileDialogRequest& request);
};
void SetDialogHandler(DialogHandler* handler);
DialogHandler* CurrentDialogHandler();
// The real dialogs, used while no test handler is installed (null: none).
void SetRealDialogHandler(DialogHandler* handler);
DialogHandler* RealDialogHandler();
