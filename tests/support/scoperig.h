#pragma once
// The main window on one signal simulator that tests pump buffer by buffer.

#include "acquisition/signalsimulator.h"
#include "dialogrecorder.h"
#include "scope/main_f.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using TCaptureFill = std::function<void(TFloatArray& ch1, TFloatArray& ch2)>;

// A simulator without its own thread and without noise, 1024-sample buffers;
// CH1 a 1 kHz sine at -6 dBFS, CH2 at -12 dBFS (its defaults) unless adjust
// changes them.
inline std::unique_ptr<TSignalSimulator> PumpedSimulator(const std::function<void(TSimulatorSettings&)>& adjust = {})
{
    TSimulatorShape shape;
    shape.Threaded = false;
    auto sim = std::make_unique<TSignalSimulator>(shape);
    TSimulatorSettings s = sim->Settings();
    s.NoiseDb = SimNoiseOff;
    if (adjust)
        adjust(s);
    sim->SetSettings(s);
    return sim;
}

// Pumps until a capture is ready, hands the raw capture (full scale 1.0) to
// fill when given, then runs the tick. False when no capture became ready or
// the tick did not re-arm the cycle.
inline bool PumpCapture(TSignalSimulator& sim, TFMAnalyzer& w, const TCaptureFill& fill = {})
{
    for (int i = 0; i < 400 && w.CaptureState.load() != CaptureReady; ++i)
        sim.Pump(1);
    if (w.CaptureState.load() != CaptureReady)
        return false;
    if (fill)
        fill(w.InputCapture[0].ArrInputSingleChannel, w.InputCapture[1].ArrInputSingleChannel);
    w.Timer1Timer();
    return w.CaptureState.load() == CaptureRearm;
}

// Starts the scope at a rate (position in the rate box) and sizes the
// captures for the selected timebase. False when it did not start.
inline bool StartScope(TFMAnalyzer& w, int ratePosition = 1)
{
    w.cbSampletate->setCurrentIndex(ratePosition);
    w.rzBtStartScope->click();
    if (!w.asiohost->Active())
        return false;
    w.TimerParameterTimer();
    return true;
}

struct ScopeRig {
    DialogRecorder dialogs;
    TSignalSimulator* sim = nullptr;
    std::unique_ptr<TFMAnalyzer> w;

    explicit ScopeRig(double f1 = 1000.0, double f2 = 1000.0)
    {
        auto owned = PumpedSimulator([f1, f2](TSimulatorSettings& s) {
            s.Inputs[0].Frequency = f1;
            s.Inputs[1].Frequency = f2;
        });
        sim = owned.get();
        TDriverList drivers;
        drivers.push_back(std::move(owned));
        w = std::make_unique<TFMAnalyzer>(std::move(drivers));
        w->DriverCombo->setCurrentIndex(0);
    }

    void start(int ratePosition = 1) { QVERIFY(StartScope(*w, ratePosition)); }
    bool capture() { return PumpCapture(*sim, *w); }
    bool captureWith(const TCaptureFill& fill) { return PumpCapture(*sim, *w, fill); }
};
