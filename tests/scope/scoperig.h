#pragma once
// The main window on one signal simulator that tests pump buffer by buffer.

#include "acquisition/signalsimulator.h"
#include "dialogrecorder.h"
#include "scope/main_f.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <type_traits>

struct ScopeRig {
    DialogRecorder dialogs;
    TSignalSimulator* sim = nullptr;
    std::unique_ptr<TFMAnalyzer> w;

    // The simulator without noise, 1024-sample buffers; CH1 a 1 kHz sine at
    // -6 dBFS, CH2 at -12 dBFS (its defaults) unless the caller changes them.
    explicit ScopeRig(double f1 = 1000.0, double f2 = 1000.0)
    {
        TSimulatorShape shape;
        shape.Threaded = false;
        auto owned = std::make_unique<TSignalSimulator>(shape);
        sim = owned.get();
        TSimulatorSettings s = sim->Settings();
        s.NoiseDb = SimNoiseOff;
        s.Inputs[0].Frequency = f1;
        s.Inputs[1].Frequency = f2;
        sim->SetSettings(s);
        TDriverList drivers;
        drivers.push_back(std::move(owned));
        w = std::make_unique<TFMAnalyzer>(std::move(drivers));
        w->DriverCombo->setCurrentIndex(0);
    }

    // Starts the scope at a rate (position in the rate box) and sizes the
    // captures for the selected timebase.
    void start(int ratePosition = 1)
    {
        w->cbSampletate->setCurrentIndex(ratePosition);
        w->rzBtStartScope->click();
        QVERIFY(w->asiohost->Active());
        w->TimerParameterTimer();
    }

    // Pumps until a capture is ready, then runs the tick. False when no
    // capture became ready.
    bool capture() { return captureWith(nullptr); }

    // The same, with the capture's samples replaced by fill(ch1, ch2) first
    // (raw values, full scale 1.0).
    template <typename Fill>
    bool captureWith(Fill fill)
    {
        for (int i = 0; i < 200 && w->CaptureState.load() != CaptureReady; ++i)
            sim->Pump(1);
        if (w->CaptureState.load() != CaptureReady)
            return false;
        if constexpr (!std::is_same_v<Fill, std::nullptr_t>)
            fill(w->InputCapture[0].ArrInputSingleChannel, w->InputCapture[1].ArrInputSingleChannel);
        w->Timer1Timer();
        return w->CaptureState.load() == CaptureRearm;
    }
};
