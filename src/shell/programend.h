#pragma once
// The program's end. Closing the main window (its close box or File >
// "Close") and SIGTERM, SIGINT and SIGHUP (signalend.h) all end the program
// at once, whatever else is open: RequestProgramEnd puts away every menu and
// modal box (a box's answer is then Cancel), ends every message loop, and
// from then on dismisses each box that opens, so that nothing on the way
// out waits on a person. The start-up then does the end's steps
// (EndProgram in startup.h): placements kept, the other windows closed, the
// host stopped, the settings written.
//
// A settings file that cannot be written at the end is said on stderr and
// kept as a note for the next start, which shows it in the main window's
// status bar.

#include <QString>

class QMainWindow;
class QWidget;

// Ends the program as soon as control is back in a message loop (or, when
// asked before the program's own loop runs, keeps it from running).
void RequestProgramEnd();
// Whether the end has been asked for.
bool ProgramEndRequested();

// The end follows each close of mainWindow that the window accepts.
void EndWhenClosed(QWidget* mainWindow);

// Where the note about settings not written at the end is kept: in the
// user's state folder ($XDG_STATE_HOME/Duradir, by default
// ~/.local/state/Duradir), apart from the settings folder that may be the
// one that could not be written.
QString EndNoteFileName();
// Says on stderr that the settings were not written (why), and keeps the
// note for the next start.
void ReportUnsavedSettings(const QString& why);
// The note the last end left (empty when there is none); the note is gone
// afterwards.
QString TakeEndNote();
// How long the note shows.
inline constexpr int EndNoteMs = 15000;
// Shows the note in the window's status bar: the whole line, in place of the
// panels, for EndNoteMs.
void ShowEndNote(QMainWindow& window, const QString& note);
