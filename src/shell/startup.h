#pragma once
// Program start.

#include <QString>
#include <QStringList>

#include <functional>

struct StartupOptions {
    QString screenshotFile; // when set: save a picture of the main window and end
    int screenshotDelayMs = 2000;
    QString driver;     // select this driver (by its name in the driver box)
    bool start = false; // start the scope once the window is up
    bool help = false;  // print helpText and end (status 0)
    QString helpText;
    QString chartFile;       // a saved chart to open in the viewer
    bool printMenus = false; // print the main menu's captions (in the interface language) and end
};

// Reads the program's options (needs no application object, so that --help
// works without a display). Returns false and sets error for bad ones.
bool ParseStartupOptions(const QStringList& arguments, StartupOptions& options, QString& error);

#include "acquisition/audiodriver.h"
#include "acquisition/driverlisting.h"
#include "shell/programwindows.h"

// Creates the program's windows in their order behind the splash window and
// closes the splash. Each step is appended to log when given.
TProgramWindows CreateProgramWindows(TDriverList drivers, QStringList* log = nullptr);
// The same with the drivers of a listing under way: the windows are made at
// once, the driver list and the stored driver's selection follow when the
// listing has ended.
TProgramWindows CreateProgramWindows(std::unique_ptr<TDriverListing> listing, QStringList* log = nullptr);

// The program's end, once the message loop has ended: placements kept, the
// other windows closed, the host stopped, the settings written. A settings
// file that cannot be written shows no box: the error goes to stderr and
// into the next start's status bar (programend.h).
void EndProgram(TProgramWindows& windows);

// The program's main routine: creates the application and the windows and
// runs the message loop. Returns the process exit code. whenShown runs once
// the main window is shown, before the message loop (tests drive the
// program from there).
int RunDuradir(int argc, char** argv, const std::function<void(TProgramWindows&)>& whenShown = {});
