#pragma once
// Measurements from the command line, without a window and without a
// display: "duradir measure", "duradir sweep" and "duradir generate". They
// run the scope engine on a core application object, with the driver,
// sample rate, timebase and calibration of the settings file unless options
// say otherwise. Exit status: 0 success, 2 a bad option (one line naming
// it), 3 the device failed (with its cause).

#include <QString>
#include <QStringList>

inline constexpr int CommandOk = 0;
inline constexpr int CommandBadOption = 2;
inline constexpr int CommandDeviceFailed = 3;

// Whether the arguments (the program's name first) start with a command.
bool IsCommandLineCommand(int argc, char** argv);
// Runs the command; the exit status.
int RunCommandLine(int argc, char** argv);

// The commands' lines for the program's --help.
QString CommandLineHelpSummary();
