// The buffer-switch path from libjack, paced by a real server: the
// benchmark starts a private JACK server (dummy back end, 192000 Hz,
// 1024 frames: one buffer every 5.33 ms, two capture and two playback ports)
// and runs the program's own driver for it ("JACK: system", TJackDriver)
// under the host (TASIOHost) with the capture cycle's handler, the
// generator on and captures of "10ms/div" (75 buffers), each taken by the
// user-interface thread 100 ms after its wake-up and re-armed, as the
// program does.
//
// Each JACK process callback is timed from its entry to its exit: the
// driver's own work (the ports' buffers, silence on the outputs, the
// cancellation held off) around the host's event and the handler. The handler alone
// (the host's buffer-switch event) is timed as well. Per run it prints the
// pacing (interval between callbacks), the median, 99th and 99.9th
// percentile and the largest callback as a share of the buffer period, in
// wall-clock time and in processor time of the callback thread, and every
// callback above 5 % of the period with what it did.
//
// A first run without the handler (the host has no buffer-switch event)
// shows what the driver's path and the system cost alone.
//
// The JACK process callback is reached by standing in for
// jack_set_process_callback (this program's definition comes first in the
// symbol lookup, and the driver's table of libjack's functions takes it
// before the loaded library's): the driver's callback is registered inside
// a timed wrapper.
//
// usage: bench_callback_path [runs] [seconds per run] [--no-realtime]
//        (default 5 runs of 30 s; the server runs with real-time scheduling
//        unless --no-realtime)

#include "acquisition/asiohost.h"
#include "acquisition/capturecycle.h"
#include "acquisition/systemdrivers.h"
#include "acquisition/wakeup.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <jack/types.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double Rate = 192000.0;
constexpr int Frames = 1024;
constexpr double Period = Frames / Rate;
constexpr double OutlierShare = 0.05;

double Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ThreadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Usage {
    long switches = 0; // context switches
    long faults = 0;   // page faults
};

Usage ThreadUsage()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {u.ru_nivcsw + u.ru_nvcsw, u.ru_minflt + u.ru_majflt};
}

// What the handler did with a buffer.
enum Kind : std::uint8_t { Idle, First, Filling, Last, Ignored };
const char* KindName(std::uint8_t k)
{
    switch (k) {
    case First: return "first buffer of a capture";
    case Filling: return "capture buffer";
    case Last: return "last buffer (wake-up)";
    case Ignored: return "capture waiting (not stored)";
    default: break;
    }
    return "no handler call";
}

struct Sample {
    double enter = 0.0;   // s, monotonic
    double wall = 0.0;    // s, callback entry to exit
    double cpu = 0.0;     // s, thread processor time in the callback
    double handler = 0.0; // s, the host's event alone
    long switches = 0;    // context switches of the thread during the callback
    long faults = 0;      // page faults of the thread during the callback
    std::uint8_t kind = Idle;
};

// Written on the JACK thread only while recording; read after it stopped.
std::vector<Sample> g_samples;
std::atomic<std::size_t> g_count{0};
std::atomic<bool> g_recording{false};
// Set by the handler wrapper, read by the callback wrapper on the same thread.
double g_handlerSeconds = 0.0;
std::uint8_t g_kind = Idle;
std::atomic<int> g_policy{-1};

JackProcessCallback g_inner = nullptr;
void* g_innerArg = nullptr;

int TimedProcess(jack_nframes_t frames, void*)
{
    if (!g_recording.load(std::memory_order_acquire))
        return g_inner(frames, g_innerArg);
    g_handlerSeconds = 0.0;
    g_kind = Idle;
    const Usage u0 = ThreadUsage();
    const double c0 = ThreadCpu();
    const double t0 = Now();
    const int result = g_inner(frames, g_innerArg);
    const double t1 = Now();
    const double c1 = ThreadCpu();
    const Usage u1 = ThreadUsage();
    const std::size_t n = g_count.fetch_add(1, std::memory_order_relaxed);
    if (n < g_samples.size())
        g_samples[n] =
            Sample{t0, t1 - t0, c1 - c0, g_handlerSeconds, u1.switches - u0.switches, u1.faults - u0.faults, g_kind};
    if (n == 0) {
        int policy = 0;
        sched_param p{};
        pthread_getschedparam(pthread_self(), &policy, &p);
        g_policy.store(policy, std::memory_order_relaxed);
    }
    return result;
}

} // namespace

// Stands in for libjack's function: the driver's process callback is
// registered inside the timed wrapper.
extern "C" int jack_set_process_callback(jack_client_t* client, JackProcessCallback callback, void* arg)
{
    using Real = int (*)(jack_client_t*, JackProcessCallback, void*);
    static const Real real = [] {
        if (void* next = dlsym(RTLD_NEXT, "jack_set_process_callback"))
            return reinterpret_cast<Real>(next);
        // libjack as the program loads it itself (not linked, not global).
        void* jack = dlopen("libjack.so.0", RTLD_NOW | RTLD_NOLOAD);
        return jack ? reinterpret_cast<Real>(dlsym(jack, "jack_set_process_callback")) : Real(nullptr);
    }();
    if (!real)
        return -1;
    g_inner = callback;
    g_innerArg = arg;
    return real(client, &TimedProcess, nullptr);
}

