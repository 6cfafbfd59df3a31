#pragma once
// The main window on one signal simulator that tests pump buffer by buffer.

#include "dialogrecorder.h"
#include "enginerig.h"
#include "scope/main_f.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

// Pumps until a capture is ready, hands the raw capture (full scale 1.0) to
// fill when given, then runs the tick. False when no capture became ready or
// the tick did not re-arm the cycle.
inline bool PumpCapture(TSignalSimulator& sim, TFMAnalyzer& w, const TCaptureFill& fill = {})
{
    return PumpCapture(sim, w.Engine, fill);
}

// Starts the scope at a rate (position in the rate box) and sizes the
// captures for the selected timebase. False when it did not start.
inline bool StartScope(TFMAnalyzer& w, int ratePosition = 1)
{
    w.Device->cbSampletate->setCurrentIndex(ratePosition);
    w.Device->rzBtStartScope->click();
    if (!w.Engine.asiohost->Active())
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
        w->Device->DriverCombo->setCurrentIndex(0);
    }

    void start(int ratePosition = 1) { QVERIFY(StartScope(*w, ratePosition)); }
    bool capture() { return PumpCapture(*sim, *w); }
    bool captureWith(const TCaptureFill& fill) { return PumpCapture(*sim, *w, fill); }
};
