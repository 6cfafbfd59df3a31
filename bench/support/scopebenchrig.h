#pragma once
// The rig the scope benchmarks share (bench_scope, bench_refresh, bench_fft):
// the main window on a signal simulator, started at a rate and a timebase,
// one capture kept raw to be processed again and again, and the timing
// helpers.

#include "acquisition/signalsimulator.h"
#include "core/fpu.h"
#include "scope/devicestrip.h"
#include "scope/main_f.h"
#include "scope/timebasestrip.h"
#include "ui/application.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace benchrig {

// This thread's CPU time in milliseconds.
inline double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall-clock milliseconds of one call.
inline double TimedMs(const std::function<void()>& fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

struct TFigures {
    double Median, P90, Fastest;
};

inline TFigures Figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.front()};
}

// The simulator with its defaults (noise included) as the only driver;
// threaded: on its own clock, else pumped by the benchmark.
inline TDriverList Simulator(TSignalSimulator*& sim, bool threaded = false)
{
    TSimulatorShape shape;
    shape.Threaded = threaded;
    auto owned = std::make_unique<TSignalSimulator>(shape);
    sim = owned.get();
    TDriverList drivers;
    drivers.push_back(std::move(owned));
    return drivers;
}

// The sample-rate box's entry for 192000 Hz and the timebase "10ms/div".
constexpr int Rate192k = 3;
constexpr int Timebase10ms = 10;

// Sets the rate and the timebase, starts the scope and sizes its captures.
inline bool StartScope(TFMAnalyzer& w, int ratePosition = Rate192k, int timebase = Timebase10ms)
{
    w.Device->DriverCombo->setCurrentIndex(0);
    w.Timebase->tbTimeBase->setValue(timebase);
    w.Device->cbSampletate->setCurrentIndex(ratePosition);
    w.Device->rzBtStartScope->click();
    w.TimerParameterTimer();
    return w.Engine.Running();
}

// Pumps the simulator until a capture is ready (not taken).
inline void PumpUntilReady(TSignalSimulator& sim, TScopeEngine& engine)
{
    while (engine.Capture.CaptureState.load() != CaptureReady)
        sim.Pump(1);
}

// A capture as the driver delivered it (the processing scales the capture
// vectors in place: every round starts from the raw copy).
struct TRawCapture {
    TFloatArray Channel[2];
    explicit TRawCapture(const TScopeEngine& engine)
    {
        for (int ch = 0; ch < 2; ++ch)
            Channel[ch] = engine.Capture.InputCapture[ch].ArrInputSingleChannel;
    }
    void Restore(TScopeEngine& engine) const
    {
        for (int ch = 0; ch < 2; ++ch)
            engine.Capture.InputCapture[ch].ArrInputSingleChannel = Channel[ch];
    }
};

// A benchmark's start, before its application object: floating-point
// exceptions masked as in the program, the offscreen platform.
inline void PrepareProcess()
{
    MaskFloatingPointExceptions();
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace benchrig
