#pragma once
// A clean end on SIGTERM, SIGINT and SIGHUP: the program ends the same way as
// File > "Close". The signal handler only writes a byte to a pipe; on the
// user-interface thread a socket notifier reads it, closes the main window
// (which stops the scope and writes the settings as at every end) and ends
// the message loop, so the program exits with status 0.
//
// After the first of these signals the default action is back in place: a
// second one ends a program that hangs at once.

class QWidget;

// Installs the handlers (once per process) and ties them to mainWindow.
// Returns false when the pipe or a handler could not be set up; the signals
// then keep their default action.
bool EndOnSignals(QWidget* mainWindow);
