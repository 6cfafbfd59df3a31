#pragma once
// The real message boxes and file dialogs behind MessageDlg and
// ExecuteFileDialog (core/notices.h). The application object installs them
// (InstallWidgetDialogs); a test's handler, while installed, answers instead.

#include "core/notices.h"

class TWidgetDialogs : public DialogHandler {
public:
    // A modal message box over the active window, titled with the
    // application's display name.
    TMsgDlgBtn message(const Notice& notice) override;
    QString fileDialog(const FileDialogRequest& request) override;
    // A modal file dialog; it starts in the folder asked for or the nearest
    // existing one above it, and a save dialog's default suffix follows the
    // filter entry the user picks.
    FileDialogChoice fileDialogChoice(const FileDialogRequest& request) override;
};

// Makes the real dialogs the ones MessageDlg and ExecuteFileDialog show.
void InstallWidgetDialogs();
