#pragma once
// The program's windows as the start-up makes and wires them, on one signal
// simulator that tests pump buffer by buffer.

#include "scoperig.h"
#include "shell/startup.h"

template <typename Dialogs = DialogRecorder> struct ProgramRig {
    // Installed before the windows are made, so no box ever waits.
    Dialogs dialogs;
    TSignalSimulator* sim = nullptr;
    TProgramWindows windows;

    explicit ProgramRig(const std::function<void(TSimulatorSettings&)>& adjust = {})
    {
        auto owned = PumpedSimulator(adjust);
        sim = owned.get();
        TDriverList drivers;
        drivers.push_back(std::move(owned));
        windows = CreateProgramWindows(std::move(drivers));
        // capture() pumps the capture cycle: "Standard", not the settings
        // file's "Live".
        windows->SetRefresh(TRefreshMode::Standard);
    }

    TFMAnalyzer& main() { return *windows; }
    bool start(int ratePosition = 1) { return StartScope(main(), ratePosition); }
    bool capture() { return PumpCapture(*sim, main()); }
    bool captureWith(const TCaptureFill& fill) { return PumpCapture(*sim, main(), fill); }
};
