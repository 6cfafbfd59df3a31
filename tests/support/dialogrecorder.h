#pragma once
// Answers every message box and file dialog at once and keeps what was shown.
// Installed for its lifetime.

#include "core/notices.h"

#include <QList>
#include <QStringList>

class DialogRecorder : public DialogHandler {
public:
    DialogRecorder();
    ~DialogRecorder() override;
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    TMsgDlgBtn message(const Notice& notice) override;
    QString fileDialog(const FileDialogRequest& request) override;

    QList<Notice> notices;                 // every message box, in order
    QList<FileDialogRequest> fileRequests; // every file dialog, in order
    // Answers: the next message box answers with the first of these (then it
    // is dropped); when empty, a box answers with its first button.
    QList<TMsgDlgBtn> messageAnswers;
    // The next file dialog returns the first of these (empty: cancelled).
    QStringList fileAnswers;

    QStringList texts() const;
    void clear();

private:
    DialogHandler* previous_;
};
