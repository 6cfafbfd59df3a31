#pragma once
// A clean end on SIGTERM, SIGINT and SIGHUP: the program ends the same way as
// when its main window is closed, in every state (module windows open, the
// yt logger logging, a modal box open, before the program's own loop runs).
// The signal handler only writes a byte to a pipe; on the user-interface
// thread a socket notifier reads it and asks for the end (programend.h),
// which puts away any box and ends the message loops; the start-up then
// stops the scope and writes the settings, and the program exits with
// status 0.
//
// After the first of these signals the default action is back in place: a
// second one ends a program that hangs at once.

class QWidget;

// Installs the handlers (once per process) and ties them to mainWindow (the
// notifier lives as long as the window). Returns false when the pipe or a
// handler could not be set up; the signals then keep their default action.
bool EndOnSignals(QWidget* mainWindow);
