#pragma once
// The scope engine without a window, on one signal simulator that tests pump
// buffer by buffer, with what the engine tells recorded.

#include "acquisition/signalsimulator.h"
#include "scope/scopeengine.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

using TCaptureFill = std::function<void(TFloatArray& ch1, TFloatArray& ch2)>;

// A simulator without its own thread and without noise, 1024-sample buffers;
// CH1 a 1 kHz sine at -6 dBFS, CH2 at -12 dBFS (its defaults) unless adjust
// changes them.
inline std::unique_ptr<TSignalSimulator> PumpedSimulator(const std::function<void(TSimulatorSettings&)>& adjust = {},
                                                         TSimulatorShape shape = {})
{
    shape.Threaded = false;
    auto sim = std::make_unique<TSignalSimulator>(shape);
    TSimulatorSettings s = sim->Settings();
    s.NoiseDb = SimNoiseOff;
    if (adjust)
        adjust(s);
    sim->SetSettings(s);
    return sim;
}

// Pumps until the engine's capture is ready, hands the raw capture (full
// scale 1.0) to fill when given, then runs the tick. False when no capture
// became ready or the tick did not re-arm the cycle.
inline bool PumpCapture(TSignalSimulator& sim, TScopeEngine& engine, const TCaptureFill& fill = {})
{
    TCaptureCycle& cycle = engine.Capture;
    for (int i = 0; i < 400 && cycle.CaptureState.load() != CaptureReady; ++i)
        sim.Pump(1);
    if (cycle.CaptureState.load() != CaptureReady)
        return false;
    if (fill)
        fill(cycle.InputCapture[0].ArrInputSingleChannel, cycle.InputCapture[1].ArrInputSingleChannel);
    engine.Timer1Timer();
    return cycle.CaptureState.load() == CaptureRearm;
}

struct EngineRig {
    TProgramState state;
    TSignalSimulator* sim = nullptr;
    std::unique_ptr<TScopeEngine> engine;
    // What the engine told.
    std::vector<Notice> notices;
    std::vector<TScopeFrame> frames;
    std::vector<bool> deviceLost; // the waiting flag of each DeviceLost
    std::vector<double> ratesChosen;
    int refused = 0;
    int started = 0;

    explicit EngineRig(const std::function<void(TSimulatorSettings&)>& adjust = {}, TSimulatorShape shape = {})
    {
        auto owned = PumpedSimulator(adjust, std::move(shape));
        sim = owned.get();
        TDriverList drivers;
        drivers.push_back(std::move(owned));
        // As the window's creation leaves them: "%Fs", no calibration yet.
        for (TmVCalData& r : state.ChannelReadout) {
            r.siYChartfaktor = 1.0f;
            r.siKalmVMaxY = 100.0f;
        }
        engine = std::make_unique<TScopeEngine>(std::move(drivers), state);
        TScopeEngine* e = engine.get();
        QObject::connect(e, &TScopeEngine::Notify, e, [this](const Notice& n) { notices.push_back(n); });
        QObject::connect(e, &TScopeEngine::FrameReady, e, [this](TScopeFrame& f) { frames.push_back(f); });
        QObject::connect(e, &TScopeEngine::DeviceLost, e, [this](bool waiting) { deviceLost.push_back(waiting); });
        QObject::connect(e, &TScopeEngine::RateChosen, e, [this](double rate) { ratesChosen.push_back(rate); });
        QObject::connect(e, &TScopeEngine::StartRefused, e, [this] { ++refused; });
        QObject::connect(e, &TScopeEngine::Started, e, [this] { ++started; });
        engine->SelectDriver(0);
    }

    // Changes the settings the engine reads.
    void set(const std::function<void(TScopeSettings&)>& change)
    {
        TScopeSettings s = engine->Settings();
        change(s);
        engine->SetSettings(s);
    }
    // Starts at a rate and sizes the captures for the timebase.
    bool start(double rate = 48000.0)
    {
        set([rate](TScopeSettings& s) { s.SampleRate = rate; });
        if (!engine->Start())
            return false;
        engine->TimerParameterTimer();
        return engine->Running();
    }
    bool capture(const TCaptureFill& fill = {}) { return PumpCapture(*sim, *engine, fill); }
    const TScopeFrame& last() const { return frames.back(); }
};
