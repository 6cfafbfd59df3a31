// The time a sweep takes, 20 Hz - 20 kHz at 12 points per decade, through the
// scope engine on the signal simulator running on its own clock (real time,
// "Fast" refresh, 1024-sample buffers), at 48 and at 192 kHz; the analysis's
// CPU time on the thread that runs it beside it.
//
//   bench_sweep [runs]

#include "acquisition/signalsimulator.h"
#include "core/fpu.h"
#include "modules/sweeprun.h"
#include "scope/scopeengine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void RunOnce(double rate)
{
    TProgramState state;
    for (TmVCalData& r : state.ChannelReadout) {
        r.siYChartfaktor = 1.0f;
        r.siKalmVMaxY = 100.0f;
    }
    auto sim = std::make_unique<TSignalSimulator>();
    TSimulatorSettings s = sim->Settings();
    for (TSimulatorInput& in : s.Inputs)
        in.Wave = TSimWave::Off;
    s.Device.Filter = TDeviceFilter::LowPass; // something to measure
    s.Device.CornerHz = 1000.0;
    sim->SetSettings(s);
    TDriverList drivers;
    drivers.push_back(std::move(sim));
    TScopeEngine engine(std::move(drivers), state);
    engine.SelectDriver(0);
    TScopeSettings settings;
    settings.SampleRate = rate;
    settings.Refresh = TRefreshMode::Fast;
    engine.SetSettings(settings);
    if (!engine.Start()) {
        std::printf("the simulator did not start\n");
        return;
    }
    engine.TimerParameterTimer();
    TSweepRunner runner(engine.Capture, state);
    runner.ScopeRunning = [&engine] { return engine.Running(); };
    runner.SampleRate = [&engine] { return engine.asiohost->SampleRate(); };
    runner.BufferSize = [&engine] { return engine.asiohost->BufferSize(); };
    engine.AddFrameSink(&runner);
    TSweepPlan plan; // 20 Hz - 20 kHz, 12 per decade, automatic settling
    QString error;
    QElapsedTimer wall;
    const double cpu0 = ThreadCpuMs();
    wall.start();
    if (!runner.Start(plan, error)) {
        std::printf("%s\n", qPrintable(error));
        return;
    }
    QObject::connect(&runner, &TSweepRunner::Finished, &runner, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = ThreadCpuMs() - cpu0;
    double worst = 0;
    for (const TSweepPoint& p : runner.Points())
        worst = std::max(
            worst,
            std::fabs(p.GainDb
                      - 20.0 * std::log10(1.0 / std::sqrt(1.0 + (p.Frequency / 1000.0) * (p.Frequency / 1000.0)))));
    std::printf("%6.0f Hz: %zu points in %.2f s (main thread CPU %.0f ms); largest gain error against the "
                "low-pass %.4f dB\n",
                rate, runner.Points().size(), seconds, cpu, worst);
    std::fflush(stdout);
    engine.Stop();
}

} // namespace

int main(int argc, char** argv)
{
    MaskFloatingPointExceptions();
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    for (double rate : {48000.0, 192000.0})
        for (int i = 0; i < runs; ++i)
            RunOnce(rate);
    return 0;
}
