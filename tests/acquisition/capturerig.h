#pragma once
// A host with one signal simulator, pumped buffer by buffer, driving a
// capture cycle: what the main window does, without the window.

#include "acquisition/asiohost.h"
#include "acquisition/capturecycle.h"
#include "acquisition/signalsimulator.h"

#include <atomic>
#include <memory>

struct WakeCounter : TWakeUpTarget {
    std::atomic<int> count{0};
    void WakeUp() noexcept override { count.fetch_add(1); }
};

// The simulator's shape for tests that pump it.
inline TSimulatorShape PumpedShape()
{
    TSimulatorShape s;
    s.Threaded = false;
    return s;
}

struct CaptureRig {
    TSignalSimulator* sim = nullptr;
    std::unique_ptr<TASIOHost> host;
    TCaptureCycle cycle;
    WakeCounter wakes;

    // A simulator of this shape (never its own thread) with this buffer size
    // and no noise, opened at the given rate.
    explicit CaptureRig(TSimulatorShape shape = PumpedShape(), int bufferSize = 1024, double rate = 44100.0)
    {
        auto owned = std::make_unique<TSignalSimulator>(shape);
        sim = owned.get();
        TSimulatorSettings s = sim->Settings();
        s.BufferSize = bufferSize;
        s.NoiseDb = SimNoiseOff;
        sim->SetSettings(s);
        TDriverList drivers;
        drivers.push_back(std::move(owned));
        host = std::make_unique<TASIOHost>(std::move(drivers));
        host->OnBufferSwitch32 = [this](TASIOHost&, const TASIOBufferSwitch& b) { cycle.BufferSwitch(b); };
        cycle.SetWakeUp(&wakes);
        host->SetDriverIndex(0);
        host->OpenDriver();
        host->SetSampleRate(rate);
    }

    // The driver's thread goes before the capture vectors do.
    ~CaptureRig() { host->CloseDriver(); }
    CaptureRig(const CaptureRig&) = delete;
    CaptureRig& operator=(const CaptureRig&) = delete;

    // The engine's part of the capture preparation; the vectors follow
    // vectorRate (the negotiated rate) when given.
    void Prepare(double vectorRate = 0.0)
    {
        const int bs = host->BufferSize();
        cycle.SizeCaptureVectors(vectorRate > 0.0 ? vectorRate : host->SampleRate());
        cycle.FSine.SetSampleRate(host->SampleRate());
        cycle.FSine.SetFrequency(1000.0f);
        cycle.GeneratorBlock.assign(1, TFloatArray(static_cast<size_t>(bs), 0.0f));
        cycle.FSine.SetBlockSize(bs);
        cycle.CaptureBufferIndex = 0;
        cycle.CaptureState.store(CaptureFilling);
    }

    void Start()
    {
        cycle.CaptureState.store(CaptureRearm);
        host->SetActive(true);
    }

    std::uint8_t State() const { return cycle.CaptureState.load(); }
};
