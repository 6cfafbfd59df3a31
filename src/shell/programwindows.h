#pragma once
// The program's windows: the main window, then the windows beside it, all
// made at start-up and living until the program ends.

#include "scope/main_f.h"
#include "ui/modulewindow.h"

#include <memory>
#include <vector>

class TStyleController;

class TProgramWindows {
public:
    std::unique_ptr<TFMAnalyzer> Main;
    // The main window's style steps (a child of the main window).
    TStyleController* Styles = nullptr;
    // The windows beside the main window, in the order they were made;
    // declared after Main so that they go first.
    std::vector<std::unique_ptr<TModuleWindow>> Modules;

    TFMAnalyzer* operator->() const { return Main.get(); }
    TFMAnalyzer& operator*() const { return *Main; }

    // Takes a window made hidden; returns it.
    template <typename Window> Window* Add(std::unique_ptr<Window> window)
    {
        Window* w = window.get();
        Modules.push_back(std::move(window));
        return w;
    }

    // The window of a type among those beside the main window (null when
    // there is none).
    template <typename Window> Window* Find() const
    {
        for (const auto& w : Modules)
            if (auto* found = qobject_cast<Window*>(w.get()))
                return found;
        return nullptr;
    }

    // Every open window keeps its placement in the settings record (at the
    // program's end).
    void StorePlacements();
};

// The wiring of each window beside the main window: made hidden, its frame
// sink registered with the main window, the main menu's item connected and
// enabled. One function per window, called in this order at start-up.
void WireModuleWindows(TProgramWindows& windows);
void WireGenerator(TProgramWindows& windows);

// The viewer window and the main window's file commands (wire_files.cpp).
void WireFiles(TProgramWindows& windows);
// Opens a chart file named on the command line (or handed over by a later
// start) in the viewer, the kind taken from its extension, else from its
// content; a file that cannot be read shows the error. True when the viewer
// shows it.
bool OpenChartFileFromCommandLine(TProgramWindows& windows, const QString& fileName);

// Lets the main-menu action's shortcut work while a text field of the
// window has the focus (an editable box takes Ctrl+X and Ctrl+Y for itself
// otherwise, and one of them has the focus from the start).
void GiveShortcutPrecedence(QWidget* window, QAction* action);

// The FFT window (Modules > FFT, Ctrl+F).
void WireFFT(TProgramWindows& windows);
// The XY window (Modules > XY, Ctrl+X).
void WireXY(TProgramWindows& windows);
// The yt logger (Modules > yt - Logger, Ctrl+Y); its journal in the user's
// configuration folder.
void WireYT(TProgramWindows& windows);
// The sweep window (Modules > Sweep, Ctrl+B).
void WireSweep(TProgramWindows& windows);