namespace {

struct Percentiles {
    double median, p99, p999, largest;
};

Percentiles Of(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    auto at = [&v](double q) { return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))]; };
    return {at(0.5), at(0.99), at(0.999), v.back()};
}

void PrintRow(const char* name, const Percentiles& p)
{
    std::printf("  %-28s median %6.1f us  99th %6.1f us  99.9th %6.1f us (%5.2f %%)  largest %7.1f us (%5.2f %%)\n",
                name, p.median * 1e6, p.p99 * 1e6, p.p999 * 1e6, 100.0 * p.p999 / Period, p.largest * 1e6,
                100.0 * p.largest / Period);
}

bool Run(QProcess& cmd, const QString& program, const QStringList& args, int ms)
{
    cmd.start(program, args);
    if (!cmd.waitForFinished(ms)) {
        cmd.kill();
        cmd.waitForFinished(1000);
        return false;
    }
    return cmd.exitStatus() == QProcess::NormalExit && cmd.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    int seconds = 30;
    bool realtime = true;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-realtime") == 0)
            realtime = false;
        else
            numbers.push_back(std::atoi(argv[i]));
    }
    if (numbers.size() > 0)
        runs = std::clamp(numbers[0], 1, 100);
    if (numbers.size() > 1)
        seconds = std::clamp(numbers[1], 1, 3600);

    // The private server.
    const QString name = QStringLiteral("duradir-bench-%1").arg(getpid());
    qputenv("JACK_DEFAULT_SERVER", name.toLocal8Bit());
    qputenv("JACK_NO_START_SERVER", "1");
    qputenv("JACK_NO_AUDIO_RESERVATION", "1");
    QProcess server;
    QStringList serverArgs{QStringLiteral("-n"), name};
    serverArgs << (realtime ? QStringLiteral("--realtime") : QStringLiteral("--no-realtime"));
    serverArgs << QStringLiteral("-d") << QStringLiteral("dummy") << QStringLiteral("-r") << QString::number(Rate)
               << QStringLiteral("-p") << QString::number(Frames) << QStringLiteral("-C") << QStringLiteral("2")
               << QStringLiteral("-P") << QStringLiteral("2");
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    server.start(QStringLiteral("jackd"), serverArgs);
    QProcess wait;
    if (!server.waitForStarted(5000)
        || !Run(wait, QStringLiteral("jack_wait"),
                {QStringLiteral("-s"), name, QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("10")},
                15000)) {
        std::fprintf(stderr, "the JACK server did not start: %s\n", server.readAll().constData());
        return 1;
    }

    TDriverList drivers = CreateSystemDrivers(QString());
    int jack = -1;
    for (size_t i = 0; i < drivers.size(); ++i)
        if (drivers[i]->Name() == QStringLiteral("JACK: system"))
            jack = int(i);
    if (jack < 0) {
        std::fprintf(stderr, "no driver \"JACK: system\" listed\n");
        return 1;
    }
    TASIOHost host(std::move(drivers));
    host.SetDriverIndex(jack);

    // The capture cycle as the program prepares it at "10ms/div".
    TCaptureCycle cycle;
    QTimer timer1;
    timer1.setSingleShot(true);
    timer1.setInterval(100);
    long captures = 0;
    TCrossThreadWakeUp wake([&timer1] { timer1.start(); });
    // As the scope: a look for the capture when it is due.
    wake.SetListening(false);
    const auto due = [&cycle] { return int(1000.0 * cycle.BuffersPerCapture.load() * Frames / Rate); };
    QObject::connect(&timer1, &QTimer::timeout, [&cycle, &captures, &wake, &due] {
        const TCaptureLease lease = cycle.TakeReadyCapture();
        if (!lease)
            return;
        ++captures;
        // The processing reads the capture.
        volatile float m =
            CaptureMaximum(cycle.InputCapture[0].ArrInputSingleChannel.data(), cycle.CaptureLength(Frames));
        (void)m;
        wake.Expect(due());
    });
    cycle.SetWakeUp(&wake);
    const auto handler = [&cycle](TASIOHost&, const TASIOBufferSwitch& b) {
        const std::uint8_t before = cycle.CaptureState.load(std::memory_order_relaxed);
        const double t0 = Now();
        cycle.BufferSwitch(b);
        g_handlerSeconds = Now() - t0;
        const std::uint8_t after = cycle.CaptureState.load(std::memory_order_relaxed);
        g_kind = after == CaptureReady && before != CaptureReady ? Last
                 : before == CaptureRearm                        ? First
                 : before == CaptureFilling                      ? Filling
                                                                 : Ignored;
    };

    g_samples.assign(std::size_t(seconds * Rate / Frames * 1.2) + 1000, Sample{});
    std::printf("Callback path through the JACK driver on a private JACK server (dummy, %.0f Hz, %d frames, %s), "
                "generator on, 2 inputs, 2 outputs; buffer period %.3f ms\n",
                Rate, Frames, realtime ? "real-time" : "no real-time", Period * 1e3);
    double worst = 0.0;
    for (int r = 0; r <= runs; ++r) {
        // Run 0: the driver's path alone.
        if (r == 0)
            host.OnBufferSwitch32 = nullptr;
        else
            host.OnBufferSwitch32 = handler;
        try {
            host.OpenDriver();
        } catch (const TASIOError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        if (host.BufferSize() != Frames || host.SampleRate() != Rate) {
            std::fprintf(stderr, "the driver runs at %.0f Hz, %d frames\n", host.SampleRate(), host.BufferSize());
            return 1;
        }
        cycle.SizeCaptureVectors(Rate);
        cycle.BuffersPerCapture = ComputeBuffersPerCapture(0.1f, Rate, Frames, false);
        cycle.FSine.SetSampleRate(Rate);
        cycle.FSine.SetFrequency(1000.0f);
        cycle.GeneratorBlock.assign(1, TFloatArray(Frames, 0.0f));
        cycle.FSine.SetBlockSize(Frames);
        cycle.GeneratorOn = true;
        cycle.GeneratorGain = 0.5f;
        cycle.CaptureState = CaptureRearm;
        captures = 0;
        g_count = 0;
        host.SetActive(true);
        wake.Expect(due());
        // The first second settles (the server connects the ports).
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        g_recording.store(true, std::memory_order_release);
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        g_recording.store(false, std::memory_order_release);
        host.SetActive(false);
        wake.CancelExpect();
        host.CloseDriver();
        timer1.stop();

        const std::size_t n = std::min(g_count.load(), g_samples.size());
        if (n < 100) {
            std::fprintf(stderr, "run %d: only %zu callbacks\n", r, n);
            return 1;
        }
        std::vector<double> wall, cpu, handlerTimes, interval;
        for (std::size_t i = 0; i < n; ++i) {
            wall.push_back(g_samples[i].wall);
            cpu.push_back(g_samples[i].cpu);
            handlerTimes.push_back(g_samples[i].handler);
            if (i > 0)
                interval.push_back(g_samples[i].enter - g_samples[i - 1].enter);
        }
        const int policy = g_policy.load();
        if (r == 0)
            std::printf("without the handler (the driver's path alone):\n");
        std::printf(
            "run %d: %zu callbacks, %ld captures, callback thread %s; interval median %.3f ms (99.9th %.3f ms)\n", r, n,
            captures,
            policy == SCHED_FIFO ? "SCHED_FIFO"
            : policy == SCHED_RR ? "SCHED_RR"
                                 : "SCHED_OTHER",
            Of(interval).median * 1e3, Of(interval).p999 * 1e3);
        const Percentiles w = Of(wall);
        PrintRow("callback, wall clock", w);
        PrintRow("callback, thread processor", Of(cpu));
        if (r > 0) {
            PrintRow("handler alone, wall clock", Of(handlerTimes));
            worst = std::max(worst, w.p999);
        }
        // By what the handler did with the buffer.
        for (std::uint8_t k = Idle; r > 0 && k <= Ignored; ++k) {
            std::vector<double> kw, kh;
            for (std::size_t i = 0; i < n; ++i) {
                if (g_samples[i].kind != k)
                    continue;
                kw.push_back(g_samples[i].wall);
                kh.push_back(g_samples[i].handler);
            }
            if (kw.empty())
                continue;
            const Percentiles a = Of(kw), b = Of(kh);
            std::printf("    %-30s %5zu: callback median %6.1f us, 99th %6.1f us, largest %6.1f us; handler median "
                        "%6.1f us, 99th %6.1f us, largest %6.1f us\n",
                        KindName(k), kw.size(), a.median * 1e6, a.p99 * 1e6, a.largest * 1e6, b.median * 1e6,
                        b.p99 * 1e6, b.largest * 1e6);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const Sample& s = g_samples[i];
            if (s.wall > OutlierShare * Period || s.faults > 0)
                std::printf("    above 5 %%: callback %zu: %.1f us wall, %.1f us processor, handler %.1f us, "
                            "%ld context switches, %ld page faults, %s\n",
                            i, s.wall * 1e6, s.cpu * 1e6, s.handler * 1e6, s.switches, s.faults, KindName(s.kind));
        }
    }
    std::printf(
        "largest 99.9th percentile of the callback (wall clock) over %d runs: %.1f us = %.2f %% of the period\n", runs,
        worst * 1e6, 100.0 * worst / Period);
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
