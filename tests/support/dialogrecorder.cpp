/*
 * Records every message box and file dialog while it is the installed dialog handler, and answers
 * each from the queued answers or a default. The constructor saves the previous handler and the
 * destructor restores it, so nested recorders unwind in scope order.
 */
#include "dialogrecorder.h"

DialogRecorder::DialogRecorder()
    : previous_(CurrentDialogHandler())
{
    SetDialogHandler(this);
}

DialogRecorder::~DialogRecorder()
{
    SetDialogHandler(previous_);
}

TMsgDlgBtn DialogRecorder::message(const Notice& notice)
{
    notices.append(notice);
    if (!messageAnswers.isEmpty())
        return messageAnswers.takeFirst();
    // With no queued answer, the first of OK, Cancel and Abort that the box offers is chosen: mbOK
    // | mbCancel gives mbOK, and mbCancel alone gives mbCancel.
    for (TMsgDlgBtn b : {mbOK, mbCancel, mbAbort})
        if (notice.buttons & b)
            return b;
    return mbOK;
}

QString DialogRecorder::fileDialog(const FileDialogRequest& request)
{
    fileRequests.append(request);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QStringList DialogRecorder::texts() const
{
    QStringList out;
    for (const Notice& n : notices)
        out << n.text;
    return out;
}

// Queued answers are kept.
void DialogRecorder::clear()
{
    notices.clear();
    fileRequests.clear();
}
