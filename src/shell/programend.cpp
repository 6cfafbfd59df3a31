#include "programend.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QSaveFile>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>

namespace {

bool g_endRequested = false;

// Puts a dialog away as if it had been cancelled: its own loop ends.
void Dismiss(QWidget* box)
{
    if (auto* dialog = qobject_cast<QDialog*>(box))
        dialog->done(QDialog::Rejected);
    else
        box->hide();
}

// Every menu and modal box open now, innermost first.
void DismissOpenBoxes()
{
    // Bounded: a box that will not go must not hold the end.
    for (int i = 0; i < 64; ++i) {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            continue;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        Dismiss(modal);
    }
}

// After the end has been asked for, each dialog that opens is put away as
// soon as its loop runs.
class TBoxDismisser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(watched)) {
                QPointer<QDialog> box(dialog);
                QTimer::singleShot(0, dialog, [box] {
                    if (box && box->isVisible())
                        box->done(QDialog::Rejected);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QPointer<TBoxDismisser> g_dismisser;

// Lets the window decide on a close first; the end follows a close it
// accepts.
class TEndOnClose : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return QObject::eventFilter(watched, event);
        watched->event(event);
        if (event->isAccepted())
            RequestProgramEnd();
        return true; // delivered
    }
};

} // namespace

void RequestProgramEnd()
{
    g_endRequested = true;
    if (!g_dismisser && qApp) {
        g_dismisser = new TBoxDismisser(qApp);
        qApp->installEventFilter(g_dismisser);
    }
    DismissOpenBoxes();
    // Ends the program's loop and every loop inside it. Before the
    // program's loop runs this does nothing: the start-up then does not
    // enter it.
    QCoreApplication::exit(0);
}

bool ProgramEndRequested()
{
    return g_endRequested;
}

void EndWhenClosed(QWidget* mainWindow)
{
    mainWindow->installEventFilter(new TEndOnClose(mainWindow));
}

QString EndNoteFileName()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(state).filePath(QStringLiteral("Duradir/last-end.txt"));
}

void ReportUnsavedSettings(const QString& why)
{
    std::fprintf(stderr, "Duradir: the settings were not saved: %s\n", qPrintable(why));
    std::fflush(stderr);
    const QString fileName = EndNoteFileName();
    QSaveFile note(fileName);
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()) || !note.open(QIODevice::WriteOnly)
        || note.write(why.toUtf8()) < 0 || !note.commit())
        std::fprintf(stderr, "Duradir: the note for the next start could not be written either: %s\n",
                     qPrintable(fileName));
}

QString TakeEndNote()
{
    const QString fileName = EndNoteFileName();
    QFile note(fileName);
    if (!QFileInfo(fileName).isFile() || !note.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(note.read(4096)).trimmed();
    note.close();
    QFile::remove(fileName);
    return text;
}

void ShowEndNote(QMainWindow& window, const QString& note)
{
    if (note.isEmpty())
        return;
    // The whole line for a while; the readouts then come back.
    window.statusBar()->showMessage(QStringLiteral("Settings not saved at the last end: ") + note, EndNoteMs);
}
