#pragma once
// Every message box and file dialog of the program goes through these
// functions. By default they show the real modal dialogs; tests install a
// handler that answers at once and keeps what was shown.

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
    QString directory;    // starting folder (may be empty)
    QString fileName;     // proposed file name (may be empty)
    QString filter;       // "Scope (*.qvs);;All files (*)"
    QString defaultSuffix;
};

// Returns the chosen path, or an empty string when the user cancelled.
QString ExecuteFileDialog(const FileDialogRequest& request);

// The seam tests use. Install with SetDialogHandler(&handler); pass nullptr
// to return to the real dialogs.
class DialogHandler {
public:
    virtual ~DialogHandler() = default;
    virtual TMsgDlgBtn message(const Notice& notice) = 0;
    virtual QString fileDialog(const FileDialogRequest& request) = 0;
};
void SetDialogHandler(DialogHandler* handler);
DialogHandler* CurrentDialogHandler();
