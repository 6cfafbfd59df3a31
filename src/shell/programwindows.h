#pragma once
// The program's windows: the main window, then the windows beside it, all
// made at start-up and living until the program ends.

#include "modules/modulewindow.h"
#include "scope/main_f.h"

#include <memory>
#include <vector>

class TProgramWindows {
public:
    std::unique_ptr<TFMAnalyzer> Main;
    // The windows beside the main window, in the order they were made;
    // declared after Main so that they go first.
    std::vector<std::unique_ptr<TModuleWindow>> Modules;

    TFMAnalyzer* operator->() const { return Main.get(); }
    TFMAnalyzer& operator*() const { return *Main; }

    // Takes a window made hidden; returns it.
    template <typename Window>
    Window* Add(std::unique_ptr<Window> window)
    {
        Window* w = window.get();
        Modules.push_back(std::move(window));
        return w;
    }

    // Every open window keeps its placement in the settings record (at the
    // program's end).
    void StorePlacements();
};

// The wiring of each window beside the main window: made hidden, its frame
// sink registered with the main window, the main menu's item connected and
// enabled. One function per window, called in this order at start-up.
void WireModuleWindows(TProgramWindows& windows);

// The FFT window (wire_fft.cpp).
void WireFFT(TProgramWindows& windows);
